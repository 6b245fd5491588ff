#include "database/DatabaseMaintenance.h"

#include "core/Errors.h"
#include "database/SqliteFile.h"

#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace {

// Rides out a short write of another program, but does not freeze the window behind a long one.
constexpr int BusyTimeoutMs = 2000;

[[noreturn]] void raiseMaintenanceError(const SqliteFileError& error)
{
    const int primary = error.code() & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw DatabaseInUseError(error.engineText());
    throw MaintenanceError(error.engineText());
}

// A read-write connection to an existing database file, only for the length of one maintenance step.
// The engine takes an empty file for an empty database and would write one into it; here it is a
// file that is not a database, like any other.
class MaintenanceConnection
{
public:
    explicit MaintenanceConnection(const QString& databaseFile) : m_file(open(databaseFile)) {}

    void execute(const char* sql)
    {
        try {
            m_file.execute(sql);
        } catch (const SqliteFileError& error) {
            raiseMaintenanceError(error);
        }
    }

    QStringList firstColumn(const char* sql)
    {
        try {
            return m_file.firstColumn(sql);
        } catch (const SqliteFileError& error) {
            raiseMaintenanceError(error);
        }
    }

private:
    static SqliteFile open(const QString& databaseFile)
    {
        const QFileInfo file(databaseFile);
        if (file.isFile() && file.size() == 0)
            throw MaintenanceError(QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
        try {
            return SqliteFile(databaseFile, SqliteFile::Mode::ReadWrite, BusyTimeoutMs);
        } catch (const SqliteFileError& error) {
            raiseMaintenanceError(error);
        }
    }

    SqliteFile m_file;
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
