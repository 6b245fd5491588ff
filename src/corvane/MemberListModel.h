#pragma once

#include <QAbstractListModel>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "corvane/WorkerCounts.h"

class Connection;
class MembershipRoll;
class Query;
class RollRecord;

// The member list of the roll window: one line per member in one of the five orders of the list.
// Only the lines the view asks for are read, in windows that continue from a neighbouring window by
// the order's key and the ID (or, far from any, from the nearest place of the order it keeps);
// the number of lines and the card count come from count statements. Equal keys come by ID, the order
// in which the order's index holds them.
// A change of one member that the window makes itself is carried into the list where listing again
// would put it, with row-level notifications, as long as nothing else changed the database since the
// list was made; otherwise the list is listed again. A line that leaves or joins lines not read yet
// is announced at a row among them, found by its key without counting: which one does not matter, as
// they are read where they stand when shown.
class MemberListModel : public QAbstractListModel
{
    Q_OBJECT
Q_SIGNALS:
    void linesUnreadable(const QString& reason);

public:
    // Whether a flagged member's line starts with the prefix of flagged members.
    enum class FlaggedPrefix
    {
        Shown,
        Left
    };
    // `listQuery` is the data module's members query, which holds the list statement.
    MemberListModel(Connection& connection, Query& listQuery, QObject* parent = nullptr,
                    FlaggedPrefix prefix = FlaggedPrefix::Shown);
    ~MemberListModel() override;

    // The first list takes its counts from this count begun earlier, when they still hold.
    void useCountAhead(std::unique_ptr<RollCountAhead> count);
    // Lists the roll in the order of the clause, one of the five orders; no line is left selected.
    void list(const QString& orderClause);
    // Lists the roll by name, keeping the lines when they are what listing again would give.
    void listByName();
    // Whether another desk changed the database since the list was made (this window's own changes,
    // carried into the list or about to be, do not count).
    bool changedElsewhere() const;
    // Lists the roll again in the order it is listed in.
    void listAgain();
    // Follows the changes of members made through the roll object (on the model's connection).
    void listenTo(const MembershipRoll& roll);
    // Notes the member as it stands before it changes (as the roll object read it for the change), so
    // that a change of a member whose line was not read is placed by its old key and needs no count of
    // the flagged members.
    void memberAboutToChange(qint32 id, const RollRecord& stored);
    // Carries a change of one member, just committed through the model's connection and counting
    // `changes` rows in all, into the list. A failure to read leaves the list to be listed again.
    void followMemberChange(qint32 id, qint64 changes);

    int flaggedCount() const { return m_flagged; }

    // Half the rows from a place of the order (see m_places) within which a line is read or counted
    // from it; tests make it small, so that a short roll has many places.
    static void setPlaceStride(int rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // A line that cannot be read (a damaged stretch of the roll file) shows as unreadableLine(); the
    // failure is told once for each listing, by linesUnreadable, after the paint that met it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    static const QString& unreadableLine();
    // Searches the lines from the database window by window instead of asking for every line.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

    static const QString& nameOrder();
    static const QString& listStatement();

    // The statements of the list's and the printed lists' indexes that the database lacks (the data
    // module adds them at start-up, see RollIndexes.h).
    static QStringList missingIndexes(Connection& connection);
    // The DROP statements of the list's indexes of earlier versions that the database still holds
    // exactly as those versions made them; the data module drops them as it adds the missing ones.
    static QStringList retiredIndexes(Connection& connection);

    struct Row
    {
        qint32 id = 0;
        QVariant keys[2];
        bool flagged = false;
        QString line;
    };

private:
    struct Order
    {
        QString clause;
        QStringList keys;
        // Whether each key is text compared with ASCII letters folded (COLLATE NOCASE).
        bool noCase[2] = {false, false};
    };
    enum class Direction
    {
        Forward,
        Backward
    };

    // One range of rows next to a row in the order, as a condition with its values.
    struct KeyRange
    {
        QString where;
        std::vector<std::pair<QString, QVariant>> binds;
        // The keys the range holds equal to the row's; all of them: the range is of IDs.
        int sameKeys = 0;
        // The range of a NULL key before the row's.
        bool nullKey = false;
    };

    const Row* rowAt(int row) const;
    // While a change is being announced, the lines read so far are those before it, and the database
    // holds the roll after it: a line not read yet is looked up where it stands after the change.
    struct Announcing
    {
        int removed = -1;
        int inserted = -1;
        int countAfter = 0;
    };
    void announce(const Announcing& change) { m_announcing = change; }
    void fetchAround(int row) const;
    std::vector<KeyRange> keyRanges(const Row& from, Direction direction, const QString& tag,
                                    bool withoutIndex) const;
    std::vector<Row> readAfter(const Row& from, int limit, Direction direction) const;
    std::vector<Row> readFromEnd(int offset, int limit, Direction direction) const;
    std::vector<Row> readSkipping(const Row& from, int skip, int limit, Direction direction) const;
    std::vector<Row> readAtRow(int start, int limit) const;
    std::optional<int> placedRowOf(const Row& row) const;
    bool placeEnds() const;
    void fillPlaces(quint64 generation);
    void followInPlaces(const std::optional<Row>& old, int oldRow, bool oldByKey, const Row* now, int newRow,
                        bool newByKey);
    std::vector<Row> readRows(Query& query) const;
    int compareRows(const Row& a, const Row& b) const;
    int gapRowOf(const Row& row, int leavingRow) const;
    void shiftRunsFrom(int row);
    std::vector<Row> memberRow(qint32 id) const;
    Row rowOfRecord(const RollRecord& stored) const;
    void carryMemberChange(qint32 id, qint64 changes);
    QString selectList(const QString& rest) const;
    QString orderBy(Direction direction) const;
    std::optional<int> seekLine(int startRow, const QString& text, Qt::CaseSensitivity cs, bool wrap) const;
    void cacheFoundRow(int row, const Row& value) const;
    qint64 countLines(const std::vector<std::vector<KeyRange>>& pieces) const;
    qint64 countBetween(const Row& from, const Row& to) const;
    int cachedRowOf(qint32 id) const;
    void dropCachedRow(int row);
    void cacheInsertedRow(int row, const Row& value);
    void trimCache(int keepNear) const;
    qint64 readCounts(const std::optional<RollCounts>& known);
    bool sameKeys(const Row& a, const Row& b) const;

    Connection& m_connection;
    Query& m_listQuery;
    const FlaggedPrefix m_prefix;
    const Order* m_order = nullptr;
    int m_count = 0;
    int m_flagged = 0;
    qint32 m_highestId = 0;
    // Runs of consecutive lines read so far, by the row of their first line, in row order.
    struct Run
    {
        int start = 0;
        std::vector<Row> rows;
        int end() const { return start + int(rows.size()); }
    };
    mutable std::vector<Run> m_runs;
    // Members known to stand at a row, in row order: the first and the last, and each line read or
    // member found far from the others (a window's first line, a member found by typing), and while
    // the window waits, one every stride from the top (fillPlaces). A line far
    // from those read is read, and a found member's row counted, from the nearest one: once a place
    // is near, a short stretch of the order's index. Kept while the roll is listed again unchanged in
    // the same order, moved along with this window's changes, dropped with any other change.
    struct Place
    {
        int row = 0;
        Row member;
    };
    mutable std::vector<Place> m_places;
    // The listing whose places are being filled in while the window waits.
    quint64 m_fillGeneration = 0;
    std::optional<Announcing> m_announcing;
    mutable Row m_looseRow;
    // The state of the database when the list was made.
    qint64 m_dataVersion = -1;
    qint64 m_changes = -1;
    bool m_followsChanges = false;
    // The counts of the roll after a change of this window that lists the roll again.
    std::optional<RollCounts> m_countsAfterChange;
    // The member about to be changed, as it stood.
    std::optional<Row> m_beforeChange;
    // Whether this listing has told of lines it could not read.
    mutable bool m_unreadableTold = false;
    // The counts begun before the first list, until that list has taken or dropped them.
    std::unique_ptr<RollCountAhead> m_countAhead;
};
