#pragma once

#include "reports/ReportPainter.h"

#include <QDateTime>
#include <QString>

class PreparedReport;
class QPrinter;

// What the print system says of a queue and of a job handed to it: an empty text when it takes the
// job, else why not, in plain words.
class PrintSystem
{
public:
    virtual ~PrintSystem() = default;
    // Asked before the pages are painted: a queue that accepts no jobs is not printed to.
    virtual QString queueRefusal(const QString& printerName) = 0;
    // Asked once the job has been handed over (at or after `handedOverAt`), under its document name.
    virtual QString jobRefusal(const QString& printerName, const QString& documentName,
                               const QDateTime& handedOverAt) = 0;
};

// The system's CUPS: the queue's "printer-is-accepting-jobs", and the state of this user's newest job
// of that name on that queue (aborted or cancelled is a refusal, and so is no such job at all).
PrintSystem& cupsPrintSystem();

// Paints every page on the printer, each on the report's own paper in its own orientation;
// `progress` follows the pages (its answer is not asked: a printer's job is not taken back). Throws
// CorvaneError when the queue or the print system refuses the job, or when the report's reading failed
// (the job is then abandoned before it is handed over). False when the printer cannot be painted on.
bool printReport(const PreparedReport& report, QPrinter& printer, const PageProgress& progress = {},
                 PrintSystem& system = cupsPrintSystem());
