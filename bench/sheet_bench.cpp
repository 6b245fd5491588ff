// The master list written as an Excel workbook and as CSV, from the click to the closed file, on a
// generated roll, beside the floor: libxlsxwriter writing the same cells alone, from memory, in its
// constant-memory mode with the same formats, in the same run. The export's time includes reading the
// roll (its rows arrive from the reading thread while the rows before them are written); the floor's
// cells are taken from the rows the export read. Peak memory is the process's high-water mark.
//
// corvane-bench-sheets DATABASE [RUNS]; the database is only read.

#include "core/Clock.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "print/PrintOutputs.h"
#include "reports/ReportTable.h"
#include "reports/sheets/SpreadsheetExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Reads one field of /proc/self/status, such as "VmHWM:" or "VmRSS:", and converts its kB value to
// megabytes by dividing by 1024. An unreadable file or a missing field yields 0, so the printed
// memory reads 0 rather than the run failing.
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Prepares the master list as printing does, with the installed label stocks and the current time.
// Each call prepares it anew, so every timed export also reads the roll.
PreparedReport masterList(Connection& connection)
{
    PrintRequest request;
    request.option = PrintOption::MasterList;
    return preparePrintOutput(connection, request, LabelStockCatalog::installed(), currentDateTime());
}

// One export's elapsed milliseconds, the process's high-water mark right after it, and the size of
// the file it wrote.
struct Timed
{
    double ms = 0;
    double peakMb = 0;
    qint64 bytes = 0;
};

// The old file is removed first so that the size read at the end is this run's. VmHWM only grows
// during the process, so a later export's peak also covers every earlier one.
Timed exportOnce(Connection& connection, const QString& path)
{
    QFile::remove(path);
    QElapsedTimer clock;
    clock.start();
    const PreparedReport report = masterList(connection);
    if (exportSpreadsheet(report, path) != OutputResult::Written)
        throw CorvaneError(QStringLiteral("the export did not complete"));
    return {clock.nsecsElapsed() / 1e6, statusMegabytes("VmHWM:"), QFileInfo(path).size()};
}

using Cell = std::variant<std::monostate, std::string, double, lxw_datetime>;

// The cells of the export, typed as it types them, held in memory for the floor.
std::vector<std::vector<Cell>> cellsOf(const ReportTable& table)
{
    std::vector<std::vector<Cell>> cells;
    const int rows = table.rows->rowCount();
    // Blocks until the reading thread has delivered every row, so each value read below exists.
    // Row 0 of the result holds the headings, hence the reserve of rows + 1.
    table.rows->waitForRows(rows);
    cells.reserve(size_t(rows) + 1);
    std::vector<Cell> headings;
    for (const ReportTable::Column& column : table.columns)
        headings.emplace_back(column.heading.toStdString());
    cells.push_back(std::move(headings));
    for (int row = 0; row < rows; ++row) {
        std::vector<Cell> line;
        for (const ReportTable::Column& column : table.columns) {
            const QVariant value = table.rows->value(row, column.field);
            if (value.isNull())
                line.emplace_back();
            else if (value.metaType().id() == QMetaType::QDateTime) {
                const QDate d = value.toDateTime().date();
                line.emplace_back(lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0});
            } else if (value.metaType().id() == QMetaType::QString)
                line.emplace_back(value.toString().toStdString());
            else
                line.emplace_back(value.toDouble());
        }
        cells.push_back(std::move(line));
    }
    return cells;
}

// Constant-memory mode streams each row to disk and needs rows written in ascending order, which
// the outer loop keeps. zip64 lets the archive grow past 4 GB. The heading row is bold, dates are
// shown yyyy-mm-dd, and the pane is frozen below row 0.
double floorOnce(const std::vector<std::vector<Cell>>& cells, const QString& path)
{
    QFile::remove(path);
    QElapsedTimer clock;
    clock.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new_opt(name.constData(), &options);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "MasterList");
    worksheet_freeze_panes(sheet, 1, 0);
    for (size_t row = 0; row < cells.size(); ++row) {
        lxw_col_t column = 0;
        for (const Cell& cell : cells[row]) {
            if (const auto* text = std::get_if<std::string>(&cell))
                worksheet_write_string(sheet, lxw_row_t(row), column, text->c_str(),
                                       row == 0 ? bold : nullptr);
            else if (const auto* number = std::get_if<double>(&cell))
                worksheet_write_number(sheet, lxw_row_t(row), column, *number, nullptr);
            else if (const auto* day = std::get_if<lxw_datetime>(&cell)) {
                // worksheet_write_datetime takes a non-const pointer, so a local copy is passed
                // instead of the const cell.
                lxw_datetime copy = *day;
                worksheet_write_datetime(sheet, lxw_row_t(row), column, &copy, date);
            }
            // The column also advances past empty cells, so a null keeps its column's place.
            ++column;
        }
    }
    // Closing writes out the whole file and frees the workbook, so the measured time ends at the
    // finished file.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw CorvaneError(QStringLiteral("the floor's workbook could not be written"));
    return clock.nsecsElapsed() / 1e6;
}

// Takes the values by copy and sorts them. With an even count it returns the upper of the two
// middle values: {3,1,4,2} sorts to {1,2,3,4} and gives 3. runs is at least 1, so the vector is
// never empty here.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform lets the QGuiApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "Usage: corvane-bench-sheets DATABASE [RUNS]\n");
        return 2;
    }
    // A RUNS that is not a number, or is below 1, becomes 1. Without it there are 3 runs.
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 3;
    try {
        Connection connection;
        connection.setDatabasePath(arguments.at(1));
        connection.open();
        // The directory is made under the working directory and removed with its files when dir
        // goes out of scope.
        QTemporaryDir dir(QDir::current().absoluteFilePath(QStringLiteral("sheet-bench-XXXXXX")));
        // Resident memory before any export, printed beside the peak as a baseline.
        const double before = statusMegabytes("VmRSS:");

        std::vector<double> xlsx;
        Timed last;
        for (int run = 0; run < runs; ++run) {
            last = exportOnce(connection, dir.filePath(QStringLiteral("master.xlsx")));
            xlsx.push_back(last.ms);
        }
        // Peak and size are taken from the last XLSX run, before the CSV runs overwrite last.
        const double xlsxPeak = last.peakMb;
        const qint64 xlsxBytes = last.bytes;
        std::vector<double> csv;
        for (int run = 0; run < runs; ++run) {
            last = exportOnce(connection, dir.filePath(QStringLiteral("master.csv")));
            csv.push_back(last.ms);
        }

        // This preparation is not timed and only supplies the floor's cells, so the floor's time
        // leaves out reading the roll.
        const PreparedReport report = masterList(connection);
        const std::vector<std::vector<Cell>> cells = cellsOf(*report.table());
        std::vector<double> floor;
        for (int run = 0; run < runs; ++run)
            floor.push_back(floorOnce(cells, dir.filePath(QStringLiteral("floor.xlsx"))));

        const double xlsxMs = median(xlsx);
        const double floorMs = median(floor);
        // A ratio of medians: an export at 900 ms over a floor at 500 ms gives 1.80, which is
        // within the target of 2.
        const double ratio = xlsxMs / floorMs;
        // cells.size() - 1 leaves out the heading row.
        std::printf("master list of %zu members, median of %d runs\n", cells.size() - 1, runs);
        std::printf("| operation | time (ms) | floor (ms) | ratio | peak memory (MB) | target |\n");
        std::printf("|---|---:|---:|---:|---:|---|\n");
        std::printf("| XLSX export (%.1f MB file) | %.0f | %.0f | %.2f | %.0f (%.0f before) | ratio at most "
                    "2: %s |\n",
                    xlsxBytes / 1e6, xlsxMs, floorMs, ratio, xlsxPeak, before,
                    ratio <= 2 ? "met" : "NOT met");
        // last now holds the final CSV run, so this peak is the high-water mark after all XLSX and
        // CSV runs.
        std::printf("| CSV export (%.1f MB file) | %.0f | - | - | %.0f | - |\n", last.bytes / 1e6,
                    median(csv), last.peakMb);
    } catch (const std::exception& error) {
        // A failure exits with 1, and wrong arguments exit with 2.
        std::fprintf(stderr, "corvane-bench-sheets: %s\n", qPrintable(errorText(error)));
        return 1;
    }
    return 0;
}
