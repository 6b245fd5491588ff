// Reading a server roll's address from "DataPath": what reaches the driver, and what is refused.

#include "core/Errors.h"
#include "database/ServerLocation.h"

#include <QtTest>

// Table-driven checks of isServerLocation, parseServerLocation, connectOptions and
// shownServerAddress. QtTest runs each slot once per row that its _data slot adds, and QFETCH and
// QTEST read that row's columns by name.
class TestServerLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recognisesServerAddresses_data()
    {
        QTest::addColumn<QString>("dataPath");
        QTest::addColumn<bool>("server");
        QTest::newRow("uri") << "postgresql://db.example.org/roll" << true;
        QTest::newRow("short scheme, upper case") << "POSTGRES://h/roll" << true;
        // Blanks before the scheme are passed over, and the scheme matches in any case and in its
        // short form.
        QTest::newRow("leading blank") << "  postgresql://h/roll" << true;
        QTest::newRow("file") << "/home/ann/NewCorFile5.db" << false;
        // A path that only holds the scheme name after other text is still a file, not a server
        // address.
        QTest::newRow("file named like a uri") << "/data/postgresql:/roll.db" << false;
        QTest::newRow("empty") << "" << false;
    }
    void recognisesServerAddresses()
    {
        QFETCH(QString, dataPath);
        QFETCH(bool, server);
        QCOMPARE(isServerLocation(dataPath), server);
    }

    void readsTheParts_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("host");
        // A port of -1 means the address names no port, as in every row without one.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("options");
        QTest::newRow("host only") << "postgresql://db.example.org/roll"
                                   << "db.example.org" << -1 << "roll"
                                   << ""
                                   << "";
        QTest::newRow("user and port") << "postgresql://ann@db:5433/roll"
                                       << "db" << 5433 << "roll"
                                       << "ann"
                                       << "";
        // Percent escapes in the user are decoded: %27 gives the apostrophe.
        QTest::newRow("encoded user") << "postgresql://o%27brien@db/roll"
                                      << "db" << -1 << "roll"
                                      << "o'brien"
                                      << "";
        // With nothing between the slashes, a host parameter supplies the host, here a socket
        // folder.
        QTest::newRow("socket folder as host parameter") << "postgresql:///roll?host=/var/run/postgresql"
                                                         << "/var/run/postgresql" << -1 << "roll"
                                                         << ""
                                                         << "";
        // Encoded slashes in the host decode to a socket folder path.
        QTest::newRow("socket folder encoded in the host") << "postgresql://%2Ftmp%2Fpg/roll"
                                                           << "/tmp/pg" << -1 << "roll"
                                                           << ""
                                                           << "";
        // Parameters that are not host, port, dbname or user come back from connectOptions as
        // key=value pairs, joined by ';' in the order written.
        QTest::newRow("options kept in order") << "postgresql://db/roll?sslmode=require&connect_timeout=5"
                                               << "db" << -1 << "roll"
                                               << ""
                                               << "sslmode=require;connect_timeout=5";
        // The dbname, user and port parameters win over the path's "x" and over the missing user
        // and port, and none of them reaches the options.
        QTest::newRow("parameters override") << "postgresql://db/x?dbname=roll&user=bob&port=6000"
                                             << "db" << 6000 << "roll"
                                             << "bob"
                                             << "";
        // Escapes are decoded as UTF-8: %C3%B4 gives ô.
        QTest::newRow("non-ASCII database") << "postgresql://db/r%C3%B4le"
                                            << "db" << -1 << "rôle"
                                            << ""
                                            << "";
    }
    void readsTheParts()
    {
        QFETCH(QString, uri);
        const ServerLocation location = parseServerLocation(uri);
        QTEST(location.host, "host");
        QTEST(location.port, "port");
        QTEST(location.database, "database");
        QTEST(location.user, "user");
        // connectOptions is a method, while host, port, database and user are read as fields.
        QTEST(location.connectOptions(), "options");
    }

    void refusesWithAReason_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("reason");
        // A password is refused wherever it sits: in the user part or as a parameter.
        QTest::newRow("password in the user part") << "postgresql://ann:secret@db/roll"
                                                   << "Passwords never go";
        QTest::newRow("password parameter") << "postgresql://db/roll?password=secret"
                                            << "Passwords never go";
        // A password the address cannot hold as typed: QUrl's reason would repeat the whole address.
        QTest::newRow("password with a blank") << "postgresql://ann:secret word@db/roll"
                                               << "Passwords never go";
        // An at sign, slash or question mark in the password would shift where the host, path or
        // query seem to begin. The reason must still be the password, not a misread host.
        QTest::newRow("password with an at sign") << "postgresql://ann:secret@2@db/roll"
                                                  << "Passwords never go";
        QTest::newRow("password with a slash") << "postgresql://ann:secret/2@db/roll"
                                               << "Passwords never go";
        QTest::newRow("password with a question mark") << "postgresql://ann:secret?2@db/roll"
                                                       << "Passwords never go";
        // When the host cannot be read, the hostname reason comes first, though a password
        // parameter follows.
        QTest::newRow("unreadable host, password parameter") << "postgresql://d b/roll?password=secret"
                                                             << "Invalid hostname";
        // An address with no path names no database and is refused.
        QTest::newRow("no database") << "postgresql://db"
                                     << "names no database";
        // 70000 is above 65535, the largest TCP port, so it is refused.
        QTest::newRow("port out of range") << "postgresql://db/roll?port=70000"
                                           << "port";
        // An unknown keyword is named in quotes, so the user sees which one.
        QTest::newRow("unknown setting") << "postgresql://db/roll?sslmode=require&bogus=1"
                                         << "\"bogus\"";
        // %3B and %3D decode to ';' and '=', the separators connectOptions writes. A value holding
        // them could add a keyword of its own.
        QTest::newRow("option smuggling another keyword") << "postgresql://db/roll?sslmode=disable%3Buser%3Dx"
                                                          << "may not hold";
        // libpq splits an unquoted value at any blank: the rest would be a keyword of its own.
        QTest::newRow("tab in an option") << "postgresql://db/roll?sslmode=require%09sslmode=disable"
                                          << "\"sslmode\" holds a tab";
        QTest::newRow("line feed in an option")
            << "postgresql://db/roll?application_name=x%0Aoptions=-csearch_path%3Devil"
            << "\"application_name\" holds a line break";
        QTest::newRow("carriage return in an option")
            << "postgresql://db/roll?connect_timeout=5%0Dsslmode=disable"
            << "\"connect_timeout\" holds a line break";
        QTest::newRow("space in an option") << "postgresql://db/roll?application_name=x%20options=-cx"
                                            << "\"application_name\" holds a space";
        QTest::newRow("trailing tab in an option") << "postgresql://db/roll?sslmode=require%09"
                                                   << "\"sslmode\" holds a tab";
        // Only tab, space and line break get words of their own. A vertical tab is reported as a
        // control character.
        QTest::newRow("vertical tab in an option") << "postgresql://db/roll?sslmode=require%0Bsslmode=disable"
                                                   << "\"sslmode\" holds a control character";
        // %C2%A0 decodes to U+00A0, the no-break space, and it is refused as a space.
        QTest::newRow("no-break space in an option") << "postgresql://db/roll?sslmode=require%C2%A0x=y"
                                                     << "\"sslmode\" holds a space";
        // The same checks cover the user part and the dbname parameter, where %00 is a NUL.
        QTest::newRow("control character in the user") << "postgresql://ann%0A@db/roll"
                                                       << "\"user\" holds a line break";
        QTest::newRow("control character in the database parameter")
            << "postgresql://db/roll?dbname=r%00x"
            << "\"dbname\" holds a control character";
        // Text that is not an address is refused with a reason that names the expected scheme.
        QTest::newRow("not a uri") << "/tmp/roll.db"
                                   << "postgresql://";
    }
    void refusesWithAReason()
    {
        QFETCH(QString, uri);
        QFETCH(QString, reason);
        try {
            parseServerLocation(uri);
            // Reaching this line means no DatabaseError was thrown, so the row fails.
            QFAIL("the address was accepted");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
            // Every row, not only the password rows, checks that the message never holds the
            // password text "secret".
            QVERIFY2(!error.message().contains(QLatin1String("secret")), "the message repeats the password");
        }
    }

    // What a message may show of an address: everything but a password, however it was written.
    void showsAnAddressWithoutItsPassword_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("shown");
        // An address without a password comes back unchanged, query included.
        QTest::newRow("none to hide") << "postgresql://ann@db/roll?host=/tmp&sslmode=require"
                                      << "postgresql://ann@db/roll?host=/tmp&sslmode=require";
        QTest::newRow("in the user part") << "postgresql://ann:secret@db/roll"
                                          << "postgresql://ann@db/roll";
        // The user part runs to the last at sign before the host. The '@' and '/' inside the
        // password are dropped with it.
        QTest::newRow("holding an at sign and a slash") << "postgresql://ann:se@cr/et@db/roll"
                                                        << "postgresql://ann@db/roll";
        // The password parameter is dropped with everything after it. "&cret" is not kept as a
        // parameter of its own.
        QTest::newRow("parameter holding an ampersand")
            << "postgresql://db/roll?sslmode=require&password=se&cret"
            << "postgresql://db/roll?sslmode=require";
        // A file path is shown exactly as given, though it holds ':' and '@'.
        QTest::newRow("a file") << "/srv/roll:secret@x.db"
                                << "/srv/roll:secret@x.db";
    }

    void showsAnAddressWithoutItsPassword()
    {
        QFETCH(QString, uri);
        QTEST(shownServerAddress(uri), "shown");
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerLocation)
#include "test_server_location.moc"
