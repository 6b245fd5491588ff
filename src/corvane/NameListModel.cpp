/*
 * Lists a table's rows as lines of ID, last name and first name, ordered by last name, first name
 * and ID, without holding the whole table. list() counts the rows with one statement, and rowAt()
 * reads rows on demand in windows of 256, keeping at most 64 windows. A window next to one already
 * read is continued from that neighbour's edge row through key ranges from rangesBeside(); an
 * isolated window is read by offset from the nearer end. seekLine() gives match() a fast
 * starts-with search: lineCandidates() turns the text into ID ranges, the next matching row is
 * read through key ranges, and its row number is found by counting.
 */
#include "corvane/NameListModel.h"

#include "corvane/MemberListSearch.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/RollChanges.h"
#include "database/Statements.h"
#include "roll/MembershipRoll.h"

#include <QStringBuilder>
#include <QTimer>
#include <algorithm>

namespace {

// Window k holds rows k times 256 up to the next window's start, so row 600 is entry 88 of window
// 2.
constexpr int WindowRows = 256;
// The most windows kept read: those farthest from the one asked for are dropped first.
constexpr int MostWindows = 64;

} // namespace

// The model keeps a reference to the connection, so the connection must outlive it. Nothing is
// read until list() is called.
NameListModel::NameListModel(Connection& connection, Table table, QObject* parent)
    : QAbstractListModel(parent), m_connection(connection), m_table(std::move(table))
{}

qint64 NameListModel::list(bool upToHighestId)
{
    // The reset drops every window and clears m_listingAgain, so a relisting already posted by
    // rowAt or followNonMemberChanges finds the flag down and does nothing.
    beginResetModel();
    m_windows.clear();
    m_count = 0;
    m_highestId.reset();
    m_listingAgain = false;
    m_listed = false;
    endResetModel();
    m_dataVersion = m_connection.dataVersion();
    // One statement reads both, so they describe the same rows.
    Query counts(
        m_connection,
        QStringLiteral("select count(*) as Lines, max(%1) as Highest from %2").arg(m_table.id, m_table.name));
    counts.open();
    // On an empty table max() is NULL, which toLongLong() reads as 0.
    const qint64 highest = counts.value(0, 1).toLongLong();
    // With the cap set, every later read adds id <= Highest, so rows added afterwards stay out and
    // the count stays true. A capped list is also never relisted because of data-version changes.
    if (upToHighestId)
        m_highestId = highest;
    m_listed = true;
    const int lines = counts.value(0, 0).toInt();
    if (lines > 0) {
        beginInsertRows(QModelIndex(), 0, lines - 1);
        m_count = lines;
        endInsertRows();
        // The first screen is read with the list: it is the one shown first.
        rowAt(0);
    }
    return highest;
}

void NameListModel::followNonMemberChanges(const MembershipRoll& roll)
{
    // A burst of changes collapses into one listing: the first change sets the flag and posts a
    // zero-delay call, later ones return early, and list() clears the flag.
    connect(&roll, &MembershipRoll::nonMemberChanged, this, [this] {
        if (m_listingAgain)
            return;
        m_listingAgain = true;
        QTimer::singleShot(0, this, [this] {
            if (m_listingAgain)
                list();
        });
    });
}

void NameListModel::followOtherDesks(RollChanges& changes, std::function<bool()> listAgain)
{
    m_listAgainForOthers = std::move(listAgain);
    m_otherDesks = &changes;
    m_othersLook = new QTimer(this);
    m_othersLook->setSingleShot(true);
    connect(m_othersLook, &QTimer::timeout, this, &NameListModel::lookAtOtherDesks);
    // An empty table name stands for any table; other names are compared ignoring case.
    connect(&changes, &RollChanges::changedElsewhere, this, [this](const QString& table) {
        if (!table.isEmpty() && table.compare(m_table.name, Qt::CaseInsensitive) != 0)
            return;
        // A new change starts a fresh round of retries. A look that is already pending is not
        // restarted, so a burst of changes gives one look.
        m_failedLooks = 0;
        if (!m_othersLook->isActive())
            m_othersLook->start(0);
    });
}

void NameListModel::lookAtOtherDesks()
{
    // How soon a list that could not be made again (a box waited, the session was found gone) tries
    // again, and how often after a failure.
    constexpr int AgainMs = 500;
    constexpr int MostFailedLooks = 3;
    try {
        // The callback runs only when a look is needed: before the first listing, or when an
        // uncapped list with no relisting pending sees a changed data version. If the callback
        // returns false, the look is tried again after 500 ms.
        if ((!m_listed || (!m_highestId && !m_listingAgain && m_connection.dataVersion() != m_dataVersion)) &&
            !m_listAgainForOthers())
            m_othersLook->start(AgainMs);
    } catch (const std::exception&) {
        // Told when the list was made, or by the step the user takes next. The first statement after the
        // server ended the session finds it gone, the next connects again: tried again a few times while
        // the roll is within reach, and otherwise at the next change.
        if (m_failedLooks++ < MostFailedLooks && m_otherDesks->rollWithinReach())
            m_othersLook->start(AgainMs);
    }
}

int NameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant NameListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A window can hold fewer rows than the count expects, for example after rows were deleted
    // elsewhere. Such a row has no line.
    const Row* row = rowAt(index.row());
    return row ? QVariant(row->line) : QVariant();
}

// The rows after (or before) `row` in the order, as ranges of the name index, nearest first; NULL
// comes first in each name. `tag` ends the parameters' names, so that two rows' ranges can be combined.
std::vector<NameListModel::Range> NameListModel::rangesBeside(const Row& row, bool after,
                                                              const QString& tag) const
{
    // Level 2 keeps both names and moves by id, level 1 keeps the last name and moves past the
    // first name, and level 0 moves past the last name. The ranges are therefore disjoint and
    // together hold every row on that side.
    const QString keys[] = {m_table.last, m_table.first};
    const QVariant values[] = {row.last, row.first};
    std::vector<Range> ranges;
    for (int level = 2; level >= 0; --level) {
        Range same;
        for (int k = 0; k < level; ++k) {
            if (values[k].isNull()) {
                // In SQL, NULL equals nothing, so a null key is matched with is null instead of a
                // bound value.
                same.where += keys[k] + QStringLiteral(" is null and ");
            } else {
                same.where += keys[k] + QStringLiteral(" = :Same%1%2 and ").arg(k).arg(tag);
                same.binds.emplace_back(QStringLiteral("Same%1").arg(k) + tag, values[k]);
            }
        }
        if (level == 2) {
            same.where += m_table.id + (after ? QStringLiteral(" > :Id") : QStringLiteral(" < :Id")) + tag;
            same.binds.emplace_back(QStringLiteral("Id") + tag, row.id);
            ranges.push_back(same);
        } else if (after) {
            Range range = same;
            // NULL sorts first, so every non-null value lies after a null one. For row 7 with last
            // name Ng and no first name, the second range is: last = Ng and first is not null.
            if (values[level].isNull()) {
                range.where += keys[level] + QStringLiteral(" is not null");
            } else {
                range.where += keys[level] + QStringLiteral(" > :Beyond") + tag;
                range.binds.emplace_back(QStringLiteral("Beyond") + tag, values[level]);
            }
            ranges.push_back(range);
        } else if (!values[level].isNull()) {
            Range less = same;
            less.where += keys[level] + QStringLiteral(" < :Beyond") + tag;
            less.binds.emplace_back(QStringLiteral("Beyond") + tag, values[level]);
            ranges.push_back(less);
            Range null = same;
            null.where += keys[level] + QStringLiteral(" is null");
            ranges.push_back(null);
        }
    }
    return ranges;
}

void NameListModel::bindRange(Query& query, const Range& range) const
{
    for (const auto& [name, value] : range.binds) {
        if (value.typeId() == QMetaType::LongLong)
            query.bindInteger(name, qint32(value.toLongLong()));
        else
            query.bindText(name, value.toString());
    }
    // Any statement run with the cap set must contain :Highest; read() and seekLine's count both
    // add that condition.
    if (m_highestId)
        query.bindInteger(QStringLiteral("Highest"), qint32(*m_highestId));
}

std::vector<NameListModel::Row> NameListModel::read(const Range& range, bool backward, int limit,
                                                    int offset) const
{
    QStringList conditions;
    if (!range.where.isEmpty())
        conditions.append(range.where);
    if (m_highestId)
        conditions.append(m_table.id + QStringLiteral(" <= :Highest"));
    QString sql = QStringLiteral("select %1, %2, %3 from %4 ")
                      .arg(m_table.id, m_table.last, m_table.first, m_table.name);
    if (!conditions.isEmpty())
        sql += QStringLiteral("where ") + conditions.join(QStringLiteral(" and "));
    // A backward read sorts descending, so the rows nearest the starting point come first.
    sql += StatementDialect(m_connection).orderBy({m_table.last, m_table.first, m_table.id}, backward) +
           QStringLiteral(" limit :Limit offset :Offset");
    Query query(m_connection, sql);
    bindRange(query, range);
    query.bindInteger(QStringLiteral("Limit"), limit);
    query.bindInteger(QStringLiteral("Offset"), offset);
    query.open();
    std::vector<Row> rows;
    rows.reserve(size_t(query.recordCount()));
    for (int r = 0; r < query.recordCount(); ++r) {
        Row row{query.value(r, 0).toLongLong(), query.value(r, 1), query.value(r, 2), QString()};
        row.line = displayText(query.value(r, 0)) % QLatin1Char(' ') % displayText(row.last) %
                   QLatin1Char(' ') % displayText(row.first);
        rows.push_back(std::move(row));
    }
    return rows;
}

const NameListModel::Row* NameListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const int window = row / WindowRows;
    auto found = m_windows.find(window);
    if (found == m_windows.end()) {
        // A version change seen on a cache miss posts a relisting, but the window is still read
        // now so the view gets an answer at once.
        if (!m_highestId && !m_listingAgain && m_connection.dataVersion() != m_dataVersion) {
            m_listingAgain = true;
            // Reading lines is const to the view; listing again is the model's own later step.
            auto* self = const_cast<NameListModel*>(this);
            QTimer::singleShot(0, self, [self] {
                if (self->m_listingAgain)
                    self->list();
            });
        }
        const int start = window * WindowRows;
        const int size = std::min(WindowRows, m_count - start);
        std::vector<Row> rows;
        const auto before = m_windows.find(window - 1);
        const auto after = m_windows.find(window + 1);
        const auto byKey = [&](const Row& from, bool forward) {
            for (const Range& range : rangesBeside(from, forward)) {
                if (int(rows.size()) >= size)
                    break;
                std::vector<Row> more = read(range, !forward, size - int(rows.size()));
                std::move(more.begin(), more.end(), std::back_inserter(rows));
            }
            if (!forward)
                std::reverse(rows.begin(), rows.end());
        };
        // A neighbouring window that is already read is continued from its edge row through key
        // ranges, so the two windows join in order without an offset scan. A backward read is
        // reversed into list order.
        if (before != m_windows.end() && !before->second.empty()) {
            byKey(before->second.back(), true);
        } else if (after != m_windows.end() && !after->second.empty()) {
            byKey(after->second.front(), false);
        } else if (start <= m_count - start - size) {
            rows = read({}, false, size, start);
        } else {
            rows = read({}, true, size, m_count - start - size);
            std::reverse(rows.begin(), rows.end());
        }
        // The map is sorted, so the farthest window is always at one of its two ends; on a tie the
        // last one is dropped. This loop leaves room so that at most 64 windows remain once the
        // new one is added.
        while (int(m_windows.size()) >= MostWindows) {
            const auto farthest = std::abs(m_windows.begin()->first - window) >
                                          std::abs(std::prev(m_windows.end())->first - window)
                                      ? m_windows.begin()
                                      : std::prev(m_windows.end());
            m_windows.erase(farthest);
        }
        found = m_windows.emplace(window, std::move(rows)).first;
    }
    const size_t at = size_t(row - window * WindowRows);
    // If the table shrank, a window may hold fewer rows than planned, and the missing rows have no
    // line.
    return at < found->second.size() ? &found->second[at] : nullptr;
}

QModelIndexList NameListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const
{
    // Only a single-hit starts-with search on the display text is answered here. Any other query,
    // or a text that seekLine cannot work out, goes to the base match, which reads line by line.
    if (role == Qt::DisplayRole && hits == 1 && (flags & Qt::MatchTypeMask) == Qt::MatchStartsWith &&
        checkIndex(start, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        const Qt::CaseSensitivity cs =
            flags.testFlag(Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (const std::optional<int> row =
                seekLine(start.row(), value.toString(), cs, flags.testFlag(Qt::MatchWrap)))
            return *row >= 0 ? QModelIndexList{index(*row)} : QModelIndexList();
    }
    return QAbstractListModel::match(start, role, value, hits, flags);
}

// nullopt when the text is not worked out from the IDs (see LineCandidates), -1 when no line starts
// with it.
std::optional<int> NameListModel::seekLine(int startRow, const QString& text, Qt::CaseSensitivity cs,
                                           bool wrap) const
{
    const Row* startLine = rowAt(startRow);
    if (!startLine)
        return std::nullopt;
    // The starting line counts as a match, so typing more letters keeps the line already found.
    if (startLine->line.startsWith(text, cs))
        return startRow;
    const Row from = *startLine;
    // Each in a statement of its own: the engine answers each from one end of the key.
    Query lowest(m_connection, QStringLiteral("select min(%1) from %2").arg(m_table.id, m_table.name));
    lowest.open();
    Query highest(m_connection, QStringLiteral("select max(%1) from %2").arg(m_table.id, m_table.name));
    highest.open();
    const LineCandidates candidates =
        lineCandidates(text, cs, false, lowest.value(0, 0).toLongLong(), highest.value(0, 0).toLongLong());
    if (candidates.kind == LineCandidates::Kind::Unknown)
        return std::nullopt;
    if (candidates.kind == LineCandidates::Kind::None || candidates.ids.empty())
        return -1;
    Range condition;
    QStringList ids;
    for (size_t i = 0; i < candidates.ids.size(); ++i) {
        ids.append(QStringLiteral("%1 between :Low%2 and :High%2").arg(m_table.id).arg(i));
        condition.binds.emplace_back(QStringLiteral("Low%1").arg(i), candidates.ids[i].first);
        condition.binds.emplace_back(QStringLiteral("High%1").arg(i), candidates.ids[i].second);
    }
    // The ranges are joined into one condition, for example (ID between :Low0 and :High0 or ID
    // between :Low1 and :High1).
    condition.where = QLatin1Char('(') + ids.join(QStringLiteral(" or ")) + QLatin1Char(')');
    const auto with = [&condition](const Range& range) {
        Range both = condition;
        if (!range.where.isEmpty())
            both.where += QStringLiteral(" and (") + range.where + QLatin1Char(')');
        both.binds.insert(both.binds.end(), range.binds.begin(), range.binds.end());
        return both;
    };

    std::optional<Row> found;
    // The ranges after the starting line are tried nearest first, and each is asked for its first
    // candidate row, so the first hit is the next candidate in list order.
    for (const Range& range : rangesBeside(from, true)) {
        if (std::vector<Row> rows = read(with(range), false, 1); !rows.empty()) {
            found = std::move(rows.front());
            break;
        }
    }
    // wrapped records that no candidate came after the start, before the search from the top is
    // made. It decides how the row is counted below.
    const bool wrapped = !found;
    if (!found && wrap) {
        if (std::vector<Row> rows = read(condition, false, 1); !rows.empty())
            found = std::move(rows.front());
    }
    if (!found)
        return -1;
    if (!found->line.startsWith(text, cs))
        return std::nullopt;

    // Its row: the lines before it, from the top or from the starting line.
    const auto count = [this](const Range& range) {
        QString sql = QStringLiteral("select count(*) from %1 where ").arg(m_table.name) + range.where;
        if (m_highestId)
            sql += QStringLiteral(" and %1 <= :Highest").arg(m_table.id);
        Query query(m_connection, sql);
        bindRange(query, range);
        query.open();
        return query.value(0, 0).toLongLong();
    };
    // After a wrap, the row is the number of rows before the found one. Otherwise it is the start
    // row plus one plus the rows lying both after the start and before the found row. Each family
    // of ranges is disjoint, so summing every pairwise intersection counts each such row once:
    // three rows between start row 40 and the hit give 44.
    qint64 row = wrapped ? 0 : startRow + 1;
    for (const Range& before : rangesBeside(*found, false, QStringLiteral("B"))) {
        if (wrapped) {
            row += count(before);
            continue;
        }
        // The tags A and B keep the two rows' bind names apart within one statement.
        for (const Range& after : rangesBeside(from, true, QStringLiteral("A"))) {
            Range both = after;
            both.where =
                QLatin1Char('(') + after.where + QStringLiteral(") and (") + before.where + QLatin1Char(')');
            both.binds.insert(both.binds.end(), before.binds.begin(), before.binds.end());
            row += count(both);
        }
    }
    // A row beyond the count means the table changed since it was listed, so the base match
    // decides instead.
    return row < m_count ? std::optional<int>(int(row)) : std::nullopt;
}
