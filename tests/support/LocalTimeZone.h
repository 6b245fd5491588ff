#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

// Puts the process into another local time zone for as long as it lives, then back.
class LocalTimeZone
{
public:
    explicit LocalTimeZone(const QByteArray& zone)
        : m_old(qgetenv("TZ")), m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    QByteArray m_old;
    bool m_hadOld;
};

// Zones whose clocks went forward at midnight: on these days there is no local midnight.
struct ZoneWithoutMidnight
{
    const char* zone;
    int year, month, day;
};
inline constexpr ZoneWithoutMidnight ZonesWithoutMidnight[] = {
    {"America/Sao_Paulo", 2018, 11, 4},
    {"Africa/Cairo", 2024, 4, 26},
    {"America/Havana", 2025, 3, 9},
};
