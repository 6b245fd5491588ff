#include "print/ReportPrinting.h"

#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"

#include <QPainter>
#include <QPrinter>

bool printReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress)
{
    const int pages = report.pageCount();
    if (pages == 0)
        return false;
    printer.setFullPage(true);
    printer.setDocName(report.name());
    printer.setPageLayout(report.pageLayout(0));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    if (progress)
        progress(0, pages);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            printer.setPageLayout(report.pageLayout(page));
            if (!printer.newPage())
                return false;
        }
        paintReportPage(painter, report, page);
        if (progress)
            progress(page + 1, pages);
    }
    return painter.end();
}
