/*
 * Makes a new SQLite roll from the schema kept in the program's resources and orders values as the
 * schema's NOCASE text columns do. createDatabaseFile builds the whole file under a .part name and
 * renames it only once every statement has run.
 */
#include "database/Schema.h"

#include "core/Errors.h"
#include "database/MemberFind.h"
#include "database/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

QString schemaSql()
{
    // Registers the resource, which a static library's resources need before the first read.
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
    // Clears a .part file left behind by an earlier failed attempt.
    QFile::remove(partial);
    try {
        // The file is closed when this scope ends, before the rename.
        SqliteFile file(partial, SqliteFile::Mode::ReadWriteCreate, 0);
        file.execute(schemaSql().toUtf8().constData());
        file.execute(memberFindStatements().join(QStringLiteral(";\n")).toUtf8().constData());
    } catch (const SqliteFileError& error) {
        QFile::remove(partial);
        throw DatabaseError(
            QStringLiteral("Cannot create the database \"%1\": %2").arg(path, error.engineText()));
    }
    // QFile::rename does not replace an existing file, so a file that appeared at the path
    // meanwhile is kept.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw DatabaseError(
            QStringLiteral("Cannot create the database \"%1\": the file could not be written.").arg(path));
    }
}

int compareNoCase(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    const QByteArray x = a.toString().toUtf8();
    const QByteArray y = b.toString().toUtf8();
    const int common = int(std::min(x.size(), y.size()));
    const int result = sqlite3_strnicmp(x.constData(), y.constData(), common);
    // With equal common bytes the shorter text sorts first: "abc" against "ABCD" compares 3 bytes
    // equal, then 3 - 4 = -1.
    return result != 0 ? result : int(x.size() - y.size());
}
