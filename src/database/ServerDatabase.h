#pragma once

#include "database/ServerLocation.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// Asked for the password when the server wants one and the user's password file has none for it;
// nullopt means the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>(const ServerLocation&)>;

// Opens a connection of Qt's PostgreSQL driver, under the given connection name, to a server roll.
// libpq reads the password from ~/.pgpass (or the file PGPASSFILE names) by itself; only when the
// server still asks for one is the prompt called, and what it gives is kept for this connection only,
// never written anywhere. Raises DatabaseError, naming the server and database, when it cannot connect.
QSqlDatabase openServerDatabase(const QString& connectionName, const ServerLocation& location,
                                const PasswordPrompt& prompt = {});

// "database roll on host db.example.org" for messages.
QString describeServerLocation(const ServerLocation& location);

// The statements that make the roll on a server: tables, checks, functions, collation and indexes.
QString serverSchemaSql();

// Creates the roll's tables in an empty server database, in one transaction. Refuses, changing
// nothing, a database that holds any of the roll's tables already. With inCallersTransaction, the
// statements run in the transaction the caller has started (and ends), so the roll and its rows can be
// made all at once.
void createServerSchema(QSqlDatabase& database, bool inCallersTransaction = false);
