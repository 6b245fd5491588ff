#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How far a build of indexes has come: `done` of `total` units of the engine's work, `total` 0 while
// the amount is not known yet (waiting for another program's lock, counting the rows). Called on the
// building thread, often; giving false stops the build.
using IndexBuildProgress = std::function<bool(qint64 done, qint64 total)>;

enum class IndexBuildResult
{
    Built,
    // The progress asked it to stop.
    Stopped,
    // Another program held the file for longer than the usual wait.
    Locked,
    // The file may only be read.
    ReadOnly,
};

// Adds indexes to a roll file, each by its CREATE INDEX statement, over a connection of its own (so it
// may run on a thread of its own) and in one transaction: all of them, or, when it fails, is stopped or
// the program ends midway, none (the engine's journal takes the file back at its next opening). An index
// of the same name that is there already is left as it is. Other statements among them (DROP INDEX of
// indexes these replace, the members' find table with its triggers, and the INSERT ... SELECT ... FROM
// that fills it, estimated as an index) run in the same transaction. Any other failure raises
// SqliteFileError.
// The progress counts the engine's steps, against an estimate from each table's rows and the steps
// its statement takes for each row (read from the statement's program), with a share for the commit.
IndexBuildResult buildIndexes(const QString& path, const QStringList& statements,
                              const IndexBuildProgress& progress);
