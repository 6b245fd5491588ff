/*
 * Answers PrintSystem through the local CUPS service. queueRefusal looks the printer up among the
 * destinations and reads its "printer-is-accepting-jobs" option. jobRefusal lists the user's jobs
 * on that queue and judges the newest one whose title matches. Each call fetches a fresh list,
 * builds its answer, then frees the list; an empty string means no refusal. cupsPrintSystem hands
 * out a single function-local instance.
 */
#include "reports/PrintSystem.h"

#include <cups/cups.h>

namespace {

class CupsPrintSystem : public PrintSystem
{
public:
    QString queueRefusal(const QString& printerName) override
    {
        const QByteArray name = printerName.toUtf8();
        cups_dest_t* dests = nullptr;
        // The array is allocated by CUPS and freed at the end; the message is built before that
        // because dest points into it.
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const cups_dest_t* dest = cupsGetDest(name.constData(), nullptr, count, dests);
        QString refusal;
        // A missing option, or any value other than "false", counts as accepting.
        if (!dest)
            refusal = QStringLiteral("There is no printer \"%1\".").arg(printerName);
        else if (const char* accepting =
                     cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
                 accepting && qstrcmp(accepting, "false") == 0)
            refusal = QStringLiteral("The printer \"%1\" is not accepting jobs.").arg(printerName);
        cupsFreeDests(count, dests);
        return refusal;
    }

    QString jobRefusal(const QString& printerName, const QString& documentName,
                       const QDateTime& handedOverAt) override
    {
        // The job of this hand-over: the newest of this user's jobs of that name on the queue.
        const QByteArray name = printerName.toUtf8();
        const QByteArray title = documentName.toUtf8();
        cups_job_t* jobs = nullptr;
        // The 1 limits the list to this user's jobs. CUPS_WHICHJOBS_ALL also includes finished
        // jobs, so a job that completed quickly is still found.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
        const cups_job_t* found = nullptr;
        for (int i = 0; i < count; ++i) {
            const cups_job_t& job = jobs[i];
            // Keeps jobs created no more than 5 s before the hand-over: with handedOverAt at
            // t=100, a job created at 96 counts and one created at 94 does not.
            if (qstrcmp(job.title, title.constData()) != 0 ||
                job.creation_time + 5 < handedOverAt.toSecsSinceEpoch())
                continue;
            // The highest job id is taken as the newest.
            if (!found || job.id > found->id)
                found = &job;
        }
        QString refusal;
        if (!found)
            refusal = QStringLiteral("The printer \"%1\" did not take the job: %2")
                          .arg(printerName, QString::fromUtf8(cupsLastErrorString()));
        else if (found->state == IPP_JSTATE_ABORTED || found->state == IPP_JSTATE_CANCELED)
            refusal = QStringLiteral("The printer \"%1\" refused the job.").arg(printerName);
        // found points into jobs, so the refusal is settled before the array is freed.
        cupsFreeJobs(count, jobs);
        return refusal;
    }
};

} // namespace

PrintSystem& cupsPrintSystem()
{
    // Built once, on the first call.
    static CupsPrintSystem system;
    return system;
}
