#pragma once

// The simpler design of the member list, measured beside MemberListModel on the same roll: every
// member's ID in the list's order, loaded on a worker; a window of lines read by the IDs it shows;
// a changed member placed in the list by a binary search whose comparison is the database's own
// ordering of the two members. Only the work on the roll: no model, no view.

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Connection;

struct LoadedIds
{
    std::vector<int> ids;
    // From the start of the load until the first screen's IDs (a window) were in, and until all were.
    double firstWindowMs = 0;
    double allMs = 0;
};

// A thread of its own with a connection of its own to the roll, opened once and kept, as a list
// would keep it between its loads.
class IdListWorker
{
public:
    explicit IdListWorker(const QString& databasePath);
    ~IdListWorker();
    IdListWorker(const IdListWorker&) = delete;
    IdListWorker& operator=(const IdListWorker&) = delete;

    // Every member's ID in the order ("order by ..." as the list gives it; members equal in it by ID),
    // read on the worker; returns once all are in.
    LoadedIds load(const QString& order);
    // Lets go of the pages the worker's connection keeps in its cache.
    void releaseCache();

private:
    void run(const QString& databasePath);
    void runJob(std::function<void(Connection&)> job);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_stopping = false;
    std::function<void(Connection&)> m_job;
    std::exception_ptr m_failure;
};

// The lines of `count` members from `first` of `ids`, in that order, read by one statement.
QStringList readLinesByIds(Connection& connection, const std::vector<int>& ids, int first, int count);

// Where `member` stands among `ids` (which do not hold it) in the order: a binary search, each probe one
// statement that orders the member and the probed one as the list's statement does. `probes` counts
// the statements.
int placeByDatabaseOrder(Connection& connection, const std::vector<int>& ids, int member,
                         const QString& order, int* probes = nullptr);
