#include "database/ServerLocation.h"

#include "core/Errors.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The libpq keywords a roll's URI may carry besides host, port, dbname and user.
const QStringList& allowedOptions()
{
    static const QStringList keys = {
        QStringLiteral("sslmode"),          QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),          QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"),           QStringLiteral("connect_timeout"),
        QStringLiteral("application_name"), QStringLiteral("keepalives"),
        QStringLiteral("keepalives_idle"),  QStringLiteral("target_session_attrs"),
        QStringLiteral("gssencmode"),
    };
    return keys;
}

[[noreturn]] void refuse(const QString& uri, const QString& why)
{
    throw DatabaseError(QStringLiteral("The database address \"%1\" cannot be used: %2").arg(uri, why));
}

QString passwordAdvice()
{
    return QStringLiteral("it holds a password. Passwords never go into the settings: put it in your "
                          "password file (~/.pgpass, or the file PGPASSFILE names), or type it when "
                          "Corvane asks for it.");
}

// The text between "://" and the last "@": the user name and, when a colon follows it, a password,
// whatever characters a mistyped password holds.
QString userPartOf(const QString& text)
{
    const qsizetype start = text.indexOf(QLatin1String("://"));
    const qsizetype at = text.lastIndexOf(u'@');
    return start < 0 || at < start + 3 ? QString() : text.mid(start + 3, at - start - 3);
}

} // namespace

QString shownServerAddress(const QString& uri)
{
    if (!isServerLocation(uri))
        return uri;
    QString text = uri.trimmed();
    const qsizetype authority = text.indexOf(QLatin1String("://")) + 3;
    if (authority < 3)
        return text;
    const QString userPart = userPartOf(text);
    if (userPart.contains(u':'))
        text = text.left(authority) + userPart.section(u':', 0, 0) + text.mid(authority + userPart.size());
    // A password among the settings after "?" is left out with all that follows it (its value may
    // hold an "&").
    const qsizetype query = text.indexOf(u'?', authority);
    if (query < 0)
        return text;
    QStringList settings = text.mid(query + 1).split(u'&');
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const QString key = QUrl::fromPercentEncoding(settings.at(i).section(u'=', 0, 0).toUtf8());
        if (key.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            settings.resize(i);
            break;
        }
    }
    return settings.isEmpty() ? text.left(query) : text.left(query + 1) + settings.join(u'&');
}

bool isServerLocation(const QString& dataPath)
{
    const QString text = dataPath.trimmed();
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

ServerLocation parseServerLocation(const QString& uri)
{
    const QString text = uri.trimmed();
    if (!isServerLocation(text))
        refuse(shownServerAddress(uri), QStringLiteral("it does not start with postgresql://."));
    // A socket folder may be written percent-encoded as the host, postgresql://%2Ftmp%2Fpg/roll,
    // which QUrl refuses as a host name: take it out before QUrl reads the rest.
    QString rest = text;
    QString socketFolder;
    const qsizetype authorityStart = rest.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = rest.indexOf(u'/', authorityStart);
    if (authorityEnd < 0)
        authorityEnd = rest.size();
    const qsizetype hostStart = std::max(authorityStart, rest.lastIndexOf(u'@', authorityEnd) + 1);
    if (rest.mid(hostStart, 3).compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
        qsizetype hostEnd = rest.indexOf(u':', hostStart);
        if (hostEnd < 0 || hostEnd > authorityEnd)
            hostEnd = authorityEnd;
        socketFolder = QUrl::fromPercentEncoding(rest.mid(hostStart, hostEnd - hostStart).toUtf8());
        rest.remove(hostStart, hostEnd - hostStart);
    }

    const QUrl url(rest, QUrl::StrictMode);
    if (!url.isValid()) {
        // QUrl's own text repeats the whole address, password and all: only its first clause is told,
        // and a user part with a colon is taken for a password however the rest was mistyped.
        if (userPartOf(text).contains(u':'))
            refuse(shownServerAddress(text), passwordAdvice());
        refuse(shownServerAddress(text),
               url.errorString().section(QLatin1String("; source was"), 0, 0) + u'.');
    }
    // The address shown in a message never carries a password along, in the user part or the query.
    const QString shown = url.toString(QUrl::RemovePassword | QUrl::RemoveQuery);
    if (!url.password(QUrl::FullyDecoded).isEmpty())
        refuse(shown, passwordAdvice());

    ServerLocation location;
    location.host = socketFolder.isEmpty() ? url.host(QUrl::FullyDecoded) : socketFolder;
    location.port = url.port(-1);
    location.user = url.userName(QUrl::FullyDecoded);
    location.database = url.path(QUrl::FullyDecoded);
    if (location.database.startsWith(u'/'))
        location.database.remove(0, 1);

    const QUrlQuery query(url);
    for (const auto& [rawKey, rawValue] : query.queryItems(QUrl::FullyDecoded)) {
        const QString key = rawKey.trimmed().toLower();
        const QString value = rawValue.trimmed();
        if (key == QLatin1String("password"))
            refuse(shown, passwordAdvice());
        if (key == QLatin1String("host"))
            location.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            location.port = value.toInt(&ok);
            if (!ok || location.port < 1 || location.port > 65535)
                refuse(shown, QStringLiteral("the port \"%1\" is not a number from 1 to 65535.").arg(value));
        } else if (key == QLatin1String("dbname"))
            location.database = value;
        else if (key == QLatin1String("user"))
            location.user = value;
        else if (allowedOptions().contains(key)) {
            if (value.contains(u';') || value.contains(u' ') || value.contains(u'\''))
                refuse(shown,
                       QStringLiteral("the value of \"%1\" holds a character it may not hold.").arg(key));
            location.options.append(key + u'=' + value);
        } else
            refuse(shown, QStringLiteral("\"%1\" is not a connection setting Corvane knows.").arg(rawKey));
    }
    if (location.database.isEmpty())
        refuse(shown, QStringLiteral("it names no database (postgresql://host/database)."));
    return location;
}
