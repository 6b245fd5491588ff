#include "database/Connection.h"

#include "core/Errors.h"
#include "database/LibPq.h"
#include "database/SqlFunctions.h"
#include "database/SqliteFile.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include <sqlite3.h>

namespace {
constexpr int BusyTimeoutMs = 5000;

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
} // namespace

Connection::Connection(const QString& connectionName) : m_name(connectionName)
{
    static QAtomicInt counter;
    if (m_name.isEmpty())
        m_name = QStringLiteral("corvane-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

Connection::~Connection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setDatabasePath(const QString& path)
{
    close();
    m_path = path;
}

void Connection::open()
{
    if (isOpen())
        return;
    m_openFailure.clear();
    if (isServerLocation(m_path)) {
        QSqlDatabase::removeDatabase(m_name);
        m_server = true;
        ServerRollState state;
        try {
            QSqlDatabase db =
                openServerDatabase(m_name, parseServerLocation(m_path), m_passwordPrompt, &state);
            if (!state.complete() && firstLookAtTheRoll(m_path))
                state = m_rollCompletion ? m_rollCompletion(m_path) : completeServerRoll(db);
        } catch (const DatabaseError& error) {
            m_openFailure = error.message();
            throw;
        }
        m_serverStatements.setRollCounts(state.counts);
        m_lost = false;
        m_serverOpened = true;
        return;
    }
    if (m_server) {
        // Back from a server roll to a file: the connection takes the SQLite driver again.
        QSqlDatabase::removeDatabase(m_name);
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_server = false;
    }
    try {
        openFile();
    } catch (const DatabaseError& error) {
        m_openFailure = error.message();
        throw;
    }
}

void Connection::reopenIfLost()
{
    if (isOpen() || !(m_lost || m_serverOpened))
        return;
    // A transaction went with the session: the rest of its change must not go on in a new one.
    const bool transactionLost = m_inTransaction;
    const bool changeLost = m_transactionUse == TransactionUse::Writing || m_changesUnderWay > 0;
    // The session's prepared statements went with it, and belong to the driver that open() replaces.
    close();
    m_lost = true;
    if (transactionLost)
        throw lostError(changeLost);
    open();
}

void Connection::checkServerConnection(const QString& failure, bool statementWrites)
{
    checkServerConnection(failure, statementWrites,
                          m_inTransaction ? m_transactionUse : TransactionUse::Reading);
}

void Connection::checkServerConnection(const QString& failure, bool statementWrites, TransactionUse use)
{
    if (!m_server)
        return;
    // libpq's words when the server went away under a statement; the driver may already have
    // connected again by itself, without the session's settings, so the connection is made anew.
    static const char* const lostWords[] = {"server closed the connection", "terminating connection",
                                            "no connection to the server",  "could not send data",
                                            "could not receive data",       "connection to server"};
    const QVariant h = database().driver()->handle();
    const bool bad = h.isValid() &&
                     (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0) &&
                     !serverConnectionUp(*static_cast<PGconn* const*>(h.constData()));
    if (!bad && std::none_of(std::begin(lostWords), std::end(lostWords), [&failure](const char* words) {
            return failure.contains(QLatin1String(words), Qt::CaseInsensitive);
        }))
        return;
    close();
    m_lost = true;
    // A step that only read leaves nothing unsaved; a step of a change loses the whole change.
    const bool changeLost = statementWrites || use == TransactionUse::Writing || m_changesUnderWay > 0;
    throw lostError(changeLost);
}

ConnectionLostError Connection::lostError(bool changeLost) const
{
    const QString whatHappened =
        changeLost ? QStringLiteral("The last change was not saved; what you typed is still here.")
                   : QStringLiteral("The roll could not be read; nothing was changed.");
    return ConnectionLostError(QStringLiteral("The connection to the %1 was lost: the server was stopped or "
                                              "restarted, or the network is down. %2 Try again: the next "
                                              "step connects again.")
                                   .arg(describeServerLocation(parseServerLocation(m_path)), whatHappened));
}

void Connection::openFile()
{
    const QFileInfo file(m_path);
    if (m_path.isEmpty() || !file.exists())
        throw DatabaseError(
            QStringLiteral(
                "Cannot open the database \"%1\": the file does not exist. Set \"Database Path\" in "
                "Setwarden to the roll's file, or make a new empty roll with corvane-setup.")
                .arg(m_path));
    if (!file.isFile())
        throw DatabaseError(QStringLiteral("Cannot open the database \"%1\": it is not a file.").arg(m_path));

    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // Opened for reading and writing, never created.
    db.setDatabaseName(SqliteFile::uri(m_path, SqliteFile::Mode::ReadWrite));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const QString reason = sqlErrorText(db.lastError());
        throw DatabaseError(QStringLiteral("Cannot open the database \"%1\": %2").arg(m_path, reason));
    }
    // The same wait as the driver's busy timeout, told to the observer when it starts.
    sqlite3_busy_handler(handle(), &Connection::waitForLock, this);
    registerSqlFunctions(handle());
    m_changesByTriggers = 0;
    // A page cache big enough for a large roll keeps re-listing it from going back to the file for
    // every row that the list's index points at. Every commit reaches the disk before it is reported,
    // and with no transaction open the file alone is the whole database (a copy of it needs no journal
    // beside it). One statement text, so a file locked by another program is waited for once.
    if (sqlite3_exec(handle(),
                     "PRAGMA cache_size = -65536; PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_errcode(handle()) & 0xff;
        const QString reason = engineFailureText(handle());
        close();
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            throw DatabaseError(reason);
        const QString wayOut =
            code == SQLITE_BUSY
                ? QStringLiteral(" Another program is using it (a backup, Setwarden's Compact and "
                                 "Repair, or a long change at another desk): wait until it is "
                                 "done or close it, then try again.")
                : QString();
        throw DatabaseError(
            QStringLiteral("Cannot open the database \"%1\": %2.%3").arg(m_path, reason, wayOut));
    }
}

int Connection::waitForLock(void* connection, int attempts)
{
    auto* self = static_cast<Connection*>(connection);
    if (attempts == 0) {
        self->m_lockWait.start();
        if (self->m_lockWaitObserver)
            self->m_lockWaitObserver();
    }
    if (self->m_lockWait.elapsed() >= BusyTimeoutMs)
        return 0;
    sqlite3_sleep(std::min(1 + attempts, 25));
    return 1;
}

void Connection::setLockWaitObserver(std::function<void()> observer)
{
    m_lockWaitObserver = std::move(observer);
}

DatabaseNotOpenError Connection::notOpenError() const
{
    if (m_openFailure.isEmpty())
        return DatabaseNotOpenError(QStringLiteral("The database is not open."));
    return DatabaseNotOpenError(QStringLiteral("The database is not open. %1").arg(m_openFailure));
}

void Connection::close()
{
    m_openFailure.clear();
    m_serverOpened = false;
    // The prepared statements end with the session.
    m_serverStatements.clear();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
    m_inTransaction = false;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3* Connection::handle() const
{
    const QVariant h = database().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

qint64 Connection::dataVersion() const
{
    if (m_server)
        return serverDataVersion();
    sqlite3* db = handle();
    sqlite3_stmt* statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK)
        throw notOpenError();
    const qint64 version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return version;
}

qint64 Connection::serverDataVersion() const
{
    // The roll's tables bump the sequence roll_changes once per changing statement, and count the bumps
    // of this session in corvane.own_changes (a setting undone with its transaction, so a change rolled
    // back counts as another desk's: one listing too many, never one too few). The sequence is not
    // transactional: a desk whose change is not yet committed holds its lock, and until it lets go each
    // look counts as a change, so the change is read once it can be seen.
    QSqlDatabase db = database();
    const std::optional<RollMarker> marker = readRollMarker(db);
    if (!marker || !marker->present || marker->othersWriting)
        ++m_serverLooks;
    // Each look that could not rely on the marker gets a number of its own.
    return (m_serverLooks << 40) + (marker ? marker->others : 0);
}

qint64 Connection::totalChanges() const
{
    if (m_server)
        return m_serverChanges;
    sqlite3* db = handle();
    return db ? sqlite3_total_changes64(db) - m_changesByTriggers : 0;
}

LockWaitError::LockWaitError()
    : DatabaseError(
          QStringLiteral("Another desk was changing the roll and did not finish in time, so nothing "
                         "was changed. Try again in a moment."))
{}

QString Connection::forChange(const QString& select) const
{
    return m_server ? select.trimmed() + QStringLiteral(" for update") : select;
}

void Connection::startTransaction(TransactionUse use)
{
    reopenIfLost();
    if (!isOpen())
        throw notOpenError();
    QSqlDatabase db = database();
    // A deferred transaction on the file that reads first and writes second is refused at once when
    // another program took the write lock in between ("database is locked", no wait): taken up front,
    // the lock is waited for like any other.
    if (!m_server && use == TransactionUse::Writing) {
        if (sqlite3_exec(handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if ((sqlite3_errcode(handle()) & 0xff) == SQLITE_BUSY)
                throw LockWaitError();
            throw DatabaseError(
                QStringLiteral("Cannot start a transaction: %1").arg(engineFailureText(handle())));
        }
        m_inTransaction = true;
        m_transactionUse = use;
        return;
    }
    if (!db.transaction()) {
        const QString reason = sqlErrorText(db.lastError());
        checkServerConnection(reason, false, use);
        throw DatabaseError(QStringLiteral("Cannot start a transaction: %1").arg(reason));
    }
    m_inTransaction = true;
    m_transactionUse = use;
    // A read transaction on the file sees one state of the roll from its first statement to its end;
    // the server's own default gives each statement the state at its start.
    // A change waits for another desk's row no longer than the file's busy timeout.
    if (m_server) {
        QSqlQuery isolation(db);
        const QString setting =
            use == TransactionUse::Reading
                ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY")
                : QStringLiteral("SET LOCAL lock_timeout = %1").arg(BusyTimeoutMs);
        if (!isolation.exec(setting)) {
            const QString reason = sqlErrorText(isolation.lastError());
            rollback();
            checkServerConnection(reason, false, use);
            throw DatabaseError(QStringLiteral("Cannot start a transaction: %1").arg(reason));
        }
    }
}

void Connection::commit()
{
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QString reason = sqlErrorText(db.lastError());
        checkServerConnection(reason, false);
        throw DatabaseError(QStringLiteral("Cannot commit the changes: %1").arg(reason));
    }
    m_inTransaction = false;
    m_serverStatements.transactionEnded();
}

void Connection::rollback() noexcept
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlDatabase db = database();
    if (db.isOpen())
        db.rollback();
    m_serverStatements.transactionEnded();
}
