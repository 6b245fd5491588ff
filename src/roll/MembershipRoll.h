#pragma once

#include "roll/RollEntries.h"
#include "roll/RollRecord.h"

#include <QObject>
#include <functional>

class Connection;
class Query;

// The roll as the windows change it: the member and non-member statements, the check that a row still
// stands as the window loaded it, and the deletion with its record. Each change reads its row for the
// change (the file's write lock held, the row locked on a server), compares it with what was loaded and
// writes in the same transaction, so no other desk's change can come in between and be overwritten.
// Whoever shows the roll learns of each change of a member from the signals, and lists nothing by itself.
class MembershipRoll : public QObject
{
    Q_OBJECT
public:
    // `actionQuery` is the data module's statement object that every change runs on.
    MembershipRoll(Connection& connection, Query& actionQuery, QObject* parent = nullptr);

    struct Outcome
    {
        enum class Kind
        {
            Done,
            // The row no longer stands as loaded: `stored` holds it as it stands now.
            ChangedElsewhere,
            DeletedElsewhere,
            // The database refused or failed: `error` says why. Nothing was changed.
            Failed,
        };
        Kind kind = Kind::Done;
        // The row changed; a new row's key.
        qint32 id = 0;
        RollRecord stored;
        QString error;
        bool done() const { return kind == Kind::Done; }
    };

    // One row; an empty record when there is none. A failure raises.
    RollRecord loadMember(qint32 id);
    Outcome addMember(const MemberEntries& entries);
    // Saves over the member as `loaded` holds it, unless the stored row differs in a column the editor
    // shows or is gone.
    Outcome saveMember(qint32 id, const RollRecord& loaded, const MemberEntries& entries);
    // Writes the deletion record and removes the member, both or neither, unless the stored row differs
    // from `loaded` in a column the editor shows or is gone.
    Outcome deleteMember(qint32 id, const RollRecord& loaded, const DeletionEntries& record);

    RollRecord loadNonMember(qint32 id);
    Outcome addNonMember(const NonMemberEntries& entries);
    Outcome saveNonMember(qint32 id, const RollRecord& loaded, const NonMemberEntries& entries);
    Outcome deleteNonMember(qint32 id, const RollRecord& loaded);

    // The columns the member editor shows and saves, and those of the non-member window.
    static const QStringList& memberColumns();
    static const QStringList& nonMemberColumns();

Q_SIGNALS:
    // In the change's transaction, before its statements run: the member as stored (empty for a new
    // member, whose ID is 0 here). Receivers must not raise.
    void memberAboutToChange(qint32 id, const RollRecord& stored);
    // After the commit: `rows` rows were written in all (the deletion record counts).
    void memberChanged(qint32 id, qint64 rows);
    void nonMemberChanged(qint32 id);

private:
    enum class Table
    {
        Members,
        NonMembers
    };
    // Runs `change` (giving the rows it wrote) in a writing transaction; with `loaded`, only over the row
    // as loaded.
    Outcome change(Table table, qint32 id, const RollRecord* loaded, const std::function<qint64()>& change);
    RollRecord load(const QString& statement, qint32 id);
    void bindMember(const MemberEntries& entries);

    Connection& m_connection;
    Query& m_action;
};
