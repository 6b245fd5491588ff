/*
 * Runs a query's statement on a worker thread behind a progress window, over a new connection to
 * the same database path. The path, text and bindings are copied first, so the worker never
 * touches the caller's query. executeOnWorker runs the statement as a whole-roll update with
 * progress and sorts failures into outcomes. firstTextOnWorker reads one field of the first row.
 */
#include "corvane/WorkerStatement.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/WholeRollUpdate.h"
#include "gui/WorkProgressWindow.h"

WorkerOutcome executeOnWorker(const Query& query, Dialogs& dialogs, const QString& errorPrefix,
                              QWidget* parent, const QString& busyText)
{
    const QString path = query.connection().databasePath();
    const QString sql = query.sql();
    const auto bindings = query.bindings();
    QString failure;
    WorkerOutcome outcome = WorkerOutcome::Done;
    runWithProgress(parent, busyText, false, [&](WorkProgress& progress) {
        try {
            Connection connection;
            connection.setDatabasePath(path);
            connection.open();
            executeWholeRollUpdate(connection, sql, bindings, [&progress](qint64 done, qint64 total) {
                progress.set(int(done), int(total));
            });
        } catch (const ConnectionLostError& error) {
            failure = errorText(error);
            outcome = WorkerOutcome::ServerAway;
        } catch (const ServerUnreachableError& error) {
            failure = errorText(error);
            outcome = WorkerOutcome::ServerAway;
        } catch (const std::exception& error) {
            failure = errorText(error);
            outcome = WorkerOutcome::Failed;
        }
    });
    if (outcome != WorkerOutcome::Done)
        dialogs.plain(errorPrefix + failure);
    return outcome;
}

QString firstTextOnWorker(const Query& query, const QString& field, QWidget* parent, const QString& busyText)
{
    const QString path = query.connection().databasePath();
    const QString sql = query.sql();
    const auto bindings = query.bindings();
    QString text;
    runWithProgress(parent, busyText, false, [&](WorkProgress&) {
        Connection connection;
        connection.setDatabasePath(path);
        connection.open();
        Query statement(connection, sql);
        statement.setBindings(bindings);
        statement.open();
        // With no rows the text stays a null QString.
        if (statement.recordCount() > 0)
            text = statement.fieldText(field);
    });
    return text;
}
