#include "reports/ReportEngine.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "reports/TextFitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>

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
    QString text; // the literal, or the field name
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
    QString fixedText; // the fitted text when it depends on neither page nor row
};

struct CompiledBand
{
    const Band* band = nullptr;
    QList<CompiledCell> cells;
    QList<quint16> lineObjects;
};

class Preparation
{
public:
    Preparation(const ReportLayout& layout, ReportDataSource& source, const QDateTime& startedAt,
                const QLocale& locale)
        : m_layout(layout), m_source(source), m_locale(locale)
    {
        m_formats = {fourDigitYearDateFormat(locale), reportTimeFormat(locale)};
        m_date = locale.toString(startedAt.date(), m_formats.date);
        m_time = locale.toString(startedAt.time(), m_formats.time);
        m_report.setName(layout.name);
    }

    PreparedReport run()
    {
        // Cells are compiled before the source is opened, so a faulty layout fails without running
        // the query.
        for (const LineObject& line : m_layout.pageLines)
            m_pageLineObjects.append(m_report.addObjectName(line.name));
        const CompiledBand header = compile(BandKind::PageHeader);
        const CompiledBand groupHeader = compile(BandKind::GroupHeader);
        const CompiledBand master = compile(BandKind::MasterData);
        const CompiledBand groupFooter = compile(BandKind::GroupFooter);
        const CompiledBand summary = compile(BandKind::ReportSummary);
        const CompiledBand footer = compile(BandKind::PageFooter);
        const CompiledBand note = compileNote();

        if (!m_source.isOpen())
            m_source.open();
        m_rowCount = m_source.rowCount();

        if (!m_layout.places.isEmpty()) {
            runSlots(master, note);
            return std::move(m_report);
        }

        const QSizeF pageSize = m_layout.pageSize();
        const double top = m_layout.margins.top();
        const double left = m_layout.margins.left();
        const double bottom = pageSize.height() - m_layout.margins.bottom();
        const double footerTop = bottom - (footer.band ? footer.band->height : 0);

        double y = 0;
        bool pageHasBody = false;
        const auto startPage = [&] {
            addPage();
            y = top;
            if (header.band) {
                emitBand(header, left, y, -1);
                y += header.band->height;
            }
            pageHasBody = false;
        };
        const auto finishPage = [&] {
            if (footer.band)
                emitBand(footer, left, footerTop, -1);
        };
        // A band that does not fit goes to a new page, unless the page holds nothing else yet
        // (it would not fit on any page then either). `room` is the space it needs below it.
        const auto place = [&](const CompiledBand& band, int row, double room) {
            if (y + room > footerTop + kEpsilon && pageHasBody) {
                finishPage();
                startPage();
            }
            emitBand(band, left, y, row);
            y += band.band->height;
            pageHasBody = true;
        };

        startPage();
        if (master.band && groupHeader.band && !groupHeader.band->groupField.isEmpty()) {
            const QString& field = groupHeader.band->groupField;
            int first = 0;
            while (first < m_rowCount) {
                const QString key = groupKey(first, field);
                int end = first + 1;
                while (end < m_rowCount && groupKey(end, field) == key)
                    ++end;
                m_groupCount = end - first;
                const int kept = std::min(m_groupCount, std::max(1, groupHeader.band->keepWithRows));
                place(groupHeader, first, groupHeader.band->height + kept * master.band->height);
                for (int row = first; row < end; ++row)
                    place(master, row, master.band->height);
                if (groupFooter.band)
                    place(groupFooter, end - 1, groupFooter.band->height);
                first = end;
            }
        } else if (master.band) {
            for (int row = 0; row < m_rowCount; ++row)
                place(master, row, master.band->height);
        }
        if (m_rowCount == 0 && note.band)
            place(note, -1, note.band->height);
        if (summary.band)
            place(summary, -1, summary.band->height);
        finishPage();
        return std::move(m_report);
    }

private:
    void addPage()
    {
        PreparedPage& page = m_report.addPage(m_layout.pageSize(), m_layout.orientation);
        ++m_pageNumber;
        for (qsizetype i = 0; i < m_layout.pageLines.size(); ++i)
            page.items.append(lineItem(m_layout.pageLines.at(i), m_pageLineObjects.at(i), 0, 0));
    }

    // Labels and cards: one row per place, sheet after sheet.
    void runSlots(const CompiledBand& master, const CompiledBand& note)
    {
        const qsizetype places = m_layout.places.size();
        qsizetype place = std::clamp<qsizetype>(m_layout.firstPlace, 0, places - 1);
        addPage();
        if (m_rowCount == 0 && note.band)
            emitBand(note, m_layout.margins.left(), m_layout.margins.top(), -1);
        for (int row = 0; master.band && row < m_rowCount; ++row) {
            if (place == places) {
                addPage();
                place = 0;
            }
            const QRectF& slot = m_layout.places.at(place++);
            emitBand(master, slot.left(), slot.top(), row);
        }
    }

    // The note of an empty sheet, as a band of its own.
    CompiledBand compileNote()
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
        return compile(m_noteBand);
    }

    QString groupKey(int row, const QString& field) const
    {
        return displayText(m_source.value(row, field), m_locale, m_formats).trimmed().toCaseFolded();
    }

    CompiledBand compile(BandKind kind)
    {
        const Band* band = m_layout.band(kind);
        return band ? compile(*band) : CompiledBand{};
    }

    CompiledBand compile(const Band& band)
    {
        CompiledBand compiled;
        compiled.band = &band;
        const bool inGroup = band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter;
        for (const TextCell& cell : compiled.band->cells) {
            CompiledCell c;
            c.cell = &cell;
            c.segments = parseCellText(cell, m_layout);
            c.font = m_report.addFont({cell.fontFamily, cell.pixelSize, cell.bold});
            c.object = m_report.addObjectName(cell.name);
            c.fitter = &fitter(c.font);
            c.wrapWidth = toUnits(cell.width - 2 * kCellPaddingX);
            c.innerHeight = toUnits(cell.height - 2 * kCellPaddingY);
            c.maxLines = c.fitter->linesFitting(c.innerHeight);
            c.groupCount = inGroup;
            for (const Segment& s : c.segments) {
                // The count is only known once the source is open.
                c.dependsOnPage |= s.kind == Segment::Kind::Page || s.kind == Segment::Kind::Count;
                c.dependsOnRow |= s.kind == Segment::Kind::Field;
            }
            if (!c.dependsOnPage && !c.dependsOnRow && !cell.shrinkToFit)
                c.fixedText = fit(c, evaluate(c, -1));
            compiled.cells.append(std::move(c));
        }
        for (const LineObject& line : compiled.band->lines)
            compiled.lineObjects.append(m_report.addObjectName(line.name));
        return compiled;
    }

    TextFitter& fitter(quint16 font)
    {
        auto& slot = m_fitters[font];
        if (!slot)
            slot = std::make_unique<TextFitter>(m_report.fonts().at(font).toQFont());
        return *slot;
    }

    QString fieldText(const CompiledCell& c, const QString& field, int row) const
    {
        const QVariant value = row >= 0 ? m_source.value(row, field) : QVariant();
        QString text = displayText(value, m_locale, m_formats);
        if (text.isEmpty() && c.cell->emptyNumberPrintsZero)
            return QStringLiteral("0");
        return text;
    }

    QString evaluate(const CompiledCell& c, int row) const
    {
        // The common case, a cell that is one field, needs no concatenation.
        if (c.segments.size() == 1 && c.segments.first().kind == Segment::Kind::Field)
            return fieldText(c, c.segments.first().text, row);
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
                text += QString::number(m_pageNumber);
                break;
            case Segment::Kind::Count:
                // Every row of the source is printed, so the count is known before the last page.
                text += QString::number(c.groupCount ? m_groupCount : m_rowCount);
                break;
            case Segment::Kind::Field:
                text += fieldText(c, s.text, row);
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
    std::pair<quint16, QString> shrink(const CompiledCell& c, const QString& text)
    {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines =
            text.contains(u'\n') || text.contains(u'\r') ? text.split(lineBreak) : QStringList{text};
        const TextCell& cell = *c.cell;
        const int smallest = std::min(cell.pixelSize, std::max(1, cell.minPixelSize));
        for (int size = cell.pixelSize; size >= smallest; --size) {
            const quint16 font = size == cell.pixelSize ? c.font : fontOfSize(cell, size);
            TextFitter& f = fitter(font);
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
        const quint16 font = fontOfSize(cell, smallest);
        TextFitter& f = fitter(font);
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

    quint16 fontOfSize(const TextCell& cell, int pixelSize)
    {
        return m_report.addFont({cell.fontFamily, pixelSize, cell.bold});
    }

    PreparedItem lineItem(const LineObject& line, quint16 object, double left, double top) const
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

    void emitBand(const CompiledBand& band, double left, double bandTop, int row)
    {
        PreparedPage& page = m_report.lastPage();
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
            if (c.cell->shrinkToFit) {
                auto [font, text] = shrink(c, evaluate(c, row));
                item.font = font;
                item.text = std::move(text);
            } else {
                item.text = (c.dependsOnPage || c.dependsOnRow) ? fit(c, evaluate(c, row)) : c.fixedText;
            }
            page.items.append(std::move(item));
        }
        for (qsizetype i = 0; i < band.band->lines.size(); ++i)
            page.items.append(lineItem(band.band->lines.at(i), band.lineObjects.at(i), left, bandTop));
    }

    const ReportLayout& m_layout;
    ReportDataSource& m_source;
    QLocale m_locale;
    DateTimeFormats m_formats;
    QString m_date;
    QString m_time;
    PreparedReport m_report;
    std::map<quint16, std::unique_ptr<TextFitter>> m_fitters;
    int m_pageNumber = 0;
    int m_rowCount = 0;
    int m_groupCount = 0;
    Band m_noteBand;
    QList<quint16> m_pageLineObjects;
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
    return Preparation(layout, source, startedAt, locale).run();
}
