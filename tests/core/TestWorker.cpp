// The worker that runs work off the caller's thread: progress and a request to stop cross over, what
// the work throws comes back whole, and a worker let go while its work runs stops it and waits for it.

#include "core/Errors.h"
#include "core/Worker.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class TestWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The work runs on another thread; its progress is seen while it runs, a request to stop reaches
    // it, and its end is told on the caller's thread.
    void progressAndCancelCrossOverAndTheEndIsTold()
    {
        QThread* workThread = nullptr;
        std::atomic<int> steps = 0;
        Worker worker([&](WorkProgress& progress) {
            workThread = QThread::currentThread();
            while (!progress.cancelRequested()) {
                ++steps;
                progress.set(steps, 1000);
                QThread::usleep(200);
            }
        });
        QSignalSpy ended(&worker, &Worker::ended);
        QTRY_VERIFY(worker.progress().done() > 2);
        QCOMPARE(worker.progress().total(), 1000);
        QVERIFY(!worker.hasEnded());
        worker.progress().requestCancel();
        QVERIFY(ended.wait());
        QVERIFY(worker.hasEnded());
        worker.wait();
        QVERIFY(workThread && workThread != QThread::currentThread());
        QCOMPARE(worker.progress().done(), steps.load());
        worker.rethrowFailure();
    }

    // What the work throws is thrown again by the caller with its own type and message; work that
    // ends well throws nothing.
    void theWorksFailureComesBackWhole()
    {
        Worker failing(
            [](WorkProgress&) { throw DatabaseError(QStringLiteral("database disk image is malformed")); });
        failing.wait();
        QVERIFY(failing.hasEnded());
        try {
            failing.rethrowFailure();
            QFAIL("the failure was lost");
        } catch (const DatabaseError& error) {
            QCOMPARE(error.message(), QStringLiteral("database disk image is malformed"));
        }
        Worker refusing([](WorkProgress&) { throw 42; });
        refusing.wait();
        QVERIFY_THROWS_EXCEPTION(int, refusing.rethrowFailure());
    }

    // A worker let go while its work runs (a window closed, the program quitting) asks the work to
    // stop and returns only once it has; one whose work does not look waits for it all the same.
    void aWorkerLetGoStopsItsWorkAndWaitsForIt_data()
    {
        QTest::addColumn<bool>("looksForCancel");
        QTest::newRow("stops when asked") << true;
        QTest::newRow("runs to its end") << false;
    }

    void aWorkerLetGoStopsItsWorkAndWaitsForIt()
    {
        QFETCH(bool, looksForCancel);
        std::atomic<bool> begun = false;
        std::atomic<bool> returned = false;
        std::atomic<bool> sawCancel = false;
        std::atomic<int> turnsTaken = 0;
        auto worker = std::make_unique<Worker>([&](WorkProgress& progress) {
            begun = true;
            for (; turnsTaken < 200; ++turnsTaken) {
                if (looksForCancel && progress.cancelRequested())
                    break;
                QThread::msleep(1);
            }
            sawCancel = progress.cancelRequested();
            returned = true;
        });
        QTRY_VERIFY(begun.load());
        worker.reset();
        QVERIFY(returned.load());
        QVERIFY(sawCancel.load());
        QCOMPARE(turnsTaken.load() < 200, looksForCancel);
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "TestWorker.moc"
