#pragma once

#include <QString>

class Connection;
class Dialogs;
class Query;

// Runs the change standing in the query in a transaction of its own: start, execute, commit. On an
// error the plain box "<prefix><the error's text>" is shown, then the transaction is rolled back.
// Gives whether the change was committed.
bool executeInTransaction(Connection& connection, Query& query, Dialogs& dialogs, const QString& errorPrefix);

// Runs the change on its own, committed by the database by itself; an error is shown the same way.
bool executeReported(Query& query, Dialogs& dialogs, const QString& errorPrefix);
