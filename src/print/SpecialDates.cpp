/*
 * Lists the birthdays and joining anniversaries that fall within a stretch of days. Each member's
 * dates are moved into every year the stretch touches. An occasion is kept when it falls inside
 * the stretch and at least one year has been reached. The result is then stable-sorted by date and
 * then by kind.
 */
#include "print/SpecialDates.h"

#include <algorithm>

namespace {

// As the header says, day zero marks a date that is not known, just as an invalid date does;
// yearsReachedOn gives 0 for it.
const QDate DayZero(1899, 12, 30);

// The day of `original`'s month and day in `year`.
QDate inYear(const QDate& original, int year)
{
    // For example, 2000-02-29 moved into 2023 becomes 2023-02-28, while in 2024 it stays on the
    // 29th.
    if (original.month() == 2 && original.day() == 29 && !QDate::isLeapYear(year))
        return QDate(year, 2, 28);
    return QDate(year, original.month(), original.day());
}

void addOccasions(QList<SpecialDate>& result, const MemberDates& member, const QDate& original,
                  SpecialDate::Kind kind, const QDate& start, const QDate& end)
{
    if (!original.isValid())
        return;
    // The stretch is shorter than a year, so it meets at most the years of its two ends.
    for (int year = start.year(); year <= end.year(); ++year) {
        const QDate day = inYear(original, year);
        // Years of 0 also drop an occasion in the original's own year: for example, joined
        // 2024-03-10 with a stretch from 2024-03-01 is left out.
        const int years = yearsReachedOn(original, day);
        if (day < start || day > end || years <= 0)
            continue;
        result.append({day, kind, years, member.memberId, member.name});
    }
}

} // namespace

int yearsReachedOn(const QDate& original, const QDate& day)
{
    // The last test refuses a day the date does not move to: original 2000-02-29 with day
    // 2024-02-28 gives 0, because 2024 has a 29 February.
    if (!original.isValid() || original == DayZero || !day.isValid() || inYear(original, day.year()) != day)
        return 0;
    return std::max(0, day.year() - original.year());
}

QString reachedText(SpecialDate::Kind kind, int years)
{
    if (kind == SpecialDate::Kind::Birthday)
        return QStringLiteral("Age %1").arg(years);
    return years == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(years);
}

QList<SpecialDate> specialDatesFrom(const QDate& start, const QList<MemberDates>& members, int days)
{
    QList<SpecialDate> result;
    if (!start.isValid() || days <= 0)
        return result;
    // The start day counts as one of the days: 31 days from 2024-01-15 end on 2024-02-14.
    const QDate end = start.addDays(days - 1);
    for (const MemberDates& member : members) {
        addOccasions(result, member, member.birth, SpecialDate::Kind::Birthday, start, end);
        addOccasions(result, member, member.joined, SpecialDate::Kind::Anniversary, start, end);
    }
    // The stable sort keeps the members' input order for the same date and kind; birthdays come
    // first because they come first in the enum.
    std::stable_sort(result.begin(), result.end(), [](const SpecialDate& a, const SpecialDate& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.kind < b.kind;
    });
    return result;
}
