/*
 * Opens one SQLite file through a file: URI whose mode query agrees with the open flags, so only
 * ReadWriteCreate can create a file. Failures become SqliteFileError messages that name the file.
 * The constructor holds the handle until the destructor closes it. execute and firstColumn run
 * statements on that handle and raise lastError when the engine fails. engineFailureText gives a
 * damaged file, or one that is not a database, with advice; any other failure is given in the
 * engine's own text.
 */
#include "database/SqliteFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace {

QString engineMessage(sqlite3* db, int rc)
{
    // With no handle, only the result code is left to describe the failure.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

} // namespace

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString engineFailureText(sqlite3* db)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // The constructor turns extended codes on, so the low byte is taken to reach the primary code;
    // a detailed corruption code still counts as damaged.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
        return text;
    // The name can come back null; the path shown is then empty.
    const char* file = sqlite3_db_filename(db, "main");
    const QString path = nativePath(file ? QString::fromUtf8(file) : QString());
    return QStringLiteral("The database \"%1\" %2 (%3). Close Corvane and run Compact and Repair on it in "
                          "Setwarden; if that fails, restore it from a backup.")
        .arg(path,
             code == SQLITE_CORRUPT ? QStringLiteral("is damaged") : QStringLiteral("is not a database"),
             text);
}

QString SqliteFile::uri(const QString& path, Mode mode)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // Indexed by the Mode value, so this must keep the enum's order; ReadWrite gives "mode=rw".
    const char* modes[] = {"ro", "rw", "rwc"};
    uri.setQuery(QStringLiteral("mode=") + QLatin1String(modes[int(mode)]));
    return uri.toString(QUrl::FullyEncoded);
}

SqliteFile::SqliteFile(const QString& path, Mode mode, int busyTimeoutMs) : m_path(path)
{
    // An empty path would make the URI name the current folder; the engine's own answer for a name
    // it cannot open is the clearest.
    if (path.isEmpty())
        throw SqliteFileError(QStringLiteral("Cannot open the database \"\": no file was named."),
                              QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)), SQLITE_CANTOPEN);
    // Same order as the modes in uri(), so the flags and the URI's mode always agree.
    const int flags[] = {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE};
    const QByteArray name = uri(path, mode).toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags[int(mode)] | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        // Built before closing, because its text is read from the handle.
        const SqliteFileError error(QStringLiteral("Cannot open the database \"%1\": %2")
                                        .arg(nativePath(path), engineMessage(m_db, rc)),
                                    engineMessage(m_db, rc), m_db ? sqlite3_extended_errcode(m_db) : rc);
        // The engine can hand back a handle even when opening fails, and it must still be closed;
        // closing a null handle does nothing.
        sqlite3_close(m_db);
        throw error;
    }
    // Needed so that SqliteFileError::code() carries the detailed code.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

SqliteFileError SqliteFile::lastError(const QString& what) const
{
    // The code passed is only used when there is no handle.
    const QString text = engineMessage(m_db, SQLITE_ERROR);
    return SqliteFileError(QStringLiteral("%1 \"%2\": %3").arg(what, nativePath(m_path), text), text,
                           sqlite3_extended_errcode(m_db));
}

void SqliteFile::execute(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw lastError(QStringLiteral("The database"));
}

QStringList SqliteFile::firstColumn(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw lastError(QStringLiteral("The database"));
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        rows.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    if (rc != SQLITE_DONE) {
        // Taken before finalizing, so the message is the step's own failure.
        const SqliteFileError error = lastError(QStringLiteral("The database"));
        sqlite3_finalize(statement);
        throw error;
    }
    sqlite3_finalize(statement);
    return rows;
}
