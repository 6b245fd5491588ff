#include "corvane/MemberListLines.h"

#include "core/Errors.h"
#include "database/Query.h"
#include "database/Schema.h"

#include <QStringBuilder>
#include <algorithm>

namespace {

struct Columns
{
    int id, lastName, firstName, year, cards;

    explicit Columns(const Query& rows)
        : id(required(rows, "ID")), lastName(required(rows, "LastName")),
          firstName(required(rows, "FirstName")), year(required(rows, "YearJoin")),
          cards(required(rows, "cards"))
    {}

    static int required(const Query& rows, const char* name)
    {
        const int column = rows.fieldIndex(QLatin1String(name));
        if (column < 0)
            throw DatabaseError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
        return column;
    }
};

// The prefix when flagged, the ID, a blank, the last name, a blank, the first name and the year.
QString lineOf(const Query& rows, int row, const Columns& c, bool flagged)
{
    return (flagged ? MemberListLines::flaggedPrefix() : QString()) % displayText(rows.value(row, c.id)) %
           QLatin1Char(' ') % displayText(rows.value(row, c.lastName)) % QLatin1Char(' ') %
           displayText(rows.value(row, c.firstName)) % displayText(rows.value(row, c.year));
}

} // namespace

void MemberListLines::build(const Query& rows, bool sortedByName)
{
    const Columns c(rows);
    const int count = rows.recordCount();
    m_entries.clear();
    m_lines.clear();
    m_flagged = 0;
    m_sortedByName = false;
    m_lines.reserve(count);
    if (sortedByName)
        m_entries.reserve(count);
    for (int row = 0; row < count; ++row) {
        const bool flagged = rows.value(row, c.cards).toBool();
        m_flagged += flagged ? 1 : 0;
        m_lines.append(lineOf(rows, row, c, flagged));
        if (sortedByName)
            m_entries.push_back({rows.value(row, c.id).toInt(), rows.value(row, c.lastName),
                                 rows.value(row, c.firstName), flagged});
    }
    m_sortedByName = sortedByName;
}

bool MemberListLines::before(const Entry& a, const Entry& b)
{
    if (const int last = compareNoCase(a.lastName, b.lastName))
        return last < 0;
    if (const int first = compareNoCase(a.firstName, b.firstName))
        return first < 0;
    return a.id < b.id;
}

void MemberListLines::removeMember(qint32 id)
{
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == m_entries.end())
        return;
    m_flagged -= it->flagged ? 1 : 0;
    m_lines.removeAt(it - m_entries.begin());
    m_entries.erase(it);
}

void MemberListLines::place(qint32 id, const Query& row)
{
    Q_ASSERT(m_sortedByName);
    removeMember(id);
    if (row.recordCount() == 0)
        return;
    const Columns c(row);
    const bool flagged = row.value(0, c.cards).toBool();
    const Entry entry{row.value(0, c.id).toInt(), row.value(0, c.lastName), row.value(0, c.firstName),
                      flagged};
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry, before);
    m_lines.insert(at - m_entries.begin(), lineOf(row, 0, c, flagged));
    m_entries.insert(at, entry);
    m_flagged += flagged ? 1 : 0;
}
