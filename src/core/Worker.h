#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QThread;

// What work running off the window's thread tells whoever waits for it, and what it is told back.
// Only atomics: the work never touches a widget.
class WorkProgress
{
public:
    // `total` 0: the amount is not known (a busy indicator shows).
    void set(int done, int total)
    {
        m_done = done;
        m_total = total;
    }
    bool cancelRequested() const { return m_cancel; }
    void requestCancel() { m_cancel = true; }
    int done() const { return m_done; }
    int total() const { return m_total; }

private:
    std::atomic<int> m_done = 0;
    std::atomic<int> m_total = 0;
    std::atomic<bool> m_cancel = false;
};

// One piece of work on a thread of its own, begun when the worker is made. Every piece of work the
// programs run off the window's thread runs on one: the window waits for it with its progress window
// (gui/WorkProgressWindow.h), or nobody watches it until its result is wanted (a count ahead, a
// report's reading). A thread of its own rather than a pool's: a reading session keeps its thread, and
// the connection that only that thread may use, for as long as the roll is open, and a pool's few
// threads taken that way would leave later work queued behind them.
//
// What the work throws is kept and thrown again by `rethrowFailure`, on the waiter's thread. Going
// out of scope while the work runs is safe: the destructor asks the work to stop and waits for it.
class Worker : public QObject
{
    Q_OBJECT

public:
    explicit Worker(std::function<void(WorkProgress&)> work);
    ~Worker() override;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    WorkProgress& progress() { return m_progress; }
    // Whether the work has returned or thrown.
    bool hasEnded() const { return m_ended; }
    // Blocks the calling thread until the work has returned or thrown.
    void wait();
    // Once the work has ended: throws what it threw, if it threw.
    void rethrowFailure() const;

signals:
    // Sent from the work's thread once it has ended (hasEnded is true by then): a receiver on another
    // thread gets it through that thread's event loop.
    void ended();

private:
    WorkProgress m_progress;
    std::exception_ptr m_failure;
    std::atomic<bool> m_ended = false;
    std::unique_ptr<QThread> m_thread;
};
