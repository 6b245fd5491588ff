#include "database/TableDataset.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/ServerLocation.h"

TableDataset::TableDataset(Connection& connection, const QString& tableName)
    : m_connection(connection), m_table(tableName)
{}

void TableDataset::open()
{
    if (m_open)
        return;
    if (!m_connection.isOpen())
        throw DatabaseError(
            QStringLiteral("Cannot open the table %1: the database is not open.").arg(m_table));
    // The table name is one of the program's own constants, never outside text.
    Query probe(m_connection, QStringLiteral("select * from %1 limit 0").arg(m_table));
    try {
        probe.open();
    } catch (const DatabaseError& error) {
        const QString path = m_connection.databasePath();
        const QString shown = isServerLocation(path) ? shownServerAddress(path) : path;
        throw DatabaseError(QStringLiteral("Cannot open the table %1 of the database \"%2\": %3. It is not a "
                                           "roll of Corvane's, or it is damaged: set \"Database Path\" in "
                                           "Setwarden to the roll's file, or restore the roll from a backup.")
                                .arg(m_table, shown, error.message()));
    }
    m_open = true;
}

void TableDataset::openAll(Connection& connection, std::initializer_list<TableDataset*> tables)
{
    QStringList probes;
    for (const TableDataset* table : tables) {
        if (!table->isOpen())
            probes.append(QStringLiteral("(select 1 from %1 limit 0)").arg(table->m_table));
    }
    if (probes.isEmpty())
        return;
    if (connection.isOpen()) {
        try {
            // The table names are the program's own constants, never outside text.
            Query(connection, QStringLiteral("select ") + probes.join(QStringLiteral(", "))).open();
            for (TableDataset* table : tables)
                table->m_open = true;
            return;
        } catch (const DatabaseError&) {
            // One of them is missing or unreadable: opened one by one, the first such says which.
        }
    }
    for (TableDataset* table : tables)
        table->open();
}
