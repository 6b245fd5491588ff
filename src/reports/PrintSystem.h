#pragma once

#include <QDateTime>
#include <QString>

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
