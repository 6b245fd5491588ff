/*
 * Runs a function on a std::thread while the calling thread spins a QEventLoop. First the loop
 * runs briefly with user input held back; if the work is still going after that, it runs again
 * under a modal QProgressDialog that a timer refreshes from the shared WorkProgress atomics. The
 * worker reports its end through the atomic flag and a queued quit of the loop. The caller always
 * joins the thread and then rethrows any exception the work captured.
 */
#include "reports/preview/BackgroundWork.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// How long the first loop runs, with input excluded, before a progress window is created; work
// ending sooner never shows one.
constexpr int kShowAfterMs = 300;
constexpr int kUpdateEveryMs = 50;

} // namespace

void runWithProgress(QWidget* parent, const QString& label, bool cancellable,
                     const std::function<void(WorkProgress&)>& work)
{
    WorkProgress progress;
    std::exception_ptr failure;
    std::atomic<bool> ended = false;
    QEventLoop loop;
    // Locals are captured by reference; they outlive the thread because the function joins it
    // before returning on every path.
    std::thread thread([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
        // Queued, so the quit runs on the window's thread inside whichever exec is current; an end
        // landing between the two execs is caught by the second check of `ended`.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // A short piece of work ends before anything shows; until the progress window is up, input waits
    // (it is delivered afterwards, when the modal progress window keeps it from the other windows).
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    showTimer.start(kShowAfterMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!ended) {
        // A range of 0 to 0 makes the dialog show a busy indicator until update() sets a known
        // total.
        QProgressDialog dialog(label, cancellable ? QObject::tr("Cancel") : QString(), 0, 0, parent);
        dialog.setObjectName(QStringLiteral("workProgress"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(0);
        if (!cancellable)
            dialog.setCancelButton(nullptr);
        // Cancel only raises the flag; the dialog stays up until the work notices the flag and
        // returns.
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
            progress.requestCancel();
            dialog.setLabelText(QObject::tr("Stopping..."));
        });
        const auto update = [&] {
            const int total = progress.total();
            // The range is reset only when the total changes, and done is capped at the total so
            // the value never falls outside the range.
            if (dialog.maximum() != total)
                dialog.setRange(0, total);
            if (total > 0)
                dialog.setValue(std::min(progress.done(), total));
        };
        QTimer updateTimer;
        QObject::connect(&updateTimer, &QTimer::timeout, &dialog, update);
        updateTimer.start(kUpdateEveryMs);
        update();
        dialog.show();
        if (!ended)
            loop.exec();
        updateTimer.stop();
    }
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}
