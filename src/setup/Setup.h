#pragma once

#include "database/ServerDatabase.h"

#include <QString>
#include <QStringList>

class QTextStream;

// What an installation of Corvane needs on a machine: the settings key with its four paths, the
// folders they name and a database made from the schema. Nothing that exists is ever overwritten.
struct SetupResult
{
    QStringList actions;  // what was created, in plain words
    QString databasePath; // the configured database
    bool databaseCreated = false;
    // Why Corvane cannot start on what is configured (DataPath names no database), in plain words;
    // empty when the configured database is there.
    QString problem;
};

struct DefaultPaths
{
    QString dataPath;
    QString reports;
    QString backups;
    QString documents;

    // Under $XDG_DATA_HOME/Tavrel Software/Corvane/.
    static DefaultPaths forThisUser();
};

SetupResult runSetup(const DefaultPaths& defaults);

// The setup for a roll on a PostgreSQL server: makes the roll's tables, functions, indexes and checks
// in the empty database the postgresql:// address names, or joins the whole roll it holds (made at
// another desk) as it stands, then sets "DataPath" to the address. The settings key and its other
// values and folders are made where missing, as runSetup makes them; no database file is made, and
// nothing else that exists changes. A database that holds only some of the roll's tables is refused,
// and the settings are then left as they were. A password the user's password file
// lacks is asked of `prompt`. Raises DatabaseError.
SetupResult runServerSetup(const DefaultPaths& defaults, const QString& address,
                           const PasswordPrompt& prompt = {});

// The corvane-setup command: runs the setup, writes what it did to out and what is wrong to err, and
// gives the exit status (0 when Corvane can start on what is configured).
int runSetupCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                    const PasswordPrompt& prompt = {});
