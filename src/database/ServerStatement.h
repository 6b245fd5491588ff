#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One statement of the roll run on a PostgreSQL server through Qt's driver, with the same meaning as
// on the SQLite file: a statement of the program is given in the file's form and run in the server's
// form the statement catalogue gives it (Statements.h); values are bound and read, and refusals worded,
// as on the file.
struct ServerStatementResult
{
    QStringList fieldNames;
    QList<QVariant> values; // row after row
    qint64 lastInsertId = 0;
    int rowsAffected = 0;
    bool isSelect = false;
};

using ServerRowSink = std::function<bool(const QStringList& fieldNames, const QVariantList& row)>;

// The roll's change marker as one session sees it (see schema-postgresql.sql): `all` moves with every
// changing statement on the roll's tables, `others` leaves out this session's own. While another
// session's change is uncommitted (`othersWriting`), what it changed cannot be seen yet.
struct RollMarker
{
    bool present = false;
    qint64 all = 0;
    qint64 others = 0;
    bool othersWriting = false;
};

// One statement; nullopt when it cannot be read (the statement failed).
std::optional<RollMarker> readRollMarker(QSqlDatabase& database);

// What one connection keeps of the statements it ran, by their text: the server's form of the text, its
// parameters, the spelling of its columns, and the statement itself prepared on the server, so running
// the same text again is one round trip (EXECUTE) instead of three (PREPARE, EXECUTE, DEALLOCATE).
// The server keeps a prepared statement for the session across transactions; when the session ends
// (the connection closed or lost) the cache must be cleared first.
// A count, maximum or minimum over the roll's tables alone (such as the member list's count of the
// whole roll) is kept with its answer, and answered again without running while the roll's change
// marker says that nothing changed: one cheap statement instead of reading every row.
class ServerStatementCache
{
public:
    struct Statement;
    ServerStatementCache();
    ~ServerStatementCache();
    ServerStatementCache(const ServerStatementCache&) = delete;
    ServerStatementCache& operator=(const ServerStatementCache&) = delete;

    std::shared_ptr<Statement> statement(QSqlDatabase& database, const QString& text);
    // The roll keeps its counts (schema-postgresql-counts.sql): the counts of all members and of the
    // flagged ones are read from them.
    void setRollCounts(bool kept);
    // Forgets one statement (after it failed) or all of them. One that failed inside a transaction is
    // let go of on the server only once the transaction has ended (transactionEnded): the server refuses
    // every command of a failed transaction, letting go of a statement too.
    void forget(const QString& text, bool inTransaction = false);
    void transactionEnded() { m_failedInTransaction.clear(); }
    void clear();
    qsizetype size() const { return m_statements.size(); }

private:
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    QList<std::shared_ptr<Statement>> m_failedInTransaction;
    bool m_rollCounts = false;
};

// Runs the statement with its parameters bound by name (":Param1" bound as "Param1"); with a sink,
// hands it the field names and each row as it is read, keeping none, until it returns false (the server
// then stops sending; in the caller's transaction, named by inTransaction, nothing else is undone). Every
// parameter the statement names must be bound. Dates read as QDateTime, yes/no as bool, NULL as a null
// QVariant; a refused value raises DatabaseError with the sentence SQLite gives for it ("CHECK constraint
// failed: <name of the check>").
ServerStatementResult runServerStatement(QSqlDatabase& database, const QString& statement,
                                         const QList<std::pair<QString, QVariant>>& bindings, bool keepRows,
                                         const ServerRowSink* sink = nullptr,
                                         ServerStatementCache* cache = nullptr, bool inTransaction = false);
