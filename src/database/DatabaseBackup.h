#pragma once

#include <QString>

// Copies a database file to a new file and never replaces one that exists. A SQLite database is copied
// through the engine's online backup from a read-only connection, so the copy is consistent even while
// another program writes to the source; any other file is copied byte for byte. The copy is written
// under a temporary name beside the target and only takes the target's name when it is complete; it
// has the permissions of its source.
// Failures raise an error (SystemError or DatabaseError) whose message says what went wrong.
void backupDatabaseFile(const QString& sourceFile, const QString& targetFile);

// True when the file starts with the SQLite 3 header.
bool isSqliteDatabaseFile(const QString& file);
