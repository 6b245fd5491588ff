#pragma once

#include "database/ServerDatabase.h"

#include <QString>

#include <functional>

// Copies a whole roll, its six tables, from one database to a new one: a SQLite file or a roll on a
// PostgreSQL server (a postgresql:// address) on either side. Every row keeps its key, and each table
// gives out after the copy the key the source would have given next, so no number is given twice.
// The source is read as one consistent state. The target is written in one transaction: a file target
// is made under a temporary name and takes its name when complete; a server target gets the tables and
// the rows together, or nothing. A target that exists is refused: a file must be new (or empty), and
// a server database must hold none of the roll's tables. A roll copied to a server is vacuumed and
// analysed once the copy is committed, so its counts and plans are right from the first use.
// `progress` receives a line as each table starts, every so many rows and when the table is done.
// Failures raise a CorvaneError (DatabaseError, SystemError) whose message says what went wrong;
// nothing is left behind on the target. A server that asks for a password the user's password file
// lacks is answered by `prompt`.
void copyRoll(const QString& from, const QString& to, const std::function<void(const QString&)>& progress,
              const PasswordPrompt& prompt = {});
