#pragma once

#include <QStringList>

class Connection;

// The indexes the member list and the printed lists read through, as an older roll lacks them (the
// program adds them at its start, see buildIndexes). A roll on a server is made with them by its own
// schema, so neither list holds anything for one.

// The CREATE INDEX statements of the schema's list and printed-list indexes the roll lacks.
QStringList missingListIndexes(Connection& connection);

// The DROP INDEX statements of the list's indexes of earlier versions (which held the flag as well,
// so that each change of flags rewrote all five) that the roll still holds exactly as those versions
// made them: an index of a user's under one of those names is left alone.
QStringList retiredListIndexes(Connection& connection);
