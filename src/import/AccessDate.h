#pragma once

#include <QDateTime>

// Access stores a date-time as a double: whole days since day zero (30 December 1899) and the time
// of day as the fraction. Before day zero the days count backwards but the fraction still counts
// forwards from midnight (-1.25 is 29 December 1899, 06:00). Gives an invalid QDateTime for values
// outside the years 100 to 9999, which Access itself does not store.
QDateTime accessDateTime(double stored);
