#include "import/AccessDate.h"

#include <cmath>

namespace {
constexpr qint64 MsPerDay = 86'400'000;
const QDate DayZero(1899, 12, 30);
// 1 January 100 and 31 December 9999, the range of Access dates.
constexpr double FirstDay = -657434.0;
constexpr double LastDay = 2958465.0;
} // namespace

QDateTime accessDateTime(double stored)
{
    if (!std::isfinite(stored) || stored <= FirstDay - 1.0 || stored >= LastDay + 1.0)
        return {};
    const double days = std::trunc(stored);
    qint64 ms = std::llround(std::fabs(stored - days) * double(MsPerDay));
    qint64 day = qint64(days);
    // A fraction that rounds up to a whole day is midnight of the next calendar day, not 24:00.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++day;
    }
    const QDate date = DayZero.addDays(day);
    if (date.year() < 100 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}
