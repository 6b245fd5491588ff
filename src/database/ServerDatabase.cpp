#include "database/ServerDatabase.h"

#include "core/Errors.h"
#include "database/MemberFind.h"

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

// Outside the unnamed namespace: the resource's initialiser is declared where this is.
static QString resourceText(const QString& name)
{
    Q_INIT_RESOURCE(database);
    QFile file(QStringLiteral(":/database/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("The server database schema is missing from the program."));
    return QString::fromUtf8(file.readAll());
}

namespace {

const QStringList& rollTables()
{
    static const QStringList tables = {QStringLiteral("cormaster"),  QStringLiteral("deletions"),
                                       QStringLiteral("nonmembers"), QStringLiteral("documents"),
                                       QStringLiteral("noshow"),     QStringLiteral("members")};
    return tables;
}

QString errorOf(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.driverText().trimmed() : text;
}

// libpq's words when no server answered at the address: stopped, starting or stopping, a name the
// network does not know, or the network itself down.
bool serverUnreachable(const QString& reason)
{
    static const char* const words[] = {"Is the server running",
                                        "could not connect to server",
                                        "Connection refused",
                                        "could not translate host",
                                        "timeout expired",
                                        "Network is unreachable",
                                        "No route to host",
                                        "the database system is shutting down",
                                        "the database system is starting up"};
    return std::any_of(std::begin(words), std::end(words), [&reason](const char* text) {
        return reason.contains(QLatin1String(text), Qt::CaseInsensitive);
    });
}

bool wantsPassword(const QSqlError& error)
{
    return serverWantsPassword(error.databaseText());
}

QString passwordKey(const ServerLocation& location)
{
    return QStringList{location.host, QString::number(location.port), location.database, location.user,
                       location.connectOptions()}
        .join(u'\n');
}

QMutex passwordsMutex;
QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> given;
    return given;
}

// The statements of a script, split at the lines that end with a semicolon (no line of the script
// ends inside a string or a function body: a function's body stands on one line).
QStringList statementsOf(const QString& script)
{
    QStringList statements;
    QString current;
    for (const QString& line : script.split(u'\n')) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            statements.append(current.trimmed());
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

QString serverCountsSql()
{
    return resourceText(QStringLiteral("schema-postgresql-counts.sql"));
}

QString serverNotifySql()
{
    return resourceText(QStringLiteral("schema-postgresql-notify.sql"));
}

// The statements of the schema that make its indexes, by the index's name.
const QList<std::pair<QString, QString>>& schemaIndexes()
{
    static const QList<std::pair<QString, QString>> indexes = [] {
        QList<std::pair<QString, QString>> found;
        for (const QString& statement : statementsOf(serverSchemaSql())) {
            if (statement.startsWith(QLatin1String("CREATE INDEX ")))
                found.append({statement.section(u' ', 2, 2), statement});
        }
        return found;
    }();
    return indexes;
}

// The indexes of older rolls that this schema has replaced or no longer reads: the grouped lists' by
// the collation's groups, and the list's that held the flag, which kept every change of flags from
// being written beside the member on its page (see the schema).
const QStringList& retiredIndexes()
{
    static const QStringList names = {
        QStringLiteral("CorMasterPrintByCompany"),    QStringLiteral("CorMasterPrintByStatus"),
        QStringLiteral("CorMasterListByName"),        QStringLiteral("CorMasterListByCompany"),
        QStringLiteral("CorMasterListByJoinCor"),     QStringLiteral("CorMasterListByZip"),
        QStringLiteral("CorMasterListByCertificate"), QStringLiteral("CorMasterListFlagged")};
    return names;
}

// The members' table's fill factor as the schema sets it.
const QString& membersFillFactor()
{
    static const QString setting = QStringLiteral("fillfactor=50");
    return setting;
}

// The session's setting (dates in UTC, see the schema), and what the roll holds of the parts an older
// roll may lack, in one round trip. The names are the schema's own.
const QString& sessionStatement()
{
    static const QString statement = [] {
        QStringList present;
        for (const auto& [name, creation] : schemaIndexes())
            present.append(QStringLiteral("to_regclass('%1') is not null").arg(name.toLower()));
        for (const QString& name : retiredIndexes())
            present.append(QStringLiteral("to_regclass('%1') is null").arg(name.toLower()));
        present.append(QStringLiteral("coalesce((select '%1' = any(reloptions) from pg_class where oid = "
                                      "to_regclass('cormaster')), false)")
                           .arg(membersFillFactor()));
        return QStringLiteral(
                   "select set_config('TimeZone', 'UTC', false), "
                   "to_regclass('roll_counts') is not null, %1, to_regclass('cormaster') is not null, "
                   "not coalesce(has_table_privilege('public', to_regclass('roll_counts'), 'UPDATE'), "
                   "false), %2, to_regprocedure('roll_notified()') is not null")
            .arg(present.join(QStringLiteral(" and ")), serverMemberFindCurrent());
    }();
    return statement;
}

ServerRollState readRollState(QSqlQuery& query)
{
    ServerRollState state;
    if (query.next()) {
        state.counts = query.value(1).toBool();
        state.indexes = query.value(2).toBool();
        state.roll = query.value(3).toBool();
        state.countsGuarded = query.value(4).toBool();
        state.find = query.value(5).toBool();
        state.notifies = query.value(6).toBool();
    }
    return state;
}

} // namespace

QString describeServerLocation(const ServerLocation& location)
{
    const QString host = location.host.isEmpty() ? QStringLiteral("this computer") : location.host;
    return QStringLiteral("database %1 on %2").arg(location.database, host);
}

QString serverPasswordQuestion(const ServerLocation& location, bool refused)
{
    const QString user = location.user.isEmpty() ? QStringLiteral("your user name")
                                                 : QStringLiteral("the user \"%1\"").arg(location.user);
    const QString question = QStringLiteral("The %1 asks for a password. Password of %2:")
                                 .arg(describeServerLocation(location), user);
    return refused ? QStringLiteral("That password was wrong. ") + question : question;
}

std::optional<QString> rememberedServerPassword(const ServerLocation& location)
{
    const QMutexLocker lock(&passwordsMutex);
    const auto known = passwords().constFind(passwordKey(location));
    return known == passwords().cend() ? std::nullopt : std::optional<QString>(*known);
}

void rememberServerPassword(const ServerLocation& location, const QString& password)
{
    const QMutexLocker lock(&passwordsMutex);
    passwords().insert(passwordKey(location), password);
}

void forgetServerPassword(const ServerLocation& location)
{
    const QMutexLocker lock(&passwordsMutex);
    passwords().remove(passwordKey(location));
}

bool serverWantsPassword(const QString& reason)
{
    return reason.contains(QLatin1String("no password supplied")) || serverRefusedPassword(reason);
}

bool serverRefusedPassword(const QString& reason)
{
    return reason.contains(QLatin1String("password authentication failed"));
}

QSqlDatabase openServerDatabase(const QString& connectionName, const ServerLocation& location,
                                const PasswordPrompt& prompt, ServerRollState* state)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid())
        throw DatabaseError(QStringLiteral("Cannot open the %1: Qt's PostgreSQL driver is not installed "
                                           "(Debian package libqt6sql6-psql).")
                                .arg(describeServerLocation(location)));
    db.setHostName(location.host);
    if (location.port > 0)
        db.setPort(location.port);
    db.setDatabaseName(location.database);
    db.setUserName(location.user);
    db.setConnectOptions(location.connectOptions());
    // Dates are read and written in UTC, whatever the desk's own zone: see the schema.
    const auto inUtc = [&db, state] {
        QSqlQuery session(db);
        session.setForwardOnly(true);
        if (session.exec(sessionStatement()) && state)
            *state = readRollState(session);
        return db;
    };
    if (db.open())
        return inUtc();
    // A password given at a prompt serves this program's other connections to the same roll (a
    // report's reader, a connection made again) from memory, as psql does; it is never written.
    // The connection object keeps no password once it is open: a connection made again asks the store.
    QString tried;
    const auto openWith = [&db, &tried](const QString& password) {
        tried = password;
        db.setPassword(password);
        const bool opened = db.open();
        db.setPassword(QString());
        return opened;
    };
    if (wantsPassword(db.lastError())) {
        if (const std::optional<QString> known = rememberedServerPassword(location)) {
            if (openWith(*known))
                return inUtc();
            forgetServerPassword(location);
        }
    }
    if (prompt && wantsPassword(db.lastError())) {
        bool refused = false;
        while (const std::optional<QString> password = prompt(location, refused)) {
            if (openWith(*password)) {
                rememberServerPassword(location, *password);
                return inUtc();
            }
            if (!wantsPassword(db.lastError()))
                break;
            refused = true;
        }
    }
    QString reason = errorOf(db.lastError());
    // Should the driver ever repeat the password it was given, the message does not.
    if (!tried.isEmpty())
        reason.replace(tried, QStringLiteral("(password)"));
    if (serverUnreachable(reason))
        throw ServerUnreachableError(
            QStringLiteral("The server of the %1 could not be reached: it is stopped or "
                           "restarting, or the network is down (%2). Nothing was changed. Try "
                           "again once the server is back.")
                .arg(describeServerLocation(location), reason.simplified()));
    throw DatabaseError(
        QStringLiteral("Cannot open the %1: %2").arg(describeServerLocation(location), reason));
}

QString serverSchemaSql()
{
    return resourceText(QStringLiteral("schema-postgresql.sql"));
}

QStringList rollTablesIn(QSqlDatabase& database)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral(
        "select table_name from information_schema.tables "
        "where table_schema = current_schema() and lower(table_name) = any(string_to_array(?, ','))"));
    query.addBindValue(rollTables().join(u','));
    if (!query.exec())
        throw DatabaseError(
            QStringLiteral("Cannot read the server database: %1").arg(errorOf(query.lastError())));
    QStringList existing;
    while (query.next())
        existing.append(query.value(0).toString());
    return existing;
}

bool holdsWholeRoll(const QStringList& tables)
{
    return std::all_of(rollTables().cbegin(), rollTables().cend(), [&tables](const QString& table) {
        return tables.contains(table, Qt::CaseInsensitive);
    });
}

void createServerSchema(QSqlDatabase& database, bool inCallersTransaction)
{
    const QStringList existing = rollTablesIn(database);
    QSqlQuery query(database);
    if (!existing.isEmpty())
        throw DatabaseError(
            QStringLiteral("The server database holds a roll already (the tables %1): nothing "
                           "was changed. Name an empty database.")
                .arg(existing.join(QStringLiteral(", "))));

    if (!inCallersTransaction && !database.transaction())
        throw DatabaseError(QStringLiteral("Cannot create the roll: %1").arg(errorOf(database.lastError())));
    QStringList statements = statementsOf(serverSchemaSql());
    if (!inCallersTransaction)
        statements += statementsOf(serverCountsSql()) + statementsOf(serverNotifySql());
    for (const QString& statement : std::as_const(statements)) {
        if (!query.exec(statement)) {
            const QString reason = errorOf(query.lastError());
            if (!inCallersTransaction)
                database.rollback();
            throw DatabaseError(QStringLiteral("Cannot create the roll: %1").arg(reason));
        }
    }
    addServerMemberFind(query);
    if (!inCallersTransaction && !database.commit())
        throw DatabaseError(QStringLiteral("Cannot create the roll: %1").arg(errorOf(database.lastError())));
}

void addServerRollCounts(QSqlDatabase& database)
{
    QSqlQuery query(database);
    for (const QString& statement : statementsOf(serverCountsSql()) + statementsOf(serverNotifySql())) {
        if (!query.exec(statement))
            throw DatabaseError(QStringLiteral("Cannot count the roll: %1").arg(errorOf(query.lastError())));
    }
}

void guardServerRollCounts(QSqlDatabase& database)
{
    QSqlQuery query(database);
    const QString statements[] = {
        QStringLiteral("REVOKE UPDATE ON roll_counts FROM PUBLIC"),
        QStringLiteral(
            "ALTER FUNCTION roll_counted() SECURITY DEFINER SET search_path = pg_catalog, pg_temp")};
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            throw DatabaseError(
                QStringLiteral("Cannot guard the roll's counts: %1").arg(errorOf(query.lastError())));
    }
}

ServerRollState completeServerRoll(QSqlDatabase& database, const std::function<bool(int, int)>& progress)
{
    QSqlQuery query(database);
    if (!query.exec(sessionStatement()))
        return {};
    ServerRollState state = readRollState(query);
    if (state.complete() || !database.transaction())
        return state;
    try {
        // Waits for no other desk for long: a roll in use is completed at another start.
        if (!query.exec(QStringLiteral("SET LOCAL lock_timeout = '2s'")))
            throw DatabaseError(errorOf(query.lastError()));
        const int indexes = int(schemaIndexes().size());
        int done = 0;
        for (const auto& [name, statement] : schemaIndexes()) {
            if (progress && !progress(done++, indexes))
                throw DatabaseError(QStringLiteral("stopped"));
            QString ifMissing = statement;
            ifMissing.replace(0, int(qstrlen("CREATE INDEX ")),
                              QStringLiteral("CREATE INDEX IF NOT EXISTS "));
            if (!query.exec(ifMissing))
                throw DatabaseError(errorOf(query.lastError()));
        }
        // Nothing reads the retired indexes now, and every change would keep them up.
        for (const QString& name : retiredIndexes()) {
            if (!query.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name)))
                throw DatabaseError(errorOf(query.lastError()));
        }
        // The room is left on the pages written from now on: a member whose row is written next moves
        // to such a page, where its later changes of the flag stay.
        if (!query.exec(QStringLiteral("ALTER TABLE CorMaster SET (%1)").arg(membersFillFactor())))
            throw DatabaseError(errorOf(query.lastError()));
        if (!state.counts)
            addServerRollCounts(database);
        else if (!state.countsGuarded)
            guardServerRollCounts(database);
        if (!state.notifies) {
            for (const QString& statement : statementsOf(serverNotifySql())) {
                if (!query.exec(statement))
                    throw DatabaseError(errorOf(query.lastError()));
            }
        }
        // A role that may not add pg_trgm finds members more slowly, and the rest is done all the same.
        const bool find = state.find || addServerMemberFind(query);
        if (!database.commit())
            throw DatabaseError(errorOf(database.lastError()));
        return {true, true, true, true, find, true};
    } catch (const DatabaseError&) {
        database.rollback();
        return state;
    }
}

ServerRollState completeServerRollAt(const QString& address, const std::function<bool(int, int)>& progress)
{
    ServerRollState state;
    const QString name = QStringLiteral("corvane-roll-completion");
    try {
        QSqlDatabase database = openServerDatabase(name, parseServerLocation(address), {}, &state);
        if (!state.complete())
            state = completeServerRoll(database, progress);
        database.close();
    } catch (const DatabaseError&) {
        // Used as it is, as a roll that cannot take them.
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

ServerRollSetUp makeOrJoinServerRoll(const ServerLocation& location, const PasswordPrompt& prompt)
{
    static QAtomicInt connections;
    const QString name = QStringLiteral("corvane-setup-%1").arg(connections.fetchAndAddRelaxed(1) + 1);
    // The connection is given back however the making ends.
    const auto forget = qScopeGuard([&name] { QSqlDatabase::removeDatabase(name); });
    QSqlDatabase database = openServerDatabase(name, location, prompt);
    const auto closeFirst = qScopeGuard([&database] { database.close(); });
    const QStringList existing = rollTablesIn(database);
    if (holdsWholeRoll(existing))
        return ServerRollSetUp::Joined;
    if (!existing.isEmpty())
        throw DatabaseError(
            QStringLiteral("The %1 holds part of a roll (the tables %2): nothing was changed. Name an "
                           "empty database to make a new roll, or the database of a whole roll to "
                           "join it.")
                .arg(describeServerLocation(location), existing.join(QStringLiteral(", "))));
    createServerSchema(database);
    return ServerRollSetUp::Made;
}
