/*
 * Holds the two ways a source turns its rows into report rows. The base class copies each row's
 * requested fields, one row at a time, into a CompactRows. MemoryDataSource instead shares its row
 * list through SharedListRows, which maps each report column to a source column.
 */
#include "reports/ReportDataSource.h"

namespace {

// Rows held as a list of value lists, shared with the source they came from (copies are cheap).
class SharedListRows : public ReportRows
{
public:
    // columns[i] is the position of report column i in each row's value list, or -1 for a field
    // the source does not have.
    SharedListRows(QList<QVariantList> rows, QList<int> columns)
        : m_rows(std::move(rows)), m_columns(std::move(columns))
    {}
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override
    {
        // A row or column out of range gives a null QVariant rather than throwing.
        if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
            return {};
        const int source = m_columns.at(column);
        const QVariantList& values = m_rows.at(row);
        // A row shorter than the mapped position, or an unknown field, also gives a null value.
        return source >= 0 && source < values.size() ? values.at(source) : QVariant();
    }

private:
    const QList<QVariantList> m_rows;
    const QList<int> m_columns;
};

} // namespace

std::shared_ptr<const ReportRows> ReportDataSource::snapshot(const QStringList& fields) const
{
    auto rows = std::make_shared<CompactRows>(int(fields.size()));
    const int count = rowCount();
    // One buffer is reused for every row; each row overwrites all of its entries before it is
    // appended.
    QVariantList values(fields.size());
    for (int row = 0; row < count; ++row) {
        for (qsizetype column = 0; column < fields.size(); ++column)
            values[column] = value(row, fields.at(column));
        rows->append(values);
    }
    // Called once, after the last row has been appended.
    rows->finish();
    return rows;
}

std::shared_ptr<const ReportRows> MemoryDataSource::snapshot(const QStringList& fields) const
{
    QList<int> columns;
    // Case-insensitive lookup, giving -1 for an unknown field.
    for (const QString& field : fields)
        columns.append(columnIndex(field));
    // A closed source passes an empty list, matching its rowCount of 0. An open one passes its
    // list, which QList shares implicitly, so nothing is copied here.
    return std::make_shared<SharedListRows>(m_open ? m_rows : QList<QVariantList>(), columns);
}
