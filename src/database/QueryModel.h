#pragma once

#include <QAbstractTableModel>

class Query;

// Shows the rows an open query holds, with its column names as titles. Read-only.
// Call refresh() after the query was opened or closed.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query& query, QObject* parent = nullptr);

    Query& query() const { return m_query; }
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Query& m_query;
};
