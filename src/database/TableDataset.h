#pragma once

#include <QString>

#include <initializer_list>

class Connection;

// A dataset over one whole table. Opening it checks that the table is there; it does not fetch the
// rows.
class TableDataset
{
public:
    TableDataset(Connection& connection, const QString& tableName);

    void open();
    // Opens every one of them with one statement (one round trip to a server), or throws the error of
    // the first that cannot be opened.
    static void openAll(Connection& connection, std::initializer_list<TableDataset*> tables);
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }
    const QString& tableName() const { return m_table; }

private:
    Connection& m_connection;
    QString m_table;
    bool m_open = false;
};
