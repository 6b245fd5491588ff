// The reports from the click to the first painted page of their preview, on a generated roll, with the
// memory each showing adds while its preview is up (resident memory after, less before; not the
// process's high-water mark). Also the PDF export of the Duplicates report, which runs on a thread
// of its own.
//
// Then every whole-roll print option from "Print Report" to its first painted page, every member
// flagged, beside the floor of what the roll's whole reading cost before pages were made on demand:
// every member in name order stepped to the end through SQLite alone.
//
// corvane-bench-reports DATABASE [RUNS] [--export] [--only=TEXT]; the database is copied, the original is
// left alone. --only measures the reports and print options whose name contains TEXT.

#include "SilentDialogs.h"
#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "corvane/Startup.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"
#include "database/Query.h"
#include "print/PrintOutputs.h"
#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"
#include "reports/preview/ReportPreviewDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>
#include <vector>

namespace {

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Shows a report as the preview window does, up to its first painted page; records the time since
// the click and the memory the showing holds while the preview is up.
class BenchDialogs : public SilentDialogs
{
public:
    void showReportPreview(const PreparedReport& report) override
    {
        ReportPreviewDialog preview(report);
        preview.resize(1280, 1000);
        const QPixmap page = preview.grab();
        firstPageMs = clock.nsecsElapsed() / 1e6;
        heldMb = residentMegabytes() - baseMb;
        pages = report.pageCount();
        // Every row read: the last page waits for them.
        report.pageData(report.pageCount() - 1);
        allRowsMb = residentMegabytes() - baseMb;
        if (afterFirstPage)
            afterFirstPage(report);
    }

    QElapsedTimer clock;
    double baseMb = 0;
    double firstPageMs = 0;
    double heldMb = 0;
    double allRowsMb = 0;
    int pages = 0;
    std::function<void(const PreparedReport&)> afterFirstPage;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Every member in name order, every column, stepped to the end by SQLite alone.
double wholeReadFloorMs(const QString& database)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "select * from CorMaster order by LastName, Firstname, ID", -1, &statement,
                       nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            sqlite3_column_value(statement, column);
    sqlite3_finalize(statement);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pinLocalTimeZone();
    QApplication application(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "Usage: corvane-bench-reports DATABASE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    bool exportToo = false;
    QString only;
    for (int i = 3; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == u"--export")
            exportToo = true;
        else if (argument.startsWith(u"--only="))
            only = argument.mid(7);
    }
    const auto measured = [&](const QString& name) { return name.contains(only, Qt::CaseInsensitive); };
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const QString database = dir.filePath(QStringLiteral("roll.db"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), database))
        qFatal("cannot copy the roll");
    RegistryStore& store = RegistryStore::user();
    store.createKey(CorvaneKey);
    store.setString(CorvaneKey, QStringLiteral("DataPath"), database);
    for (const char* key : {"Reports", "Backups", "Documents"})
        store.setString(CorvaneKey, QString::fromLatin1(key), dir.filePath(QString::fromLatin1(key)));

    BenchDialogs dialogs;
    TDM dm(dialogs);
    const std::unique_ptr<TfrmMainForm> window = startCorvane(dm, dialogs);

    struct Case
    {
        const char* name;
        std::function<void()> before; // untimed: what is open before the click
        std::function<void()> click;
    };
    const Case cases[] = {
        {"Duplicates (main window tool)", [] {}, [&] { window->BtnDuplicatesClick(); }},
        {"Non Members (printed from its window)", [&] { dm.FDNonMembers.open(); },
         [&] { dm.frxNonMembers.ShowReport(dialogs); }},
        {"Deleted (printed from its window)", [&] { dm.FDDeletedMembers.open(); },
         [&] { dm.frxDeleted.ShowReport(dialogs); }},
    };
    printf("| report | pages | click to first painted page (ms) | memory added at the first page (MB) | "
           "memory added with every row read (MB) |\n");
    printf("|---|---:|---:|---:|---:|\n");
    for (const Case& c : cases) {
        if (!measured(QString::fromLatin1(c.name)))
            continue;
        std::vector<double> times;
        std::vector<double> memory;
        std::vector<double> allRows;
        for (int run = 0; run < runs; ++run) {
            c.before();
            malloc_trim(0);
            dialogs.baseMb = residentMegabytes();
            dialogs.clock.start();
            c.click();
            times.push_back(dialogs.firstPageMs);
            memory.push_back(dialogs.heldMb);
            allRows.push_back(dialogs.allRowsMb);
        }
        printf("| %s | %d | %.1f | %.1f | %.1f |\n", c.name, dialogs.pages, median(times), median(memory),
               median(allRows));
        fflush(stdout);
    }

    // The print options of the whole roll, every member flagged.
    Query(dm.FDConnection, QStringLiteral("Update CorMaster set cards = 1")).execute();
    std::vector<double> floors;
    for (int run = 0; run < runs; ++run)
        floors.push_back(wholeReadFloorMs(database));
    const double floor = median(floors);
    printf(
        "\n| print option | pages | Print Report to first painted page (ms) | floor: whole roll read (ms) | "
        "ratio | memory added at the first page (MB) | memory added with every row read (MB) |\n");
    printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const PrintOptionInfo& info : printOptions()) {
        if (isForOneMember(info.option) || !measured(info.caption))
            continue;
        std::vector<double> times;
        std::vector<double> memory;
        std::vector<double> allRows;
        for (int run = 0; run < runs; ++run) {
            malloc_trim(0);
            dialogs.baseMb = residentMegabytes();
            dialogs.clock.start();
            PrintRequest request;
            request.option = info.option;
            request.startDate = QDate(2026, 12, 16);
            dialogs.showReportPreview(preparePrintOutput(dm.FDConnection, request,
                                                         LabelStockCatalog::installed(), currentDateTime()));
            times.push_back(dialogs.firstPageMs);
            memory.push_back(dialogs.heldMb);
            allRows.push_back(dialogs.allRowsMb);
        }
        printf("| %s | %d | %.1f | %.1f | %.2f | %.1f | %.1f |\n", qPrintable(info.caption), dialogs.pages,
               median(times), floor, median(times) / floor, median(memory), median(allRows));
        fflush(stdout);
    }

    if (!exportToo)
        return 0;
    // The export of every page on its own thread, as the preview runs it.
    const QString pdf = dir.filePath(QStringLiteral("duplicates.pdf"));
    double exportMs = 0;
    int exportPages = 0;
    dialogs.afterFirstPage = [&](const PreparedReport& report) {
        QElapsedTimer timer;
        timer.start();
        exportPdf(report, pdf);
        exportMs = timer.nsecsElapsed() / 1e6;
        exportPages = report.pageCount();
    };
    window->BtnDuplicatesClick();
    printf("\nPDF export of the Duplicates report (%d pages, on a worker thread): %.0f ms\n", exportPages,
           exportMs);
    return 0;
}
