/*
 * Starts the work on its own QThread when the worker is constructed. Any exception the work throws
 * is stored in m_failure, then m_ended is set and ended is emitted. The destructor requests
 * cancellation and then joins the thread.
 */
#include "core/Worker.h"

#include <QThread>

Worker::Worker(std::function<void(WorkProgress&)> work)
    : m_thread(QThread::create([this, work = std::move(work)] {
          try {
              work(m_progress);
          } catch (...) {
              m_failure = std::current_exception();
          }
          m_ended = true;
          emit ended();
      }))
{
    m_thread->start();
}

Worker::~Worker()
{
    m_progress.requestCancel();
    wait();
}

void Worker::wait()
{
    m_thread->wait();
}

void Worker::rethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}
