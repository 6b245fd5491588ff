// The progress window of work run off the window's thread: nothing for a short piece of work; for a
// long one how far it came, Cancel that stops it, a window that cannot be closed out from under the
// work, the work's failure thrown again, and a program told to quit that stops the work and goes.

#include "core/Errors.h"
#include "gui/WorkProgressWindow.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

QProgressDialog* shownProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == QLatin1String(WorkProgressWindowName))
            return qobject_cast<QProgressDialog*>(window);
    return nullptr;
}

// Runs `step` on every turn of the window's event loop (every 10 ms) for as long as it lives.
class EachTurn
{
public:
    explicit EachTurn(std::function<void()> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(step));
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Work that tells how far it came until it is asked to stop or let go, and then waits to be let go.
struct HeldWork
{
    std::atomic<bool> letGo = false;
    std::atomic<bool> sawCancel = false;

    void operator()(WorkProgress& progress)
    {
        for (int done = 1; !letGo && !progress.cancelRequested(); ++done) {
            progress.set(done % 1000, 1000);
            QThread::msleep(1);
        }
        sawCancel = progress.cancelRequested();
        while (!letGo)
            QThread::msleep(1);
    }
};

} // namespace

class TestWorkProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aShortPieceOfWorkShowsNothing()
    {
        int shows = 0;
        EachTurn watch([&] { shows += shownProgressWindow() ? 1 : 0; });
        int value = 0;
        runWithProgress(nullptr, QStringLiteral("Counting the members ..."), false,
                        [&value](WorkProgress&) { value = 7; });
        QCOMPARE(value, 7);
        QCOMPARE(shows, 0);
    }

    // The window keeps the others from input, shows the label and the work's progress; Cancel asks the
    // work to stop, and the window says so and stays until the work has ended.
    void theWindowShowsTheProgressAndCancelStopsTheWork()
    {
        QWidget parent;
        parent.show();
        HeldWork work;
        int seenValue = 0;
        bool blocksTheOthers = false;
        QString labelBefore;
        QString labelAfter;
        int turnsAfterCancel = -1;
        bool stayed = true;
        EachTurn drive([&] {
            QProgressDialog* window = shownProgressWindow();
            if (work.letGo)
                return;
            if (turnsAfterCancel < 0) {
                if (!window || window->value() <= 0)
                    return;
                seenValue = window->value();
                labelBefore = window->labelText();
                blocksTheOthers = QApplication::activeModalWidget() == window;
                window->findChild<QPushButton*>()->click();
                turnsAfterCancel = 0;
                return;
            }
            stayed = stayed && window;
            if (++turnsAfterCancel >= 5 && work.sawCancel && window) {
                labelAfter = window->labelText();
                work.letGo = true;
            }
        });
        runWithProgress(&parent, QStringLiteral("Exporting to PDF..."), true, std::ref(work));
        QVERIFY2(seenValue > 0 && seenValue <= 1000, qPrintable(QString::number(seenValue)));
        QCOMPARE(labelBefore, QStringLiteral("Exporting to PDF..."));
        QVERIFY(blocksTheOthers);
        QVERIFY(work.sawCancel);
        QVERIFY(stayed);
        QCOMPARE(labelAfter, QStringLiteral("Stopping..."));
        QCOMPARE(shownProgressWindow(), nullptr);
    }

    // Closing the window, or Escape, is Cancel where the work can stop and nothing where it cannot;
    // either way the window stays until the work has ended.
    void theWindowCannotBeClosedFromUnderTheWork_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("can stop, closed") << true << false;
        QTest::newRow("can stop, Escape") << true << true;
        QTest::newRow("cannot stop, closed") << false << false;
        QTest::newRow("cannot stop, Escape") << false << true;
    }

    void theWindowCannotBeClosedFromUnderTheWork()
    {
        QFETCH(bool, cancellable);
        QFETCH(bool, byEscape);
        HeldWork work;
        int turnsAfterClosing = -1;
        bool stayed = true;
        EachTurn drive([&] {
            QProgressDialog* window = shownProgressWindow();
            if (work.letGo)
                return;
            if (turnsAfterClosing < 0) {
                if (!window)
                    return;
                if (byEscape)
                    QTest::keyClick(window, Qt::Key_Escape);
                else
                    window->close();
                turnsAfterClosing = 0;
                return;
            }
            stayed = stayed && window;
            // Cancel reaches the work within a turn or two; a few more show the window stays.
            if (++turnsAfterClosing >= 5 && (work.sawCancel || !cancellable))
                work.letGo = true;
        });
        runWithProgress(nullptr, QStringLiteral("Checking all names..."), cancellable, std::ref(work));
        QVERIFY(turnsAfterClosing >= 5);
        QVERIFY(stayed);
        QCOMPARE(work.sawCancel.load(), cancellable);
        QCOMPARE(shownProgressWindow(), nullptr);
    }

    void aFailureOfTheWorkIsThrownAgainOnceItHasEnded()
    {
        std::atomic<bool> windowShown = false;
        EachTurn watch([&] { windowShown = windowShown || shownProgressWindow(); });
        try {
            runWithProgress(nullptr, QStringLiteral("Counting the ZIP codes ..."), false, [&](WorkProgress&) {
                while (!windowShown)
                    QThread::msleep(1);
                throw DatabaseError(QStringLiteral("database disk image is malformed"));
            });
            QFAIL("the failure was lost");
        } catch (const DatabaseError& error) {
            QCOMPARE(error.message(), QStringLiteral("database disk image is malformed"));
        }
        QCOMPARE(shownProgressWindow(), nullptr);
    }

    // The program told to quit, or its event loops ended, while a handler waits for work that can
    // stop: the work is asked to stop and waited for, and the program's event loop then ends instead of
    // hanging or leaving the work running.
    void quittingWhileWorkRunsStopsItAndTheProgramEnds_data()
    {
        QTest::addColumn<bool>("byQuit");
        QTest::newRow("told to quit") << true;
        QTest::newRow("event loops ended") << false;
    }

    void quittingWhileWorkRunsStopsItAndTheProgramEnds()
    {
        QFETCH(bool, byQuit);
        bool quitSent = false;
        bool workEndedBeforeTheWaitReturned = false;
        QString labelAfterQuit;
        EachTurn quitOnceShown([&] {
            QProgressDialog* window = shownProgressWindow();
            if (quitSent || !window)
                return;
            quitSent = true;
            if (byQuit)
                QCoreApplication::quit();
            else
                QCoreApplication::exit(0);
            labelAfterQuit = window->labelText();
        });
        std::atomic<bool> workEnded = false;
        QTimer::singleShot(0, [&] {
            runWithProgress(nullptr, QStringLiteral("Printing..."), true, [&](WorkProgress& progress) {
                while (!progress.cancelRequested())
                    QThread::msleep(1);
                workEnded = true;
            });
            workEndedBeforeTheWaitReturned = workEnded;
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(quitSent);
        QVERIFY(workEndedBeforeTheWaitReturned);
        if (byQuit)
            QCOMPARE(labelAfterQuit, QStringLiteral("Stopping..."));
        QCOMPARE(shownProgressWindow(), nullptr);
    }
};

QTEST_MAIN(TestWorkProgress)
#include "test_work_progress.moc"
