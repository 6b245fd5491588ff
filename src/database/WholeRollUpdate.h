#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

class Connection;

// How many members one step of a whole-roll change on a server changes at most.
constexpr qint64 WholeRollBatchMembers = 5000;

// Runs one of the program's own changes of the members' rows ("Update CorMaster set ... [where ...]",
// never outside text) over the whole roll. On a roll file it is the one statement, as written: the file
// has one writer at a time, and does it quickest in one go. On a server it runs in steps of at most
// WholeRollBatchMembers members by ID, each its own short transaction, so that another desk's save waits
// for one step at most rather than the whole roll, and `progress` (when given) is told the members'
// keys done of all of them before each step and once at the end. A failing step ends the change with
// its error; the steps before it stay done, as the one statement's change would have stayed.
void executeWholeRollUpdate(Connection& connection, const QString& sql,
                            const QList<std::pair<QString, QVariant>>& bindings,
                            const std::function<void(qint64 done, qint64 total)>& progress = {});

// The step of such a change on a server: its condition, the keys from BatchFirst up to (not with)
// BatchEnd, and (for a column set to one value) only the rows that do not hold that value already.
QString wholeRollBatchStatement(const QString& sql);
