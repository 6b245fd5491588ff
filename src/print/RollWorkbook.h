#pragma once

#include "reports/ReportPainter.h"

#include <QString>

class Connection;

// Writes every table of the roll into one workbook (.xlsx), a sheet each in the schema's order,
// named after its table: a heading row of the column names, then every row by its key, typed, read
// in one read transaction so the sheets show one state of the roll. `progress` hears the rows
// written of the rows in all; answering false cancels (no file). Throws CorvaneError for a name
// that is not an .xlsx file and for a file that cannot be written; database errors pass through.
OutputResult exportRollWorkbook(Connection& connection, const QString& path,
                                const PageProgress& progress = {});
