#include "reports/ReportEngine.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "reports/ReportTable.h"
#include "reports/TextFitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kEpsilon = 1e-6;

double toUnits(double millimetres)
{
    return millimetres / kMillimetresPerLayoutUnit;
}

struct DateTimeFormats
{
    QString date;
    QString time;
};

QString displayText(const QVariant& value, const QLocale& locale, const DateTimeFormats& formats)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        QString text = locale.toString(dateTime.date(), formats.date);
        if (dateTime.time() != QTime(0, 0))
            text += u' ' + locale.toString(dateTime.time(), formats.time);
        return text;
    }
    case QMetaType::QDate:
        return locale.toString(value.toDate(), formats.date);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), formats.time);
    default:
        return value.toString();
    }
}

struct Segment
{
    enum class Kind
    {
        Literal,
        Date,
        Time,
        Page,
        Count,
        Field,
    };
    Kind kind = Kind::Literal;
    QString text;    // the literal, or the field name
    int column = -1; // a field's column among the report's rows
};

// Splits a cell's text into literal runs and "[...]" expressions.
QList<Segment> parseCellText(const TextCell& cell, const ReportLayout& layout)
{
    static const QRegularExpression fieldPattern(QStringLiteral(R"re(^\s*(\w+)\s*\.\s*"([^"]*)"\s*$)re"));
    static const QRegularExpression countPattern(
        QStringLiteral(R"re(^\s*COUNT\s*\(\s*(\w+)\s*(,\s*\d+\s*)?\)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);

    QList<Segment> segments;
    const QString& text = cell.text;
    if (cell.plainText)
        return {{Segment::Kind::Literal, text}};
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u']', open + 1);
        if (open < 0 || close < 0) {
            segments.append({Segment::Kind::Literal, text.mid(pos)});
            break;
        }
        if (open > pos)
            segments.append({Segment::Kind::Literal, text.mid(pos, open - pos)});

        const QString expression = text.mid(open + 1, close - open - 1).trimmed();
        const auto unknown = [&] {
            return CorvaneError(QStringLiteral("Report %1, object %2: unknown expression \"[%3]\"")
                                    .arg(layout.name, cell.name, expression));
        };
        if (expression.compare(u"Date", Qt::CaseInsensitive) == 0) {
            segments.append({Segment::Kind::Date, {}});
        } else if (expression.compare(u"Time", Qt::CaseInsensitive) == 0) {
            segments.append({Segment::Kind::Time, {}});
        } else if (expression.compare(u"Page", Qt::CaseInsensitive) == 0) {
            segments.append({Segment::Kind::Page, {}});
        } else if (const auto count = countPattern.match(expression); count.hasMatch()) {
            const Band* master = layout.band(BandKind::MasterData);
            if (!master || master->name.compare(count.captured(1), Qt::CaseInsensitive) != 0)
                throw unknown();
            segments.append({Segment::Kind::Count, {}});
        } else if (const auto field = fieldPattern.match(expression); field.hasMatch()) {
            if (field.captured(1).compare(layout.dataSetName, Qt::CaseInsensitive) != 0)
                throw unknown();
            segments.append({Segment::Kind::Field, field.captured(2)});
        } else {
            throw unknown();
        }
        pos = close + 1;
    }
    return segments;
}

// A cell ready to print: its parsed text, font and how many lines of what width it holds.
struct CompiledCell
{
    const TextCell* cell = nullptr;
    QList<Segment> segments;
    quint16 font = 0;
    quint16 object = 0;
    TextFitter* fitter = nullptr;
    qreal wrapWidth = 0; // layout units
    qreal innerHeight = 0;
    int maxLines = 1;
    bool groupCount = false; // a count here counts the group's rows
    bool dependsOnPage = false;
    bool dependsOnRow = false;
    QList<quint16> shrinkFonts; // a text that shrinks to fit: its font at each size, largest first
    int overflow = -1;          // the band's cell that takes on what this one cannot hold
    bool takesOverflow = false; // prints what an earlier cell could not hold
    QString fixedText;          // the fitted text when it depends on neither page nor row
};

struct CompiledBand
{
    const Band* band = nullptr;
    QList<CompiledCell> cells;
    QList<quint16> lineObjects;
};

// Makes the pages of one preparation, each when it is asked for, in any order, with exactly the
// positions and texts a preparation of every page in turn would give. Every band has a fixed height,
// so where each page breaks follows from the rows' number and grouping alone: the breaks are planned
// ahead of the pages (the group sizes come with the rows or from their keys), and a sheet of places
// takes a fixed number of rows. While rows arrive without a known end, the breaks are planned as
// far as the rows have come, and the pages known so far grow until the last row is in.
class PageMaker : public PageSource
{
public:
    PageMaker(const ReportLayout& layout, const QDateTime& startedAt, const QLocale& locale)
        : m_layout(layout), m_locale(locale)
    {
        m_formats = {fourDigitYearDateFormat(locale), reportTimeFormat(locale)};
        m_date = locale.toString(startedAt.date(), m_formats.date);
        m_time = locale.toString(startedAt.time(), m_formats.time);
    }

    // Compiles the cells into the report's font and object tables. Done before the source is
    // opened, so a faulty layout fails without running the query.
    void compile(PreparedReport& report)
    {
        for (const LineObject& line : m_layout.pageLines)
            m_pageLineObjects.append(report.addObjectName(line.name));
        m_header = compile(report, BandKind::PageHeader);
        m_groupHeader = compile(report, BandKind::GroupHeader);
        m_master = compile(report, BandKind::MasterData);
        m_groupFooter = compile(report, BandKind::GroupFooter);
        m_summary = compile(report, BandKind::ReportSummary);
        m_footer = compile(report, BandKind::PageFooter);
        m_note = compileNote(report);
        if (grouped())
            m_groupColumn = fieldColumn(m_groupHeader.band->groupField);
    }

    const QStringList& fields() const { return m_fields; }

    // Takes the rows and plans what can be planned before the first page is asked for.
    void plan(std::shared_ptr<const ReportRows> rows)
    {
        m_rows = std::move(rows);
        const QSizeF pageSize = m_layout.pageSize();
        m_top = m_layout.margins.top();
        const double bottom = pageSize.height() - m_layout.margins.bottom();
        m_footerTop = bottom - (m_footer.band ? m_footer.band->height : 0);
        m_sheets = !m_layout.places.isEmpty();
        if (m_sheets)
            return;
        if (grouped())
            planGroups();
        m_pageStarts = {0};
        m_y = startY();
        std::lock_guard lock(m_planMutex);
        extendPlan();
    }

    int pageCount() const override
    {
        const int rows = m_rows->rowCount(); // waits until the number is known
        if (m_sheets)
            return sheetCount(rows);
        std::lock_guard lock(m_planMutex);
        extendPlan();
        return int(m_pageStarts.size());
    }

    int pagesSoFar() const override
    {
        if (m_sheets) {
            if (m_rows->rowCountKnown())
                return sheetCount(m_rows->rowCount());
            return (firstPlace() + m_rows->arrivedRows()) / int(m_layout.places.size());
        }
        std::lock_guard lock(m_planMutex);
        extendPlan();
        return planComplete() ? int(m_pageStarts.size()) : int(m_pageStarts.size()) - 1;
    }

    bool pageCountKnown() const override
    {
        if (m_sheets)
            return m_rows->rowCountKnown();
        std::lock_guard lock(m_planMutex);
        extendPlan();
        return planComplete();
    }

    bool readingFinished() const override { return m_rows->readingFinished(); }
    std::optional<QString> readingFailure() const override { return m_rows->readingFailure(); }

    QSizeF pageSize(int) const override { return m_layout.pageSize(); }
    QPageLayout::Orientation orientation(int) const override { return m_layout.orientation; }

    PreparedPage makePage(int index) const override
    {
        if (index < 0)
            throw std::out_of_range("no such page in the report");
        if (m_sheets)
            return makeSheet(index);

        std::vector<Event> events;
        for (;;) {
            int waitFor = 0;
            {
                std::lock_guard lock(m_planMutex);
                extendPlan();
                const int planned = int(m_pageStarts.size());
                if (index + 1 < planned || (planComplete() && index < planned)) {
                    const int first = m_pageStarts.at(size_t(index));
                    const int end = index + 1 < planned ? m_pageStarts.at(size_t(index + 1)) : m_totalEvents;
                    for (int event = first; event < end; ++event)
                        events.push_back(eventAt(event));
                    break;
                }
                if (planComplete())
                    throw std::out_of_range("no such page in the report");
                waitFor = m_rows->arrivedRows() + 256;
            }
            m_rows->waitForRows(waitFor);
        }
        int rowsNeeded = 0;
        for (const Event& event : events)
            rowsNeeded = std::max(rowsNeeded, event.row + 1);
        m_rows->waitForRows(rowsNeeded);
        throwIfReadingFailed();

        std::lock_guard lock(m_mutex); // the fitters keep caches
        PreparedPage page = newPage();
        const int pageNumber = index + 1;
        const double left = m_layout.margins.left();
        double y = m_top;
        if (m_header.band) {
            emitBand(page, m_header, left, y, {-1, pageNumber});
            y += m_header.band->height;
        }
        for (const Event& event : events) {
            emitBand(page, *event.band, left, y, {event.row, pageNumber, event.groupCount});
            y += event.band->band->height;
        }
        if (m_footer.band)
            emitBand(page, m_footer, left, m_footerTop, {-1, pageNumber});
        return page;
    }

private:
    // What a band's texts depend on besides the layout.
    struct Context
    {
        int row = -1;
        int pageNumber = 0;
        int groupCount = 0;
    };

    // One band printed below the page header: the band, its row, its group's size, and the space it
    // needs below it on the page (a group header keeps its first rows with it).
    struct Event
    {
        const CompiledBand* band = nullptr;
        int row = -1;
        int groupCount = 0;
        double room = 0;
    };

    bool grouped() const
    {
        return m_master.band && m_groupHeader.band && !m_groupHeader.band->groupField.isEmpty();
    }

    double startY() const
    {
        double y = m_top;
        if (m_header.band)
            y += m_header.band->height;
        return y;
    }

    // The groups' first rows and first events: from the sizes the rows bring, as they come, or, failing
    // those, from their keys (which needs every row).
    void planGroups()
    {
        m_groupFirstRow = {0};
        m_groupFirstEvent = {0};
        if (m_rows->hasGroupSizes()) {
            takeGroupSizes();
            return;
        }
        const int rows = m_rows->rowCount();
        m_rows->waitForRows(rows);
        int first = 0;
        while (first < rows) {
            const QString key = groupKey(first);
            int end = first + 1;
            while (end < rows && groupKey(end) == key)
                ++end;
            addGroup(end - first);
            first = end;
        }
        m_allGroups = true;
    }

    void addGroup(int size) const
    {
        const int perGroup = 1 + (m_groupFooter.band ? 1 : 0);
        m_groupFirstRow.push_back(m_groupFirstRow.back() + size);
        m_groupFirstEvent.push_back(m_groupFirstEvent.back() + size + perGroup);
    }

    // The groups whose sizes came since the last look. Holds m_planMutex, or plans.
    void takeGroupSizes() const
    {
        if (m_allGroups)
            return;
        const bool all = m_rows->groupSizesSoFar(m_givenSizes);
        for (; m_groupsTaken < m_givenSizes.size(); ++m_groupsTaken)
            if (m_givenSizes.at(m_groupsTaken) > 0)
                addGroup(m_givenSizes.at(m_groupsTaken));
        m_allGroups = all;
    }

    // The events of the rows: known once the number of rows is; until then, one for each row come.
    int bodyEvents() const
    {
        if (grouped())
            return m_groupFirstEvent.back();
        return m_master.band ? m_rowCount : 0;
    }

    // Plans the page breaks of every event known so far. Holds m_planMutex.
    void extendPlan() const
    {
        if (planComplete())
            return;
        // Grouped rows are counted by their groups.
        if (grouped())
            takeGroupSizes();
        int known = 0;
        if (m_totalEvents < 0) {
            if (grouped() ? m_allGroups : m_rows->rowCountKnown()) {
                m_rowCount = grouped() ? m_groupFirstRow.back() : m_rows->rowCount();
                m_totalEvents =
                    bodyEvents() + (m_rowCount == 0 && m_note.band ? 1 : 0) + (m_summary.band ? 1 : 0);
                known = m_totalEvents;
            } else {
                known = grouped() ? m_groupFirstEvent.back() : m_master.band ? m_rows->arrivedRows() : 0;
            }
        } else {
            known = m_totalEvents;
        }
        // A band that does not fit goes to a new page, unless the page holds nothing else yet
        // (it would not fit on any page then either).
        for (; m_planned < known; ++m_planned) {
            const Event event = eventAt(m_planned);
            if (m_y + event.room > m_footerTop + kEpsilon && m_pageHasBody) {
                m_pageStarts.push_back(m_planned);
                m_y = startY();
            }
            m_y += event.band->band->height;
            m_pageHasBody = true;
        }
    }

    bool planComplete() const { return m_totalEvents >= 0 && m_planned == m_totalEvents; }

    // Holds m_planMutex, or the event is one the plan has passed.
    Event eventAt(int event) const
    {
        const double masterHeight = m_master.band ? m_master.band->height : 0;
        if (grouped() && event < m_groupFirstEvent.back()) {
            const auto next = std::upper_bound(m_groupFirstEvent.begin(), m_groupFirstEvent.end(), event);
            const size_t group = size_t(next - m_groupFirstEvent.begin()) - 1;
            const int firstRow = m_groupFirstRow.at(group);
            const int count = m_groupFirstRow.at(group + 1) - firstRow;
            const int position = event - m_groupFirstEvent.at(group);
            if (position == 0) {
                const int kept = std::min(count, std::max(1, m_groupHeader.band->keepWithRows));
                return {&m_groupHeader, firstRow, count, m_groupHeader.band->height + kept * masterHeight};
            }
            if (position <= count)
                return {&m_master, firstRow + position - 1, count, masterHeight};
            return {&m_groupFooter, firstRow + count - 1, count, m_groupFooter.band->height};
        }
        if (!grouped() && m_master.band && (m_totalEvents < 0 || event < m_rowCount))
            return {&m_master, event, 0, masterHeight};
        // After the rows: the note of an empty report, then the summary.
        const bool note = m_rowCount == 0 && m_note.band && event == bodyEvents();
        const CompiledBand& band = note ? m_note : m_summary;
        return {&band, -1, 0, band.band->height};
    }

    int firstPlace() const
    {
        return int(std::clamp<qsizetype>(m_layout.firstPlace, 0, m_layout.places.size() - 1));
    }

    int sheetCount(int rows) const
    {
        const int places = int(m_layout.places.size());
        return rows == 0 ? 1 : (firstPlace() + rows + places - 1) / places;
    }

    // Labels and cards: one row per place, sheet after sheet, from the first place chosen.
    PreparedPage makeSheet(int index) const
    {
        const int places = int(m_layout.places.size());
        const int firstRow = std::max(0, index * places - firstPlace());
        const int endRow = (index + 1) * places - firstPlace();
        m_rows->waitForRows(endRow);
        const int rows = m_rows->rowCount();
        throwIfReadingFailed();
        if (index >= sheetCount(rows))
            throw std::out_of_range("no such page in the report");

        std::lock_guard lock(m_mutex);
        PreparedPage page = newPage();
        const int pageNumber = index + 1;
        if (rows == 0 && m_note.band)
            emitBand(page, m_note, m_layout.margins.left(), m_layout.margins.top(), {-1, pageNumber});
        for (int row = firstRow; m_master.band && row < std::min(endRow, rows); ++row) {
            const QRectF& slot = m_layout.places.at((row + firstPlace()) % places);
            emitBand(page, m_master, slot.left(), slot.top(), {row, pageNumber});
        }
        return page;
    }

    // No page is made of a reading that failed: the rows it left out would print empty, and the count
    // would still count them.
    void throwIfReadingFailed() const
    {
        if (std::optional<QString> failure = m_rows->readingFailure())
            throw DatabaseError(*failure);
    }

    PreparedPage newPage() const
    {
        PreparedPage page;
        page.size = m_layout.pageSize();
        page.orientation = m_layout.orientation;
        for (qsizetype i = 0; i < m_layout.pageLines.size(); ++i)
            page.items.append(lineItem(m_layout.pageLines.at(i), m_pageLineObjects.at(i), 0, 0));
        return page;
    }

    QString groupKey(int row) const
    {
        return displayText(m_rows->value(row, m_groupColumn), m_locale, m_formats).trimmed().toCaseFolded();
    }

    // The note of an empty sheet, as a band of its own.
    CompiledBand compileNote(PreparedReport& report)
    {
        m_noteBand.kind = BandKind::ReportSummary;
        m_noteBand.name = QStringLiteral("EmptyNote");
        if (m_layout.emptyNote.isEmpty())
            return {};
        TextCell cell;
        cell.name = QStringLiteral("EmptyNote");
        cell.width = m_layout.printableWidth();
        cell.height = 8;
        cell.pixelSize = 13;
        cell.text = m_layout.emptyNote;
        m_noteBand.height = 10;
        m_noteBand.cells = {cell};
        return compile(report, m_noteBand);
    }

    CompiledBand compile(PreparedReport& report, BandKind kind)
    {
        const Band* band = m_layout.band(kind);
        return band ? compile(report, *band) : CompiledBand{};
    }

    CompiledBand compile(PreparedReport& report, const Band& band)
    {
        CompiledBand compiled;
        compiled.band = &band;
        const bool inGroup = band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter;
        for (const TextCell& cell : compiled.band->cells) {
            CompiledCell c;
            c.cell = &cell;
            c.segments = parseCellText(cell, m_layout);
            c.font = report.addFont({cell.fontFamily, cell.pixelSize, cell.bold});
            c.object = report.addObjectName(cell.name);
            c.fitter = &fitter(report, c.font);
            c.wrapWidth = toUnits(cell.width - 2 * kCellPaddingX);
            c.innerHeight = toUnits(cell.height - 2 * kCellPaddingY);
            c.maxLines = c.fitter->linesFitting(c.innerHeight);
            c.groupCount = inGroup;
            if (cell.shrinkToFit) {
                // Every size the text may shrink to, from the largest down, known before any page is made.
                const int smallest = std::min(cell.pixelSize, std::max(1, cell.minPixelSize));
                for (int size = cell.pixelSize; size >= smallest; --size) {
                    const quint16 font = report.addFont({cell.fontFamily, size, cell.bold});
                    fitter(report, font);
                    c.shrinkFonts.append(font);
                }
            }
            for (Segment& s : c.segments) {
                // The count is only known once the source is open.
                c.dependsOnPage |= s.kind == Segment::Kind::Page || s.kind == Segment::Kind::Count;
                c.dependsOnRow |= s.kind == Segment::Kind::Field;
                if (s.kind == Segment::Kind::Field)
                    s.column = fieldColumn(s.text);
            }
            if (!c.dependsOnPage && !c.dependsOnRow && !cell.shrinkToFit)
                c.fixedText = fit(c, evaluate(c, {}));
            compiled.cells.append(std::move(c));
        }
        for (qsizetype i = 0; i < compiled.cells.size(); ++i) {
            const QString& target = compiled.cells.at(i).cell->overflowInto;
            if (target.isEmpty())
                continue;
            for (qsizetype j = i + 1; j < compiled.cells.size(); ++j)
                if (compiled.cells.at(j).cell->name == target) {
                    compiled.cells[i].overflow = int(j);
                    compiled.cells[j].takesOverflow = true;
                }
            if (compiled.cells.at(i).overflow < 0 || compiled.cells.at(i).shrinkFonts.isEmpty())
                throw CorvaneError(
                    QStringLiteral("Report %1, object %2: no later cell \"%3\" to continue in, "
                                   "or the object does not shrink")
                        .arg(m_layout.name, compiled.cells.at(i).cell->name, target));
        }
        for (const LineObject& line : compiled.band->lines)
            compiled.lineObjects.append(report.addObjectName(line.name));
        return compiled;
    }

    int fieldColumn(const QString& field)
    {
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return int(i);
        m_fields.append(field);
        return int(m_fields.size() - 1);
    }

    TextFitter& fitter(const PreparedReport& report, quint16 font)
    {
        auto& slot = m_fitters[font];
        if (!slot)
            slot = std::make_unique<TextFitter>(report.fonts().at(font).toQFont());
        return *slot;
    }

    QString fieldText(const CompiledCell& c, const Segment& s, int row) const
    {
        const QVariant value = row >= 0 && m_rows ? m_rows->value(row, s.column) : QVariant();
        QString text = displayText(value, m_locale, m_formats);
        if (text.isEmpty() && c.cell->emptyNumberPrintsZero)
            return QStringLiteral("0");
        return text;
    }

    QString evaluate(const CompiledCell& c, const Context& context) const
    {
        // The common case, a cell that is one field, needs no concatenation.
        if (c.segments.size() == 1 && c.segments.first().kind == Segment::Kind::Field)
            return fieldText(c, c.segments.first(), context.row);
        QString text;
        for (const Segment& s : c.segments) {
            switch (s.kind) {
            case Segment::Kind::Literal:
                text += s.text;
                break;
            case Segment::Kind::Date:
                text += m_date;
                break;
            case Segment::Kind::Time:
                text += m_time;
                break;
            case Segment::Kind::Page:
                text += QString::number(context.pageNumber);
                break;
            case Segment::Kind::Count:
                // Every row of the source is printed, so the count is known before the last page.
                text += QString::number(c.groupCount ? context.groupCount : m_rows->rowCount());
                break;
            case Segment::Kind::Field:
                text += fieldText(c, s, context.row);
                break;
            }
        }
        return text;
    }

    QString fit(const CompiledCell& c, const QString& text) const
    {
        return c.fitter->fit(text, c.wrapWidth, c.maxLines);
    }

    // A text that shrinks to fit: the largest font size at which every line fits without wrapping,
    // else the smallest size with the lines cut by an ellipsis.
    std::pair<quint16, QString> shrink(const CompiledCell& c, const QString& text) const
    {
        if (c.cell->shrinkWraps) {
            for (const quint16 font : c.shrinkFonts) {
                TextFitter& f = *m_fitters.at(font);
                bool whole = true;
                QString lines = f.fit(text, c.wrapWidth, f.linesFitting(c.innerHeight), &whole);
                if (whole || font == c.shrinkFonts.last())
                    return {font, std::move(lines)};
            }
        }
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines =
            text.contains(u'\n') || text.contains(u'\r') ? text.split(lineBreak) : QStringList{text};
        for (const quint16 font : c.shrinkFonts) {
            TextFitter& f = *m_fitters.at(font);
            if (lines.size() > f.linesFitting(c.innerHeight))
                continue;
            bool all = true;
            for (const QString& line : lines)
                if (!f.fits(line, 0, line.size(), c.wrapWidth)) {
                    all = false;
                    break;
                }
            if (all)
                return {font, text};
        }
        const quint16 font = c.shrinkFonts.last();
        TextFitter& f = *m_fitters.at(font);
        const int kept = std::min<int>(int(lines.size()), f.linesFitting(c.innerHeight));
        QStringList result;
        for (int i = 0; i < kept; ++i) {
            QString line = lines.at(i);
            if (i == kept - 1 && kept < lines.size())
                line += QChar(0x2026);
            if (!f.fits(line, 0, line.size(), c.wrapWidth))
                line = f.metrics().elidedText(line, Qt::ElideRight, c.wrapWidth);
            result.append(line);
        }
        return {font, result.join(u'\n')};
    }

    // A text in a cell and on in the cell that takes its overflow, both at one size: the largest at
    // which all of it fits the two, else the smallest with the second ending in an ellipsis.
    struct Continued
    {
        quint16 font = 0;
        QString first;
        QString rest;
    };
    Continued continued(const CompiledCell& c, const CompiledCell& next, const QString& text) const
    {
        Continued result;
        for (const quint16 font : c.shrinkFonts) {
            TextFitter& f = *m_fitters.at(font);
            QString rest;
            result.font = font;
            result.first = f.fitWithRest(text, c.wrapWidth, f.linesFitting(c.innerHeight), rest);
            bool whole = true;
            result.rest = rest.isEmpty()
                              ? QString()
                              : f.fit(rest, next.wrapWidth, f.linesFitting(next.innerHeight), &whole);
            if (whole)
                break;
        }
        return result;
    }

    static PreparedItem lineItem(const LineObject& line, quint16 object, double left, double top)
    {
        PreparedItem item;
        item.kind = PreparedItem::Kind::Line;
        item.object = object;
        item.x = float(left + line.left);
        item.y = float(top + line.top);
        item.width = float(line.vertical ? line.thickness : line.width);
        item.height = float(line.vertical ? line.width : line.thickness);
        return item;
    }

    void emitBand(PreparedPage& page, const CompiledBand& band, double left, double bandTop,
                  const Context& context) const
    {
        std::optional<std::pair<quint16, QString>> overflow; // for the cell that takes it
        for (const CompiledCell& c : band.cells) {
            PreparedItem item;
            item.kind = PreparedItem::Kind::Text;
            item.font = c.font;
            item.object = c.object;
            item.alignment = quint16(c.cell->alignment.toInt());
            item.x = float(left + c.cell->left);
            item.y = float(bandTop + c.cell->top);
            item.width = float(c.cell->width);
            item.height = float(c.cell->height);
            if (c.takesOverflow) {
                item.font = overflow ? overflow->first : c.font;
                item.text = overflow ? std::move(overflow->second) : QString();
                overflow.reset();
            } else if (c.overflow >= 0) {
                Continued text = continued(c, band.cells.at(c.overflow), evaluate(c, context));
                item.font = text.font;
                item.text = std::move(text.first);
                overflow = std::pair{text.font, std::move(text.rest)};
            } else if (c.cell->shrinkToFit) {
                auto [font, text] = shrink(c, evaluate(c, context));
                item.font = font;
                item.text = std::move(text);
            } else {
                item.text = (c.dependsOnPage || c.dependsOnRow) ? fit(c, evaluate(c, context)) : c.fixedText;
            }
            page.items.append(std::move(item));
        }
        for (qsizetype i = 0; i < band.band->lines.size(); ++i)
            page.items.append(lineItem(band.band->lines.at(i), band.lineObjects.at(i), left, bandTop));
    }

    const ReportLayout m_layout; // the compiled cells point into this copy
    QLocale m_locale;
    DateTimeFormats m_formats;
    QString m_date;
    QString m_time;
    QStringList m_fields;
    std::map<quint16, std::unique_ptr<TextFitter>> m_fitters;
    QList<quint16> m_pageLineObjects;
    Band m_noteBand;
    CompiledBand m_header;
    CompiledBand m_groupHeader;
    CompiledBand m_master;
    CompiledBand m_groupFooter;
    CompiledBand m_summary;
    CompiledBand m_footer;
    CompiledBand m_note;
    int m_groupColumn = -1;
    std::shared_ptr<const ReportRows> m_rows;
    bool m_sheets = false;
    double m_top = 0;
    double m_footerTop = 0;
    // The groups known so far, extended as their sizes come.
    mutable std::vector<int> m_groupFirstRow;   // and the end of the last group
    mutable std::vector<int> m_groupFirstEvent; // and the end of the last group's events
    mutable std::vector<int> m_givenSizes;
    mutable size_t m_groupsTaken = 0;
    mutable bool m_allGroups = false;
    // The plan, extended as rows arrive.
    mutable std::mutex m_planMutex;
    mutable int m_rowCount = 0;     // once known
    mutable int m_totalEvents = -1; // once the number of rows is known
    mutable int m_planned = 0;
    mutable double m_y = 0;
    mutable bool m_pageHasBody = false;
    mutable std::vector<int> m_pageStarts;
    mutable std::mutex m_mutex;
};

} // namespace

QString reportTimeFormat(const QLocale& locale)
{
    // The long format adds seconds to the short one, and a time zone that a printed list does without.
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == u'\'')
            quoted = !quoted;
        if (!quoted && ch == u't')
            continue;
        result += ch;
    }
    return result.simplified();
}

QString fieldDisplayText(const QVariant& value, const QLocale& locale)
{
    return displayText(value, locale, {fourDigitYearDateFormat(locale), reportTimeFormat(locale)});
}

PreparedReport prepareReport(const ReportLayout& layout, ReportDataSource& source, const QDateTime& startedAt,
                             const QLocale& locale)
{
    PreparedReport report;
    report.setName(layout.name);
    auto maker = std::make_shared<PageMaker>(layout, startedAt, locale);
    maker->compile(report);
    if (!source.isOpen())
        source.open();
    std::shared_ptr<const ReportRows> rows = source.snapshot(maker->fields());
    report.setTable(reportTableOf(layout, maker->fields(), rows));
    maker->plan(std::move(rows));
    report.setPageSource(std::move(maker));
    return report;
}
