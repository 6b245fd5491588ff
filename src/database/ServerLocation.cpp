#include "database/ServerLocation.h"

#include "core/Errors.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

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

// A character as a message names it.
QString characterName(QChar c)
{
    if (c == u'\t')
        return QStringLiteral("a tab");
    if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
        return QStringLiteral("a line break");
    if (c.category() == QChar::Other_Control)
        return QStringLiteral("a control character");
    if (c.isSpace())
        return QStringLiteral("a space");
    return QStringLiteral("\"%1\"").arg(c);
}

// The first character of a value that its connection setting may not hold, or nothing. The options go
// to libpq unquoted, where any blank would start a keyword of its own; host, database and user are
// quoted, and only control characters are refused there.
std::optional<QChar> forbiddenCharacter(const QString& value, bool quoted)
{
    for (const QChar c : value) {
        const bool control = c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator;
        if (control || (!quoted && (c.isSpace() || c == u';' || c == u'\'')))
            return c;
    }
    return std::nullopt;
}

void refuseForbiddenCharacter(const QString& shown, const QString& key, const QString& value, bool quoted)
{
    if (const std::optional<QChar> c = forbiddenCharacter(value, quoted))
        refuse(shown, QStringLiteral("the value of \"%1\" holds %2, which it may not hold.")
                          .arg(key, characterName(*c)));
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
            refuseForbiddenCharacter(shown, key, rawValue, false);
            location.options.append(key + u'=' + value);
        } else
            refuse(shown, QStringLiteral("\"%1\" is not a connection setting Corvane knows.").arg(rawKey));
    }
    if (location.database.isEmpty())
        refuse(shown, QStringLiteral("it names no database (postgresql://host/database)."));
    refuseForbiddenCharacter(shown, QStringLiteral("host"), location.host, true);
    refuseForbiddenCharacter(shown, QStringLiteral("dbname"), location.database, true);
    refuseForbiddenCharacter(shown, QStringLiteral("user"), location.user, true);
    return location;
}
