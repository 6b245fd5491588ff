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

RollCounts countRoll(Connection& connection, QWidget* parent);

// The number of members flagged: a walk of the flagged members' own index.
qint64 countFlagged(Connection& connection, QWidget* parent);
