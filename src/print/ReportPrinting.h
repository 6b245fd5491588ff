#pragma once

class PreparedReport;
class QPrinter;

// Paints every page on the printer, each on the report's own paper in its own orientation.
bool printReport(const PreparedReport& report, QPrinter& printer);
