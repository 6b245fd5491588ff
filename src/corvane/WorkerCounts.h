#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

class Connection;
class QWidget;
class Worker;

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

// The roll counted on a thread with a connection of its own from the moment this is made, so that
// the count runs while the main window is built. The counts are taken only while the roll is as it was
// when the count began (no other connection's change since, none of `connection`'s own); otherwise
// it has to be counted again. Only a roll file is counted ahead: a server answers on `connection`.
class RollCountAhead
{
public:
    explicit RollCountAhead(Connection& connection);
    // Waits for the count, which is no longer wanted.
    ~RollCountAhead();

    // Whether the count has ended (or was never begun).
    bool counted() const;
    // The counts, once counted (waiting, with the windows painting, if they are not in yet), when they
    // still hold; none when the roll changed since the count began or it failed.
    std::optional<RollCounts> take(QWidget* parent);

private:
    Connection& m_connection;
    qint64 m_dataVersion = -1;
    qint64 m_changes = -1;
    RollCounts m_counts;
    std::unique_ptr<Worker> m_worker;
};
