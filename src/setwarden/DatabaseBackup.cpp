#include "setwarden/DatabaseBackup.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace {

constexpr int BusyTimeoutMs = 2000;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

SystemError targetExists(const QString& target)
{
    return SystemError(QStringLiteral("The file \"%1\" already exists.").arg(native(target)));
}

QByteArray sqliteUri(const QString& file, const char* mode)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=%1").arg(QLatin1String(mode)));
    return uri.toString(QUrl::FullyEncoded).toUtf8();
}

class SqliteHandle
{
public:
    SqliteHandle(const QString& file, const char* mode, int flags)
    {
        const QByteArray uri = sqliteUri(file, mode);
        const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close(m_db);
            throw DatabaseError(QStringLiteral("Cannot open \"%1\": %2").arg(native(file), text));
        }
        sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    }
    ~SqliteHandle() { sqlite3_close(m_db); }
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;

    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The engine copies the pages under one read lock, so the copy holds the last committed state even
// while another connection is in the middle of a write.
void copyThroughOnlineBackup(const QString& source, const QString& partialFile)
{
    SqliteHandle from(source, "ro", SQLITE_OPEN_READONLY);
    SqliteHandle to(partialFile, "rw", SQLITE_OPEN_READWRITE);
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        throw DatabaseError(
            QStringLiteral("Cannot copy the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(to.get()))));
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        // The step's failure is reported on the connection that caused it.
        const QString fromText = QString::fromUtf8(sqlite3_errmsg(from.get()));
        const QString text =
            sqlite3_errcode(from.get()) != SQLITE_OK ? fromText : QString::fromUtf8(sqlite3_errstr(stepped));
        throw DatabaseError(QStringLiteral("Cannot copy the database \"%1\": %2").arg(native(source), text));
    }
}

void copyBytes(const QString& source, QFile& partial)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        throw SystemError(QStringLiteral("Cannot read \"%1\": %2").arg(native(source), from.errorString()));
    constexpr qint64 ChunkSize = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(ChunkSize);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            throw SystemError(
                QStringLiteral("Cannot read \"%1\": %2").arg(native(source), from.errorString()));
        if (partial.write(chunk) != chunk.size())
            throw SystemError(QStringLiteral("Cannot write the copy: %1").arg(partial.errorString()));
    }
    if (!partial.flush())
        throw SystemError(QStringLiteral("Cannot write the copy: %1").arg(partial.errorString()));
#ifdef Q_OS_UNIX
    if (::fsync(partial.handle()) != 0)
        throw SystemError(
            QStringLiteral("Cannot write the copy: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

// Gives the finished copy its name, failing instead of replacing a file that has appeared there since
// the first check.
void renameWithoutReplacing(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, fromName.constData(), AT_FDCWD, toName.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw targetExists(to);
    // Some file systems do not know the flag; a hard link refuses an existing name as well.
    if (errno != EINVAL && errno != ENOSYS)
        throw SystemError(QStringLiteral("Cannot create \"%1\": %2")
                              .arg(native(to), QString::fromLocal8Bit(std::strerror(errno))));
#endif
    if (::link(fromName.constData(), toName.constData()) == 0) {
        ::unlink(fromName.constData());
        return;
    }
    if (errno == EEXIST)
        throw targetExists(to);
    throw SystemError(QStringLiteral("Cannot create \"%1\": %2")
                          .arg(native(to), QString::fromLocal8Bit(std::strerror(errno))));
#else
    if (QFileInfo::exists(to))
        throw targetExists(to);
    QFile file(from);
    if (!file.rename(to))
        throw SystemError(QStringLiteral("Cannot create \"%1\": %2").arg(native(to), file.errorString()));
#endif
}

} // namespace

bool isSqliteDatabaseFile(const QString& file)
{
    static constexpr char header[] = "SQLite format 3"; // followed by a NUL in the file
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(sizeof header) == QByteArray(header, sizeof header);
}

void backupDatabaseFile(const QString& sourceFile, const QString& targetFile)
{
    if (targetFile.isEmpty())
        throw SystemError(QStringLiteral("No name was given for the copy."));
    const QFileInfo target(targetFile);
    if (target.exists() || target.isSymLink())
        throw targetExists(targetFile);
    const QFileInfo source(sourceFile);
    if (sourceFile.isEmpty() || !source.exists())
        throw SystemError(QStringLiteral("The file \"%1\" does not exist.").arg(native(sourceFile)));
    if (!source.isFile())
        throw SystemError(QStringLiteral("\"%1\" is not a file.").arg(native(sourceFile)));
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        throw SystemError(QStringLiteral("The folder \"%1\" does not exist.").arg(native(folder.path())));

    // The copy grows under a hidden name beside the target, so a failure never leaves a half copy
    // under the target's name.
    QTemporaryFile partial(folder.filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!partial.open())
        throw SystemError(QStringLiteral("Cannot create a file in \"%1\": %2")
                              .arg(native(folder.path()), partial.errorString()));
    if (isSqliteDatabaseFile(sourceFile)) {
        // Closing a descriptor drops every POSIX lock the process holds on the file, so the engine
        // must be the only one to have it open.
        partial.close();
        copyThroughOnlineBackup(sourceFile, partial.fileName());
    } else {
        copyBytes(sourceFile, partial);
        partial.close();
    }
    renameWithoutReplacing(partial.fileName(), targetFile);
}
