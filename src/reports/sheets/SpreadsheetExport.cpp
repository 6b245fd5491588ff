/*
 * Drives a SheetWriter over a ReplacingFile. writeSpreadsheetFile makes the file and the writer,
 * runs the content, finishes the writer and commits the file. exportSpreadsheet supplies content
 * that reads a report's table rows in batches and writes them as typed values. A cancel or a throw
 * before commit leaves the temporary file to be removed and the target untouched. Progress is
 * asked after each batch, and the full count is reported only once the file is committed.
 */
#include "reports/sheets/SpreadsheetExport.h"

#include "core/Errors.h"
#include "reports/ReportTable.h"
#include "reports/sheets/ReplacingFile.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRowsAtATime = 4096;

// Rows still arriving from a reading that failed end short; the reading's own error says why.
[[noreturn]] void readingFailed(const ReportRows& rows)
{
    // Only CompactRows keeps a reading error; any other row source gets the general reason.
    const auto* compact = dynamic_cast<const CompactRows*>(&rows);
    const QString reason = compact && !compact->error().isEmpty()
                               ? compact->error()
                               : QStringLiteral("the rows ended before the count the list was given");
    throw CorvaneError(QStringLiteral("The list could not be read whole: %1").arg(reason));
}

} // namespace

OutputResult writeSpreadsheetFile(const QString& path, const std::function<bool(SheetWriter&)>& content)
{
    const std::optional<SheetFormat> format = sheetFormatFor(path);
    // Checked before a ReplacingFile exists, so a wrong name leaves nothing on disk.
    if (!format)
        throw CorvaneError(QStringLiteral("Cannot write %1: a spreadsheet's name ends in .csv or .xlsx.")
                               .arg(QDir::toNativeSeparators(path)));
    ReplacingFile file(path);
    {
        // The writer is destroyed at the end of this block, before commit reads the file's size.
        const std::unique_ptr<SheetWriter> writer = makeSheetWriter(*format, file);
        if (!content(*writer))
            return OutputResult::Cancelled;
        writer->finish();
    }
    file.commit();
    return OutputResult::Written;
}

OutputResult exportSpreadsheet(const PreparedReport& report, const QString& path,
                               const PageProgress& progress)
{
    const std::shared_ptr<const ReportTable> table = report.table();
    if (!table)
        throw CorvaneError(QStringLiteral("This output prints labels or cards; only lists are written as "
                                          "spreadsheets. Save it as a PDF file instead."));
    int total = 0;
    const OutputResult result = writeSpreadsheetFile(path, [&](SheetWriter& writer) {
        QStringList headings;
        for (const ReportTable::Column& column : table->columns)
            headings.append(column.heading);
        writer.startSheet(table->name, headings);
        const ReportRows& rows = *table->rows;
        total = rows.rowCount(); // waits for the count
        // Asked before any row is written, so a cancel costs nothing; with no rows the file holds
        // the heading row alone.
        if (progress && total > 0 && !progress(0, total))
            return false;
        std::vector<QVariant> values(size_t(table->columns.size()));
        int fields = 0;
        for (const ReportTable::Column& column : table->columns)
            fields = std::max(fields, column.field + 1);
        QVariantList rowValues(fields);
        for (int done = 0; done < total;) {
            const int end = std::min(total, done + kRowsAtATime);
            rows.waitForRows(end);
            // Fewer arrived rows than asked for, after waiting, means the reading stopped early.
            if (rows.arrivedRows() < end)
                readingFailed(rows);
            for (int row = done; row < end; ++row) {
                rows.rowValues(row, rowValues);
                for (size_t i = 0; i < values.size(); ++i) {
                    const ReportTable::Column& column = table->columns.at(qsizetype(i));
                    values[i] = rowValues.at(column.field);
                    // A column marked zeroWhenEmpty writes 0 for a null value or empty text.
                    if (column.zeroWhenEmpty && (values[i].isNull() || values[i].toString().isEmpty()))
                        values[i] = 0;
                }
                writer.writeRow(values);
            }
            // Capping at total - 1 means that with 4096 rows the last batch reports 4095 of 4096.
            done = end;
            // The whole only once the file is complete: closing a workbook takes a while of its own.
            if (progress && !progress(std::min(done, total - 1), total))
                return false;
        }
        // Even when every counted row has arrived, a reading that recorded an error fails the
        // export.
        if (const auto* compact = dynamic_cast<const CompactRows*>(&rows);
            compact && !compact->error().isEmpty())
            readingFailed(rows);
        return true;
    });
    // Sent only after commit, so the full count means the file is in place.
    if (result == OutputResult::Written && progress)
        progress(total, total);
    return result;
}
