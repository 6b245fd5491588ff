#pragma once

#include "database/Connection.h"
#include "database/RollTables.h"
#include "database/ServerDatabase.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The two ends of a copy of a whole roll, on either engine: the roll read, and the new roll written.

// The roll a copy reads, as one consistent state however long the copy takes.
class RollCopySource
{
public:
    RollCopySource(const QString& location, const PasswordPrompt& prompt);
    ~RollCopySource();
    RollCopySource(const RollCopySource&) = delete;
    RollCopySource& operator=(const RollCopySource&) = delete;

    // Raises DatabaseError, saying the source is no roll, when it lacks the table.
    qint64 rowCount(const RollTable& table);
    // The key the table would give out next, less one: never below the keys it holds.
    qint64 lastKeyGiven(const RollTable& table);
    // Gives `begin` the column names, then each row to `row` in key order, dates as stored (QDateTime
    // in UTC), yes/no as bool, texts to the character (a leading U+FEFF too).
    void forEachRow(const RollTable& table, const std::function<void(const QStringList&)>& begin,
                    const std::function<void(const QVariantList&)>& row);

private:
    Connection m_connection;
};

// The new roll a copy writes, in one transaction: a file is made under a temporary name beside the
// target and takes its name when complete; a server database gets the tables and the rows together.
// Either holds nothing of the copy unless finish() ran.
class RollCopyTarget
{
public:
    virtual ~RollCopyTarget() = default;
    // Starts writing one table with the given columns.
    virtual void beginTable(const RollTable& table, const QStringList& columns) = 0;
    // Raises DatabaseError naming the table when the new roll refuses the row.
    virtual void insert(const QVariantList& values) = 0;
    virtual void setLastKeyGiven(const RollTable& table, qint64 key) = 0;
    virtual void finish() = 0;
    // A roll filled at once wants its statistics gathered (RollMaintenance::compact) before its first use:
    // until then its counts read every row.
    virtual bool wantsAnalysis() const = 0;
};

// The target for the location: a new (or empty) file, or an empty database on a server (a target that
// holds a roll, or any of its tables, is refused).
std::unique_ptr<RollCopyTarget> openRollCopyTarget(const QString& location, const PasswordPrompt& prompt);
