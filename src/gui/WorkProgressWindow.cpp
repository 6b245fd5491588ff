#include "gui/WorkProgressWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int kShowAfterMs = 300;
constexpr int kUpdateEveryMs = 50;

// A progress window that goes only when the work has ended: Cancel, closing it or Escape asks the work
// to stop where it can (and does nothing where it cannot) and the window stays until it has. A plain
// QProgressDialog hides at once and leaves the windows behind it open to input while the work runs on.
class ProgressWindow : public QProgressDialog
{
public:
    ProgressWindow(QWidget* parent, const QString& label, bool cancellable)
        : QProgressDialog(label, cancellable ? QObject::tr("Cancel") : QString(), 0, 0, parent),
          m_cancellable(cancellable)
    {
        setObjectName(QLatin1String(WorkProgressWindowName));
        setWindowModality(Qt::ApplicationModal);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        if (!cancellable)
            setCancelButton(nullptr);
        disconnect(this, &QProgressDialog::canceled, this, nullptr);
    }

    void reject() override { askToStop(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        askToStop();
    }

private:
    void askToStop()
    {
        if (m_cancellable)
            emit canceled();
    }

    const bool m_cancellable;
};

// A request to quit made while the work runs (the desktop session ending, the program told to quit)
// would close the windows around the handler that waits and end the event loops under it. It is held:
// the work is asked to stop where it can, and once it has ended the request is made again.
class QuitAfterTheWork : public QObject
{
public:
    explicit QuitAfterTheWork(std::function<void()> askToStop) : m_askToStop(std::move(askToStop))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QuitAfterTheWork() override
    {
        if (m_quitAsked)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
    QuitAfterTheWork(const QuitAfterTheWork&) = delete;
    QuitAfterTheWork& operator=(const QuitAfterTheWork&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
            return false;
        m_quitAsked = true;
        m_askToStop();
        event->ignore();
        return true;
    }

private:
    const std::function<void()> m_askToStop;
    bool m_quitAsked = false;
};

} // namespace

void waitWithProgress(Worker& worker, QWidget* parent, const QString& label, bool cancellable)
{
    WorkProgress& progress = worker.progress();
    std::unique_ptr<ProgressWindow> window;
    const auto askToStop = [&] {
        if (!cancellable)
            return;
        progress.requestCancel();
        if (window)
            window->setLabelText(QObject::tr("Stopping..."));
    };
    const QuitAfterTheWork quitAfterTheWork(askToStop);

    QEventLoop loop;
    QObject::connect(&worker, &Worker::ended, &loop, &QEventLoop::quit);

    // A short piece of work ends before anything shows.
    bool showDue = false;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, [&] {
        showDue = true;
        loop.quit();
    });
    if (!worker.hasEnded()) {
        showTimer.start(kShowAfterMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    QTimer updateTimer;
    if (!worker.hasEnded() && showDue) {
        window = std::make_unique<ProgressWindow>(
            parent, progress.cancelRequested() ? QObject::tr("Stopping...") : label, cancellable);
        QObject::connect(window.get(), &QProgressDialog::canceled, window.get(), askToStop);
        const auto update = [&] {
            const int total = progress.total();
            if (window->maximum() != total)
                window->setRange(0, total);
            if (total > 0)
                window->setValue(std::min(progress.done(), total));
        };
        QObject::connect(&updateTimer, &QTimer::timeout, window.get(), update);
        updateTimer.start(kUpdateEveryMs);
        update();
        window->show();
        if (!worker.hasEnded())
            loop.exec();
    }

    // The loop ended before the work did only when the event loops were ended from outside.
    if (!worker.hasEnded())
        progress.requestCancel();
    worker.wait();
}

void runWithProgress(QWidget* parent, const QString& label, bool cancellable,
                     std::function<void(WorkProgress&)> work)
{
    Worker worker(std::move(work));
    waitWithProgress(worker, parent, label, cancellable);
    worker.rethrowFailure();
}
