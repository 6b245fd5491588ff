#pragma once

#include "database/ServerDatabase.h"

class Connection;
class Dialogs;

// The note of the one-time preparation of an older roll.
extern const char* const PreparingRollNote;

// Gives a roll file made by an older version the list's and the printed lists' indexes and the members'
// find table it lacks (and drops the list's indexes that version made and this one has replaced), on a
// thread with a
// connection of its own and in one transaction, while a progress window shows the note
// and how far the work has come (it shows only when the work takes a moment). Cancel stops the work
// and leaves the roll as it was. When the roll is not prepared (stopped, another program holding the
// file, a failure) a box says so, and the roll is used as it is: its lists are slower, and the next
// start prepares it again. A read-only roll is used as it is without a word. The connection must hold
// no statement open, so that the work can commit.
void prepareRollIndexes(Connection& connection, Dialogs& dialogs);

// Completes an older server roll (its missing indexes and counts, see completeServerRoll) in the same
// way: on a thread with a connection of its own, behind the progress window with the note, a figure
// counted in indexes, and Cancel, which leaves the roll as it was. A roll that cannot be completed is
// used as it is. For Connection::setRollCompletion.
ServerRollState completeServerRollWithProgress(const QString& path);
