#include "database/DatabaseBackup.h"

#include "core/Errors.h"
#include "database/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int BusyTimeoutMs = 2000;

SystemError targetExists(const QString& target)
{
    return SystemError(QStringLiteral("The file \"%1\" already exists.").arg(nativePath(target)));
}

// A source left in the middle of a change by a program that stopped (its journal lies beside it)
// must be rolled back before it can be read, which a read-only connection may not do.
[[noreturn]] void throwCopyFailure(const SqliteFile& from, const QString& source, int stepped)
{
    const int code = sqlite3_extended_errcode(from.handle());
    if (code == SQLITE_READONLY_ROLLBACK || stepped == SQLITE_READONLY_ROLLBACK)
        throw DatabaseError(
            QStringLiteral(
                "Cannot copy the database \"%1\": it was left in the middle of a change by a "
                "program that stopped, and its journal \"%2\" lies beside it. Open the roll once "
                "in Corvane, or run Compact and Repair on it, which recovers the change; then make "
                "the backup again.")
                .arg(nativePath(source), nativePath(source + QStringLiteral("-journal"))));
    // The step's failure is reported on the connection that caused it.
    const QString text = sqlite3_errcode(from.handle()) != SQLITE_OK
                             ? QString::fromUtf8(sqlite3_errmsg(from.handle()))
                             : QString::fromUtf8(sqlite3_errstr(stepped));
    throw DatabaseError(QStringLiteral("Cannot copy the database \"%1\": %2").arg(nativePath(source), text));
}

// The engine copies the pages under one read lock, so the copy holds the last committed state even
// while another connection is in the middle of a write.
void copyThroughOnlineBackup(const QString& source, const QString& partialFile)
{
    const SqliteFile from(source, SqliteFile::Mode::ReadOnly, BusyTimeoutMs);
    const SqliteFile to(partialFile, SqliteFile::Mode::ReadWrite, BusyTimeoutMs);
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        throw DatabaseError(QStringLiteral("Cannot copy the database: %1")
                                .arg(QString::fromUtf8(sqlite3_errmsg(to.handle()))));
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        throwCopyFailure(from, source, stepped);
}

void copyBytes(const QString& source, QFile& partial)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        throw SystemError(
            QStringLiteral("Cannot read \"%1\": %2").arg(nativePath(source), from.errorString()));
    constexpr qint64 ChunkSize = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(ChunkSize);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            throw SystemError(
                QStringLiteral("Cannot read \"%1\": %2").arg(nativePath(source), from.errorString()));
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
        throw SystemError(QStringLiteral("The file \"%1\" does not exist.").arg(nativePath(sourceFile)));
    if (!source.isFile())
        throw SystemError(QStringLiteral("\"%1\" is not a file.").arg(nativePath(sourceFile)));
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        throw SystemError(QStringLiteral("The folder \"%1\" does not exist.").arg(nativePath(folder.path())));

    // The copy grows under a hidden name beside the target, so a failure never leaves a half copy
    // under the target's name.
    QTemporaryFile partial(folder.filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!partial.open())
        throw SystemError(QStringLiteral("Cannot create a file in \"%1\": %2")
                              .arg(nativePath(folder.path()), partial.errorString()));
    if (isSqliteDatabaseFile(sourceFile)) {
        // Closing a descriptor drops every POSIX lock the process holds on the file, so the engine
        // must be the only one to have it open.
        partial.close();
        copyThroughOnlineBackup(sourceFile, partial.fileName());
    } else {
        copyBytes(sourceFile, partial);
        partial.close();
    }
    // The temporary file is private to its owner; the copy is as readable as its source.
    QFile made(partial.fileName());
    // The "user" flags say what this process may do (all, for root), not the file's mode.
    constexpr QFileDevice::Permissions User =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    if (!made.setPermissions(source.permissions() & ~User))
        throw SystemError(
            QStringLiteral("Cannot create \"%1\": %2").arg(nativePath(targetFile), made.errorString()));
    // Qt refuses to replace an existing file, so a file that appeared there since the first check
    // stays as it was.
    if (!made.rename(targetFile)) {
        if (QFileInfo(targetFile).exists() || QFileInfo(targetFile).isSymLink())
            throw targetExists(targetFile);
        throw SystemError(
            QStringLiteral("Cannot create \"%1\": %2").arg(nativePath(targetFile), made.errorString()));
    }
}
