#include "corvane/WorkerCounts.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Statements.h"
#include "gui/WorkProgressWindow.h"

namespace {

const QString& CountMembers = statementText(RollStatement::CountMembers);
const QString& CountFlagged = statementText(RollStatement::CountFlagged);
const QString HighestId = QStringLiteral("select max(ID) from CorMaster");

QList<qint64> countOn(Connection& connection, const QStringList& statements)
{
    QList<qint64> values;
    for (const QString& statement : statements) {
        Query query(connection, statement);
        query.open();
        values.append(query.value(0, 0).toLongLong());
    }
    return values;
}

QList<qint64> countOnOwnConnection(const QString& path, const QStringList& statements)
{
    Connection own;
    own.setDatabasePath(path);
    own.open();
    own.readEachPageOnce();
    return countOn(own, statements);
}

// Runs count statements over the roll and gives their first values, in order. On a roll file they
// run on a thread with a connection of their own and a small page cache, since a count steps through
// a whole range of an index: the window keeps painting, a busy indicator shows if it takes a while,
// and the pages read do not crowd the window connection's cache. On a server they run on `connection`.
QList<qint64> countOnWorker(Connection& connection, QWidget* parent, const QStringList& statements)
{
    if (!connection.countsInThisProcess())
        return countOn(connection, statements);
    const QString path = connection.databasePath();
    QList<qint64> values;
    runWithProgress(parent, QStringLiteral("Counting the members ..."), false,
                    [&](WorkProgress&) { values = countOnOwnConnection(path, statements); });
    return values;
}

} // namespace

RollCounts countRoll(Connection& connection, QWidget* parent)
{
    const QList<qint64> values = countOnWorker(connection, parent, {CountMembers, CountFlagged, HighestId});
    return {values.at(0), values.at(1), values.at(2)};
}

qint64 countFlagged(Connection& connection, QWidget* parent)
{
    return countOnWorker(connection, parent, {CountFlagged}).at(0);
}

RollCountAhead::RollCountAhead(Connection& connection) : m_connection(connection)
{
    if (!connection.countsInThisProcess())
        return;
    // The state the counts will be taken against, read before the count's own connection reads the roll.
    m_dataVersion = connection.dataVersion();
    m_changes = connection.totalChanges();
    m_worker = std::make_unique<Worker>([this, path = connection.databasePath()](WorkProgress&) {
        const QList<qint64> values = countOnOwnConnection(path, {CountMembers, CountFlagged, HighestId});
        m_counts = RollCounts{values.at(0), values.at(1), values.at(2)};
    });
}

RollCountAhead::~RollCountAhead() = default;

bool RollCountAhead::counted() const
{
    return !m_worker || m_worker->hasEnded();
}

std::optional<RollCounts> RollCountAhead::take(QWidget* parent)
{
    if (!m_worker)
        return std::nullopt;
    waitWithProgress(*m_worker, parent, QStringLiteral("Counting the members ..."), false);
    const std::unique_ptr<Worker> ended = std::move(m_worker);
    try {
        ended->rethrowFailure();
    } catch (...) {
        // Counted again on the window's request, which reports what fails.
        return std::nullopt;
    }
    if (m_connection.dataVersion() != m_dataVersion || m_connection.totalChanges() != m_changes)
        return std::nullopt;
    return m_counts;
}
