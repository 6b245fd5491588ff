#include "corvane/RollCounts.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "reports/preview/BackgroundWork.h"

namespace {

const QString CountMembers = QStringLiteral("select count(*) from CorMaster");
const QString CountFlagged = QStringLiteral("select count(*) from CorMaster where Cards <> 0");
const QString HighestId = QStringLiteral("select max(ID) from CorMaster");
// The pages a count steps through are read once: a cache of a few megabytes recycles them instead of
// allocating a new page for each.
const QString SmallCache = QStringLiteral("PRAGMA cache_size = -2000");

qint64 number(Connection& connection, const QString& sql)
{
    Query query(connection, sql);
    query.open();
    return query.value(0, 0).toLongLong();
}

RollCounts countOn(Connection& connection)
{
    return {number(connection, CountMembers), number(connection, CountFlagged), number(connection, HighestId)};
}

} // namespace

RollCounts countRoll(Connection& connection, QWidget* parent)
{
    if (connection.isServer())
        return countOn(connection);
    const QString path = connection.databasePath();
    RollCounts counts;
    runWithProgress(parent, QStringLiteral("Counting the members ..."), false, [&](WorkProgress&) {
        Connection own;
        own.setDatabasePath(path);
        own.open();
        Query(own, SmallCache).execute();
        counts = countOn(own);
    });
    return counts;
}
