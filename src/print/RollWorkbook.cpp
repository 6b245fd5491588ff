/*
 * Writes each roll table as a sheet of one .xlsx workbook inside a single read transaction. It
 * first counts every table's rows so that progress has a total. It then writes each table's column
 * names and its rows in key order. The transaction is rolled back however the writing ends,
 * because nothing is changed.
 */
#include "print/RollWorkbook.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/RollTables.h"
#include "reports/sheets/SpreadsheetExport.h"

#include <QDir>

#include <vector>

OutputResult exportRollWorkbook(Connection& connection, const QString& path, const PageProgress& progress)
{
    // A workbook of several sheets needs .xlsx, so any other name is refused before the database
    // is touched.
    if (sheetFormatFor(path) != SheetFormat::Xlsx)
        throw CorvaneError(QStringLiteral("Cannot write %1: the whole roll is written as an .xlsx workbook, "
                                          "a sheet for each table.")
                               .arg(QDir::toNativeSeparators(path)));
    // The counts and the rows are read in the same transaction, so the total matches the rows that
    // are written.
    connection.startTransaction(Connection::TransactionUse::Reading);
    try {
        std::vector<int> counts;
        int total = 0;
        for (const RollTable& table : rollTables()) {
            Query count(connection, QStringLiteral("select count(*) from %1").arg(table.name));
            count.open();
            counts.push_back(count.value(0, 0).toInt());
            total += counts.back();
        }
        int done = 0;
        const OutputResult result = writeSpreadsheetFile(path, [&](SheetWriter& writer) {
            // Answering false at 0 cancels the file before any sheet is started.
            if (progress && !progress(0, total))
                return false;
            bool cancelled = false;
            for (const RollTable& table : rollTables()) {
                // The names of the columns, from a statement that reads no row.
                Query columns(connection, QStringLiteral("select * from %1 limit 0").arg(table.name));
                columns.open();
                writer.startSheet(table.name, columns.fieldNames());
                Query rows(connection,
                           QStringLiteral("select * from %1 order by %2").arg(table.name, table.key));
                rows.forEachRow([&](const QVariantList& row) {
                    writer.writeRow(row);
                    // Progress is asked only at every 4096th row: a roll of 10000 rows hears 4096
                    // and 8192, then the final call.
                    if (++done % 4096 == 0 && progress && !progress(done, total))
                        cancelled = true;
                    return !cancelled;
                });
                if (cancelled)
                    return false;
            }
            // The total is raised to done, so the last call never shows more rows done than the
            // total.
            return !progress || progress(done, std::max(done, total));
        });
        // Rolling back only ends the reading transaction; nothing was changed.
        connection.rollback();
        return result;
    } catch (...) {
        connection.rollback();
        throw;
    }
}
