#include "database/TableDataset.h"

#include "common/Errors.h"
#include "database/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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
    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    // The table name is one of the program's own constants, never outside text.
    if (!query.exec(QStringLiteral("select * from \"%1\" limit 0").arg(m_table))) {
        const QSqlError error = query.lastError();
        const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
        throw DatabaseError(QStringLiteral("Cannot open the table %1: %2").arg(m_table, text.trimmed()));
    }
    const QSqlRecord record = query.record();
    m_fields.clear();
    for (int i = 0; i < record.count(); ++i)
        m_fields.append(record.fieldName(i));
    query.finish();
    m_open = true;
}
