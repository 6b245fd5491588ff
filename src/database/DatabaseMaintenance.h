#pragma once

#include <QString>

// Compaction and repair of a database file in place. A failure inside the database engine (not a
// database, locked by another program, damaged) raises MaintenanceError with the engine's text;
// anything else raises another error class.
class DatabaseMaintenance
{
public:
    virtual ~DatabaseMaintenance() = default;
    virtual void compact(const QString& databaseFile) = 0;
    virtual void repair(const QString& databaseFile) = 0;
};

// The maintenance of a SQLite file: compaction is VACUUM; repair is REINDEX followed by an integrity
// check, whose findings other than "ok" are the failure's text. A missing file is never created.
class SqliteMaintenance : public DatabaseMaintenance
{
public:
    void compact(const QString& databaseFile) override;
    void repair(const QString& databaseFile) override;
};
