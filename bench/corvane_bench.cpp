// Benchmarks of the roll on a generated database, in-process with the real data module and windows
// (offscreen unless QT_QPA_PLATFORM names a platform). Each operation is shown beside its floor: the same
// statements prepared and stepped to the end through the SQLite C API alone, on the program's own connection,
// in the same run.
//
// corvane-bench DATABASE [google-benchmark flags]; the database is copied, the original is left alone.
// corvane-bench DATABASE --server=ADDRESS [flags]: the same roll is also copied into the empty server
// database at ADDRESS, and each operation runs on the file and on the server side by side; the table
// then shows the two times and their ratio.

#include "IdListDesign.h"
#include "SilentDialogs.h"
#include "copy-roll/RollCopy.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "corvane/SecondaryWindows.h"
#include "corvane/Startup.h"
#include "corvane/uDataModule.h"
#include "corvane/uDeletedMembers.h"
#include "corvane/uMainForm.h"
#include "corvane/uNonMembers.h"
#include "corvane/uPrintReports.h"
#include "database/ServerLocation.h"
#include "gui/ListBox.h"
#include "gui/Look.h"
#include "print/PrintOutputs.h"
#include "reports/LabelStock.h"
#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"
#include "reports/preview/ReportPreviewDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <numeric>
#include <random>

#include <sqlite3.h>

namespace {

// Answers every box with its first choice and shows nothing; a report "shown" is kept until the next.
class BenchDialogs : public SilentDialogs
{
public:
    void showReportPreview(const PreparedReport& report) override { lastReport = report; }

    PreparedReport lastReport;
};

// A figure of the process's memory from /proc/self/status ("VmRSS:" now, "VmHWM:" the peak), in MB.
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Memory of one operation: the process's peak is set back to its resident memory before it (Linux's
// clear_refs), so the peak after it less the memory before is what the operation itself took at most.
class OperationMemory
{
public:
    OperationMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_before = statusMegabytes("VmRSS:");
    }
    double added() const { return std::max(0.0, statusMegabytes("VmHWM:") - m_before); }

private:
    double m_before = 0;
};

struct Statement
{
    const char* sql;
    std::vector<std::variant<int, const char*>> parameters = {};
};

class Roll
{
public:
    // A copy of the source file; or, given a server address, the source copied into that empty database.
    explicit Roll(const QString& source, const QString& serverAddress = QString())
    {
        useSettings();
        if (serverAddress.isEmpty()) {
            m_database = m_dir.filePath(QStringLiteral("roll.db"));
            if (!QFile::copy(source, m_database))
                qFatal("cannot copy %s", qPrintable(source));
        } else {
            m_database = serverAddress;
            try {
                copyRoll(source, serverAddress, [](const QString&) {});
            } catch (const std::exception& error) {
                qFatal("cannot copy the roll to the server: %s", error.what());
            }
        }
        RegistryStore& store = RegistryStore::user();
        store.createKey(CorvaneKey);
        store.setString(CorvaneKey, QStringLiteral("DataPath"), m_database);
        store.setString(CorvaneKey, QStringLiteral("Reports"), m_dir.filePath(QStringLiteral("reports")));
        store.setString(CorvaneKey, QStringLiteral("Backups"), m_dir.filePath(QStringLiteral("backups")));
        store.setString(CorvaneKey, QStringLiteral("Documents"), m_dir.filePath(QStringLiteral("documents")));
        start();
    }

    // The settings of this roll are the ones the program reads.
    void useSettings() const
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    }

    bool onServer() const { return isServerLocation(m_database); }

    void start()
    {
        useSettings();
        window.reset();
        dm.reset();
        dm = std::make_unique<TDM>(dialogs);
        // The window in the program's look (its skin and fonts); the style sheet is the window's own,
        // so that the plain lazy baseline beside it keeps Qt's plain look.
        Look::substituteMissingFonts();
        window = startCorvane(*dm, dialogs);
        window->setStyleSheet(Look::styleSheet(dm->skin));
        // Shown, so that a repaint paints.
        window->show();
        QCoreApplication::processEvents();
    }

    const QString& databasePath() const { return m_database; }

    // The floor: every statement prepared, bound and stepped to its end on the program's connection.
    double floorMs(const std::vector<Statement>& statements, bool inTransaction = false) const
    {
        sqlite3* db = dm->FDConnection.handle();
        QElapsedTimer timer;
        timer.start();
        for (const Statement& statement : statements) {
            if (inTransaction)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* prepared = nullptr;
            if (sqlite3_prepare_v2(db, statement.sql, -1, &prepared, nullptr) != SQLITE_OK)
                qFatal("floor statement: %s", sqlite3_errmsg(db));
            int index = 0;
            for (const auto& parameter : statement.parameters) {
                ++index;
                if (std::holds_alternative<int>(parameter))
                    sqlite3_bind_int(prepared, index, std::get<int>(parameter));
                else
                    sqlite3_bind_text(prepared, index, std::get<const char*>(parameter), -1, SQLITE_STATIC);
            }
            while (sqlite3_step(prepared) == SQLITE_ROW) {
            }
            sqlite3_finalize(prepared);
            if (inTransaction)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        return timer.nsecsElapsed() / 1e6;
    }

    int memberCount() const
    {
        Query count(dm->FDConnection, QStringLiteral("select max(ID) as n from CorMaster"));
        count.open();
        return count.field(QStringLiteral("n")).toInt();
    }

    BenchDialogs dialogs;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmMainForm> window;
    bool everyMemberFlagged = false;

private:
    QTemporaryDir m_dir;
    QString m_database;
};

Roll* roll = nullptr;
// Side by side: the roll on the file and on the server; empty when only the file is measured.
std::vector<std::pair<std::string, Roll*>> engines;

struct Result
{
    std::string operation;
    double ms = 0;
    double floorMs = -1;
    double memoryMb = 0;
};
std::vector<Result> results;
std::string currentOperation;

// Registers a benchmark under its operation's name, which the results table shows.
// Side by side, one benchmark per engine, named "<operation> | <engine>", each on its own roll.
// The returned object configures them all.
class Registered
{
public:
    Registered* UseManualTime()
    {
        for (auto* b : m_benchmarks)
            b->UseManualTime();
        return this;
    }
    Registered* Unit(benchmark::TimeUnit unit)
    {
        for (auto* b : m_benchmarks)
            b->Unit(unit);
        return this;
    }
    Registered* Iterations(benchmark::IterationCount n)
    {
        for (auto* b : m_benchmarks)
            b->Iterations(n);
        return this;
    }
    std::vector<benchmark::internal::Benchmark*> m_benchmarks;
};

Registered* registerOperation(const std::string& name, std::function<void(benchmark::State&)> body)
{
    auto* registered = new Registered; // lives as long as the benchmarks
    if (engines.empty()) {
        registered->m_benchmarks.push_back(
            benchmark::RegisterBenchmark(name.c_str(), [name, body](benchmark::State& state) {
                currentOperation = name;
                body(state);
            }));
        return registered;
    }
    for (const auto& [engine, engineRoll] : engines) {
        const std::string named = name + " | " + engine;
        Roll* on = engineRoll;
        registered->m_benchmarks.push_back(
            benchmark::RegisterBenchmark(named.c_str(), [named, body, on](benchmark::State& state) {
                currentOperation = named;
                roll = on;
                roll->useSettings();
                body(state);
            }));
    }
    return registered;
}

// Prints nothing: the program prints its own table when every benchmark has run.
class QuietReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>&) override {}
};

// The targets at 100,000 members, and whether a result meets its target.
std::string judge(const Result& r)
{
    const auto verdict = [](bool met, const char* text) {
        return std::string(text) + (met ? ": met" : ": MISSED");
    };
    const double ratio = r.floorMs > 0 ? r.ms / r.floorMs : 0;
    if (r.operation.rfind("start-up", 0) == 0)
        return verdict(r.ms < 1500 && r.memoryMb < 200, "under 1500 ms and 200 MB");
    if (r.operation.rfind("PrepareListBox", 0) == 0)
        return verdict(ratio <= 1.5, "at most 1.5 x the lazy QSqlQueryModel + QListView");
    if (r.operation.rfind("name order", 0) == 0)
        return verdict(ratio <= 2, "ratio at most 2");
    if (r.operation.rfind("member pick", 0) == 0)
        return verdict(r.ms < 10, "under 10 ms");
    if (r.operation.rfind("save", 0) == 0 || r.operation.rfind("deletion", 0) == 0)
        return verdict(r.ms < 50, "under 50 ms");
    if (r.operation.rfind("report", 0) == 0)
        return verdict(r.ms < 3000 && r.memoryMb < 500, "under 3000 ms and 500 MB");
    if (r.operation.rfind("print ", 0) == 0)
        return verdict(r.ms < 1000, "first page under 1000 ms");
    if (r.operation.rfind("preview", 0) == 0)
        return verdict(r.ms < 1000, "under 1000 ms");
    return "-";
}

// Side by side: each operation's time on the file and on the server, and the server's share of it.
void printComparison()
{
    printf("| operation | SQLite (ms) | PostgreSQL (ms) | ratio | target |\n");
    printf("|---|---:|---:|---:|---|\n");
    const std::string file = " | " + engines.front().first;
    const std::string server = " | " + engines.back().first;
    for (const Result& r : results) {
        if (r.operation.size() < file.size() ||
            r.operation.compare(r.operation.size() - file.size(), file.size(), file) != 0)
            continue;
        const std::string operation = r.operation.substr(0, r.operation.size() - file.size());
        const auto other = std::find_if(results.begin(), results.end(),
                                        [&](const Result& o) { return o.operation == operation + server; });
        if (other == results.end())
            continue;
        const double ratio = other->ms / std::max(1e-6, r.ms);
        printf("| %s | %.1f | %.1f | %.2f | %s |\n", operation.c_str(), r.ms, other->ms, ratio,
               ratio <= 3 ? "at most 3 times SQLite: met" : "at most 3 times SQLite: MISSED");
    }
}

void printTable()
{
    if (!engines.empty()) {
        printComparison();
        return;
    }
    printf("| operation | time (ms) | floor (ms) | ratio | memory of the operation (MB) | target |\n");
    printf("|---|---:|---:|---:|---:|---|\n");
    for (const Result& r : results) {
        if (r.floorMs >= 0)
            printf("| %s | %.1f | %.1f | %.2f | %.0f | %s |\n", r.operation.c_str(), r.ms, r.floorMs,
                   r.ms / std::max(1e-6, r.floorMs), r.memoryMb, judge(r).c_str());
        else
            printf("| %s | %.1f | - | - | %.0f | %s |\n", r.operation.c_str(), r.ms, r.memoryMb,
                   judge(r).c_str());
    }
}

// Runs `operation` once per iteration (with `prepare` run untimed before it), which gives the time it
// took in ms, and reports its floor, the ratio of the two medians and the most memory one run of the
// operation took.
void measureTimed(benchmark::State& state, const std::function<void()>& prepare,
                  const std::function<double()>& operation, const std::function<double()>& floor)
{
    std::vector<double> times;
    std::vector<double> floors;
    double memory = 0;
    for (auto _ : state) {
        if (prepare)
            prepare();
        const OperationMemory taken;
        const double ms = operation();
        memory = std::max(memory, taken.added());
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        // The floor steps the statements through SQLite's own interface: there is none on a server.
        if (floor && !roll->onServer())
            floors.push_back(floor());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["ms"] = median(times);
    if (!floors.empty()) {
        state.counters["floor_ms"] = median(floors);
        state.counters["ratio"] = median(times) / std::max(1e-6, median(floors));
    }
    state.counters["memory_MB"] = memory;
    results.push_back({currentOperation, median(times), floors.empty() ? -1.0 : median(floors), memory});
}

// Times `operation` once per iteration, as measureTimed.
void measure(benchmark::State& state, const std::function<void()>& prepare,
             const std::function<void()>& operation, const std::function<double()>& floor)
{
    measureTimed(
        state, prepare,
        [&operation] {
            QElapsedTimer timer;
            timer.start();
            operation();
            return timer.nsecsElapsed() / 1e6;
        },
        floor);
}

const char* const ListStatement =
    "Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster ";

struct Order
{
    const char* caption;
    const char* clause;
};
const Order Orders[] = {{"Name", "order by lastname,firstname"},
                        {"Date Joined", "order by company ASC"},
                        {"Company", "order by joincor ASC"},
                        {"Zip Code", "order by zip ASC"},
                        {"Certificate #", "order by certificate ASC"}};

// Shows a member in the editor as a click on its line would, then types into one box. The roll is
// listed by name first, as it stands after the previous run's floor changed it.
int showMemberWithEdit(int id, const char* box, const char* text)
{
    roll->window->PrepareListBox(QStringLiteral("order by lastname,firstname"));
    roll->window->CurrentMemberID = id;
    roll->window->GetRecord(id);
    roll->window->findChild<QLineEdit*>(QString::fromLatin1(box))->setText(QString::fromLatin1(text));
    return id;
}

// Lays out and paints a list view now, as the window's next turn of its event loop would.
void layOutAndPaint(QAbstractItemView* view)
{
    view->doItemsLayout();
    view->viewport()->repaint();
}

// Lets the window's event loop run for a second, as a user pausing before the next action.
void waitIdle()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void repaintList()
{
    layOutAndPaint(roll->window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers")));
}

// The plain lazy list the member list is measured against: a QSqlQueryModel (which reads rows as the
// view asks for them) in a QListView with uniform item sizes, of the list's size, on its own connection
// to the same file with Qt's defaults.
class LazyBaseline
{
public:
    LazyBaseline()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
        db.setDatabaseName(roll->databasePath());
        if (!db.open())
            qFatal("baseline: cannot open the roll");
        m_view.setUniformItemSizes(true);
        m_view.setModel(&m_model);
        m_view.resize(217, 465);
        m_view.show();
        QCoreApplication::processEvents();
    }

    // The list statement in one order to the first painted screen. The plain view shows the first
    // column, the ID; with `wholeLines` the first column is the member's whole line as the program
    // shows it (for comparison only: what painting the same texts costs).
    void list(const char* clause, bool wholeLines = false)
    {
        const QString first =
            wholeLines ? QStringLiteral("case when cards then 'True - ' else '' end || ID || ' ' || "
                                        "LastName || ' ' || FirstName || "
                                        "coalesce(strftime('%Y', JoinCor), '') as Line, ID, ")
                       : QStringLiteral("Select ID, ");
        m_model.setQuery((wholeLines ? QStringLiteral("Select ") + first : first) +
                             QStringLiteral("LastName, FirstName, strftime('%Y', JoinCor) as YearJoin, "
                                            "cards from cormaster ") +
                             QString::fromLatin1(clause),
                         QSqlDatabase::database(QStringLiteral("baseline")));
        layOutAndPaint(&m_view);
    }

    // The model keeps its statement open to read on, which holds a read lock on the file that would
    // keep the program from writing: let go of it once measured.
    void release() { m_model.clear(); }

private:
    QSqlQueryModel m_model;
    QListView m_view;
};

// Made when first measured; ended before the application.
std::unique_ptr<LazyBaseline> theBaseline;
std::unique_ptr<IdListWorker> theIdListWorker;

// The lines read by IDs painted in a plain view of the baseline's size, as a list of them would show.
class PlainList
{
public:
    PlainList()
    {
        m_view.setUniformItemSizes(true);
        m_view.setModel(&m_model);
        m_view.resize(217, 465);
        m_view.show();
    }
    void show(const QStringList& lines)
    {
        m_model.setStringList(lines);
        layOutAndPaint(&m_view);
    }

private:
    QStringListModel m_model;
    QListView m_view;
};

std::unique_ptr<PlainList> thePlainList;

PlainList& plainList()
{
    if (!thePlainList)
        thePlainList = std::make_unique<PlainList>();
    return *thePlainList;
}

IdListWorker& idListWorker()
{
    if (!theIdListWorker)
        theIdListWorker = std::make_unique<IdListWorker>(roll->databasePath());
    return *theIdListWorker;
}

LazyBaseline& baseline()
{
    if (!theBaseline)
        theBaseline = std::make_unique<LazyBaseline>();
    return *theBaseline;
}

std::string listSql(const char* clause)
{
    return std::string(ListStatement) + clause;
}

QCollator& personsCollator()
{
    static QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// The rows of today's statement by name, put into a person's order by ICU sort keys.
void sortByPersonsOrder()
{
    Query rows(roll->dm->FDConnection, QString::fromLatin1(ListStatement) + QStringLiteral("order by ID"));
    rows.open();
    const int last = rows.fieldIndex(QStringLiteral("LastName"));
    const int first = rows.fieldIndex(QStringLiteral("FirstName"));
    std::vector<std::pair<QCollatorSortKey, QCollatorSortKey>> keys;
    keys.reserve(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row)
        keys.emplace_back(personsCollator().sortKey(rows.value(row, last).toString()),
                          personsCollator().sortKey(rows.value(row, first).toString()));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) {
        const int byLast = keys[a].first.compare(keys[b].first);
        return byLast != 0 ? byLast < 0 : keys[a].second.compare(keys[b].second) < 0;
    });
    benchmark::DoNotOptimize(order.data());
}

int comparePersons(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return personsCollator().compare(QString::fromUtf8(static_cast<const char*>(a), lengthA),
                                     QString::fromUtf8(static_cast<const char*>(b), lengthB));
}

// The statement by name with a collation of the connection's own (not of the schema).
void listWithCollationInStatement()
{
    sqlite3* db = roll->dm->FDConnection.handle();
    sqlite3_create_collation_v2(db, "PERSONS", SQLITE_UTF8, nullptr, comparePersons, nullptr);
    Query rows(roll->dm->FDConnection,
               QString::fromLatin1(ListStatement) + QStringLiteral("order by lastname collate PERSONS, "
                                                                   "firstname collate PERSONS"));
    rows.open();
    benchmark::DoNotOptimize(rows.recordCount());
}

// The simpler design of the list beside today's model (bench/IdListDesign.h), on the file: every ID in
// the order loaded on a worker, windows of lines read by IDs, a changed member placed by a binary search
// that asks the database which of two members comes first. Its figures are the work on the roll alone;
// today's model's, measured in the same run under the names of its own operations, include the view.
void registerIdListDesign(const std::function<void(Registered*, int)>& configure)
{
    static const QString byName = QStringLiteral("order by lastname,firstname");
    static LoadedIds loaded;
    const auto ensureLoaded = [] {
        if (loaded.ids.empty())
            loaded = idListWorker().load(byName);
    };
    static const std::string idsByName = "select ID from CorMaster order by lastname,firstname, ID";

    // The worker keeps its connection, and with it the pages of the order's index it read; or lets
    // them go after each load, which the next load pays for. The resident memory a load adds is
    // written to stderr, and what is left of it once the cache is let go.
    for (const bool cacheLetGo : {false, true}) {
        const std::string name = cacheLetGo
                                     ? "ID list: every ID by name loaded on a worker whose cache was let go "
                                       "(floor: the IDs stepped)"
                                     : "ID list: every ID by name loaded on a worker, its cache kept (floor: "
                                       "the IDs stepped)";
        configure(registerOperation(name,
                                    [cacheLetGo](benchmark::State& state) {
                                        double before = 0;
                                        measureTimed(
                                            state,
                                            [cacheLetGo, &before] {
                                                IdListWorker& worker = idListWorker();
                                                if (cacheLetGo)
                                                    worker.releaseCache();
                                                loaded = {};
                                                before = statusMegabytes("VmRSS:");
                                            },
                                            [] {
                                                loaded = idListWorker().load(byName);
                                                return loaded.allMs;
                                            },
                                            [] { return roll->floorMs({{idsByName.c_str()}}); });
                                        const double added = statusMegabytes("VmRSS:") - before;
                                        idListWorker().releaseCache();
                                        fprintf(stderr,
                                                "%s: the last load added %.0f MB resident, %.0f MB once the "
                                                "worker's cache was let go\n",
                                                cacheLetGo ? "cold" : "warm", added,
                                                statusMegabytes("VmRSS:") - before);
                                    }),
                  0);
    }

    // The first screen after a re-sort: the worker's first window of IDs and their lines read, against
    // the lazy baseline's first screen in the same order, as today's re-sort is measured.
    configure(registerOperation("ID list: re-sort by name to the first window of lines (floor: the lazy "
                                "baseline's first screen)",
                                [](benchmark::State& state) {
                                    measureTimed(
                                        state, [] { idListWorker(); },
                                        [] {
                                            loaded = idListWorker().load(byName);
                                            QElapsedTimer timer;
                                            timer.start();
                                            plainList().show(
                                                readLinesByIds(roll->dm->FDConnection, loaded.ids, 0, 256));
                                            return loaded.firstWindowMs + timer.nsecsElapsed() / 1e6;
                                        },
                                        [] {
                                            QElapsedTimer timer;
                                            timer.start();
                                            baseline().list(Orders[0].clause);
                                            const double ms = timer.nsecsElapsed() / 1e6;
                                            baseline().release();
                                            return ms;
                                        });
                                }),
              0);

    // The first far line after a re-sort: every ID must be in, then the window is read.
    configure(registerOperation("ID list: re-sort by name, then the middle window of lines",
                                [](benchmark::State& state) {
                                    measureTimed(
                                        state, [] { idListWorker(); },
                                        [] {
                                            QElapsedTimer timer;
                                            timer.start();
                                            loaded = idListWorker().load(byName);
                                            const QStringList lines =
                                                readLinesByIds(roll->dm->FDConnection, loaded.ids,
                                                               int(loaded.ids.size() / 2), 256);
                                            benchmark::DoNotOptimize(lines.size());
                                            return timer.nsecsElapsed() / 1e6;
                                        },
                                        nullptr);
                                }),
              0);

    configure(registerOperation("ID list: the last window of 256 lines read by IDs (scroll to the end)",
                                [ensureLoaded](benchmark::State& state) {
                                    ensureLoaded();
                                    measure(
                                        state, nullptr,
                                        [] {
                                            const int count = int(loaded.ids.size());
                                            const QStringList lines =
                                                readLinesByIds(roll->dm->FDConnection, loaded.ids,
                                                               std::max(0, count - 256), 256);
                                            benchmark::DoNotOptimize(lines.size());
                                        },
                                        nullptr);
                                }),
              0);

    // A member of the first screen renamed into the middle, as today's "save moving a line": the
    // update committed, the member taken out of the IDs and placed again by the database's order,
    // and the first window read again. The probes are counted.
    configure(
        registerOperation(
            "ID list: a save moving a line (update committed, placed by binary search, window read)",
            [ensureLoaded](benchmark::State& state) {
                ensureLoaded();
                static int round = 0;
                int id = 0;
                int probes = 0;
                double placingMs = 0;
                measure(
                    state, [&] { id = loaded.ids.at(5); },
                    [&] {
                        Connection& connection = roll->dm->FDConnection;
                        connection.startTransaction();
                        Query update(connection,
                                     QStringLiteral("Update CorMaster set LastName = :name where ID = :id"));
                        update.bindText(QStringLiteral("name"),
                                        QStringLiteral("Moved by ID %1").arg(++round));
                        update.bindInteger(QStringLiteral("id"), id);
                        update.execute();
                        connection.commit();
                        QElapsedTimer placing;
                        placing.start();
                        loaded.ids.erase(loaded.ids.begin() + 5);
                        const int place = placeByDatabaseOrder(connection, loaded.ids, id, byName, &probes);
                        loaded.ids.insert(loaded.ids.begin() + place, id);
                        placingMs = placing.nsecsElapsed() / 1e6;
                        const QStringList lines = readLinesByIds(connection, loaded.ids, 0, 256);
                        benchmark::DoNotOptimize(lines.size());
                    },
                    [&] {
                        static std::string name;
                        name = "Floor " + std::to_string(round);
                        return roll->floorMs(
                            {{"Update CorMaster set LastName = ?1 where ID = ?2", {name.c_str(), id}}}, true);
                    });
                state.counters["probes"] = double(probes) / double(state.iterations());
                state.counters["placing_ms"] = placingMs;
            }),
        0);

    configure(registerOperation("ID list: a changed member placed by binary search alone",
                                [ensureLoaded](benchmark::State& state) {
                                    ensureLoaded();
                                    static std::mt19937 random(11);
                                    int member = 0;
                                    std::vector<int> others;
                                    measure(
                                        state,
                                        [&] {
                                            const size_t at = std::uniform_int_distribution<size_t>(
                                                0, loaded.ids.size() - 1)(random);
                                            member = loaded.ids[at];
                                            others = loaded.ids;
                                            others.erase(others.begin() + qsizetype(at));
                                        },
                                        [&] {
                                            const int place = placeByDatabaseOrder(roll->dm->FDConnection,
                                                                                   others, member, byName);
                                            benchmark::DoNotOptimize(place);
                                        },
                                        nullptr);
                                }),
              0);
}

void registerAll(int iterations)
{
    const auto configure = [iterations](Registered* b, int times = 0) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(times ? times : iterations);
    };
    static std::mt19937 random(7);
    const auto anyMember = [] { return std::uniform_int_distribution<int>(1, roll->memberCount())(random); };

    configure(registerOperation("start-up (data module, main window, list)",
                                [](benchmark::State& state) {
                                    static const std::string sql = listSql(Orders[0].clause);
                                    measure(
                                        state, nullptr, [] { roll->start(); },
                                        [] { return roll->floorMs({{sql.c_str()}}); });
                                }),
              3);

    // A re-sort to its first painted screen, against the lazy baseline listing in the same order; and
    // the same with a new delegate on the list each time: no line of the screen was painted before, so
    // none has a layout kept from an earlier paint.
    for (const bool freshDelegate : {false, true}) {
        for (const Order& order : Orders) {
            const std::string name = std::string("PrepareListBox (") + order.caption + "), first screen" +
                                     (freshDelegate ? ", no line painted before" : "");
            configure(registerOperation(name, [order, freshDelegate](benchmark::State& state) {
                std::function<void()> before;
                if (freshDelegate)
                    before = [] {
                        auto* list = roll->window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
                        QAbstractItemDelegate* old = list->itemDelegate();
                        setLineHeight(*list, 13);
                        delete old;
                    };
                measure(
                    state, before,
                    [&] {
                        roll->window->PrepareListBox(QString::fromLatin1(order.clause));
                        repaintList();
                    },
                    [&] {
                        QElapsedTimer timer;
                        timer.start();
                        baseline().list(order.clause);
                        const double ms = timer.nsecsElapsed() / 1e6;
                        baseline().release();
                        return ms;
                    });
            }));
        }
    }

    // The same re-sort by name against the baseline painting the same texts as the program's lines
    // instead of IDs alone: how much of the difference is the longer texts painted.
    configure(registerOperation(
        "re-sort by name (PrepareListBox), first screen, against the baseline painting whole lines",
        [](benchmark::State& state) {
            measure(
                state, nullptr,
                [] {
                    roll->window->PrepareListBox(QString::fromLatin1(Orders[0].clause));
                    repaintList();
                },
                [] {
                    QElapsedTimer timer;
                    timer.start();
                    baseline().list(Orders[0].clause, true);
                    const double ms = timer.nsecsElapsed() / 1e6;
                    baseline().release();
                    return ms;
                });
        }));

    // Two ways to list by name as a person orders names (accents and case as secondary differences),
    // each against the floor of today's statement by name. Neither is what the program does: they
    // are measured to choose. A collation named in the schema is left out: the sqlite3 tool could
    // then no longer write to the indexed name columns.
    // They read the roll through SQLite's own interface: on the file only.
    if (engines.empty()) {
        configure(registerOperation("name order candidate: ICU sort keys after the statement",
                                    [](benchmark::State& state) {
                                        static const std::string sql = listSql(Orders[0].clause);
                                        measure(
                                            state, nullptr, [] { sortByPersonsOrder(); },
                                            [] { return roll->floorMs({{sql.c_str()}}); });
                                    }),
                  3);
        configure(registerOperation("name order candidate: ICU collation in the statement",
                                    [](benchmark::State& state) {
                                        static const std::string sql = listSql(Orders[0].clause);
                                        measure(
                                            state, nullptr, [] { listWithCollationInStatement(); },
                                            [] { return roll->floorMs({{sql.c_str()}}); });
                                    }),
                  3);
    }

    configure(registerOperation("member pick (GetRecord, PrepareDocuments)",
                                [anyMember](benchmark::State& state) {
                                    int id = 0;
                                    measure(
                                        state, [&] { id = anyMember(); },
                                        [&] {
                                            roll->window->CurrentMemberID = id;
                                            roll->window->GetRecord(id);
                                            roll->window->PrepareDocuments();
                                        },
                                        [&] {
                                            return roll->floorMs(
                                                {{"Select * from CorMaster where ID = ?1", {id}},
                                                 {"Select * from Documents where ID = ?1", {id}}});
                                        });
                                }),
              50);

    configure(
        registerOperation("save (update, the list follows, repainted)", [anyMember](benchmark::State& state) {
            int id = 0;
            measure(
                state, [&] { id = showMemberWithEdit(anyMember(), "sEdtTown", "Harlow"); },
                [&] {
                    roll->window->BtnSaveClick();
                    repaintList();
                },
                [&] {
                    // A town the member does not have yet, so that the floor writes and syncs.
                    static int round = 0;
                    static std::string town;
                    town = "Floor " + std::to_string(++round);
                    static const std::string row = std::string(ListStatement) + "where ID = ?1";
                    return roll->floorMs(
                               {{"Update CorMaster set Town = ?1 where ID = ?2", {town.c_str(), id}}}, true) +
                           roll->floorMs({{row.c_str(), {id}}});
                });
        }));

    // A member of the first screen renamed into the middle of the list, where no line has been read:
    // the list places it among the unread lines by its new name and announces one moved row.
    configure(registerOperation(
        "save moving a line to where none was read (row-level, repainted)", [](benchmark::State& state) {
            int id = 0;
            static int round = 0;
            measure(
                state,
                [&] {
                    roll->window->PrepareListBox(QStringLiteral("order by lastname,firstname"));
                    repaintList();
                    QString line = roll->window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers"))
                                       ->model()
                                       ->index(5, 0)
                                       .data()
                                       .toString();
                    line.remove(QStringLiteral("True - "));
                    id = line.section(u' ', 0, 0).toInt();
                    showMemberWithEdit(id, "sedtLastName",
                                       QStringLiteral("Moved %1").arg(++round).toLatin1().constData());
                },
                [&] {
                    roll->window->BtnSaveClick();
                    repaintList();
                },
                [&] {
                    static std::string name;
                    name = "Floor " + std::to_string(round);
                    return roll->floorMs(
                        {{"Update CorMaster set LastName = ?1 where ID = ?2", {name.c_str(), id}}}, true);
                });
        }));

    configure(registerOperation(
        "deletion (record, removal, the list follows, repainted)", [anyMember](benchmark::State& state) {
            int id = 0;
            measure(
                state, [&] { id = showMemberWithEdit(anyMember(), "sDeleteReason", "Moved"); },
                [&] {
                    roll->window->BtnDeleteClick();
                    repaintList();
                },
                [&] {
                    static const std::string row = std::string(ListStatement) + "where ID = ?1";
                    const int other = anyMember();
                    return roll->floorMs(
                               {{"Insert into Deletions (firstname, lastname, reason) values ('a', 'b', ?1)",
                                 {"Moved"}}},
                               true) +
                           roll->floorMs({{"Delete from CorMaster where ID = ?1", {other}}}, true) +
                           roll->floorMs({{row.c_str(), {other}}});
                });
        }));

    configure(registerOperation("scroll to the end of the list (repainted)", [](benchmark::State& state) {
        QAbstractItemView* list = roll->window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
        measure(
            state,
            [list] {
                roll->window->PrepareListBox(QStringLiteral("order by lastname,firstname"));
                // Listing again keeps the scrolled place, which the last turn left at the end.
                list->scrollToTop();
                repaintList();
            },
            [list] {
                list->scrollToBottom();
                repaintList();
            },
            nullptr);
    }));

    // A far line, read from the places the list keeps in its order; in the second, the list was in
    // another order just before, so its places by name are made again as the first far line asks; in
    // the third, the window waited a second after that (the list fills in places as it waits).
    const auto scrollToMiddle = [](bool placesAnew, bool pause = false) {
        return [placesAnew, pause](benchmark::State& state) {
            QAbstractItemView* list =
                roll->window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
            measure(
                state,
                [placesAnew, pause, list] {
                    if (placesAnew)
                        roll->window->PrepareListBox(QStringLiteral("order by zip ASC"));
                    roll->window->PrepareListBox(QStringLiteral("order by lastname,firstname"));
                    // Listing again keeps the scrolled place when the number of lines stays.
                    list->scrollToTop();
                    repaintList();
                    if (pause)
                        waitIdle();
                },
                [list] {
                    list->scrollTo(list->model()->index(list->model()->rowCount() / 2 + 1000, 0),
                                   QAbstractItemView::PositionAtTop);
                    repaintList();
                },
                nullptr);
        };
    };
    configure(registerOperation("scroll to the middle of the list (repainted)", scrollToMiddle(false)));
    configure(registerOperation("scroll to the middle of the list, the first after another order (repainted)",
                                scrollToMiddle(true)));
    configure(registerOperation(
        "scroll to the middle of the list, the first after another order and a second's wait (repainted)",
        scrollToMiddle(true, true)));

    // A name typed into the list matches no line (lines start with the member's number): today's scan
    // read every line to say so. A number written whole, with its blank, stands for one member, found
    // wherever its line is.
    struct TypedText
    {
        const char* name;
        std::function<QString()> text;
        bool afterAnotherOrder = false;
        bool pause = false;
    };
    const auto farNumber = [] {
        Query middle(roll->dm->FDConnection,
                     QStringLiteral("select min(ID) from CorMaster where Cards = 0 and ID >= "
                                    "(select max(ID) / 2 from CorMaster)"));
        middle.open();
        return QString::number(middle.value(0, 0).toLongLong()) + u' ';
    };
    static const TypedText typed[] = {
        {"typing to jump (\"9\" from the top, repainted)", [] { return QStringLiteral("9"); }},
        {"typing to jump: a name, no line starts so (\"Smith\" from the top, repainted)",
         [] { return QStringLiteral("Smith"); }},
        {"typing to jump: one member by number (an unflagged member's ID in the middle and a blank, from the "
         "top, repainted)",
         farNumber},
        {"typing to jump: one member by number, the first after another order (repainted)", farNumber, true},
        {"typing to jump: one member by number, the first after another order and a second's wait "
         "(repainted)",
         farNumber, true, true},
    };
    for (const TypedText& each : typed) {
        configure(registerOperation(each.name, [&each](benchmark::State& state) {
            QAbstractItemView* list =
                roll->window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
            const QString text = each.text();
            measure(
                state,
                [list, &each] {
                    if (each.afterAnotherOrder)
                        roll->window->PrepareListBox(QStringLiteral("order by zip ASC"));
                    roll->window->PrepareListBox(QStringLiteral("order by lastname,firstname"));
                    // Each run types afresh: the view joins keys typed in quick succession.
                    list->keyboardSearch(QString());
                    list->setCurrentIndex(list->model()->index(0, 0));
                    repaintList();
                    if (each.pause)
                        waitIdle();
                },
                [list, text] {
                    list->keyboardSearch(text);
                    repaintList();
                },
                nullptr);
        }));
    }

    if (engines.empty())
        registerIdListDesign(configure);

    configure(
        registerOperation("ClearFields (the editor emptied, the list by name)", [](benchmark::State& state) {
            static const std::string list = listSql(Orders[0].clause);
            measure(
                state, nullptr, [] { roll->window->ClearFields(); },
                [] { return roll->floorMs({{list.c_str()}}); });
        }));

    configure(registerOperation("Check All Names",
                                [](benchmark::State& state) {
                                    static const std::string list = listSql(Orders[0].clause);
                                    measure(
                                        state, nullptr, [] { roll->window->BtnAllNamesClick(); },
                                        [] {
                                            return roll->floorMs(
                                                {{"Update CorMaster set cards = 1"},
                                                 {"Update CorMaster set cards = 0 where Relation = '****'"},
                                                 {list.c_str()}});
                                        });
                                }),
              3);

    // Every flag changes: the name checks run after the flags were cleared (untimed), as a roll's first
    // check does, where the repeated check above finds most flags set already.
    configure(registerOperation("Check All Names, every flag clear before",
                                [](benchmark::State& state) {
                                    measure(
                                        state, [] { roll->window->BtnCancelNamesClick(); },
                                        [] { roll->window->BtnAllNamesClick(); }, nullptr);
                                }),
              3);

    struct ReportCase
    {
        const char* name;
        EmbeddedReport TDM::*report;
        Query TDM::*query;
        const char* sql;
    };
    static const ReportCase reports[] = {
        {"report frxDuplicates (to the first page)", &TDM::frxDuplicates, &TDM::FDActionQuery,
         "Select firstname, lastname, certificate from CorMaster order by Certificate"},
        {"report frxNonMembers (to the first page)", &TDM::frxNonMembers, &TDM::FDNonMembers,
         "select * from nonMembers order by last,first"},
        {"report frxDeleted (to the first page)", &TDM::frxDeleted, &TDM::FDDeletedMembers,
         "select * from deletions order by Lastname, firstname"},
    };
    for (const ReportCase& report : reports) {
        configure(registerOperation(report.name,
                                    [&report](benchmark::State& state) {
                                        Query& query = (*roll->dm).*report.query;
                                        measure(
                                            state,
                                            [&] {
                                                query.setSql(QString::fromLatin1(report.sql));
                                                query.close();
                                            },
                                            [&] {
                                                roll->dialogs.lastReport =
                                                    ((*roll->dm).*report.report).prepare();
                                                ReportPreviewDialog preview(roll->dialogs.lastReport);
                                                preview.resize(1280, 1000);
                                                const QPixmap page = preview.grab();
                                                benchmark::DoNotOptimize(page.isNull());
                                            },
                                            [&] { return roll->floorMs({{report.sql}}); });
                                    }),
                  3);
    }

    configure(registerOperation(
                  "preview's first page (frxDuplicates)",
                  [](benchmark::State& state) {
                      roll->dm->FDActionQuery.setSql(QStringLiteral(
                          "Select firstname, lastname, certificate from CorMaster order by Certificate"));
                      const PreparedReport report = roll->dm->frxDuplicates.prepare();
                      measure(
                          state, nullptr,
                          [&] {
                              ReportPreviewDialog preview(report);
                              preview.resize(1280, 1000);
                              const QPixmap page = preview.grab();
                              benchmark::DoNotOptimize(page.isNull());
                          },
                          nullptr);
                  }),
              5);

    // Every print option from "Print Report" to the preview's first page, every member flagged.
    for (const PrintOptionInfo& info : printOptions()) {
        configure(registerOperation("print " + info.shortName.toStdString() + " (to the first page)",
                                    [&info](benchmark::State& state) {
                                        if (!roll->everyMemberFlagged) {
                                            Query flag(roll->dm->FDConnection,
                                                       QStringLiteral("Update CorMaster set cards = :yes"));
                                            flag.bindBoolean(QStringLiteral("yes"), true);
                                            flag.execute();
                                            roll->everyMemberFlagged = true;
                                        }
                                        PrintRequest request;
                                        request.option = info.option;
                                        request.memberId = 1;
                                        request.startDate = QDate(2026, 12, 16);
                                        measure(
                                            state, nullptr,
                                            [&] {
                                                const PreparedReport report =
                                                    preparePrintOutput(roll->dm->FDConnection, request,
                                                                       LabelStockCatalog::installed(),
                                                                       QDateTime::currentDateTime());
                                                ReportPreviewDialog preview(report);
                                                preview.resize(1280, 1000);
                                                const QPixmap page = preview.grab();
                                                benchmark::DoNotOptimize(page.isNull());
                                            },
                                            nullptr);
                                    }),
                  3);
    }
    configure(registerOperation("pdf of every member's label (export)",
                                [](benchmark::State& state) {
                                    PrintRequest request;
                                    request.option = PrintOption::EntireLabels;
                                    const PreparedReport report = preparePrintOutput(
                                        roll->dm->FDConnection, request, LabelStockCatalog::installed(),
                                        QDateTime::currentDateTime());
                                    QTemporaryDir dir;
                                    int pages = 0;
                                    measure(
                                        state, nullptr,
                                        [&] {
                                            writePdf(report, dir.filePath(QStringLiteral("labels.pdf")),
                                                     [&](int done, int) {
                                                         pages = done;
                                                         return true;
                                                     });
                                        },
                                        nullptr);
                                    state.counters["pages"] = pages;
                                }),
              1);

    // From the click to the window shown with its list painted; closing it is not timed.
    struct SecondaryOpening
    {
        const char* name;
        std::function<QDialog*()> open;
        const char* floor;
    };
    static const SecondaryOpening openings[] = {
        {"open Non Members (to the painted list)",
         [] {
             auto* window = new TfrmNonMembers(*roll->dm, roll->dialogs);
             window->oncreate();
             return window;
         },
         "select * from nonmembers order by last,first"},
        {"open View Deleted Names (to the painted list)",
         [] {
             auto* window = new TfrmDeletions(*roll->dm, roll->dialogs);
             window->onCreate();
             return window;
         },
         "select * from deletions order by lastname,firstname"},
    };
    for (const SecondaryOpening& opening : openings) {
        configure(registerOperation(opening.name,
                                    [&opening](benchmark::State& state) {
                                        std::unique_ptr<QDialog> window;
                                        measure(
                                            state, [&window] { window.reset(); },
                                            [&window, &opening] {
                                                window.reset(opening.open());
                                                window->show();
                                                layOutAndPaint(window->findChild<QAbstractItemView*>(
                                                    QStringLiteral("LBMembers")));
                                            },
                                            [&opening] { return roll->floorMs({{opening.floor}}); });
                                    }),
                  5);
    }
    configure(registerOperation("open Print Report",
                                [](benchmark::State& state) {
                                    static const std::string sql =
                                        std::string("Select ID, Lastname, Firstname, Year(JoinCor) as "
                                                    "YearJoin, cards from cormaster ") +
                                        Orders[0].clause;
                                    measure(
                                        state, nullptr,
                                        [] {
                                            TfrmPrintReports window(*roll->dm, roll->dialogs);
                                            window.OnCreate();
                                        },
                                        [] { return roll->floorMs({{sql.c_str()}}); });
                                }),
              5);
}

} // namespace

int main(int argc, char* argv[])
{
    // Offscreen unless a platform is named (QT_QPA_PLATFORM=xcb under an X server).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pinLocalTimeZone();
    QApplication application(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "Usage: corvane-bench DATABASE [--server=ADDRESS] [benchmark flags]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    // --server=ADDRESS is this program's; the other flags are the benchmark library's.
    std::vector<char*> flags = {argv[0]};
    QString serverAddress;
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]).rfind("--server=", 0) == 0)
            serverAddress = QString::fromLocal8Bit(argv[i] + 9);
        else
            flags.push_back(argv[i]);
    }
    Roll theRoll(source);
    roll = &theRoll;
    std::unique_ptr<Roll> serverRoll;
    if (!serverAddress.isEmpty()) {
        serverRoll = std::make_unique<Roll>(source, serverAddress);
        engines = {{"SQLite", &theRoll}, {"PostgreSQL", serverRoll.get()}};
    }
    registerAll(7);
    int benchArgc = int(flags.size());
    benchmark::Initialize(&benchArgc, flags.data());
    QuietReporter quiet;
    benchmark::RunSpecifiedBenchmarks(&quiet);
    printTable();
    benchmark::Shutdown();
    theBaseline.reset();
    theIdListWorker.reset();
    thePlainList.reset();
    roll = nullptr;
    return 0;
}
