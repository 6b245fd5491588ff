#include "corvane/MemberListModel.h"

#include "core/Errors.h"
#include "corvane/MemberListLines.h"
#include "corvane/MemberListSearch.h"
#include "corvane/WorkerCounts.h"
#include "database/Connection.h"
#include "database/ListIndexes.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "database/Statements.h"
#include "roll/MembershipRoll.h"

#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Lines read at a time around a line the view asks for, and the most lines kept read.
constexpr int WindowRows = 256;
// Lines read when the roll is listed: a screen and more, so that the first screen costs no more.
constexpr int FirstRows = 64;
constexpr int MostCachedRows = 16384;
// Lines read at a time by a search.
constexpr int SearchRows = 4096;
// A line within twice as many rows of a place the list keeps in the order is read or counted from it:
// a step through so many index entries at most. A line farther away leaves a place of its own.
int placeStride = 4096;

QString simplifiedClause(const QString& clause)
{
    return clause.simplified().toLower();
}

// Binds a key as the database holds it: whole numbers as integers, anything else as text, which the
// column's affinity turns back into what it stores.
void bindKey(Query& query, const QString& name, const QVariant& value)
{
    bool isInt = false;
    const int number = value.toInt(&isInt);
    if (isInt && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong))
        query.bindInteger(name, number);
    else
        query.bindText(name, value.toString());
}

// Orders two key values as the order's index holds them: NULL, then numbers, then text (with ASCII
// letters folded in a NOCASE column, otherwise by UTF-8 bytes), then blobs.
int compareKey(const QVariant& a, const QVariant& b, bool noCase)
{
    const auto storageClass = [](const QVariant& value) {
        if (value.isNull())
            return 0;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
        case QMetaType::Double:
            return 1;
        case QMetaType::QByteArray:
            return 3;
        default:
            return 2;
        }
    };
    const auto sign = [](auto x, auto y) { return int(x > y) - int(x < y); };
    const int classA = storageClass(a);
    const int classB = storageClass(b);
    if (classA != classB)
        return sign(classA, classB);
    switch (classA) {
    case 0:
        return 0;
    case 1:
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double)
            return sign(a.toLongLong(), b.toLongLong());
        return sign(a.toDouble(), b.toDouble());
    case 2:
        if (noCase)
            return compareNoCase(a, b);
        break;
    default:
        break;
    }
    const QByteArray x = classA == 3 ? a.toByteArray() : a.toString().toUtf8();
    const QByteArray y = classA == 3 ? b.toByteArray() : b.toString().toUtf8();
    const int common = int(std::min(x.size(), y.size()));
    const int bytes = common > 0 ? std::memcmp(x.constData(), y.constData(), size_t(common)) : 0;
    return bytes != 0 ? sign(bytes, 0) : sign(x.size(), y.size());
}

} // namespace

const QString& MemberListModel::nameOrder()
{
    return memberListOrder(MemberListOrder::Name);
}

const QString& MemberListModel::listStatement()
{
    return memberListSelect();
}

MemberListModel::MemberListModel(Connection& connection, Query& listQuery, QObject* parent,
                                 FlaggedPrefix prefix)
    : QAbstractListModel(parent), m_connection(connection), m_listQuery(listQuery), m_prefix(prefix)
{}

MemberListModel::~MemberListModel() = default;

void MemberListModel::setPlaceStride(int rows)
{
    placeStride = std::max(1, rows);
}

QStringList MemberListModel::missingIndexes(Connection& connection)
{
    return missingListIndexes(connection);
}

QStringList MemberListModel::retiredIndexes(Connection& connection)
{
    return retiredListIndexes(connection);
}

void MemberListModel::list(const QString& orderClause)
{
    static const Order orders[] = {
        {nameOrder(), {QStringLiteral("LastName"), QStringLiteral("Firstname")}, {true, true}},
        {memberListOrder(MemberListOrder::Company), {QStringLiteral("Company")}, {true, false}},
        {memberListOrder(MemberListOrder::JoinCor), {QStringLiteral("JoinCor")}, {false, false}},
        {memberListOrder(MemberListOrder::Zip), {QStringLiteral("Zip")}, {true, false}},
        {memberListOrder(MemberListOrder::Certificate), {QStringLiteral("Certificate")}, {false, false}},
    };
    const Order* order = nullptr;
    for (const Order& candidate : orders) {
        if (simplifiedClause(candidate.clause) == simplifiedClause(orderClause))
            order = &candidate;
    }

    // A roll unchanged since it was last listed keeps its counts in any order.
    // So do the places of its order.
    std::optional<RollCounts> known = std::exchange(m_countsAfterChange, std::nullopt);
    const bool unchanged = !known && m_followsChanges && m_connection.dataVersion() == m_dataVersion &&
                           m_connection.totalChanges() == m_changes;
    if (unchanged)
        known = RollCounts{m_count, m_flagged, m_highestId};
    if (!unchanged || order != m_order)
        m_places.clear();

    beginResetModel();
    m_runs.clear();
    m_count = 0;
    m_followsChanges = false;
    m_unreadableTold = false;
    endResetModel();
    if (!order)
        throw DatabaseError(QStringLiteral("The member list has no order \"%1\".").arg(orderClause));
    m_listQuery.setSql(listStatement() + orderClause);
    m_order = order;
    // The version read before the counts: a change landing after them lists again, never goes unseen.
    m_dataVersion = readCounts(known);
    m_changes = m_connection.totalChanges();
    m_followsChanges = true;
    const quint64 generation = ++m_fillGeneration;
    QTimer::singleShot(0, this, [this, generation] { fillPlaces(generation); });
}

// The first window of lines tells a short roll's counts; a longer roll is counted on a connection of
// its own (the counts step through a whole index), while the window keeps painting.
qint64 MemberListModel::readCounts(const std::optional<RollCounts>& known)
{
    for (int attempt = 0;; ++attempt) {
        const qint64 version = m_connection.dataVersion();
        std::vector<Row> first = readFromEnd(0, FirstRows, Direction::Forward);
        RollCounts counts;
        if (known) {
            counts = *known;
        } else if (int(first.size()) < FirstRows) {
            counts.members = qint64(first.size());
            for (const Row& row : first) {
                counts.flagged += row.flagged ? 1 : 0;
                counts.highestId = std::max<qint64>(counts.highestId, row.id);
            }
        } else {
            QWidget* window = qobject_cast<QWidget*>(QObject::parent());
            const std::optional<RollCounts> ahead =
                m_countAhead ? m_countAhead->take(window) : std::optional<RollCounts>();
            m_countAhead.reset();
            counts = ahead ? *ahead : countRoll(m_connection, window);
            // Another program changed the roll between the window and the counts: both again.
            if (m_connection.dataVersion() != version && attempt < 3)
                continue;
        }
        m_countAhead.reset();
        m_flagged = int(counts.flagged);
        m_highestId = qint32(counts.highestId);
        if (counts.members > 0) {
            beginInsertRows(QModelIndex(), 0, int(counts.members) - 1);
            m_count = int(counts.members);
            m_runs.push_back(Run{0, std::move(first)});
            endInsertRows();
        }
        return version;
    }
}

void MemberListModel::useCountAhead(std::unique_ptr<RollCountAhead> count)
{
    m_countAhead = std::move(count);
}

void MemberListModel::listByName()
{
    if (m_followsChanges && m_order && m_order->clause == nameOrder() &&
        m_connection.dataVersion() == m_dataVersion && m_connection.totalChanges() == m_changes)
        return;
    list(nameOrder());
}

bool MemberListModel::changedElsewhere() const
{
    return m_followsChanges && m_order && m_connection.dataVersion() != m_dataVersion;
}

void MemberListModel::listAgain()
{
    if (m_order)
        list(m_order->clause);
}

int MemberListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row* row = nullptr;
    try {
        row = rowAt(index.row());
    } catch (const ConnectionLostError&) {
        throw;
    } catch (const DatabaseNotOpenError&) {
        throw;
    } catch (const DatabaseError& error) {
        // Told after the paint, once: a box in the middle of painting would only bring the next paint
        // and the same failure again. The lines around stay usable.
        if (!m_unreadableTold) {
            m_unreadableTold = true;
            auto* self = const_cast<MemberListModel*>(this);
            QTimer::singleShot(0, self,
                               [self, reason = error.message()] { emit self->linesUnreadable(reason); });
        }
        return unreadableLine();
    }
    return row ? QVariant(row->line) : QVariant();
}

const QString& MemberListModel::unreadableLine()
{
    static const QString line = QStringLiteral("(this line cannot be read)");
    return line;
}

// ---- Reading windows of lines

// The lines of the rows that `rest` (a condition, the order, a limit) chooses.
QString MemberListModel::selectList(const QString& rest) const
{
    // The order's index holds every column of a line but the flag, which is read from the member's row
    // for the lines read only: the lines passed over on the way (an offset) stay in the index. SQLite
    // works out a result column only for a row it returns; the server works it out for every row it
    // passes over as well, so there the rows are chosen first and their flags read after.
    static const QString flag =
        QStringLiteral("(select Cards from CorMaster as Flag where Flag.ID = %1.ID) as cards");
    const StatementDialect dialect(m_connection);
    QString keys = QStringLiteral("%1 as ListKey0").arg(dialect.withoutIndex(m_order->keys.at(0)));
    if (m_order->keys.size() > 1)
        keys += QStringLiteral(", %1 as ListKey1").arg(dialect.withoutIndex(m_order->keys.at(1)));
    if (!dialect.computesColumnsOfSkippedRows())
        return QStringLiteral(
                   "Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, %1, %2 from CorMaster ")
                   .arg(flag.arg(QStringLiteral("CorMaster")), keys) +
               rest;
    return QStringLiteral(
               "Select ID, LastName, FirstName, YearJoin, %1, ListKey0%2 from (Select ID, LastName, "
               "FirstName, Year(JoinCor) as YearJoin, %3 from CorMaster %4) as Listed")
        .arg(flag.arg(QStringLiteral("Listed")),
             m_order->keys.size() > 1 ? QStringLiteral(", ListKey1") : QString(), keys, rest);
}

QString MemberListModel::orderBy(Direction direction) const
{
    return StatementDialect(m_connection)
        .orderBy(m_order->keys + QStringList{QStringLiteral("ID")}, direction == Direction::Backward);
}

std::vector<MemberListModel::Row> MemberListModel::readRows(Query& query) const
{
    query.open();
    std::vector<Row> rows;
    rows.reserve(size_t(query.recordCount()));
    const bool twoKeys = m_order->keys.size() > 1;
    for (int r = 0; r < query.recordCount(); ++r) {
        Row row;
        row.id = query.value(r, 0).toInt();
        row.flagged = query.value(r, 4).toBool();
        row.keys[0] = query.value(r, 5);
        if (twoKeys)
            row.keys[1] = query.value(r, 6);
        row.line = MemberListLines::line(query.value(r, 0), query.value(r, 1), query.value(r, 2),
                                         query.value(r, 3), row.flagged && m_prefix == FlaggedPrefix::Shown);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows after `from` in the order (or before it), as ranges of the order's index, nearest first:
// the same first keys and a greater next key, from the last key back to the first; NULL comes first in
// every key. `tag` ends the parameters' names, so that ranges from two rows can be combined. With
// `withoutIndex`, SQLite is kept from answering through an index of the order.
std::vector<MemberListModel::KeyRange> MemberListModel::keyRanges(const Row& from, Direction direction,
                                                                  const QString& tag, bool withoutIndex) const
{
    const int keyCount = int(m_order->keys.size());
    const bool forward = direction == Direction::Forward;
    const StatementDialect dialect(m_connection);
    const auto column = [&](const QString& name) { return withoutIndex ? dialect.withoutIndex(name) : name; };
    const auto name = [&tag](const QString& base) { return base + tag; };
    std::vector<KeyRange> pieces;
    for (int level = keyCount; level >= 0; --level) {
        KeyRange same;
        same.sameKeys = level;
        for (int k = 0; k < level; ++k) {
            const QString key = column(m_order->keys.at(k));
            if (from.keys[k].isNull()) {
                same.where += key + QStringLiteral(" is null and ");
            } else {
                same.where += key + QStringLiteral(" = :%1 and ").arg(name(QStringLiteral("Same%1").arg(k)));
                same.binds.emplace_back(name(QStringLiteral("Same%1").arg(k)), from.keys[k]);
            }
        }
        if (level == keyCount) {
            KeyRange piece = same;
            piece.where += column(QStringLiteral("ID")) +
                           (forward ? QStringLiteral(" > :") : QStringLiteral(" < :")) +
                           name(QStringLiteral("Id"));
            piece.binds.emplace_back(name(QStringLiteral("Id")), from.id);
            pieces.push_back(piece);
            continue;
        }
        const QString key = column(m_order->keys.at(level));
        const QVariant& value = from.keys[level];
        const QString beyond = name(QStringLiteral("Beyond"));
        if (forward) {
            KeyRange piece = same;
            if (value.isNull()) {
                piece.where += key + QStringLiteral(" is not null");
            } else {
                piece.where += key + QStringLiteral(" > :") + beyond;
                piece.binds.emplace_back(beyond, value);
            }
            pieces.push_back(piece);
        } else if (!value.isNull()) {
            KeyRange less = same;
            less.where += key + QStringLiteral(" < :") + beyond;
            less.binds.emplace_back(beyond, value);
            pieces.push_back(less);
            KeyRange null = same;
            null.nullKey = true;
            null.where += key + QStringLiteral(" is null");
            pieces.push_back(null);
        }
    }
    return pieces;
}

// The rows after `from` in the order (or before it, nearest first), at most `limit` of them.
std::vector<MemberListModel::Row> MemberListModel::readAfter(const Row& from, int limit,
                                                             Direction direction) const
{
    return readSkipping(from, 0, limit, direction);
}

// Rows counted in from one end of the roll: `offset` rows skipped from the first (or the last).
std::vector<MemberListModel::Row> MemberListModel::readFromEnd(int offset, int limit,
                                                               Direction direction) const
{
    Query query(m_connection,
                selectList(orderBy(direction) + QStringLiteral(" limit :Limit offset :Offset")));
    query.bindInteger(QStringLiteral("Limit"), limit);
    query.bindInteger(QStringLiteral("Offset"), offset);
    return readRows(query);
}

// The rows after `from` in the order (or before it, nearest first), the first `skip` of them passed
// over in the engine, at most `limit` of them.
std::vector<MemberListModel::Row> MemberListModel::readSkipping(const Row& from, int skip, int limit,
                                                                Direction direction) const
{
    std::vector<Row> rows;
    for (const KeyRange& piece : keyRanges(from, direction, QString(), false)) {
        if (int(rows.size()) >= limit)
            break;
        Query query(m_connection, selectList(QStringLiteral("where ") + piece.where + orderBy(direction) +
                                             QStringLiteral(" limit :Limit offset :Skip")));
        for (const auto& [name, value] : piece.binds)
            bindKey(query, name, value);
        query.bindInteger(QStringLiteral("Limit"), limit - int(rows.size()));
        query.bindInteger(QStringLiteral("Skip"), skip);
        std::vector<Row> more = readRows(query);
        if (more.empty() && skip > 0) {
            // The range holds no more rows than are to be passed over: all of them are.
            Query count(m_connection, QStringLiteral("select count(*) from (select 1 from CorMaster where ") +
                                          piece.where + QStringLiteral(" limit :Skip) as stretch"));
            for (const auto& [name, value] : piece.binds)
                bindKey(count, name, value);
            count.bindInteger(QStringLiteral("Skip"), skip);
            count.open();
            skip -= int(count.value(0, 0).toLongLong());
            continue;
        }
        skip = 0;
        std::move(more.begin(), more.end(), std::back_inserter(rows));
    }
    return rows;
}

// Keeps the first and the last member as places. False when the roll holds no member.
bool MemberListModel::placeEnds() const
{
    if (m_count == 0)
        return false;
    if (m_places.empty() || m_places.front().row != 0) {
        const std::vector<Row> first = readFromEnd(0, 1, Direction::Forward);
        if (first.empty())
            return false;
        m_places.insert(m_places.begin(), Place{0, first.front()});
    }
    if (m_places.back().row != m_count - 1) {
        const std::vector<Row> last = readFromEnd(0, 1, Direction::Backward);
        if (last.empty())
            return false;
        m_places.push_back(Place{m_count - 1, last.front()});
    }
    return true;
}

// Adds places a stride apart from the top, one at each turn of the event loop, so that the first far
// line of a new listing finds one near. Stops when the roll is listed again or changed, and at an
// error of the database, which the next line read reports.
void MemberListModel::fillPlaces(quint64 generation)
{
    try {
        if (generation != m_fillGeneration || !m_followsChanges || !m_order ||
            m_connection.dataVersion() != m_dataVersion || m_connection.totalChanges() != m_changes ||
            !placeEnds())
            return;
        for (size_t i = 0; i + 1 < m_places.size(); ++i) {
            if (m_places[i + 1].row - m_places[i].row <= 2 * placeStride)
                continue;
            const std::vector<Row> next =
                readSkipping(m_places[i].member, placeStride - 1, 1, Direction::Forward);
            if (next.empty())
                return;
            m_places.insert(m_places.begin() + qsizetype(i + 1),
                            Place{m_places[i].row + placeStride, next.front()});
            QTimer::singleShot(0, this, [this, generation] { fillPlaces(generation); });
            return;
        }
    } catch (const DatabaseError&) {
    }
}

// The lines from row `start` on, read from the nearest place before or after them. A window far
// from every place leaves one at its first line.
std::vector<MemberListModel::Row> MemberListModel::readAtRow(int start, int limit) const
{
    if (placeEnds()) {
        const auto after = std::upper_bound(m_places.begin(), m_places.end(), start,
                                            [](int row, const Place& place) { return row < place.row; });
        const Place& before = *std::prev(after);
        const int ahead = start - before.row;
        const bool holdsPlace = after != m_places.end() && after->row < start + limit;
        const int behind = after == m_places.end() || holdsPlace ? -1 : after->row - (start + limit);
        std::vector<Row> rows;
        if (holdsPlace) {
            // The lines before the place in the window and those after it, from the place.
            rows = readSkipping(after->member, 0, after->row - start, Direction::Backward);
            std::reverse(rows.begin(), rows.end());
            rows.push_back(after->member);
            std::vector<Row> more =
                readSkipping(after->member, 0, start + limit - 1 - after->row, Direction::Forward);
            std::move(more.begin(), more.end(), std::back_inserter(rows));
            return rows;
        }
        // From an end, the lines are counted in without a condition: a plain walk of the index,
        // quicker than one bounded by a key.
        const bool forward = behind < 0 || ahead <= behind;
        if (forward && before.row == 0) {
            rows = readFromEnd(start, limit, Direction::Forward);
        } else if (forward) {
            if (ahead == 0)
                rows.push_back(before.member);
            std::vector<Row> more = readSkipping(before.member, std::max(0, ahead - 1),
                                                 limit - int(rows.size()), Direction::Forward);
            std::move(more.begin(), more.end(), std::back_inserter(rows));
        } else {
            rows = after->row == m_count - 1
                       ? readFromEnd(behind + 1, limit, Direction::Backward)
                       : readSkipping(after->member, behind, limit, Direction::Backward);
            std::reverse(rows.begin(), rows.end());
        }
        if (!rows.empty()) {
            if ((forward ? ahead : behind) > 2 * placeStride && int(rows.size()) == limit)
                m_places.insert(after, Place{start, rows.front()});
            return rows;
        }
    }
    // Counted in from the nearer end.
    m_places.clear();
    const int end = std::min(m_count, start + limit);
    if (start <= m_count - end)
        return readFromEnd(start, end - start, Direction::Forward);
    std::vector<Row> rows = readFromEnd(m_count - end, end - start, Direction::Backward);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The row of a member of the roll, counted from the place before it in the order; a member far from
// every place leaves one. Compares by the program's comparison, so only on a roll file. nullopt when
// the places do not agree with the roll.
std::optional<int> MemberListModel::placedRowOf(const Row& row) const
{
    if (!placeEnds())
        return std::nullopt;
    const auto after = std::upper_bound(
        m_places.begin(), m_places.end(), row,
        [this](const Row& member, const Place& place) { return compareRows(member, place.member) < 0; });
    if (after == m_places.begin())
        return std::nullopt;
    const Place& before = *std::prev(after);
    if (before.member.id == row.id)
        return before.row;
    const int found = before.row + 1 + int(countBetween(before.member, row));
    if (after != m_places.end() && found >= after->row) {
        m_places.clear();
        return std::nullopt;
    }
    if (found - before.row > 2 * placeStride)
        m_places.insert(after, Place{found, row});
    return found;
}

std::vector<MemberListModel::Row> MemberListModel::memberRow(qint32 id) const
{
    Query query(m_connection, selectList(QStringLiteral("where ID = :Id")));
    query.bindInteger(QStringLiteral("Id"), id);
    return readRows(query);
}

const MemberListModel::Row* MemberListModel::rowAt(int row) const
{
    const auto find = [this, row]() -> const Row* {
        for (const Run& run : m_runs) {
            if (row >= run.start && row < run.end())
                return &run.rows[size_t(row - run.start)];
        }
        return nullptr;
    };
    if (const Row* found = find())
        return found;
    if (m_announcing) {
        int after = row;
        if (m_announcing->removed >= 0 && after > m_announcing->removed)
            --after;
        if (m_announcing->inserted >= 0 && after >= m_announcing->inserted)
            ++after;
        const int fromEnd = m_announcing->countAfter - 1 - after;
        const std::vector<Row> rows = after <= fromEnd ? readFromEnd(after, 1, Direction::Forward)
                                                       : readFromEnd(fromEnd, 1, Direction::Backward);
        if (rows.empty())
            return nullptr;
        m_looseRow = rows.front();
        return &m_looseRow;
    }
    fetchAround(row);
    return find();
}

// Reads the window of lines that holds the row, short of the lines already read: continued from the
// run just before it or just after it by key, otherwise from the nearest place of the order.
void MemberListModel::fetchAround(int row) const
{
    int start = row - row % WindowRows;
    int end = std::min(m_count, start + WindowRows);
    auto next = std::find_if(m_runs.begin(), m_runs.end(), [row](const Run& run) { return run.start > row; });
    Run* before = next == m_runs.begin() ? nullptr : &*std::prev(next);
    Run* after = next == m_runs.end() ? nullptr : &*next;
    if (before && before->end() > start)
        start = before->end();
    if (after && after->start < end)
        end = after->start;
    if (start >= end)
        return;

    if (before && before->end() == start) {
        std::vector<Row> rows = readAfter(before->rows.back(), end - start, Direction::Forward);
        std::move(rows.begin(), rows.end(), std::back_inserter(before->rows));
    } else if (after && after->start == end) {
        std::vector<Row> rows = readAfter(after->rows.front(), end - start, Direction::Backward);
        std::reverse(rows.begin(), rows.end());
        after->start -= int(rows.size());
        after->rows.insert(after->rows.begin(), std::make_move_iterator(rows.begin()),
                           std::make_move_iterator(rows.end()));
    } else {
        Run run;
        run.start = start;
        run.rows = readAtRow(start, end - start);
        if (!run.rows.empty())
            m_runs.insert(next, std::move(run));
    }
    // Runs that now meet become one.
    for (size_t i = 1; i < m_runs.size();) {
        if (m_runs[i - 1].end() == m_runs[i].start) {
            auto& rows = m_runs[i - 1].rows;
            rows.insert(rows.end(), std::make_move_iterator(m_runs[i].rows.begin()),
                        std::make_move_iterator(m_runs[i].rows.end()));
            m_runs.erase(m_runs.begin() + qsizetype(i));
        } else {
            ++i;
        }
    }
    trimCache(row);
}

// Forgets the lines farthest from `keepNear` until no more than the most are kept.
void MemberListModel::trimCache(int keepNear) const
{
    const auto cached = [this] {
        int total = 0;
        for (const Run& run : m_runs)
            total += int(run.rows.size());
        return total;
    };
    while (cached() > MostCachedRows) {
        const auto distance = [keepNear](const Run& run) {
            if (keepNear < run.start)
                return run.start - keepNear;
            return keepNear >= run.end() ? keepNear - run.end() + 1 : 0;
        };
        auto farthest = std::max_element(m_runs.begin(), m_runs.end(), [&](const Run& a, const Run& b) {
            return distance(a) < distance(b);
        });
        if (distance(*farthest) > 0) {
            m_runs.erase(farthest);
            continue;
        }
        // One run holds the row and is too long: keep the lines around the row.
        Run& run = *farthest;
        const int from = std::max(run.start, keepNear - MostCachedRows / 2);
        const int to = std::min(run.end(), from + MostCachedRows);
        run.rows.erase(run.rows.begin() + (to - run.start), run.rows.end());
        run.rows.erase(run.rows.begin(), run.rows.begin() + (from - run.start));
        run.start = from;
    }
}

int MemberListModel::cachedRowOf(qint32 id) const
{
    for (const Run& run : m_runs) {
        for (size_t i = 0; i < run.rows.size(); ++i) {
            if (run.rows[i].id == id)
                return run.start + int(i);
        }
    }
    return -1;
}

void MemberListModel::dropCachedRow(int row)
{
    for (auto run = m_runs.begin(); run != m_runs.end();) {
        if (row >= run->start && row < run->end()) {
            run->rows.erase(run->rows.begin() + (row - run->start));
            if (run->rows.empty()) {
                run = m_runs.erase(run);
                continue;
            }
        } else if (run->start > row) {
            --run->start;
        }
        ++run;
    }
}

void MemberListModel::cacheInsertedRow(int row, const Row& value)
{
    bool placed = false;
    for (Run& run : m_runs) {
        if (!placed && row >= run.start && row <= run.end()) {
            run.rows.insert(run.rows.begin() + (row - run.start), value);
            placed = true;
        } else if (run.start >= row) {
            ++run.start;
        }
    }
}

bool MemberListModel::sameKeys(const Row& a, const Row& b) const
{
    for (int k = 0; k < int(m_order->keys.size()); ++k) {
        if (a.keys[k] != b.keys[k] || a.keys[k].isNull() != b.keys[k].isNull())
            return false;
    }
    return true;
}

int MemberListModel::compareRows(const Row& a, const Row& b) const
{
    for (int k = 0; k < int(m_order->keys.size()); ++k) {
        if (const int order = compareKey(a.keys[k], b.keys[k], m_order->noCase[k]))
            return order;
    }
    return int(a.id > b.id) - int(a.id < b.id);
}

// The first row of the unread lines between two runs (or before the first, after the last) where the
// row lies in the order, no run holding a line next to it; counted without the line at `leavingRow`
// (read or not) when it is not -1. Each run lies wholly on one side of the row, so the runs are
// searched by halves. Where in those lines the row is does not matter: they are read when shown, by
// key from a neighbouring run or from a place.
int MemberListModel::gapRowOf(const Row& row, int leavingRow) const
{
    const auto onlyLeaving = [&](size_t i) {
        return m_runs[i].rows.size() == 1 && m_runs[i].start == leavingRow;
    };
    const auto runAfter = [&](size_t i) {
        // The leaving line is out of the order: a run of it alone takes a neighbour's side.
        if (onlyLeaving(i)) {
            if (i + 1 < m_runs.size())
                ++i;
            else if (i > 0)
                --i;
            else
                return true;
        }
        const Run& run = m_runs[i];
        return compareRows(run.start != leavingRow ? run.rows.front() : run.rows.back(), row) > 0;
    };
    size_t low = 0;
    size_t high = m_runs.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (runAfter(middle))
            high = middle;
        else
            low = middle + 1;
    }
    if (low == 0)
        return 0;
    const int gap = m_runs[low - 1].end();
    return leavingRow >= 0 && leavingRow < gap ? gap - 1 : gap;
}

void MemberListModel::shiftRunsFrom(int row)
{
    for (Run& run : m_runs) {
        if (run.start >= row)
            ++run.start;
    }
}

// ---- Following a change

// The member's old line is the one read, or else lies among the unread lines where its key as noted
// before the change puts it; its new place is next to its neighbours in the order when one of them
// has been read, otherwise among the unread lines where its new key lies. A member changed or deleted
// whose line was neither read nor noted, or any other change since the list was made, means listing
// again.
void MemberListModel::listenTo(const MembershipRoll& roll)
{
    connect(&roll, &MembershipRoll::memberAboutToChange, this, &MemberListModel::memberAboutToChange);
    connect(&roll, &MembershipRoll::memberChanged, this, &MemberListModel::followMemberChange);
}

MemberListModel::Row MemberListModel::rowOfRecord(const RollRecord& stored) const
{
    Row row;
    row.id = stored.value(QStringLiteral("ID")).toInt();
    row.flagged = stored.value(QStringLiteral("Cards")).toBool();
    for (qsizetype key = 0; key < m_order->keys.size(); ++key) {
        row.keys[key] = StatementDialect(m_connection).indexedValue(stored.value(m_order->keys.at(key)));
    }
    const QVariant joinCor = stored.value(QStringLiteral("JoinCor"));
    row.line =
        MemberListLines::line(stored.value(QStringLiteral("ID")), stored.value(QStringLiteral("LastName")),
                              stored.value(QStringLiteral("Firstname")),
                              joinCor.isNull() ? QVariant() : QVariant(joinCor.toDateTime().date().year()),
                              row.flagged && m_prefix == FlaggedPrefix::Shown);
    return row;
}

void MemberListModel::memberAboutToChange(qint32 id, const RollRecord& stored)
{
    m_beforeChange.reset();
    if (!m_followsChanges || !m_order || stored.isEmpty())
        return;
    m_beforeChange = rowOfRecord(stored);
    if (m_beforeChange->id != id)
        m_beforeChange.reset();
}

void MemberListModel::followMemberChange(qint32 id, qint64 changes)
{
    // Called from the roll object's notice: nothing may unwind through it. A list that cannot follow is
    // listed again when it is next listed.
    try {
        carryMemberChange(id, changes);
    } catch (const std::exception&) {
        m_beforeChange.reset();
        m_followsChanges = false;
        m_places.clear();
    }
}

void MemberListModel::carryMemberChange(qint32 id, qint64 changes)
{
    const std::optional<Row> before = std::exchange(m_beforeChange, std::nullopt);
    if (!m_followsChanges || !m_order)
        return;
    if (m_connection.dataVersion() != m_dataVersion || m_connection.totalChanges() != m_changes + changes) {
        m_followsChanges = false;
        m_places.clear();
        return;
    }
    const int readRow = cachedRowOf(id);
    const std::vector<Row> found = memberRow(id);
    // A member never listed before has an ID above every one listed: IDs are never used twice.
    const bool added = readRow < 0 && id > m_highestId && !found.empty();
    // Lines among unread ones are placed by the program's own comparison, which is SQLite's; a
    // server orders text by its collation, so there such a change lists again.
    const bool placesByKey = StatementDialect(m_connection).placesByKey();
    const bool noted = before && before->id == id && placesByKey;
    if (readRow < 0 && !added && !noted) {
        // Listed again; the number of members is known, the flagged ones are counted.
        const qint64 flagged = countFlagged(m_connection, qobject_cast<QWidget*>(QObject::parent()));
        m_countsAfterChange = RollCounts{m_count - (found.empty() ? 1 : 0), flagged, m_highestId};
        list(m_order->clause);
        return;
    }

    std::optional<Row> old;
    int oldRow = -1;
    if (readRow >= 0) {
        old = *rowAt(readRow);
        oldRow = readRow;
    } else if (!added) {
        old = *before;
        oldRow = gapRowOf(*before, -1);
    }
    const int oldFlagged = old && old->flagged ? 1 : 0;
    const auto replaceRead = [this, readRow](const Row& now) {
        for (Run& run : m_runs) {
            if (readRow >= run.start && readRow < run.end())
                run.rows[size_t(readRow - run.start)] = now;
        }
    };
    if (found.empty()) {
        followInPlaces(old, oldRow, readRow < 0, nullptr, -1, false);
        announce({oldRow, -1, m_count - 1});
        beginRemoveRows(QModelIndex(), oldRow, oldRow);
        dropCachedRow(oldRow);
        --m_count;
        m_announcing.reset();
        endRemoveRows();
        m_flagged -= oldFlagged;
        m_changes = m_connection.totalChanges();
        return;
    }

    const Row& now = found.front();
    m_flagged += (now.flagged ? 1 : 0) - oldFlagged;
    m_highestId = std::max(m_highestId, id);
    m_changes = m_connection.totalChanges();
    if (old && sameKeys(*old, now)) {
        for (Place& place : m_places) {
            if (place.member.id == id)
                place.member = now;
        }
        replaceRead(now);
        emit dataChanged(index(oldRow), index(oldRow));
        return;
    }

    // The new row among the others: the old line taken out, the member placed after its predecessor.
    const int others = m_count - (old ? 1 : 0);
    const auto withoutOld = [oldRow](int row) { return oldRow >= 0 && oldRow < row ? row - 1 : row; };
    int newRow = -1;
    bool unread = false;
    const std::vector<Row> previous = readAfter(now, 1, Direction::Backward);
    const std::vector<Row> following = readAfter(now, 1, Direction::Forward);
    if (previous.empty()) {
        newRow = 0;
    } else if (following.empty()) {
        newRow = others;
    } else if (const int at = cachedRowOf(previous.front().id); at >= 0) {
        newRow = withoutOld(at) + 1;
    } else if (const int next = cachedRowOf(following.front().id); next >= 0) {
        newRow = withoutOld(next);
    } else if (placesByKey) {
        newRow = gapRowOf(now, oldRow);
        unread = true;
    } else {
        m_countsAfterChange = RollCounts{m_count + (old ? 0 : 1), m_flagged, m_highestId};
        list(m_order->clause);
        return;
    }
    followInPlaces(old, oldRow, readRow < 0, &now, newRow, unread);
    // A line placed among unread lines is not kept: the runs after it move down one row.
    const auto place = [this, unread, &now](int row) {
        if (unread)
            shiftRunsFrom(row);
        else
            cacheInsertedRow(row, now);
    };

    if (old && newRow == oldRow) {
        if (unread) {
            dropCachedRow(oldRow);
            place(newRow);
        } else {
            replaceRead(now);
        }
        emit dataChanged(index(oldRow), index(oldRow));
    } else if (old) {
        announce({oldRow, newRow, m_count});
        beginMoveRows(QModelIndex(), oldRow, oldRow, QModelIndex(), newRow > oldRow ? newRow + 1 : newRow);
        dropCachedRow(oldRow);
        place(newRow);
        m_announcing.reset();
        endMoveRows();
    } else {
        announce({-1, newRow, m_count + 1});
        beginInsertRows(QModelIndex(), newRow, newRow);
        place(newRow);
        ++m_count;
        m_announcing.reset();
        endInsertRows();
    }
}

// Moves the places after a member's old line up a row and those after its new line down a row,
// counting by rows where the line stands among lines read, by key where it stands among unread lines
// (a row found there is only somewhere among them). `newRow` counts the rows without the old line.
// The member's own place is dropped: a longer stretch is counted where it was.
void MemberListModel::followInPlaces(const std::optional<Row>& old, int oldRow, bool oldByKey, const Row* now,
                                     int newRow, bool newByKey)
{
    const qint32 id = old ? old->id : now->id;
    std::erase_if(m_places, [id](const Place& place) { return place.member.id == id; });
    for (Place& place : m_places) {
        if (old)
            place.row -= (oldByKey ? compareRows(*old, place.member) < 0 : oldRow < place.row) ? 1 : 0;
        if (now)
            place.row += (newByKey ? compareRows(*now, place.member) < 0 : newRow <= place.row) ? 1 : 0;
    }
}

// ---- Searching

QModelIndexList MemberListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                       Qt::MatchFlags flags) const
{
    const int matchType = int(flags & Qt::MatchTypeMask);
    const bool plainText = matchType == Qt::MatchExactly || matchType == Qt::MatchFixedString ||
                           matchType == Qt::MatchStartsWith || matchType == Qt::MatchEndsWith ||
                           matchType == Qt::MatchContains;
    if (role != Qt::DisplayRole || !plainText || !m_order ||
        !checkIndex(start, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QAbstractListModel::match(start, role, value, hits, flags);

    const QString text = value.toString();
    const Qt::CaseSensitivity cs =
        flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto matches = [&](const QString& line) {
        switch (matchType) {
        case Qt::MatchExactly:
            return line == text;
        case Qt::MatchStartsWith:
            return line.startsWith(text, cs);
        case Qt::MatchEndsWith:
            return line.endsWith(text, cs);
        case Qt::MatchContains:
            return line.contains(text, cs);
        default:
            return line.compare(text, cs) == 0;
        }
    };

    if (matchType == Qt::MatchStartsWith && hits == 1) {
        if (const std::optional<int> row = seekLine(start.row(), text, cs, flags.testFlag(Qt::MatchWrap)))
            return *row >= 0 ? QModelIndexList{index(*row)} : QModelIndexList();
    }

    QModelIndexList found;
    const auto enough = [&] { return hits >= 0 && found.size() >= hits; };
    const auto scan = [&](int from, int to) {
        if (from >= to)
            return;
        const Row* first = rowAt(from);
        if (!first)
            return;
        Row last = *first;
        int row = from;
        if (matches(last.line))
            found.append(index(row));
        for (++row; row < to && !enough();) {
            const std::vector<Row> rows = readAfter(last, std::min(SearchRows, to - row), Direction::Forward);
            if (rows.empty())
                return;
            for (const Row& candidate : rows) {
                if (matches(candidate.line)) {
                    found.append(index(row));
                    if (enough())
                        return;
                }
                ++row;
            }
            last = rows.back();
        }
    };
    scan(start.row(), m_count);
    if (flags.testFlag(Qt::MatchWrap) && !enough())
        scan(0, start.row());
    return found;
}

// The first line from `startRow` on (then from the top, with `wrap`) that starts with the text, found
// from what the text tells of the member (the ID and the flag, see LineCandidates) instead of reading
// the lines in between: the first such member after the starting line in the order, one read per range
// of the order's index, then its row counted. nullopt when the text is not worked out that way, -1 when
// no line starts with it.
// Few such members (a number of several digits, an ID written whole) are read by their IDs, in the
// order; many (a digit or two, the flagged members' prefix) lie close together in any order, and the
// order's index is walked to the first. On a server, which compares by its own collation and plans by
// its own statistics, the statement says what is wanted and the server chooses. The row is counted
// from the place before it in the order, read from the index alone (on a server from the starting
// line, or from the top when the search wrapped).
std::optional<int> MemberListModel::seekLine(int startRow, const QString& text, Qt::CaseSensitivity cs,
                                             bool wrap) const
{
    const Row* startLine = rowAt(startRow);
    if (!startLine)
        return std::nullopt;
    if (startLine->line.startsWith(text, cs))
        return startRow;
    const Row from = *startLine;

    // Each in a statement of its own: the engine answers each from one end of the key.
    Query lowest(m_connection, QStringLiteral("select min(ID) from CorMaster"));
    lowest.open();
    Query highest(m_connection, QStringLiteral("select max(ID) from CorMaster"));
    highest.open();
    const LineCandidates candidates =
        lineCandidates(text, cs, m_prefix == FlaggedPrefix::Shown, lowest.value(0, 0).toLongLong(),
                       highest.value(0, 0).toLongLong());
    if (candidates.kind == LineCandidates::Kind::Unknown)
        return std::nullopt;
    if (candidates.kind == LineCandidates::Kind::None || (candidates.flagged == true && m_flagged == 0))
        return -1;
    qint64 most = candidates.mostMembers();
    if (most < 0)
        most = candidates.flagged == true ? m_flagged : m_count;
    // Reading them by ID costs one row each; walking the order's index to the first costs about the
    // lines between, the roll's size over their number: both about the root of the roll's size.
    const StatementDialect dialect(m_connection);
    const bool byId = most * most <= 16 * qint64(m_count) && dialect.takesIndexHints();

    // The candidates as a condition. Where the engine takes the hint, a term kept from choosing the
    // index: read by their IDs (or, all flagged ones, by the flagged members' index), nothing else is
    // used; walking the order's index, only that is.
    const auto noIndex = [&](const QString& term) { return dialect.withoutIndex(term); };
    const auto plus = [&](const QString& term) { return byId ? term : noIndex(term); };
    KeyRange condition;
    QStringList conditions;
    if (candidates.flagged) {
        const QString flag =
            byId && candidates.ids.empty() ? QStringLiteral("Cards") : noIndex(QStringLiteral("Cards"));
        conditions.append(flag + (*candidates.flagged ? QStringLiteral(" <> 0") : QStringLiteral(" = 0")));
    }
    QStringList idRanges;
    for (size_t i = 0; i < candidates.ids.size(); ++i) {
        const QString low = QStringLiteral("Low%1").arg(i);
        const QString high = QStringLiteral("High%1").arg(i);
        idRanges.append(QStringLiteral("%1 between :%2 and :%3").arg(plus(QStringLiteral("ID")), low, high));
        condition.binds.emplace_back(low, candidates.ids[i].first);
        condition.binds.emplace_back(high, candidates.ids[i].second);
    }
    if (!idRanges.isEmpty())
        conditions.append(QLatin1Char('(') + idRanges.join(QStringLiteral(" or ")) + QLatin1Char(')'));
    condition.where = conditions.join(QStringLiteral(" and "));
    if (condition.where.isEmpty())
        return std::nullopt;

    const auto firstWhere = [&](const std::vector<KeyRange>& ranges) -> std::optional<Row> {
        QString order = orderBy(Direction::Forward);
        if (byId) {
            QStringList terms;
            for (const QString& key : m_order->keys + QStringList{QStringLiteral("ID")})
                terms.append(noIndex(key));
            order = dialect.orderBy(terms);
        }
        QString where = condition.where;
        for (const KeyRange& range : ranges)
            where += QStringLiteral(" and (") + range.where + QLatin1Char(')');
        Query query(m_connection,
                    selectList(QStringLiteral("where ") + where + order + QStringLiteral(" limit 1")));
        for (const auto& [name, value] : condition.binds)
            query.bindInteger(name, qint32(value.toLongLong()));
        for (const KeyRange& range : ranges) {
            for (const auto& [name, value] : range.binds)
                bindKey(query, name, value);
        }
        std::vector<Row> rows = readRows(query);
        return rows.empty() ? std::nullopt : std::optional<Row>(std::move(rows.front()));
    };

    std::optional<Row> found;
    for (const KeyRange& range : keyRanges(from, Direction::Forward, QString(), byId)) {
        if ((found = firstWhere({range})))
            break;
    }
    const bool wrapped = !found;
    if (!found && wrap)
        found = firstWhere({});
    if (!found)
        return -1;
    // Not the line the text was worked out for: search line by line.
    if (!found->line.startsWith(text, cs))
        return std::nullopt;

    // A line read before stands where it was read.
    if (const int read = cachedRowOf(found->id); read >= 0)
        return read;
    // On a roll file its row is counted from the place before it. A server compares text by its own
    // collation, which the program cannot: there the lines before it are counted from the top or from
    // the starting line, steps through the order's index.
    if (dialect.placesByKey()) {
        const std::optional<int> row = placedRowOf(*found);
        if (!row || *row >= m_count)
            return std::nullopt;
        cacheFoundRow(*row, *found);
        return *row;
    }
    std::vector<std::vector<KeyRange>> counts;
    const std::vector<KeyRange> before = keyRanges(*found, Direction::Backward, QStringLiteral("B"), false);
    for (const KeyRange& range : before) {
        if (wrapped) {
            counts.push_back({range});
            continue;
        }
        for (const KeyRange& after : keyRanges(from, Direction::Forward, QStringLiteral("A"), false))
            counts.push_back({after, range});
    }
    const qint64 row = (wrapped ? 0 : startRow + 1) + countLines(counts);
    if (row >= m_count)
        return std::nullopt;
    cacheFoundRow(int(row), *found);
    return int(row);
}

// Keeps a line found away from those read as a run of its own, so that the lines around it are read
// by key from it.
void MemberListModel::cacheFoundRow(int row, const Row& value) const
{
    auto next = std::find_if(m_runs.begin(), m_runs.end(), [row](const Run& run) { return run.end() > row; });
    if (next != m_runs.end() && next->start <= row)
        return;
    next = m_runs.insert(next, Run{row, {value}});
    if (std::next(next) != m_runs.end() && std::next(next)->start == row + 1) {
        next->rows.insert(next->rows.end(), std::make_move_iterator(std::next(next)->rows.begin()),
                          std::make_move_iterator(std::next(next)->rows.end()));
        m_runs.erase(std::next(next));
    }
    if (next != m_runs.begin() && std::prev(next)->end() == row) {
        auto previous = std::prev(next);
        previous->rows.insert(previous->rows.end(), std::make_move_iterator(next->rows.begin()),
                              std::make_move_iterator(next->rows.end()));
        m_runs.erase(next);
    }
    trimCache(row);
}

// The number of rows strictly between two rows of the order, `from` before `to`, read from the
// order's index alone: those after `from` that share its keys up to the first where the two differ,
// those between the two in that key, and those before `to` that share its keys that far. Compares by
// the program's comparison, so only on a roll file.
qint64 MemberListModel::countBetween(const Row& from, const Row& to) const
{
    const int keyCount = int(m_order->keys.size());
    int differ = 0;
    while (differ < keyCount && compareKey(from.keys[differ], to.keys[differ], m_order->noCase[differ]) == 0)
        ++differ;
    const std::vector<KeyRange> after = keyRanges(from, Direction::Forward, QStringLiteral("A"), false);
    const std::vector<KeyRange> before = keyRanges(to, Direction::Backward, QStringLiteral("B"), false);
    std::vector<std::vector<KeyRange>> pieces;
    for (const KeyRange& first : after) {
        if (first.sameKeys > differ && differ < keyCount) {
            pieces.push_back({first});
        } else if (first.sameKeys == differ) {
            for (const KeyRange& second : before) {
                if (second.sameKeys == differ && !second.nullKey)
                    pieces.push_back({first, second});
            }
        }
    }
    for (const KeyRange& second : before) {
        if (second.sameKeys > differ && differ < keyCount)
            pieces.push_back({second});
    }
    return countLines(pieces);
}

// The number of members in all the pieces (each the members in all its ranges), read from the order's
// index alone. (On a connection of its own with a small page cache, as the counts of the roll run, it
// was slower: these are ranges of the index stepped entry by entry, not a whole index counted by pages.)
qint64 MemberListModel::countLines(const std::vector<std::vector<KeyRange>>& pieces) const
{
    qint64 total = 0;
    for (const std::vector<KeyRange>& ranges : pieces) {
        QStringList where;
        for (const KeyRange& range : ranges)
            where.append(QLatin1Char('(') + range.where + QLatin1Char(')'));
        Query query(m_connection, QStringLiteral("select count(*) from CorMaster where ") +
                                      where.join(QStringLiteral(" and ")));
        for (const KeyRange& range : ranges) {
            for (const auto& [name, value] : range.binds)
                bindKey(query, name, value);
        }
        query.open();
        total += query.value(0, 0).toLongLong();
    }
    return total;
}
