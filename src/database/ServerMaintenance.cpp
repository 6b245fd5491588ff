/*
 * Compacts and repairs a roll on a PostgreSQL server over a connection of its own, and sends
 * RollMaintenance's calls to the server or the file maintenance by the form of the address.
 * compact and repair build statements over the roll's tables and hand them to run. run reads the
 * address and opens a named session. It checks that the login owns the tables, then runs the
 * statements in order until one fails. Once the session is being opened, any failure is raised as
 * MaintenanceError, after the connection has been removed.
 */
#include "database/ServerMaintenance.h"

#include "core/Errors.h"
#include "database/RollTables.h"
#include "database/ServerDatabase.h"
#include "database/ServerLocation.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

QString serverText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    // The server's own message is preferred; the driver's text stands in when the server gave
    // none.
    return text.isEmpty() ? error.driverText().trimmed() : text;
}

QStringList tableNames()
{
    QStringList names;
    for (const RollTable& table : rollTables())
        names.append(table.name);
    return names;
}

// Only the owner of the roll's tables may vacuum and reindex them (VACUUM skips another's table with a
// mere warning): a login that is not is told so before anything runs.
QString notOwnerReason(QSqlDatabase& database, const ServerLocation& location)
{
    // Prepared, so it is let go of while the session is open: a query of its own, gone when this ends.
    QSqlQuery query(database);
    QStringList tables;
    for (const QString& table : tableNames())
        tables.append(table.toLower());
    // to_regclass gives NULL for a name with no table, so such names drop out; with no table
    // found, bool_and is NULL.
    query.prepare(QStringLiteral("select current_user, bool_and(pg_has_role(c.relowner, 'USAGE')) "
                                 "from pg_class c where c.oid = any(array(select to_regclass(t) from "
                                 "unnest(string_to_array(?, ',')) as t))"));
    query.addBindValue(tables.join(u','));
    // A failed check or a NULL answer lets the statements run: the refusal comes only when some
    // table is surely not the login's.
    if (!query.exec() || !query.next() || query.value(1).isNull() || query.value(1).toBool())
        return QString();
    return QStringLiteral("Only the roll's owner may compact and repair it: the login \"%1\" does not own "
                          "the roll's tables in the %2. Nothing was changed. Ask the login that made the "
                          "roll (or a server administrator) to do it.")
        .arg(query.value(0).toString(), describeServerLocation(location));
}

} // namespace

void ServerMaintenance::run(const QString& address, const QStringList& statements)
{
    const ServerLocation location = parseServerLocation(address);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DatabaseError(QStringLiteral("Qt's PostgreSQL driver is not installed (Debian package "
                                           "libqt6sql6-psql)."));
    static QAtomicInt counter;
    // Each run gets a connection name of its own: the first run is "corvane-maintenance-1", since
    // fetchAndAddRelaxed returns the value before adding.
    const QString name = QStringLiteral("corvane-maintenance-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QString failure;
    {
        try {
            QSqlDatabase database = openServerDatabase(name, location, m_prompt);
            // Outside a transaction: VACUUM refuses to run inside one.
            QSqlQuery query(database);
            failure = notOwnerReason(database, location);
            for (const QString& statement : statements) {
                // A login that does not own the tables runs no statement at all.
                if (!failure.isEmpty())
                    break;
                if (!query.exec(statement)) {
                    failure = serverText(query.lastError());
                    break;
                }
            }
            database.close();
        } catch (const DatabaseError& error) {
            // A failure to open the session, such as a refused login, is told the same way as a
            // failed statement.
            failure = error.message();
        }
    }
    // Removed only after the block has ended, so that no QSqlDatabase or QSqlQuery still refers to
    // the connection.
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw MaintenanceError(failure);
}

void ServerMaintenance::compact(const QString& address)
{
    // One VACUUM names every table of the roll, separated by commas.
    run(address, {QStringLiteral("VACUUM (ANALYZE) %1").arg(tableNames().join(QStringLiteral(", ")))});
}

void ServerMaintenance::repair(const QString& address)
{
    QStringList statements;
    // REINDEX TABLE takes one table, so there is a statement for each table. A failure stops the
    // rest, but the tables reindexed before it stay done.
    for (const QString& table : tableNames())
        statements.append(QStringLiteral("REINDEX TABLE %1").arg(table));
    run(address, statements);
}

void RollMaintenance::compact(const QString& database)
{
    if (isServerLocation(database))
        m_server.compact(database);
    else
        m_file.compact(database);
}

void RollMaintenance::repair(const QString& database)
{
    if (isServerLocation(database))
        m_server.repair(database);
    else
        m_file.repair(database);
}
