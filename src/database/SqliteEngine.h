#pragma once

#include "database/RollEngine.h"

#include <QElapsedTimer>

// A roll in a SQLite file, opened through Qt's driver by a file: URI (never creating a file), with the
// SQL functions Year and Left registered. Statements run on the engine's own handle, which keeps
// reading a large roll close to the engine's own speed.
class SqliteEngine : public RollEngine
{
public:
    explicit SqliteEngine(Connection& connection) : m_connection(connection) {}

    void open() override;
    StatementRun run(const QString& sql, const QList<std::pair<QString, QVariant>>& bindings, bool keepRows,
                     const StatementRowSink* sink) override;
    void startTransaction(Connection::TransactionUse use) override;
    QString forChange(const QString& select) const override { return select; }
    qint64 dataVersion() const override;
    qint64 totalChanges() const override;
    bool isServer() const override { return false; }
    bool countsInThisProcess() const override { return true; }
    void readEachPageOnce() override;

private:
    static int waitForLock(void* engine, int attempts);

    Connection& m_connection;
    // Rows that triggers changed for the connection's statements, which SQLite counts as well.
    qint64 m_changesByTriggers = 0;
    QElapsedTimer m_lockWait;
};
