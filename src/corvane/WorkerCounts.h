#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class Connection;
class QWidget;

// A count statement with its bound values, as a Query holds them.
struct CountStatement
{
    QString sql;
    QList<std::pair<QString, QVariant>> bindings;
};

// Runs count statements over the roll and gives their first values, in order. On a roll file they
// run on a thread with a connection of their own and a small page cache, since a count steps through
// a whole range of an index: the window keeps painting, a busy indicator shows if it takes a while,
// and the pages read do not crowd the window connection's cache. On a server they run on `connection`.
QList<qint64> countOnWorker(Connection& connection, QWidget* parent, const QList<CountStatement>& statements);

// What the member list needs to know of the whole roll before it shows its lines.
struct RollCounts
{
    qint64 members = 0;
    qint64 flagged = 0;
    qint64 highestId = 0;
};

RollCounts countRoll(Connection& connection, QWidget* parent);

// The number of members flagged: a walk of the flagged members' own index.
qint64 countFlagged(Connection& connection, QWidget* parent);
