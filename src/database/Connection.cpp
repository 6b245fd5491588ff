/*
 * Owns one named QSqlDatabase registration and a RollEngine. The engine starts as SqliteEngine and
 * is swapped in open() when the path names the other kind of roll. The connection keeps the
 * transaction state here, and most queries and transaction steps are forwarded to the engine.
 * close() clears the open failure, ends the engine's session, closes the database and drops the
 * transaction flag. The destructor uses close() in the same way before removing the registration.
 */
#include "database/Connection.h"

#include "core/Errors.h"
#include "database/ServerEngine.h"
#include "database/ServerLocation.h"
#include "database/SqliteEngine.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

namespace {

// Prefers the database's own words and falls back to the driver's text when those are blank.
QString sqlErrorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

} // namespace

Connection::Connection(const QString& connectionName)
    : m_name(connectionName), m_engine(std::make_unique<SqliteEngine>(*this))
{
    // One counter is shared by every connection and is atomic, so connections made on different
    // threads still get distinct names. fetchAndAdd returns the old value, so the first unnamed
    // connection is corvane-1.
    static QAtomicInt counter;
    if (m_name.isEmpty())
        m_name = QStringLiteral("corvane-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    // The SQLite driver is registered under the name from the start, to match the default
    // SqliteEngine.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

Connection::~Connection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setDatabasePath(const QString& path)
{
    // Closing first means the next open() uses the new path.
    close();
    m_path = path;
}

void Connection::open()
{
    if (isOpen())
        return;
    // Clears an earlier failure so that notOpenError describes only this attempt.
    m_openFailure.clear();
    const bool server = isServerLocation(m_path);
    // The engine is swapped only when the kind of roll changes. For a file, the SQLite driver is
    // registered again before the engine is made; for a server, nothing is registered here.
    if (server != m_engine->isServer()) {
        // The connection takes the other engine's driver under the same name.
        QSqlDatabase::removeDatabase(m_name);
        if (server) {
            m_engine = std::make_unique<ServerEngine>(*this);
        } else {
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            m_engine = std::make_unique<SqliteEngine>(*this);
        }
    }
    try {
        m_engine->open();
    } catch (const DatabaseError& error) {
        // Keeps the reason for notOpenError, then rethrows the same error.
        m_openFailure = error.message();
        throw;
    }
}

void Connection::reopenIfLost()
{
    m_engine->reopenIfLost();
}

void Connection::checkServerConnection(const QString& failure, bool statementWrites)
{
    // Outside a transaction, the failure is judged as a read.
    m_engine->checkConnection(failure, statementWrites,
                              m_inTransaction ? m_transactionUse : TransactionUse::Reading);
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
    m_engine->sessionEnded();
    // Passing false looks up the registration without opening it.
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
    // Only a driver handle of type sqlite3* yields a pointer; a server driver gives nullptr.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

bool Connection::isServer() const
{
    return m_engine->isServer();
}

bool Connection::countsInThisProcess() const
{
    return m_engine->countsInThisProcess();
}

void Connection::readEachPageOnce()
{
    m_engine->readEachPageOnce();
}

qint64 Connection::dataVersion() const
{
    return m_engine->dataVersion();
}

qint64 Connection::totalChanges() const
{
    return m_engine->totalChanges();
}

LockWaitError::LockWaitError()
    : DatabaseError(
          QStringLiteral("Another desk was changing the roll and did not finish in time, so nothing "
                         "was changed. Try again in a moment."))
{}

QString Connection::forChange(const QString& select) const
{
    return m_engine->forChange(select);
}

void Connection::startTransaction(TransactionUse use)
{
    // Reopening comes before the open check, so a connection lost earlier can still start a
    // transaction.
    reopenIfLost();
    if (!isOpen())
        throw notOpenError();
    m_engine->startTransaction(use);
}

void Connection::commit()
{
    QSqlDatabase db = database();
    // On failure, m_inTransaction stays true, so a later rollback() still acts.
    // checkServerConnection may raise ConnectionLostError in place of the commit error.
    if (!db.commit()) {
        const QString reason = sqlErrorText(db.lastError());
        checkServerConnection(reason, false);
        throw DatabaseError(QStringLiteral("Cannot commit the changes: %1").arg(reason));
    }
    m_inTransaction = false;
    m_engine->transactionEnded();
}

void Connection::rollback() noexcept
{
    // Outside a transaction this does nothing. The flag is cleared before the rollback, so it ends
    // cleared even when the database is already closed.
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlDatabase db = database();
    if (db.isOpen())
        db.rollback();
    m_engine->transactionEnded();
}
