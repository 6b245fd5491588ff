#pragma once

#include "database/RollEngine.h"
#include "database/ServerStatement.h"

// A roll on a PostgreSQL server, reached through Qt's QPSQL driver. The statements, written in SQLite's
// form, are run in the server's dialect and kept prepared by their text (ServerStatementCache); a session
// the server dropped is told as such (ConnectionLostError) and opened again by the next piece of work.
class ServerEngine : public RollEngine
{
public:
    explicit ServerEngine(Connection& connection) : m_connection(connection) {}

    void open() override;
    void sessionEnded() override;
    void reopenIfLost() override;
    void checkConnection(const QString& failure, bool statementWrites,
                         Connection::TransactionUse use) override;
    StatementRun run(const QString& sql, const QList<std::pair<QString, QVariant>>& bindings, bool keepRows,
                     const StatementRowSink* sink) override;
    void startTransaction(Connection::TransactionUse use) override;
    void transactionEnded() override { m_statements.transactionEnded(); }
    QString forChange(const QString& select) const override;
    qint64 dataVersion() const override;
    qint64 totalChanges() const override { return m_changes; }
    bool isServer() const override { return true; }
    bool countsInThisProcess() const override { return false; }
    void readEachPageOnce() override {}

private:
    // The error of a connection lost to the server, telling a change not saved or only a reading lost.
    ConnectionLostError lostError(bool changeLost) const;

    Connection& m_connection;
    bool m_lost = false;
    // Opened here and not closed since: when the driver finds it gone, it was lost.
    bool m_opened = false;
    mutable qint64 m_looks = 0;
    qint64 m_changes = 0;
    ServerStatementCache m_statements;
};
