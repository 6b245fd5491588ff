#pragma once

#include <QDateTime>
#include <functional>

// The current date and time as the programs see it; tests may set a clock of their own.
QDateTime currentDateTime();
void setClockForTesting(std::function<QDateTime()> clock);

// Without TZ, the C library looks at the system's time zone file again for every local time it
// converts, which makes reading thousands of dates slow. Naming that same file once in TZ (when TZ
// is not set) keeps the zone and lets the library read it once. Call before any date is converted.
void pinLocalTimeZone();
