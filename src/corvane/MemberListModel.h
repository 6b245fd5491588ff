#pragma once

#include "corvane/MemberListLines.h"

#include <QAbstractListModel>
#include <optional>

class Connection;
class Query;

// The member list of the roll window: one line per member, in the order of the list statement's
// order clause. A change the window makes itself is carried into a list by name without listing the
// whole roll again, as long as nothing else changed the database since it was listed.
class MemberListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // `listQuery` is the data module's members query, which holds the list statement.
    MemberListModel(Connection& connection, Query& listQuery, QObject* parent = nullptr);

    // Lists the whole roll in the order of the clause; no line is left selected.
    void list(const QString& orderClause);
    // Lists the roll by name, keeping the lines when they are what listing again would give.
    void listByName();
    // Carries a change of one member, just committed through the model's connection and counting
    // `changes` rows in all, into a list by name.
    void followMemberChange(qint32 id, qint64 changes);

    int flaggedCount() const { return m_lines.flaggedCount(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static const QString& nameOrder();
    static const QString& listStatement();

private:
    bool nameOrderReadsAnIndex();

    Connection& m_connection;
    Query& m_listQuery;
    MemberListLines m_lines;
    // The state of the database when the list was made.
    qint64 m_dataVersion = -1;
    qint64 m_changes = -1;
    bool m_followsChanges = false;
    std::optional<bool> m_nameOrderReadsAnIndex;
};
