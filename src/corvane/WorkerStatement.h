#pragma once

#include <QString>

class Dialogs;
class Query;
class QWidget;

enum class WorkerOutcome
{
    Done,
    Failed,
    // The roll's server could not be reached or went away: a further step would fail alike.
    ServerAway,
};

// Runs a change over the whole roll without freezing the window: the query's statement (a change of
// the members' rows), with its bound values, is executed on a thread of its own over a connection of
// its own to the same roll (on a server in steps, executeWholeRollUpdate), while the window keeps
// painting and a busy indicator, or the steps done, shows if it takes a moment. An error is shown as
// executeReported shows it (the prefix, then the error's text). The query itself is not run.
WorkerOutcome executeOnWorker(const Query& query, Dialogs& dialogs, const QString& errorPrefix,
                              QWidget* parent, const QString& busyText);

// Opens the query's statement, with its bound values, in the same way and gives the text of `field` in
// its first row, or an empty text when it yields none. An error is thrown again on the window's thread.
QString firstTextOnWorker(const Query& query, const QString& field, QWidget* parent, const QString& busyText);
