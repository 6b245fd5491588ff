/*
 * Answers what the programs ask of a roll's location by whether its path is a server address, and
 * sends a backup either to the file copy or to pg_dump.
 */
#include "database/RollLocation.h"

#include "database/DatabaseBackup.h"
#include "database/ServerBackup.h"
#include "database/ServerLocation.h"

#include <QDir>
#include <QFileInfo>

QString RollLocation::shown() const
{
    return livesInAFile() ? QDir::toNativeSeparators(m_path) : shownServerAddress(m_path);
}

bool RollLocation::livesInAFile() const
{
    return !isServerLocation(m_path);
}

void RollLocation::check() const
{
    // Parsing is the check itself: parseServerLocation raises for an address it cannot use, and
    // its result is dropped.
    if (!livesInAFile())
        parseServerLocation(m_path);
}

RollLocation::BackupName RollLocation::backupName() const
{
    if (livesInAFile()) {
        const QFileInfo file(m_path);
        // completeBaseName keeps every dot but the last, so roll.old.sqlite gives the stem
        // roll.old and the suffix sqlite.
        return {file.completeBaseName(), file.suffix()};
    }
    // The server's name for the database may hold what a file name may not.
    QString name = parseServerLocation(m_path).database;
    name.replace(u'/', u'_').replace(u'\\', u'_');
    return {name, QStringLiteral("dump")};
}

void backupRoll(const QString& source, const QString& target, ProcessRunner& runner,
                const PasswordPrompt& prompt)
{
    if (RollLocation(source).livesInAFile())
        backupDatabaseFile(source, target);
    else
        backupServerRoll(source, target, runner, prompt);
}
