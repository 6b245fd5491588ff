#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway PostgreSQL server for one test program: a cluster made with initdb in a temporary
// folder, listening only on a Unix socket in that folder, trusted logins, no durability (fsync off).
// Stopped and removed when the object goes. Under root the server runs as the "postgres" user, since
// PostgreSQL refuses to run as root.
class PgTestServer
{
public:
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    // Starts the server; false with errorText() when it cannot (no PostgreSQL installed, ...).
    bool start();
    const QString& errorText() const { return m_error; }

    // A new empty database (or a copy of the template), and the DataPath URI that names it.
    QString createDatabase(const QString& name, const QString& templateDatabase = QString());
    QString socketFolder() const { return m_dir.path(); }
    QString user() const { return QStringLiteral("corvane"); }

    // A login (superuser) that must give its password on the socket, checked by SCRAM; every other
    // login stays trusted. False on failure.
    bool addPasswordLogin(const QString& name, const QString& password);
    // Stops the server (every session ends; what was committed is kept, unlike a crash, which may lose
    // the last commits with this server's durability off) and starts it again.
    bool restart();
    // Stops the server as restart() does, leaving it down until resume() starts it again.
    bool stop();
    bool resume();

    // Runs one SQL text through psql on the given database; false on failure.
    bool psql(const QString& database, const QString& sql, QString* output = nullptr) const;

    // True where a test that needs the server must fail rather than skip (CI).
    static bool required() { return !qEnvironmentVariableIsEmpty("CI"); }

private:
    bool startServer(QString* output);
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) const;

    QTemporaryDir m_dir;
    QString m_binDir;
    bool m_running = false;
    QString m_error;
};

// In a test's initTestCase: starts the server or skips (fails in CI) with the reason.
#define CORVANE_REQUIRE_PG_SERVER(server)                                                                    \
    do {                                                                                                     \
        if (!(server).start()) {                                                                             \
            if (PgTestServer::required())                                                                    \
                QFAIL(qPrintable(QStringLiteral("PostgreSQL test server: ") + (server).errorText()));        \
            QSKIP(qPrintable(QStringLiteral("PostgreSQL test server: ") + (server).errorText()));            \
        }                                                                                                    \
    } while (false)
