/*
 * Presents a Query's rows to Qt views as a flat, read-only table. Counts and cells are read from
 * the query on every call, so the model holds no copy of them. refresh() only announces a reset so
 * that views ask again, and a closed query shows as zero rows and zero columns.
 */
#include "database/QueryModel.h"

#include "database/Query.h"

QueryModel::QueryModel(Query& query, QObject* parent) : QAbstractTableModel(parent), m_query(query) {}

void QueryModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query.isOpen() ? 0 : m_query.recordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query.isOpen() ? 0 : m_query.fieldCount();
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QVariant value = m_query.value(index.row(), index.column());
    // The display role gets the text made by displayText, and the edit role gets the stored value
    // unchanged.
    return role == Qt::DisplayRole ? QVariant(displayText(value)) : value;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_query.fieldNames().value(section);
    return QVariant();
}
