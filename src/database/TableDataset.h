#pragma once

#include <QString>
#include <QStringList>

class Connection;

// A dataset over one whole table. Opening it checks that the table is there and learns its columns;
// it does not fetch the rows.
class TableDataset
{
public:
    TableDataset(Connection& connection, const QString& tableName);

    void open();
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }
    const QString& tableName() const { return m_table; }
    const QStringList& fieldNames() const { return m_fields; }

private:
    Connection& m_connection;
    QString m_table;
    QStringList m_fields;
    bool m_open = false;
};
