#pragma once

#include "database/ServerDatabase.h"

#include <QString>

class ProcessRunner;

// Where "DataPath" puts the roll: a SQLite file on this computer, or a roll on a PostgreSQL server named
// by a postgresql:// address. The programs ask a location what they need of it (what to show, whether
// a file dialog can pick it, how to back it up) rather than which engine keeps it.
class RollLocation
{
public:
    explicit RollLocation(const QString& dataPath) : m_path(dataPath) {}

    const QString& dataPath() const { return m_path; }

    // The roll as a message or a box may show it: a file's path with the platform's separators, or a
    // server's address without a password (even an address that cannot be read).
    QString shown() const;

    // The roll is a file on this computer: it has a folder, a file dialog picks it, and a copy of it is
    // a copy of the file. A roll on a server is named by its address alone.
    bool livesInAFile() const;

    // Opening it may wait for an answer from elsewhere before anything else is waited for.
    bool mayWaitToOpen() const { return !livesInAFile(); }

    // Raises DatabaseError, saying what is wrong, when the location is an address the programs cannot
    // use (one holding a password above all). A file's path is never refused here: whether the file is
    // there is asked when it is opened.
    void check() const;

    // The name a backup of the roll takes, before a date is put into it: the file's name without its
    // extension and the extension; for a roll on a server, the server database's name (with nothing a
    // file name may not hold) and "dump". Raises DatabaseError for an address that cannot be read.
    struct BackupName
    {
        QString stem;
        QString suffix;
    };
    BackupName backupName() const;

private:
    QString m_path;
};

// Copies the roll at `source` into the new file `target` and never replaces a file: a file roll through
// the engine's consistent copy (backupDatabaseFile), a roll on a server through pg_dump, which the
// runner starts (backupServerRoll, where a password the password file lacks is asked through the
// prompt).
void backupRoll(const QString& source, const QString& target, ProcessRunner& runner,
                const PasswordPrompt& prompt = {});
