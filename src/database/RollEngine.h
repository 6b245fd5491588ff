#pragma once

#include "database/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

// What one statement gave, as Query keeps it.
struct StatementRun
{
    QStringList fieldNames;
    QList<QVariant> values; // row after row, when the rows were kept
    qsizetype columnCount = 0;
    qint64 lastInsertId = 0;
    int rowsAffected = 0;
};

// Hands each row of a statement on as it is read, with the field names; returning false stops it.
using StatementRowSink = std::function<bool(const QStringList& fieldNames, const QVariantList& row)>;

// The engine behind a Connection: a SQLite file (SqliteEngine) or a roll on a PostgreSQL server
// (ServerEngine). Everything in which the two differ is here, so the connection and Query are written
// once; the programs ask the connection for a capability, never for the engine.
class RollEngine
{
public:
    virtual ~RollEngine() = default;

    // Opens the connection's database at its path under the connection's name; raises DatabaseError
    // saying why it cannot.
    virtual void open() = 0;
    // The session ended (closed, or lost to the server): what was kept for it goes with it.
    virtual void sessionEnded() {}
    // Opens the session again when the server dropped it; nothing for a file.
    virtual void reopenIfLost() {}
    // After a failed statement: raises ConnectionLostError when the session itself is gone.
    virtual void checkConnection(const QString& failure, bool statementWrites, Connection::TransactionUse use)
    {
        Q_UNUSED(failure);
        Q_UNUSED(statementWrites);
        Q_UNUSED(use);
    }

    // Runs one statement with its parameters bound by name; keeps the rows with keepRows, or hands each
    // to the sink. Every parameter the statement names must be bound.
    virtual StatementRun run(const QString& sql, const QList<std::pair<QString, QVariant>>& bindings,
                             bool keepRows, const StatementRowSink* sink) = 0;

    virtual void startTransaction(Connection::TransactionUse use) = 0;
    virtual void transactionEnded() {}
    virtual QString forChange(const QString& select) const = 0;

    virtual qint64 dataVersion() const = 0;
    virtual qint64 totalChanges() const = 0;

    // See Connection.
    virtual bool isServer() const = 0;
    virtual bool countsInThisProcess() const = 0;
    virtual void readEachPageOnce() = 0;
};
