#include "setwarden/DatabaseMaintenance.h"

#include "core/Errors.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

namespace {

// Rides out a short write of another program, but does not freeze the window behind a long one.
constexpr int BusyTimeoutMs = 2000;

// A read-write connection to an existing file, only for the length of one maintenance step.
class MaintenanceConnection
{
public:
    explicit MaintenanceConnection(const QString& databaseFile)
    {
        // An empty name would open a private temporary database, and names such as ":memory:" are
        // special to the engine; a file: URI names the file itself. Without SQLITE_OPEN_CREATE a
        // missing file stays missing.
        if (databaseFile.isEmpty())
            throw MaintenanceError(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(databaseFile).absoluteFilePath())
                                   .toString(QUrl::FullyEncoded)
                                   .toUtf8();
        const int rc =
            sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close(m_db);
            throw MaintenanceError(text);
        }
        sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    }
    ~MaintenanceConnection() { sqlite3_close(m_db); }
    MaintenanceConnection(const MaintenanceConnection&) = delete;
    MaintenanceConnection& operator=(const MaintenanceConnection&) = delete;

    void execute(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw MaintenanceError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    // The first column of every row the statement gives.
    QStringList firstColumn(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw MaintenanceError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        QStringList rows;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            rows.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        const QString failure = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw MaintenanceError(failure);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

void SqliteMaintenance::compact(const QString& databaseFile)
{
    MaintenanceConnection(databaseFile).execute("VACUUM");
}

void SqliteMaintenance::repair(const QString& databaseFile)
{
    MaintenanceConnection connection(databaseFile);
    connection.execute("REINDEX");
    const QStringList findings = connection.firstColumn("PRAGMA integrity_check");
    if (findings != QStringList{QStringLiteral("ok")})
        throw MaintenanceError(findings.join(QLatin1Char('\n')));
}
