#pragma once

#include <QString>
#include <QStringList>

// Where a roll on a PostgreSQL server lives, as "DataPath" names it with a connection URI:
// postgresql://[user@]host[:port]/dbname[?sslmode=...]. A host that starts with "/" (or a "host"
// parameter naming a folder) is the folder of the server's Unix socket.
struct ServerLocation
{
    QString host;     // empty: libpq's default socket
    int port = -1;    // -1: the default port
    QString database; // never empty
    QString user;     // empty: the login name
    // Further libpq keywords (sslmode, connect_timeout, ...) as "key=value", in the URI's order.
    QStringList options;

    // The options as Qt's PostgreSQL driver takes them: "key=value;key=value".
    QString connectOptions() const { return options.join(u';'); }
};

// True when "DataPath" names a server roll rather than a database file.
bool isServerLocation(const QString& dataPath);

// Reads a postgresql:// (or postgres://) URI. A URI that cannot be read, names no database, or holds
// a password raises DatabaseError with a sentence that says what is wrong; passwords belong in the
// user's password file, never in the settings.
ServerLocation parseServerLocation(const QString& uri);

// The address as a message may show it: the user name without a password, and the settings after "?"
// without one, even of an address that cannot be read. A file's path is given back as it is.
QString shownServerAddress(const QString& uri);
