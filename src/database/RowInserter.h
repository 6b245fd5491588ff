#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;
struct sqlite3_stmt;

// Inserts many rows into one table of the schema with one prepared statement, binding values as
// Query binds them (dates as ISO text with milliseconds, Booleans as 0 and 1). A row the engine
// refuses is not an exception: insert() gives the engine's reason and the next row goes on.
class RowInserter
{
public:
    // table and columns are names of the schema, never outside text.
    RowInserter(Connection& connection, const QString& table, const QStringList& columns);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // One value per column; gives the reason when the engine refuses the row.
    std::optional<QString> insert(const QList<QVariant>& values);

private:
    Connection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

// The columns of a table as the database defines them, in order, with their declared types.
struct TableColumn
{
    QString name;
    QString declaredType;
    bool notNull = false;
    bool primaryKey = false;
};
QList<TableColumn> tableColumns(Connection& connection, const QString& table);

// Raises the next key that the table gives out to past key (never lowers it).
void keepNextKeyPast(Connection& connection, const QString& table, qint64 key);
