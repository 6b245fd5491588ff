/*
 * Holds a row's column names and values side by side, copied from a query's first row, and finds
 * values by a linear, case-insensitive name search.
 */
#include "roll/RollRecord.h"

#include "database/Query.h"

RollRecord::RollRecord(QStringList names, QVariantList values)
    : m_names(std::move(names)), m_values(std::move(values))
{}

RollRecord RollRecord::firstRowOf(const Query& query)
{
    if (query.recordCount() == 0)
        return {};
    QVariantList values;
    values.reserve(query.fieldCount());
    for (int column = 0; column < query.fieldCount(); ++column)
        values.append(query.value(0, column));
    return RollRecord(query.fieldNames(), values);
}

QVariant RollRecord::value(const QString& column) const
{
    for (qsizetype at = 0; at < m_names.size(); ++at) {
        if (m_names.at(at).compare(column, Qt::CaseInsensitive) == 0)
            return m_values.value(at);
    }
    return {};
}

QString RollRecord::text(const QString& column) const
{
    return displayText(value(column));
}

// Two empty records count as equal, and an empty record never equals a filled one. A column
// missing from both rows gives two null values, which compare equal.
bool RollRecord::sameIn(const RollRecord& other, const QStringList& columns) const
{
    if (isEmpty() || other.isEmpty())
        return isEmpty() == other.isEmpty();
    for (const QString& column : columns) {
        if (value(column) != other.value(column))
            return false;
    }
    return true;
}
