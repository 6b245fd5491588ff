#pragma once

#include <QAbstractListModel>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class Connection;
class MembershipRoll;
class Query;
class QTimer;
class RollChanges;

// The list of a table of people by name, as the non-member and deleted-member windows show it: one line
// per row, the ID, a blank, the last name, a blank and the first name, by last name, first name and
// ID (rows of equal names come in the order the name index holds them). Only the lines the view asks
// for are read, a window of lines at a time: continued by key from a neighbouring window read before,
// otherwise counted in from the nearer end. The number of lines comes from a count. Another desk's
// change of the table, seen when a window of lines is read, lists the table again (on the window's
// next turn), so the lines always agree with their number; a list up to the highest ID holds rows that
// do not change.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Table
    {
        QString name;
        QString id;
        QString last;
        QString first;
    };
    NameListModel(Connection& connection, Table table, QObject* parent = nullptr);

    // Lists the table afresh; no line is left selected. With `upToHighestId`, the list holds the rows
    // there are now and no row added later. Gives the highest ID listed (0 when none).
    qint64 list(bool upToHighestId = false);
    // For the non-members' list: a change of a non-member made through the roll object lists the table
    // again on the next turn, unless it was listed by then.
    void followNonMemberChanges(const MembershipRoll& roll);
    // When another desk changed this table (or anything may have changed, as after the server was
    // away), calls `listAgain` on the next turn of the window's event loop if the list could not be made
    // (the server was away when the window opened) or, for a list not bounded by the highest ID, if the
    // database changed since it was made. `listAgain` gives false when it cannot list now (a box waits
    // for an answer): it is asked again in a moment. A failure there says nothing: the list stays as it
    // was and the next change tries again.
    void followOtherDesks(RollChanges& changes, std::function<bool()> listAgain);
    // False while the last listing failed, so the list shows no line.
    bool listed() const { return m_listed; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Typing into the list: the next line that starts with the text is found from the IDs the text
    // stands for (a line starts with its ID), not by reading the lines in between.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

private:
    struct Row
    {
        qint64 id = 0;
        QVariant last;
        QVariant first;
        QString line;
    };
    struct Range
    {
        QString where;
        std::vector<std::pair<QString, QVariant>> binds;
    };

    const Row* rowAt(int row) const;
    // Binds a range's values and the highest ID the list holds, where it is bounded so.
    void bindRange(Query& query, const Range& range) const;
    std::vector<Range> rangesBeside(const Row& row, bool after, const QString& tag = QString()) const;
    std::vector<Row> read(const Range& range, bool backward, int limit, int offset = 0) const;
    std::optional<int> seekLine(int startRow, const QString& text, Qt::CaseSensitivity cs, bool wrap) const;
    void lookAtOtherDesks();

    Connection& m_connection;
    const Table m_table;
    int m_count = 0;
    std::optional<qint64> m_highestId;
    // The state of the database when the list was made; whether listing again is on its way.
    qint64 m_dataVersion = -1;
    mutable bool m_listingAgain = false;
    std::function<bool()> m_listAgainForOthers;
    const RollChanges* m_otherDesks = nullptr;
    QTimer* m_othersLook = nullptr;
    int m_failedLooks = 0;
    bool m_listed = false;
    // Windows of lines read, by their first row / WindowRows.
    mutable std::map<int, std::vector<Row>> m_windows;
};
