#pragma once

#include <QDateTime>
#include <functional>

// The current date and time as the programs see it; tests may set a clock of their own.
QDateTime currentDateTime();
void setClockForTesting(std::function<QDateTime()> clock);
