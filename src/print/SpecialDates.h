#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Birthdays and membership anniversaries that fall in a stretch of days.
struct SpecialDate
{
    enum class Kind
    {
        Birthday,
        Anniversary,
    };
    QDate date; // the day it falls on in the stretch
    Kind kind = Kind::Birthday;
    int years = 0; // the age, or the years of membership, reached that day
    int memberId = 0;
    QString name;
};

struct MemberDates
{
    int memberId = 0;
    QString name;
    QDate birth; // invalid or day zero: not known
    QDate joined;
};

inline constexpr int SpecialDatesDays = 31;

// The years reached on `day` by a birthday or anniversary of `original` that falls on it; 0 when none
// falls on it (a date not known, another day, or a year not yet reached). A 29 February falls on
// 28 February in a year without one.
int yearsReachedOn(const QDate& original, const QDate& day);

// The text of the years reached: "Age 56", "1 year", "25 years".
QString reachedText(SpecialDate::Kind kind, int years);

// The occasions of each member in the `days` days from `start` (start included), in date order, then
// birthdays before anniversaries, then by the order the members came in. A 29 February falls on
// 28 February in a year without one. Nothing is listed for a year not yet reached (age or years 0).
QList<SpecialDate> specialDatesFrom(const QDate& start, const QList<MemberDates>& members,
                                    int days = SpecialDatesDays);
