/*
 * Sends a prepared report to a printer one page at a time, asking the print system about the queue
 * before painting and about the job after it is handed over. Each page gets its own layout before
 * it is painted. Any failure while painting, including a failure of the report's reading, aborts
 * the job, so nothing partial is printed.
 */
#include "print/ReportPrinting.h"

#include "core/Errors.h"
#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"

#include <QPainter>
#include <QPrinter>

#include <optional>

bool printReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress,
                 PrintSystem& system)
{
    const QString printerName = printer.printerName();
    // The queue is asked before anything is painted, so a refusing queue raises SystemError
    // without a job being started.
    if (const QString refusal = system.queueRefusal(printerName); !refusal.isEmpty())
        throw SystemError(refusal);
    const int pages = report.pageCount();
    // An empty report opens no job and answers false.
    if (pages == 0)
        return false;
    printer.setFullPage(true);
    printer.setDocName(report.name());
    // The first page's layout has to be set before painter.begin(); later pages set theirs just
    // before newPage().
    printer.setPageLayout(report.pageLayout(0));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    try {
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
        // The reading failure is checked only after the last page, so a failure that came while
        // pages were being painted still aborts the job.
        if (std::optional<QString> failure = report.readingFailure())
            throw DatabaseError(*failure);
    } catch (...) {
        // Nothing of a failed report reaches the printer.
        printer.abort();
        painter.end();
        throw;
    }
    // This time is taken just before end() hands the job over, and it is passed to jobRefusal with
    // the printer and the report's name.
    const QDateTime handedOverAt = QDateTime::currentDateTimeUtc();
    if (!painter.end())
        return false;
    if (const QString refusal = system.jobRefusal(printerName, report.name(), handedOverAt);
        !refusal.isEmpty())
        throw SystemError(refusal);
    return true;
}
