#include "database/Schema.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

QString schemaSql()
{
    Q_INIT_RESOURCE(database);
    QFile file(QStringLiteral(":/database/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("The database schema is missing from the program."));
    return QString::fromUtf8(file.readAll());
}

void createDatabaseFile(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DatabaseError(
            QStringLiteral("Cannot create the database \"%1\": the file exists already.").arg(path));
    QDir().mkpath(QFileInfo(path).absolutePath());

    // Built under a temporary name and renamed when complete, so no half-made database is ever seen.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, schemaSql().toUtf8().constData(), nullptr, nullptr, &message);
    const QString reason = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        throw DatabaseError(QStringLiteral("Cannot create the database \"%1\": %2").arg(path, reason));
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw DatabaseError(
            QStringLiteral("Cannot create the database \"%1\": the file could not be written.").arg(path));
    }
}
