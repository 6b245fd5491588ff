#include "database/TableDataset.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"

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
        throw DatabaseError(QStringLiteral("Cannot open the table %1: %2").arg(m_table, error.message()));
    }
    m_fields = probe.fieldNames();
    m_open = true;
}
