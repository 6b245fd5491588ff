#pragma once

#include "database/DatabaseMaintenance.h"
#include "database/ServerDatabase.h"

// The maintenance of a roll on a PostgreSQL server, named by its postgresql:// address: compaction is
// VACUUM (ANALYZE) of the roll's tables, repair is REINDEX of each of them. A failure on the server
// (it cannot be reached, refuses the login or the statement) raises MaintenanceError with the
// server's text; a missing PostgreSQL driver raises DatabaseError.
class ServerMaintenance : public DatabaseMaintenance
{
public:
    explicit ServerMaintenance(PasswordPrompt prompt = {}) : m_prompt(std::move(prompt)) {}
    void compact(const QString& address) override;
    void repair(const QString& address) override;

private:
    void run(const QString& address, const QStringList& statements);

    PasswordPrompt m_prompt;
};

// The maintenance of whatever "DataPath" names: a server roll for a postgresql:// address, a SQLite
// file otherwise.
class RollMaintenance : public DatabaseMaintenance
{
public:
    explicit RollMaintenance(PasswordPrompt prompt = {}) : m_server(std::move(prompt)) {}
    void compact(const QString& database) override;
    void repair(const QString& database) override;

private:
    SqliteMaintenance m_file;
    ServerMaintenance m_server;
};
