#pragma once

#include <QString>
#include <QStringList>

// What an installation of Corvane needs on a machine: the settings key with its four paths, the
// folders they name and a database made from the schema. Nothing that exists is ever overwritten.
struct SetupResult
{
    QStringList actions;  // what was created, in plain words
    QString databasePath; // the configured database
    bool databaseCreated = false;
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
