#include "corvane/MemberListModel.h"

#include "database/Connection.h"
#include "database/Query.h"

const QString& MemberListModel::nameOrder()
{
    static const QString order = QStringLiteral("order by lastname,firstname");
    return order;
}

const QString& MemberListModel::listStatement()
{
    static const QString statement =
        QStringLiteral("Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster ");
    return statement;
}

MemberListModel::MemberListModel(Connection& connection, Query& listQuery, QObject* parent)
    : QAbstractListModel(parent), m_connection(connection), m_listQuery(listQuery)
{}

int MemberListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.lines().size());
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_lines.lines().at(index.row());
}

// The whole list is built first and handed to the view in one go.
void MemberListModel::list(const QString& orderClause)
{
    beginResetModel();
    m_lines = MemberListLines();
    m_followsChanges = false;
    endResetModel();
    m_listQuery.setSql(listStatement() + orderClause);
    m_listQuery.open();
    const bool byName = orderClause == nameOrder() && nameOrderReadsAnIndex();
    beginResetModel();
    m_lines.build(m_listQuery, byName);
    endResetModel();
    m_dataVersion = m_connection.dataVersion();
    m_changes = m_connection.totalChanges();
    m_followsChanges = byName;
}

void MemberListModel::listByName()
{
    if (m_followsChanges && m_connection.dataVersion() == m_dataVersion &&
        m_connection.totalChanges() == m_changes) {
        beginResetModel();
        endResetModel();
    } else {
        list(nameOrder());
    }
}

// Any other change since the list was made leaves it to be listed again.
void MemberListModel::followMemberChange(qint32 id, qint64 changes)
{
    if (!m_followsChanges)
        return;
    if (m_connection.dataVersion() != m_dataVersion || m_connection.totalChanges() != m_changes + changes) {
        m_followsChanges = false;
        return;
    }
    Query row(m_connection, listStatement() + QStringLiteral("where ID = :Param1"));
    row.bindInteger(QStringLiteral("Param1"), id);
    row.open();
    beginResetModel();
    m_lines.place(id, row);
    endResetModel();
    m_changes = m_connection.totalChanges();
}

// Equal names come in the order of the name index, by ID; a plan that sorts by itself promises no
// order for them, and then a changed member cannot be placed as listing again would place it.
bool MemberListModel::nameOrderReadsAnIndex()
{
    if (!m_nameOrderReadsAnIndex) {
        Query plan(m_connection, QStringLiteral("EXPLAIN QUERY PLAN ") + listStatement() + nameOrder());
        plan.open();
        bool sortsByItself = false;
        for (plan.first(); !plan.eof(); plan.next())
            sortsByItself = sortsByItself ||
                            plan.fieldText(QStringLiteral("detail")).contains(QLatin1String("TEMP B-TREE"));
        m_nameOrderReadsAnIndex = !sortsByItself;
    }
    return *m_nameOrderReadsAnIndex;
}
