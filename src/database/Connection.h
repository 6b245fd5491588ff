#pragma once

#include "core/Errors.h"
#include "database/ServerDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
class RollEngine;

// Work was asked of a connection that is not open.
class DatabaseNotOpenError : public DatabaseError
{
    using DatabaseError::DatabaseError;
};

// The server went away under a statement (restarted, stopped, the network cut): nothing of the
// statement's transaction was kept. The connection is closed, and the next piece of work opens it again.
class ConnectionLostError : public DatabaseError
{
    using DatabaseError::DatabaseError;
};

// Another desk held what a change needs (the file's write lock, or on a server the rows it changes) for
// longer than a change waits for it: nothing of the change was made.
class LockWaitError : public DatabaseError
{
public:
    LockWaitError();
};

// The one connection of a program to its database: a SQLite file, or a roll on a PostgreSQL server when
// the path is a postgresql:// address, each behind its RollEngine (SqliteEngine, ServerEngine), chosen
// when the connection opens. It never creates a file: a path that names no file is an error. Every
// SQLite connection registers the SQL functions Year and Left; a server roll has them from its schema.
// What differs between the engines is asked of the connection as a capability (countsInThisProcess,
// forChange, ...); the programs never ask which engine it is.
class Connection
{
public:
    // How long a statement waits for another program's lock on the file, and a change on a server for
    // another desk's row, before it gives up (LockWaitError).
    static constexpr int BusyTimeoutMs = 5000;

    // Each connection gets a name of its own unless one is given.
    explicit Connection(const QString& connectionName = QString());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes the connection when it is open, like changing the database of an open connection.
    void setDatabasePath(const QString& path);
    // A connection of another thread opens the same file by it.
    const QString& databasePath() const { return m_path; }

    // Asked for a server's password when the user's password file has none (see ServerDatabase.h).
    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    // Completes an older server roll found at the opening in place of this connection (for instance on
    // a thread with a connection of its own, behind a progress window), giving the roll's state after.
    using RollCompletion = std::function<ServerRollState(const QString& path)>;
    void setRollCompletion(RollCompletion completion) { m_rollCompletion = std::move(completion); }

    void open();
    void close();
    bool isOpen() const;
    // Opens the connection again when it was lost to the server (found so by a statement, or closed
    // by the driver itself when the server went away); nothing otherwise. Inside a transaction, raises
    // ConnectionLostError instead: the rest of the change must not be made outside it.
    void reopenIfLost();
    // After a failed statement on a server roll (failure: the server's or driver's words): when the
    // connection itself is gone, closes it and raises ConnectionLostError; otherwise returns, and the
    // statement's own error stands. The error says that a change was not saved when the statement
    // writes, runs in a transaction started for writing or while a ChangeUnderWay lives, and that the
    // roll could not be read otherwise.
    void checkServerConnection(const QString& failure, bool statementWrites = true);

    // What a transaction is for, so that a connection lost in it is told truly: a change not saved, or
    // the roll not read. A reading one sees one state of the roll throughout, on a server too (where it
    // may not write).
    enum class TransactionUse
    {
        Writing,
        Reading,
    };
    // A writing transaction takes the file's write lock at once (waiting for another program as long as
    // any statement does), so that what it reads stays as read until it writes; on a server it waits
    // that long at most for a row another desk holds. Either wait running out raises LockWaitError.
    void startTransaction(TransactionUse use = TransactionUse::Writing);
    // The text of a select that reads rows a writing transaction is about to change: on a server each
    // row read stays locked until the transaction ends, so no other desk can change it in between; the
    // file's writing transaction holds the whole file already.
    QString forChange(const QString& select) const;
    // While one lives, a connection lost under a read is told as a change not saved: the reads a change
    // makes before its transaction starts belong to the change.
    class ChangeUnderWay
    {
    public:
        explicit ChangeUnderWay(Connection& connection) : m_connection(connection)
        {
            ++m_connection.m_changesUnderWay;
        }
        ~ChangeUnderWay() { --m_connection.m_changesUnderWay; }
        ChangeUnderWay(const ChangeUnderWay&) = delete;
        ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;

    private:
        Connection& m_connection;
    };
    void commit();
    // Never throws: used on the error path.
    void rollback() noexcept;
    bool inTransaction() const { return m_inTransaction; }

    // Changes by any other connection to the file since it was opened move this number on. On a server
    // roll it is the roll's change marker less this session's own changes; while another desk's change
    // is still uncommitted, and on a roll without the marker, every look counts as a change.
    qint64 dataVersion() const;
    // The rows this connection's statements have inserted, changed or deleted since it was opened (not
    // those that triggers changed for them: the members' words to find them by).
    qint64 totalChanges() const;

    // The error for work asked of the connection while it is not open; after a failed open() it says
    // why the database could not be opened.
    DatabaseNotOpenError notOpenError() const;

    // Called when a statement starts to wait for another program's lock on the file (once per wait,
    // which ends after the busy timeout). The observer must not throw.
    void setLockWaitObserver(std::function<void()> observer);
    const std::function<void()>& lockWaitObserver() const { return m_lockWaitObserver; }

    // A count over the whole roll is stepped through by this process (a file's engine) rather than
    // answered by a server: a long one belongs on a thread with a connection of its own.
    bool countsInThisProcess() const;
    // For a connection that reads each page of the roll once (a count through a whole index): on a file,
    // a small page cache recycles a few pages instead of allocating one for each page read, which makes
    // a count of a million members about four times faster than through a large cache.
    void readEachPageOnce();

    QSqlDatabase database() const;
    // The SQLite engine behind the connection; nullptr on a server roll.
    sqlite3* handle() const;
    bool isServer() const;
    // The engine the connection runs its statements on (for the database layer's own use).
    RollEngine& engine() const { return *m_engine; }

private:
    friend class SqliteEngine;
    friend class ServerEngine;

    QString m_name;
    QString m_path;
    std::unique_ptr<RollEngine> m_engine;
    bool m_inTransaction = false;
    TransactionUse m_transactionUse = TransactionUse::Writing;
    int m_changesUnderWay = 0;
    PasswordPrompt m_passwordPrompt;
    RollCompletion m_rollCompletion;
    QString m_openFailure;
    std::function<void()> m_lockWaitObserver;
};
