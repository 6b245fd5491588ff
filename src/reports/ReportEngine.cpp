#include "reports/ReportEngine.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "reports/TextFitter.h"

#include <QRegularExpression>

#include <map>
#include <memory>
#include <mutex>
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
    int maxLines = 1;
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

// Makes the pages of one preparation. Every band has a fixed height, so where each page breaks follows
// from the number of rows alone: the breaks are planned once, and a page is made from its rows when it
// is asked for, with exactly the positions and texts a preparation of every page in turn would give.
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
        m_header = compile(report, BandKind::PageHeader);
        m_master = compile(report, BandKind::MasterData);
        m_summary = compile(report, BandKind::ReportSummary);
        m_footer = compile(report, BandKind::PageFooter);
    }

    const QStringList& fields() const { return m_fields; }

    void plan(std::shared_ptr<const ReportRows> rows)
    {
        m_rows = std::move(rows);
        m_rowCount = m_rows->rowCount();
        const QSizeF pageSize = m_layout.pageSize();
        m_top = m_layout.margins.top();
        const double bottom = pageSize.height() - m_layout.margins.bottom();
        m_footerTop = bottom - (m_footer.band ? m_footer.band->height : 0);

        // A band that does not fit goes to a new page, unless the page holds nothing else yet
        // (it would not fit on any page then either).
        m_pageStarts = {0};
        double y = startY();
        bool pageHasBody = false;
        const int events = eventCount();
        for (int event = 0; event < events; ++event) {
            const double height = bandOf(event).band->height;
            if (y + height > m_footerTop + kEpsilon && pageHasBody) {
                m_pageStarts.push_back(event);
                y = startY();
            }
            y += height;
            pageHasBody = true;
        }
    }

    int pageCount() const override { return int(m_pageStarts.size()); }
    QSizeF pageSize(int) const override { return m_layout.pageSize(); }
    QPageLayout::Orientation orientation(int) const override { return m_layout.orientation; }

    PreparedPage makePage(int index) const override
    {
        const int first = m_pageStarts.at(size_t(index));
        const int end =
            size_t(index + 1) < m_pageStarts.size() ? m_pageStarts.at(size_t(index + 1)) : eventCount();
        m_rows->waitForRows(std::min(end, m_rowCount));

        std::lock_guard lock(m_mutex); // the fitters keep caches
        PreparedPage page;
        page.size = m_layout.pageSize();
        page.orientation = m_layout.orientation;
        const int pageNumber = index + 1;
        double y = m_top;
        if (m_header.band) {
            emitBand(page, m_header, y, -1, pageNumber);
            y += m_header.band->height;
        }
        for (int event = first; event < end; ++event) {
            const CompiledBand& band = bandOf(event);
            emitBand(page, band, y, event < m_rowCount ? event : -1, pageNumber);
            y += band.band->height;
        }
        if (m_footer.band)
            emitBand(page, m_footer, m_footerTop, -1, pageNumber);
        return page;
    }

private:
    // The bands printed after the header, in order: one master-data band a row, then the summary.
    int eventCount() const { return (m_master.band ? m_rowCount : 0) + (m_summary.band ? 1 : 0); }
    const CompiledBand& bandOf(int event) const
    {
        return m_master.band && event < m_rowCount ? m_master : m_summary;
    }
    double startY() const
    {
        double y = m_top;
        if (m_header.band)
            y += m_header.band->height;
        return y;
    }

    CompiledBand compile(PreparedReport& report, BandKind kind)
    {
        CompiledBand compiled;
        compiled.band = m_layout.band(kind);
        if (!compiled.band)
            return compiled;
        for (const TextCell& cell : compiled.band->cells) {
            CompiledCell c;
            c.cell = &cell;
            c.segments = parseCellText(cell, m_layout);
            c.font = report.addFont({cell.fontFamily, cell.pixelSize, cell.bold});
            c.object = report.addObjectName(cell.name);
            c.fitter = &fitter(report, c.font);
            c.wrapWidth = toUnits(cell.width - 2 * kCellPaddingX);
            c.maxLines = c.fitter->linesFitting(toUnits(cell.height - 2 * kCellPaddingY));
            for (Segment& s : c.segments) {
                // The count is only known once the source is open.
                c.dependsOnPage |= s.kind == Segment::Kind::Page || s.kind == Segment::Kind::Count;
                c.dependsOnRow |= s.kind == Segment::Kind::Field;
                if (s.kind == Segment::Kind::Field)
                    s.column = fieldColumn(s.text);
            }
            if (!c.dependsOnPage && !c.dependsOnRow)
                c.fixedText = fit(c, evaluate(c, -1, 0));
            compiled.cells.append(std::move(c));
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

    QString evaluate(const CompiledCell& c, int row, int pageNumber) const
    {
        // The common case, a cell that is one field, needs no concatenation.
        if (c.segments.size() == 1 && c.segments.first().kind == Segment::Kind::Field)
            return fieldText(c, c.segments.first(), row);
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
                text += QString::number(pageNumber);
                break;
            case Segment::Kind::Count:
                // Every row of the source is printed, so the count is known before the last page.
                text += QString::number(m_rowCount);
                break;
            case Segment::Kind::Field:
                text += fieldText(c, s, row);
                break;
            }
        }
        return text;
    }

    QString fit(const CompiledCell& c, const QString& text) const
    {
        return c.fitter->fit(text, c.wrapWidth, c.maxLines);
    }

    void emitBand(PreparedPage& page, const CompiledBand& band, double bandTop, int row, int pageNumber) const
    {
        const double left = m_layout.margins.left();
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
            item.text =
                (c.dependsOnPage || c.dependsOnRow) ? fit(c, evaluate(c, row, pageNumber)) : c.fixedText;
            page.items.append(std::move(item));
        }
        for (qsizetype i = 0; i < band.band->lines.size(); ++i) {
            const LineObject& line = band.band->lines.at(i);
            PreparedItem item;
            item.kind = PreparedItem::Kind::Line;
            item.object = band.lineObjects.at(i);
            item.x = float(left + line.left);
            item.y = float(bandTop + line.top);
            item.width = float(line.width);
            item.height = float(line.thickness);
            page.items.append(std::move(item));
        }
    }

    const ReportLayout m_layout; // the compiled cells point into this copy
    QLocale m_locale;
    DateTimeFormats m_formats;
    QString m_date;
    QString m_time;
    QStringList m_fields;
    std::map<quint16, std::unique_ptr<TextFitter>> m_fitters;
    CompiledBand m_header;
    CompiledBand m_master;
    CompiledBand m_summary;
    CompiledBand m_footer;
    std::shared_ptr<const ReportRows> m_rows;
    int m_rowCount = 0;
    double m_top = 0;
    double m_footerTop = 0;
    std::vector<int> m_pageStarts;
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
    maker->plan(source.snapshot(maker->fields()));
    report.setPageSource(std::move(maker));
    return report;
}
