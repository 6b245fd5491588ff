/*
 * Supplies the current time through a clock that tests can replace, pins the local time zone, and
 * builds locale date text with four-digit years and a fixed month-day-year clock line.
 */
#include "core/Clock.h"

namespace {
std::function<QDateTime()>& clockOverride()
{
    // An empty function means no override, so the system clock is used.
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime currentDateTime()
{
    if (const auto& clock = clockOverride())
        return clock();
    return QDateTime::currentDateTime();
}

void setClockForTesting(std::function<QDateTime()> clock)
{
    clockOverride() = std::move(clock);
}

void pinLocalTimeZone()
{
    // TZ is set only when it is unset or empty, so a value already given is kept.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

QString fourDigitYearDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A short format such as "M/d/yy" becomes "M/d/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

int yearOfTwoDigits(int twoDigits, int currentYear)
{
    // Maps two digits into the 100 years that start 80 before currentYear. With 2000, first is
    // 1920, and 30 gives 1920 + ((30 - 1920) % 100 + 100) % 100 = 1920 + 10 = 1930. Adding 100
    // turns C++'s negative remainder into one within 0 to 99.
    const int first = currentYear - 80;
    return first + (((twoDigits - first) % 100) + 100) % 100;
}

QChar dateSeparator(const QLocale& locale)
{
    bool quoted = false;
    // Returns the first unquoted character that is neither a letter nor a space. Text inside
    // single quotes is literal, and '/' is used when there is no such character.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return u'/';
}

QString clockText(const QDateTime& moment, const QLocale& locale)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    // Hours 0 and 12 both show as 12, so midnight reads 12 am and noon reads 12 pm.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); };
    const QChar separator = dateSeparator(locale);
    return QStringLiteral("Date/Time: ") + twoDigits(date.month()) + separator + twoDigits(date.day()) +
           separator + QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')) + QStringLiteral(" - ") +
           twoDigits(hour) + u':' + twoDigits(time.minute()) + u':' + twoDigits(time.second()) + u' ' +
           (time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}
