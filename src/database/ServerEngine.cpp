#include "database/ServerEngine.h"

#include "core/Errors.h"
#include "database/LibPq.h"
#include "database/ServerDatabase.h"
#include "database/ServerLocation.h"

#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

// A roll made by an older version is completed (see completeServerRoll) by the first connection of a
// program that finds it incomplete; the others, and later ones, take it as it is.
bool firstLookAtTheRoll(const QString& path)
{
    static QMutex looked;
    static QSet<QString> paths;
    const QMutexLocker lock(&looked);
    if (paths.contains(path))
        return false;
    paths.insert(path);
    return true;
}

QString sqlErrorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

// A statement that reads and changes nothing: what the message of a lost connection says depends on it.
bool onlyReads(const QString& sql)
{
    const QString text = sql.trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QString verb = text.left(end).toLower();
    return verb == u"select" || verb == u"values" || verb == u"pragma" || verb == u"explain";
}

} // namespace

void ServerEngine::open()
{
    QSqlDatabase::removeDatabase(m_connection.m_name);
    ServerRollState state;
    QSqlDatabase database = openServerDatabase(m_connection.m_name, parseServerLocation(m_connection.m_path),
                                               m_connection.m_passwordPrompt, &state);
    if (!state.complete() && firstLookAtTheRoll(m_connection.m_path))
        state = m_connection.m_rollCompletion ? m_connection.m_rollCompletion(m_connection.m_path)
                                              : completeServerRoll(database);
    m_statements.setRollCounts(state.counts);
    m_lost = false;
    m_opened = true;
}

void ServerEngine::sessionEnded()
{
    m_opened = false;
    // The prepared statements end with the session.
    m_statements.clear();
}

void ServerEngine::reopenIfLost()
{
    if (m_connection.isOpen() || !(m_lost || m_opened))
        return;
    // A transaction went with the session: the rest of its change must not go on in a new one.
    const bool transactionLost = m_connection.m_inTransaction;
    const bool changeLost = m_connection.m_transactionUse == Connection::TransactionUse::Writing ||
                            m_connection.m_changesUnderWay > 0;
    // The session's prepared statements went with it, and belong to the driver that open() replaces.
    m_connection.close();
    m_lost = true;
    if (transactionLost)
        throw lostError(changeLost);
    m_connection.open();
}

void ServerEngine::checkConnection(const QString& failure, bool statementWrites,
                                   Connection::TransactionUse use)
{
    // libpq's words when the server went away under a statement; the driver may already have
    // connected again by itself, without the session's settings, so the connection is made anew.
    static const char* const lostWords[] = {"server closed the connection", "terminating connection",
                                            "no connection to the server",  "could not send data",
                                            "could not receive data",       "connection to server"};
    const QVariant h = m_connection.database().driver()->handle();
    const bool bad = h.isValid() &&
                     (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0) &&
                     !serverConnectionUp(*static_cast<PGconn* const*>(h.constData()));
    if (!bad && std::none_of(std::begin(lostWords), std::end(lostWords), [&failure](const char* words) {
            return failure.contains(QLatin1String(words), Qt::CaseInsensitive);
        }))
        return;
    m_connection.close();
    m_lost = true;
    // A step that only read leaves nothing unsaved; a step of a change loses the whole change.
    const bool changeLost =
        statementWrites || use == Connection::TransactionUse::Writing || m_connection.m_changesUnderWay > 0;
    throw lostError(changeLost);
}

ConnectionLostError ServerEngine::lostError(bool changeLost) const
{
    const QString whatHappened =
        changeLost ? QStringLiteral("The last change was not saved; what you typed is still here.")
                   : QStringLiteral("The roll could not be read; nothing was changed.");
    return ConnectionLostError(
        QStringLiteral("The connection to the %1 was lost: the server was stopped or "
                       "restarted, or the network is down. %2 Try again: the next "
                       "step connects again.")
            .arg(describeServerLocation(parseServerLocation(m_connection.m_path)), whatHappened));
}

StatementRun ServerEngine::run(const QString& sql, const QList<std::pair<QString, QVariant>>& bindings,
                               bool keepRows, const StatementRowSink* sink)
{
    QSqlDatabase database = m_connection.database();
    ServerStatementResult result;
    try {
        result = runServerStatement(database, sql, bindings, keepRows, sink, &m_statements,
                                    m_connection.inTransaction());
    } catch (const DatabaseError& error) {
        m_connection.checkServerConnection(error.message(), !onlyReads(sql));
        // The lock_timeout set by startTransaction ran out.
        if (error.message().contains(QLatin1String("due to lock timeout")))
            throw LockWaitError();
        throw;
    }
    StatementRun run;
    run.fieldNames = std::move(result.fieldNames);
    run.columnCount = sink ? 0 : run.fieldNames.size();
    run.values = std::move(result.values);
    run.rowsAffected = result.rowsAffected;
    if (!result.isSelect)
        m_changes += std::max(result.rowsAffected, 0);
    run.lastInsertId = result.lastInsertId;
    return run;
}

void ServerEngine::startTransaction(Connection::TransactionUse use)
{
    QSqlDatabase database = m_connection.database();
    if (!database.transaction()) {
        const QString reason = sqlErrorText(database.lastError());
        checkConnection(reason, false, use);
        throw DatabaseError(QStringLiteral("Cannot start a transaction: %1").arg(reason));
    }
    m_connection.m_inTransaction = true;
    m_connection.m_transactionUse = use;
    // A read transaction sees one state of the roll throughout, as one on the file does; the server's own
    // default gives each statement the state at its start. A change waits for another desk's row no
    // longer than the file's busy timeout.
    QSqlQuery isolation(database);
    const QString setting =
        use == Connection::TransactionUse::Reading
            ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY")
            : QStringLiteral("SET LOCAL lock_timeout = %1").arg(Connection::BusyTimeoutMs);
    if (!isolation.exec(setting)) {
        const QString reason = sqlErrorText(isolation.lastError());
        m_connection.rollback();
        checkConnection(reason, false, use);
        throw DatabaseError(QStringLiteral("Cannot start a transaction: %1").arg(reason));
    }
}

QString ServerEngine::forChange(const QString& select) const
{
    return select.trimmed() + QStringLiteral(" for update");
}

qint64 ServerEngine::dataVersion() const
{
    // The roll's tables bump the sequence roll_changes once per changing statement, and count the bumps
    // of this session in corvane.own_changes (a setting undone with its transaction, so a change rolled
    // back counts as another desk's: one listing too many, never one too few). The sequence is not
    // transactional: a desk whose change is not yet committed holds its lock, and until it lets go each
    // look counts as a change, so the change is read once it can be seen.
    QSqlDatabase db = m_connection.database();
    const std::optional<RollMarker> marker = readRollMarker(db);
    if (!marker || !marker->present || marker->othersWriting)
        ++m_looks;
    // Each look that could not rely on the marker gets a number of its own.
    return (m_looks << 40) + (marker ? marker->others : 0);
}
