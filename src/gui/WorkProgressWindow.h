#pragma once

#include "core/Worker.h"

#include <QString>

#include <functional>

class QWidget;

// The progress window's object name, by which tests find it.
inline constexpr char WorkProgressWindowName[] = "workProgress";

// Waits for `worker` with the window's events flowing, so the windows keep painting. Past a short
// moment a modal progress window shows `label`, how far the work has come and, when `cancellable`, a
// Cancel button that asks the work to stop; before it shows, input waits (it is delivered afterwards,
// when the modal window keeps it from the other windows). Closing the progress window is Cancel when
// the work can stop and does nothing when it cannot: the windows behind it stay out of reach until the
// work has ended. When the program is told to quit meanwhile, the work is asked to stop and waited for.
// Returns once the work has ended; what it threw stays with the worker.
void waitWithProgress(Worker& worker, QWidget* parent, const QString& label, bool cancellable);

// Runs `work` on a worker of its own and waits for it as waitWithProgress does. What the work throws is
// thrown again here, on the window's thread, once it has ended.
void runWithProgress(QWidget* parent, const QString& label, bool cancellable,
                     std::function<void(WorkProgress&)> work);
