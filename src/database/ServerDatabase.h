#pragma once

#include "core/Errors.h"
#include "database/ServerLocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// No server answered at the roll's address (stopped, restarting, the network down): nothing was done.
class ServerUnreachableError : public DatabaseError
{
    using DatabaseError::DatabaseError;
};

// Asked for the password when the server wants one and the user's password file has none for it;
// `refused` when the server refused the password given before it. nullopt means the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>(const ServerLocation&, bool refused)>;

// What a roll made by an older version of the programs may lack: the kept counts of its members
// (schema-postgresql-counts.sql), some of the schema's indexes (or the room its members' table leaves
// on each page, or it still has indexes the schema has retired), the index that finds members and the
// notices of changes to listening desks.
struct ServerRollState
{
    bool roll = false; // the database holds a roll at all
    bool counts = false;
    // The counts may be changed by their triggers alone (an older roll let every login write them).
    bool countsGuarded = false;
    bool indexes = false;
    // The trigram index that finds members, and the trigger of its words as this version makes it
    // (MemberFind.h).
    bool find = false;
    // The triggers that tell listening desks of each committed change (schema-postgresql-notify.sql).
    bool notifies = false;
    bool complete() const { return !roll || (counts && countsGuarded && indexes && find && notifies); }
};

// Opens a connection of Qt's PostgreSQL driver, under the given connection name, to a server roll.
// libpq reads the password from ~/.pgpass (or the file PGPASSFILE names) by itself; only when the
// server still asks for one is the prompt called. What it gives is kept in memory for this program's
// other connections to the same roll (as psql keeps it to connect again), never written anywhere. Raises
// DatabaseError, naming the server and database, when it cannot connect. With `state`, tells what the
// roll holds of the parts above (read in the same round trip as the session's own setting).
QSqlDatabase openServerDatabase(const QString& connectionName, const ServerLocation& location,
                                const PasswordPrompt& prompt = {}, ServerRollState* state = nullptr);

// Adds what the roll lacks of the parts above, in a transaction of its own, and gives the roll's state
// afterwards. A roll that cannot take them (a user who may not change the schema, a lock held too long)
// is left as it was; the programs then count and sort as before, only slower. The progress, when given,
// is told the schema's indexes done of all of them before each; giving false leaves the roll as it was.
ServerRollState completeServerRoll(QSqlDatabase& database,
                                   const std::function<bool(int done, int total)>& progress = {});

// The same for the roll at the address, over a connection of its own (so that it may run on a thread
// of its own) that takes the password this program was given for the roll before. A roll that cannot
// be reached is given back as found: used as it is, as a roll that cannot take them.
ServerRollState completeServerRollAt(const QString& address,
                                     const std::function<bool(int done, int total)>& progress = {});

// "database roll on host db.example.org" for messages.
QString describeServerLocation(const ServerLocation& location);

// What a password prompt asks: whose password, for which database; after a refused one, that it was
// wrong.
QString serverPasswordQuestion(const ServerLocation& location, bool refused = false);

// The password typed for the roll at this location earlier in this program (kept in memory only), so
// that another door to the same roll (pg_dump, a connection made again) does not ask again.
std::optional<QString> rememberedServerPassword(const ServerLocation& location);
void rememberServerPassword(const ServerLocation& location, const QString& password);
void forgetServerPassword(const ServerLocation& location);

// True when libpq's text says the server wants a password it was not given, or refused the one given.
bool serverWantsPassword(const QString& reason);
bool serverRefusedPassword(const QString& reason);

// The statements that make the roll on a server: tables, checks, functions, collation and indexes.
QString serverSchemaSql();

// Creates the roll's tables in an empty server database, in one transaction. Refuses, changing
// nothing, a database that holds any of the roll's tables already. With inCallersTransaction, the
// statements run in the transaction the caller has started (and ends), so the roll and its rows can be
// made all at once; the caller then adds the roll's counts with addServerRollCounts once the rows are
// in, before it commits.
void createServerSchema(QSqlDatabase& database, bool inCallersTransaction = false);

// How a desk was set up on a server database: it joined the whole roll the database holds, or made the
// roll's tables in the empty database.
enum class ServerRollSetUp
{
    Joined,
    Made,
};
// Makes the roll in the empty database at the location (createServerSchema), or finds a whole roll there
// that the desk joins as it stands. A database that holds part of a roll is refused with DatabaseError,
// and nothing is changed.
ServerRollSetUp makeOrJoinServerRoll(const ServerLocation& location, const PasswordPrompt& prompt = {});

// The roll's tables the database holds (in the session's schema), and whether they are all six.
QStringList rollTablesIn(QSqlDatabase& database);
bool holdsWholeRoll(const QStringList& tables);

// Makes what a roll copied in row by row gets once its rows are in place, in the caller's transaction:
// the kept counts from the rows it holds now, and the notices of its changes to listening desks (made
// before the rows, each copied row would send one).
void addServerRollCounts(QSqlDatabase& database);

// Takes from an older roll's counts the right of every login to write them (the triggers keep them, as
// the owner), in the caller's transaction. Only the roll's owner may.
void guardServerRollCounts(QSqlDatabase& database);
