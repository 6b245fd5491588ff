/*
 * Runs a query and turns any std::exception into a plain message box that starts with the caller's
 * prefix, returning whether it succeeded. One variant wraps the query in its own transaction.
 */
#include "corvane/Changes.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"

bool executeInTransaction(Connection& connection, Query& query, Dialogs& dialogs, const QString& errorPrefix)
{
    try {
        connection.startTransaction();
        query.execute();
        connection.commit();
        return true;
    } catch (const std::exception& error) {
        dialogs.plain(errorPrefix + errorText(error));
        // The box is shown before the rollback. A throw from rollback leaves the catch block and
        // reaches the caller.
        connection.rollback();
        return false;
    }
}

bool executeReported(Query& query, Dialogs& dialogs, const QString& errorPrefix)
{
    try {
        query.execute();
        return true;
    } catch (const std::exception& error) {
        dialogs.plain(errorPrefix + errorText(error));
        return false;
    }
}
