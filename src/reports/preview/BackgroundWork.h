#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// What long work running on a thread of its own tells the window, and what the window tells it back.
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

// Runs `work` on a thread of its own and waits for it with the window's events flowing, so the
// windows keep painting. Past a short moment a modal progress window shows `label`, the pages or rows
// done and (when `cancellable`) a Cancel button that asks the work to stop; before it shows, input
// waits. An exception of the work is thrown again here, on the window's thread, once it has ended.
void runWithProgress(QWidget* parent, const QString& label, bool cancellable,
                     const std::function<void(WorkProgress&)>& work);
