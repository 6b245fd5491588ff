#pragma once

#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"
#include "reports/sheets/SheetWriter.h"

#include <functional>

// Writes a spreadsheet file that appears only when whole (see ReplacingFile): `content` writes the
// sheets and answers false to stop (Cancelled, no file). Failures throw CorvaneError, and leave no
// file behind either (and a file that was there as it was). The format follows the file's extension.
OutputResult writeSpreadsheetFile(const QString& path, const std::function<bool(SheetWriter&)>& content);

// Writes a prepared list (a list output or one of the program's reports) as a spreadsheet, chosen by
// the file's extension (.csv or .xlsx): a heading row, then one row per record with the columns the
// list prints, typed, read from the report's rows rather than its pages, as they arrive.
// `progress` hears the rows written of the rows in all; answering false cancels. Throws CorvaneError
// for an output that is not a list (labels, cards), a file name of another kind, rows that could not
// be read, or a file that cannot be written. May run on any thread.
OutputResult exportSpreadsheet(const PreparedReport& report, const QString& path,
                               const PageProgress& progress = {});
