#pragma once

#include <QStringList>
#include <QVariantList>

class Query;

// One row as the roll stores it, its columns read by name without regard to case; empty when there
// was no row.
class RollRecord
{
public:
    RollRecord() = default;
    RollRecord(QStringList names, QVariantList values);
    // The first row the query holds; empty when it holds none.
    static RollRecord firstRowOf(const Query& query);

    bool isEmpty() const { return m_values.isEmpty(); }
    // NULL for a column the row does not have.
    QVariant value(const QString& column) const;
    // The value as a box shows it: NULL gives an empty text.
    QString text(const QString& column) const;
    // Whether both rows hold the same values in these columns (both empty rows count as the same).
    bool sameIn(const RollRecord& other, const QStringList& columns) const;
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
    QVariantList m_values;
};
