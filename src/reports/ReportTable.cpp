#include "reports/ReportTable.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The field a cell prints when its whole text is that one field.
std::optional<QString> soleField(const TextCell& cell, const ReportLayout& layout)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*\[\s*(\w+)\s*\.\s*"([^"]*)"\s*\]\s*$)re"));
    if (cell.plainText)
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(cell.text);
    if (!match.hasMatch() || match.captured(1).compare(layout.dataSetName, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return match.captured(2);
}

bool isLiteral(const TextCell& cell)
{
    return cell.plainText || !cell.text.contains(u'[');
}

double centre(const TextCell& cell)
{
    return cell.left + cell.width / 2;
}

bool spans(const TextCell& cell, double x)
{
    return x >= cell.left && x <= cell.left + cell.width;
}

// A field's name in words, for a column that has no heading of its own on the page.
QString fieldInWords(const QString& field)
{
    static const QList<std::pair<QString, QString>> words{
        {QStringLiteral("First"), QStringLiteral("First Name")},
        {QStringLiteral("Firstname"), QStringLiteral("First Name")},
        {QStringLiteral("Last"), QStringLiteral("Last Name")},
        {QStringLiteral("Lastname"), QStringLiteral("Last Name")},
        {QStringLiteral("Zip"), QStringLiteral("ZIP")},
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("DateDeleted"), QStringLiteral("Date Removed")},
    };
    for (const auto& [name, text] : words)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return text;
    QString text = field;
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// The heading printed over a row cell: a literal cell of the page header standing over that cell
// alone (each over the other's middle, and not much wider, so a heading over two cells or a title
// does not count).
std::optional<QString> headingOver(const TextCell& cell, const Band* pageHeader)
{
    if (!pageHeader)
        return std::nullopt;
    for (const TextCell& heading : pageHeader->cells)
        if (isLiteral(heading) && heading.width <= cell.width * 1.25 && spans(heading, centre(cell)) &&
            spans(cell, centre(heading)))
            return heading.text.simplified();
    return std::nullopt;
}

// The caption of a group header's field: the literal cell just left of it on its line ("Company:").
std::optional<QString> captionBeside(const TextCell& cell, const Band& band)
{
    const TextCell* nearest = nullptr;
    for (const TextCell& caption : band.cells)
        if (isLiteral(caption) && qAbs(caption.top - cell.top) < 1 && caption.left < cell.left &&
            (!nearest || caption.left > nearest->left))
            nearest = &caption;
    if (!nearest)
        return std::nullopt;
    QString text = nearest->text.simplified();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

int fieldIndex(const QStringList& fields, const QString& field)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

std::shared_ptr<const ReportTable> reportTableOf(const ReportLayout& layout, const QStringList& fields,
                                                 std::shared_ptr<const ReportRows> rows)
{
    const Band* master = layout.band(BandKind::MasterData);
    if (!layout.places.isEmpty() || !master)
        return nullptr;
    auto table = std::make_shared<ReportTable>();
    table->name = layout.name;
    table->rows = std::move(rows);
    const auto add = [&](const TextCell& cell, const QString& field, const std::optional<QString>& heading) {
        const int index = fieldIndex(fields, field);
        if (index < 0)
            return;
        table->columns.append({heading && !heading->isEmpty() ? *heading : fieldInWords(field), index,
                               cell.emptyNumberPrintsZero});
    };
    if (const Band* group = layout.band(BandKind::GroupHeader))
        for (const TextCell& cell : group->cells)
            if (const std::optional<QString> field = soleField(cell, layout))
                add(cell, *field, captionBeside(cell, *group));
    QList<const TextCell*> cells;
    for (const TextCell& cell : master->cells)
        cells.append(&cell);
    std::stable_sort(cells.begin(), cells.end(), [](const TextCell* a, const TextCell* b) {
        return qAbs(a->top - b->top) >= 1 ? a->top < b->top : a->left < b->left;
    });
    const Band* pageHeader = layout.band(BandKind::PageHeader);
    for (const TextCell* cell : cells)
        if (const std::optional<QString> field = soleField(*cell, layout))
            add(*cell, *field, headingOver(*cell, pageHeader));
    return table;
}
