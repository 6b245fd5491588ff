#pragma once

#include "reports/PrintSystem.h"
#include "reports/ReportPainter.h"

#include <QString>

class PreparedReport;
class QPrinter;

// Paints every page on the printer, each on the report's own paper in its own orientation;
// `progress` follows the pages (its answer is not asked: a printer's job is not taken back). Throws
// CorvaneError when the queue or the print system refuses the job, or when the report's reading failed
// (the job is then abandoned before it is handed over). False when the printer cannot be painted on.
bool printReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress = {},
                 PrintSystem& system = cupsPrintSystem());
