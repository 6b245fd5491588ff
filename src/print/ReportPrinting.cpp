#include "print/ReportPrinting.h"

#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"

#include <QPainter>
#include <QPrinter>

bool printReport(const PreparedReport& report, QPrinter& printer)
{
    if (report.pageCount() == 0)
        return false;
    printer.setFullPage(true);
    printer.setDocName(report.name());
    printer.setPageLayout(report.pageLayout(0));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = 0; page < report.pageCount(); ++page) {
        if (page > 0) {
            printer.setPageLayout(report.pageLayout(page));
            if (!printer.newPage())
                return false;
        }
        paintReportPage(painter, report, page);
    }
    return painter.end();
}
