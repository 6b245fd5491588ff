#pragma once

#include <QDateTime>
#include <QLocale>
#include <functional>

// The current date and time as the programs see it; tests may set a clock of their own.
QDateTime currentDateTime();
void setClockForTesting(std::function<QDateTime()> clock);

// Without TZ, the C library looks at the system's time zone file again for every local time it
// converts, which makes reading thousands of dates slow. Naming that same file once in TZ (when TZ
// is not set) keeps the zone and lets the library read it once. Call before any date is converted.
void pinLocalTimeZone();

// The locale's short date format with the year always in four digits ("M/d/yyyy" for en_US).
QString fourDigitYearDateFormat(const QLocale& locale = QLocale());

// A year typed with two digits, read within the hundred years that start 80 years before today's:
// in 2026, 24 is 2024 and 46 is 1946.
int yearOfTwoDigits(int twoDigits, int currentYear);

// The character the locale's short date format puts between day, month and year ("/" for en_US,
// "." for de_DE).
QChar dateSeparator(const QLocale& locale = QLocale());

// The status bar clock: "Date/Time: mm/dd/yyyy - hh:mm:ss am/pm", the "/" being the locale's date
// separator.
QString clockText(const QDateTime& moment, const QLocale& locale = QLocale());
