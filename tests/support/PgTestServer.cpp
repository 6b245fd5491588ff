/*
 * Runs a throwaway PostgreSQL cluster for a test program. start() picks the newest installed
 * server's programs, creates a cluster with initdb in a temporary folder and launches it with
 * pg_ctl on a Unix socket in that folder. Every command goes through run(), which under root
 * switches to the postgres user with runuser. m_binDir and m_dir are shared by all later calls, so
 * stop, resume, restart, psql and addPasswordLogin need a successful start() first. createDatabase
 * talks to the server through the QPSQL driver instead of psql.
 */
#include "PgTestServer.h"

#include <QCollator>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

namespace {

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin.
QString serverBinDir()
{
    // Each subfolder of /usr/lib/postgresql names an installed version.
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric collation makes "9.6" sort before "13" and "16", so the reverse scan tries 16 first.
    // A version without initdb is skipped in favour of the next older one.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    // An empty result tells start() that no server is installed.
    return QString();
}

bool runningAsRoot()
{
    // The effective user ID, the one that decides whether the server refuses to run.
    return ::geteuid() == 0;
}

} // namespace

// QTemporaryDir replaces the XXXXXX with a unique suffix. By default it deletes the folder when
// the object is destroyed.
PgTestServer::PgTestServer() : m_dir(QDir::tempPath() + QStringLiteral("/corvane-pg-XXXXXX")) {}

PgTestServer::~PgTestServer()
{
    // The server is stopped only if this object started it. Immediate mode does not wait for open
    // sessions. Members are destroyed after this body, so the folder is removed only once the
    // server is down.
    if (m_running)
        run(m_binDir + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PgTestServer::run(const QString& program, const QStringList& arguments, QString* output) const
{
    QProcess process;
    // The postgres user may not be able to read the folder the test runs in, and the tools change to
    // their working folder first.
    process.setWorkingDirectory(QDir::rootPath());
    if (runningAsRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), program} +
                                                     arguments);
    else
        process.start(program, arguments);
    // Two minutes at most. A hung tool is killed and reported as not finished.
    if (!process.waitForFinished(120000)) {
        process.kill();
        if (output)
            *output = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    // A crash or any nonzero exit code counts as failure.
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // What a command prints is its output; its notices and warnings go with it only when it failed.
    if (output) {
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        if (!succeeded)
            *output += QString::fromLocal8Bit(process.readAllStandardError());
    }
    return succeeded;
}

bool PgTestServer::start()
{
    if (m_running)
        return true;
    m_binDir = serverBinDir();
    if (m_binDir.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server is installed (/usr/lib/postgresql/*/bin/initdb); "
                                 "scripts/install-deps installs it");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    // Under root the cluster's folder must belong to the user the server runs as.
    if (runningAsRoot() &&
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), m_dir.path()}) != 0) {
        m_error = QStringLiteral("cannot give the cluster's folder to the \"postgres\" user");
        return false;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QString output;
    // The cluster trusts every local login and its superuser is named by user(). It uses UTF-8
    // with the C.UTF-8 locale and skips syncing to disk.
    if (!run(m_binDir + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
              user(), QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8"),
              QStringLiteral("--no-sync")},
             &output)) {
        m_error = QStringLiteral("initdb failed: ") + output.trimmed();
        return false;
    }
    if (!startServer(&output)) {
        // The server log usually holds the reason pg_ctl gave up. If it cannot be opened, nothing
        // is added.
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("the server did not start: ") + output.trimmed() + u' ' +
                  QString::fromLocal8Bit(log.readAll()).trimmed();
        return false;
    }
    m_running = true;
    return true;
}

bool PgTestServer::startServer(QString* output)
{
    // -k puts the socket in the cluster's folder. The empty listen_addresses disables TCP, and the
    // three settings turn durability off for speed.
    const QString options =
        QStringLiteral("-k %1 -c listen_addresses= -c fsync=off -c synchronous_commit=off "
                       "-c full_page_writes=off")
            .arg(m_dir.path());
    // -w makes pg_ctl return only once the server accepts connections or has failed.
    return run(m_binDir + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-o"), options,
                QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                QStringLiteral("start")},
               output);
}

bool PgTestServer::restart()
{
    // resume() runs only if the stop succeeded.
    return stop() && resume();
}

bool PgTestServer::stop()
{
    return run(m_binDir + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PgTestServer::resume()
{
    return startServer(nullptr);
}

bool PgTestServer::addPasswordLogin(const QString& name, const QString& password)
{
    // The role is created first, so the login rule below never refers to an unknown role.
    if (!psql(QStringLiteral("postgres"),
              QStringLiteral("CREATE ROLE \"%1\" LOGIN SUPERUSER PASSWORD '%2'").arg(name, password)))
        return false;
    // The first line that matches a login decides how it logs in.
    QFile hba(m_dir.filePath(QStringLiteral("data/pg_hba.conf")));
    if (!hba.open(QIODevice::ReadOnly))
        return false;
    const QByteArray rules = hba.readAll();
    hba.close();
    // The whole file is read, then rewritten with the new rule in front, so it wins over the trust
    // rules initdb wrote.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write(QStringLiteral("local all %1 scram-sha-256\n").arg(name).toUtf8() + rules) < 0)
        return false;
    hba.close();
    // Reload makes the running server reread pg_hba.conf without dropping sessions.
    return run(m_binDir + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("reload")});
}

bool PgTestServer::psql(const QString& database, const QString& sql, QString* output) const
{
    // -X skips any psqlrc, and -q, -A and -t leave only bare result rows in output. ON_ERROR_STOP
    // turns an SQL error into a nonzero exit, so run() reports it as failure.
    return run(m_binDir + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketFolder(),
                QStringLiteral("-U"), user(), QStringLiteral("-d"), database, QStringLiteral("-c"), sql},
               output);
}

QString PgTestServer::createDatabase(const QString& name, const QString& templateDatabase)
{
    // Through the driver rather than a psql for each: much quicker.
    const QString connection = QStringLiteral("pg-test-server-admin");
    QString failure;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(socketFolder());
        admin.setUserName(user());
        admin.setDatabaseName(QStringLiteral("postgres"));
        QString sql = QStringLiteral("CREATE DATABASE \"%1\"").arg(name);
        if (!templateDatabase.isEmpty())
            sql += QStringLiteral(" TEMPLATE \"%1\" STRATEGY FILE_COPY").arg(templateDatabase);
        if (!admin.open())
            failure = admin.lastError().text();
        else if (QSqlQuery create(admin); !create.exec(sql))
            failure = create.lastError().text();
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        qFatal("cannot create the test database %s: %s", qPrintable(name), qPrintable(failure));
    return QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(name, socketFolder(), user());
}
