#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Query;

// The lines of the member list, built from the rows of the list statement in their order. When the
// roll was listed by name, each line keeps the names it was sorted by, so that a change of one member
// can be carried into the lines exactly where listing the whole roll again by name would put it:
// names compared as the database's NOCASE collation compares them, NULL first, equal names by ID.
class MemberListLines
{
public:
    // Lines of flagged members start with this.
    static QString flaggedPrefix() { return QStringLiteral("True - "); }
    // One line: the prefix when flagged, the ID, a blank, the last name, a blank, the first name and
    // the year; NULL values give empty pieces.
    static QString line(const QVariant& id, const QVariant& lastName, const QVariant& firstName,
                        const QVariant& year, bool flagged);

    // Builds the lines from the open list query ("ID", "LastName", "FirstName", "YearJoin", "cards").
    void build(const Query& rows, bool sortedByName);
    // Puts the member of the query's one row where the name order puts it, replacing the member's old
    // line; a query without a row drops the member's line. Only for lines sorted by name.
    void place(qint32 id, const Query& row);

    const QStringList& lines() const { return m_lines; }
    int flaggedCount() const { return m_flagged; }

private:
    struct Entry
    {
        qint32 id = 0;
        QVariant lastName;
        QVariant firstName;
        bool flagged = false;
    };
    static bool before(const Entry& a, const Entry& b);
    void removeMember(qint32 id);

    std::vector<Entry> m_entries;
    QStringList m_lines;
    int m_flagged = 0;
    bool m_sortedByName = false;
};
