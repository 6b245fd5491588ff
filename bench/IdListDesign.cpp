/*
 * Runs the ID-list design's work on the roll. IdListWorker owns a thread with its own Connection
 * and runs one job at a time, handed over through a mutex and a condition variable. So load and
 * releaseCache block their caller until the worker is done, and they rethrow whatever the job
 * threw. readLinesByIds and placeByDatabaseOrder run on whatever connection they are given. load
 * and placeByDatabaseOrder both append ID to the caller's order, so a member placed by the search
 * lands in the same total order the load produced.
 */
#include "IdListDesign.h"

#include "corvane/MemberListLines.h"
#include "corvane/MemberListModel.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Statements.h"

#include <QElapsedTimer>
#include <QHash>

#include <atomic>

namespace {

// The lines read at a time, as MemberListModel reads them.
constexpr int WindowRows = 256;

} // namespace

IdListWorker::IdListWorker(const QString& databasePath)
{
    // The thread starts at once. The wait below returns when run has either opened its connection
    // or failed to, and a failure to open is rethrown here, in the caller's thread.
    m_thread = std::thread([this, databasePath] { run(databasePath); });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

IdListWorker::~IdListWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so that the worker, which checks it on waking before looking for a
        // job, cannot miss it between its check and its wait.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void IdListWorker::run(const QString& databasePath)
{
    try {
        // The connection is made, used and destroyed on this thread only, and every job receives
        // it.
        Connection connection;
        connection.setDatabasePath(databasePath);
        connection.open();
        {
            const std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();
        // From here on the lock is held except while waiting. Each job therefore runs with the
        // mutex held, and runJob's caller cannot hand over another job until m_job is cleared.
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || m_job; });
            if (m_stopping)
                return;
            try {
                m_job(connection);
            } catch (...) {
                // A job's failure is kept for runJob to rethrow, and the loop carries on to the
                // next job.
                m_failure = std::current_exception();
            }
            m_job = nullptr;
            m_changed.notify_all();
        }
    } catch (...) {
        // This catch is reached only when opening failed. m_ready is set as well, or the
        // constructor would wait forever.
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
        m_ready = true;
        m_changed.notify_all();
    }
}

LoadedIds IdListWorker::load(const QString& order)
{
    LoadedIds loaded;
    QElapsedTimer timer;
    // The timer starts before the job is handed over, so both times include the handoff to the
    // worker.
    timer.start();
    // Atomic because the worker writes it. loaded itself is read only after runJob returns, and
    // the mutex orders that read after the worker's writes.
    std::atomic<qint64> firstWindowNs = -1;
    runJob([&](Connection& connection) {
        Query ids(connection, QStringLiteral("select ID from CorMaster ") +
                                  listOrderFor(dialectOf(connection), order) + QStringLiteral(", ID"));
        ids.forEachRow([&](const QVariantList& row) {
            loaded.ids.push_back(row.at(0).toInt());
            if (loaded.ids.size() == WindowRows)
                firstWindowNs = timer.nsecsElapsed();
            return true;
        });
    });
    loaded.allMs = timer.nsecsElapsed() / 1e6;
    // With fewer than WindowRows members the mark is never set, so a roll of 100 members gets
    // firstWindowMs equal to allMs.
    loaded.firstWindowMs = firstWindowNs >= 0 ? firstWindowNs / 1e6 : loaded.allMs;
    return loaded;
}

void IdListWorker::releaseCache()
{
    runJob(
        [](Connection& connection) { Query(connection, QStringLiteral("PRAGMA shrink_memory")).execute(); });
}

void IdListWorker::runJob(std::function<void(Connection&)> job)
{
    std::unique_lock lock(m_mutex);
    // The previous job's failure is cleared first, so only this job's failure is rethrown.
    m_failure = nullptr;
    m_job = std::move(job);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_job; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

QStringList readLinesByIds(Connection& connection, const std::vector<int>& ids, int first, int count)
{
    // Clamps to the IDs that exist. With 1000 IDs, first 900 and count 256, 100 lines are read; a
    // first past the end gives 0.
    count = std::max(0, std::min(count, int(ids.size()) - first));
    QStringList parameters;
    QList<std::pair<QString, QVariant>> bindings;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("i%1").arg(i);
        parameters.append(QLatin1Char(':') + name);
        bindings.append({name, QVariant(ids[size_t(first + i)])});
    }
    Query lines(connection, MemberListModel::listStatement() + QStringLiteral("where ID in (") +
                                parameters.join(u',') + u')');
    lines.setBindings(bindings);
    lines.open();
    // The engine returns rows in its own order, so they are keyed by ID and put back in the order
    // of ids below. An ID with no row gets an empty line from QHash::value.
    QHash<int, QString> byId;
    const int id = lines.fieldIndex(QStringLiteral("ID"));
    const int last = lines.fieldIndex(QStringLiteral("LastName"));
    const int firstName = lines.fieldIndex(QStringLiteral("FirstName"));
    const int year = lines.fieldIndex(QStringLiteral("YearJoin"));
    const int cards = lines.fieldIndex(QStringLiteral("cards"));
    for (int row = 0; row < lines.recordCount(); ++row)
        byId.insert(lines.value(row, id).toInt(),
                    MemberListLines::line(lines.value(row, id), lines.value(row, last),
                                          lines.value(row, firstName), lines.value(row, year),
                                          lines.value(row, cards).toBool()));
    QStringList inOrder;
    inOrder.reserve(count);
    for (int i = 0; i < count; ++i)
        inOrder.append(byId.value(ids[size_t(first + i)]));
    return inOrder;
}

int placeByDatabaseOrder(Connection& connection, const std::vector<int>& ids, int member,
                         const QString& order, int* probes)
{
    // The first of the two members in the list's own order, by the engine's comparison of their keys
    // (collation, NULLs first), never a copy of it in C++.
    Query first(connection, QStringLiteral("select ID from CorMaster where ID = :a or ID = :b ") +
                                listOrderFor(dialectOf(connection), order) + QStringLiteral(", ID limit 1"));
    // Searches [low, high) for the first index whose member comes after `member`, so ids must
    // already be in this order. Each probe halves the range: 100,000 IDs take at most 17
    // statements.
    int low = 0;
    int high = int(ids.size());
    while (low < high) {
        const int middle = low + (high - low) / 2;
        first.setBindings(
            {{QStringLiteral("a"), QVariant(ids[size_t(middle)])}, {QStringLiteral("b"), QVariant(member)}});
        first.open();
        if (probes)
            ++*probes;
        // When the probed member comes first, `member` goes after it; otherwise it goes at middle
        // or before.
        if (first.value(0, 0).toInt() == ids[size_t(middle)])
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
