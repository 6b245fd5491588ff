#pragma once

#include <QtGlobal>

class Connection;
class QWidget;

// What the member list needs to know of the whole roll before it shows its lines.
struct RollCounts
{
    qint64 members = 0;
    qint64 flagged = 0;
    qint64 highestId = 0;
};

// Counts the roll's members, those flagged and the highest ID. On a roll file the counts run on a
// thread with a connection of their own and a small page cache, since they step through whole
// indexes: the window keeps painting, a busy indicator shows if it takes a while, and the pages they
// read do not crowd the window connection's cache. On a server they run on `connection`.
RollCounts countRoll(Connection& connection, QWidget* parent);
