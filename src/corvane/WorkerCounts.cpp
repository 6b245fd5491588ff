#include "corvane/WorkerCounts.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "reports/preview/BackgroundWork.h"

namespace {

const QString CountMembers = QStringLiteral("select count(*) from CorMaster");
const QString CountFlagged = QStringLiteral("select count(*) from CorMaster where Cards <> 0");
const QString HighestId = QStringLiteral("select max(ID) from CorMaster");
// The pages a count steps through are read once: a small cache recycles a few pages instead of
// allocating one for each page read, which makes a count of a million members about four times faster
// than through the window connection's large cache.
const QString SmallCache = QStringLiteral("PRAGMA cache_size = -256");

QList<qint64> countOn(Connection& connection, const QList<CountStatement>& statements)
{
    QList<qint64> values;
    for (const CountStatement& statement : statements) {
        Query query(connection, statement.sql);
        query.setBindings(statement.bindings);
        query.open();
        values.append(query.value(0, 0).toLongLong());
    }
    return values;
}

} // namespace

QList<qint64> countOnWorker(Connection& connection, QWidget* parent, const QList<CountStatement>& statements)
{
    if (connection.isServer())
        return countOn(connection, statements);
    const QString path = connection.databasePath();
    QList<qint64> values;
    runWithProgress(parent, QStringLiteral("Counting the members ..."), false, [&](WorkProgress&) {
        Connection own;
        own.setDatabasePath(path);
        own.open();
        Query(own, SmallCache).execute();
        values = countOn(own, statements);
    });
    return values;
}

RollCounts countRoll(Connection& connection, QWidget* parent)
{
    const QList<qint64> values =
        countOnWorker(connection, parent, {{CountMembers, {}}, {CountFlagged, {}}, {HighestId, {}}});
    return {values.at(0), values.at(1), values.at(2)};
}

qint64 countFlagged(Connection& connection, QWidget* parent)
{
    return countOnWorker(connection, parent, {{CountFlagged, {}}}).at(0);
}
