#pragma once

#include "reports/ReportPainter.h"

class PreparedReport;
class QPrinter;

// Paints every page on the printer, each on the report's own paper in its own orientation;
// `progress` follows the pages (its answer is not asked: a printer's job is not taken back).
bool printReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress = {});
