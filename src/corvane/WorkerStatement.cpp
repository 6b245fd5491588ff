#include "corvane/WorkerStatement.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "reports/preview/BackgroundWork.h"

bool executeOnWorker(const Query& query, Dialogs& dialogs, const QString& errorPrefix, QWidget* parent,
                     const QString& busyText)
{
    const QString path = query.connection().databasePath();
    const QString sql = query.sql();
    const auto bindings = query.bindings();
    QString failure;
    runWithProgress(parent, busyText, false, [&](WorkProgress&) {
        try {
            Connection connection;
            connection.setDatabasePath(path);
            connection.open();
            Query statement(connection, sql);
            statement.setBindings(bindings);
            statement.execute();
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    });
    if (failure.isNull())
        return true;
    dialogs.plain(errorPrefix + failure);
    return false;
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
        if (statement.recordCount() > 0)
            text = statement.fieldText(field);
    });
    return text;
}
