/*
 * Holds the program's fixed statements in a catalogue indexed by RollStatement. Each is written in
 * SQLite's form, with the server's form and a kept-count read beside it where they differ.
 * statementFor finds an entry from its SQLite text through a hash of those texts, so callers only
 * ever write SQLite's form. The member list's orders live in one table shared by the catalogue,
 * memberListOrder and listOrderFor. StatementDialect builds the remaining dialect-dependent pieces
 * of statements and says which engine habits callers may rely on.
 */
#include "database/Statements.h"

#include "database/Connection.h"
#include "database/Query.h"

#include <QDateTime>
#include <QHash>

namespace {

using S = RollStatement;

// The orders of the member list, as the list is given them, and on the server.
struct ListOrder
{
    // The clause as the list gives it and as SQLite runs it.
    QString sqlite;
    // The same clause with nulls first on each column, so the server puts NULL where SQLite does.
    QString server;
};

const QList<ListOrder>& listOrders()
{
    // Positions must match MemberListOrder and the indexes passed to listMembers: 0 name, 1
    // company, 2 joincor, 3 zip, 4 certificate.
    static const QList<ListOrder> orders = {
        {QStringLiteral("order by lastname,firstname"),
         QStringLiteral("order by lastname nulls first,firstname nulls first")},
        {QStringLiteral("order by company ASC"), QStringLiteral("order by company ASC nulls first")},
        {QStringLiteral("order by joincor ASC"), QStringLiteral("order by joincor ASC nulls first")},
        {QStringLiteral("order by zip ASC"), QStringLiteral("order by zip ASC nulls first")},
        {QStringLiteral("order by certificate ASC"), QStringLiteral("order by certificate ASC nulls first")},
    };
    return orders;
}

// The list statement of the member list in one of its orders, in either form.
CataloguedStatement listMembers(RollStatement key, int order)
{
    const QString& select = memberListSelect();
    // For example, (ListMembersByZip, 3) gives the select plus "order by zip ASC", and on the
    // server the select plus "order by zip ASC nulls first".
    return {key, select + listOrders().at(order).sqlite, select + listOrders().at(order).server, {}};
}

QList<CataloguedStatement> makeCatalogue()
{
    // The entries must stand in RollStatement's order, because cataloguedStatement indexes by the
    // key's value; an entry out of place would hand back another statement. The fourth field, the
    // kept-count read, is filled only for the two counts.
    return {
        {S::CountMembers,
         QStringLiteral("select count(*) from CorMaster"),
         {},
         QStringLiteral("select members from roll_counts")},
        {S::CountFlagged,
         QStringLiteral("select count(*) from CorMaster where Cards <> 0"),
         {},
         QStringLiteral("select flagged from roll_counts")},
        // SQLite takes Left only bracketed, as a keyword of its own; the server has it built in.
        {S::CountZip,
         QStringLiteral(
             "select count(zip) as RecCount  from cormaster where [left](zip,2) = :Param1 group by "
             "[left](zip,2)"),
         QStringLiteral("select count(zip) as RecCount  from cormaster where left(zip,2) = :Param1 group by "
                        "left(zip,2)"),
         {}},
        listMembers(S::ListMembersByName, 0),
        listMembers(S::ListMembersByCompany, 1),
        listMembers(S::ListMembersByJoinCor, 2),
        listMembers(S::ListMembersByZip, 3),
        listMembers(S::ListMembersByCertificate, 4),
        {S::PrintListMembersByName,
         printListSelect() + listOrders().at(0).sqlite,
         printListSelect() + listOrders().at(0).server,
         {}},
        {S::DuplicateCertificates,
         QStringLiteral("Select firstname, lastname, certificate from CorMaster order by Certificate"),
         QStringLiteral("Select firstname, lastname, certificate from CorMaster order by Certificate nulls "
                        "first"),
         {}},
        {S::DuplicatesDataset,
         QStringLiteral("SELECT firstname, lastname, certificate from CorMaster order by certificate"),
         QStringLiteral("SELECT firstname, lastname, certificate from CorMaster order by certificate nulls "
                        "first"),
         {}},
        {S::ListNonMembers,
         QStringLiteral("select * from nonmembers order by last,first"),
         QStringLiteral("select * from nonmembers order by last nulls first,first nulls first"),
         {}},
        {S::NonMembersDataset,
         QStringLiteral("select * from nonMembers order by last,first"),
         QStringLiteral("select * from nonMembers order by last nulls first,first nulls first"),
         {}},
        {S::ListDeletions,
         QStringLiteral("select * from deletions where id <= :Highest order by lastname,firstname"),
         QStringLiteral("select * from deletions where id <= :Highest order by lastname nulls "
                        "first,firstname nulls first"),
         {}},
        {S::DeletionsDataset,
         QStringLiteral("select * from deletions order by Lastname, firstname"),
         QStringLiteral("select * from deletions order by Lastname nulls first, firstname nulls first"),
         {}},
    };
}

const QHash<QString, const CataloguedStatement*>& byText()
{
    // Built on first use from the static catalogue, so the pointers it holds stay valid for the
    // program's life.
    static const QHash<QString, const CataloguedStatement*> texts = [] {
        QHash<QString, const CataloguedStatement*> found;
        for (const CataloguedStatement& statement : statementCatalogue())
            found.insert(statement.sqlite, &statement);
        return found;
    }();
    return texts;
}

} // namespace

const QString& memberListSelect()
{
    // Differs from printListSelect only in the case of its name columns, which keeps the two
    // catalogued texts distinct keys.
    static const QString select =
        QStringLiteral("Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster ");
    return select;
}

const QString& printListSelect()
{
    static const QString select =
        QStringLiteral("Select ID, Lastname, Firstname, Year(JoinCor) as YearJoin, cards from cormaster ");
    return select;
}

const QString& memberListOrder(MemberListOrder order)
{
    // The enum's value is the position in listOrders.
    return listOrders().at(qsizetype(order)).sqlite;
}

SqlDialect dialectOf(const Connection& connection)
{
    return connection.isServer() ? SqlDialect::PostgreSql : SqlDialect::Sqlite;
}

const QList<CataloguedStatement>& statementCatalogue()
{
    static const QList<CataloguedStatement> catalogue = makeCatalogue();
    return catalogue;
}

const CataloguedStatement& cataloguedStatement(RollStatement key)
{
    // The entries stand in the order of their keys.
    return statementCatalogue().at(qsizetype(key));
}

const QString& statementText(RollStatement key)
{
    return cataloguedStatement(key).sqlite;
}

QString statementFor(SqlDialect dialect, const QString& sqliteText, bool countsKept)
{
    if (dialect == SqlDialect::Sqlite)
        return sqliteText;
    // Worked through: on the server, CountMembers with countsKept gives "select members from
    // roll_counts". Without countsKept it gives the SQLite text, since its server form is empty.
    // CountZip gives its left(zip,2) form, and an uncatalogued text comes back as it is.
    const CataloguedStatement* statement = byText().value(sqliteText);
    if (!statement)
        return sqliteText;
    if (countsKept && !statement->keptCount.isEmpty())
        return statement->keptCount;
    return statement->server.isEmpty() ? statement->sqlite : statement->server;
}

QString listOrderFor(SqlDialect dialect, const QString& clause)
{
    if (dialect == SqlDialect::Sqlite)
        return clause;
    // For example, on the server "order by zip ASC" becomes "order by zip ASC nulls first". The
    // match is exact, so any other spelling is left as it is.
    for (const ListOrder& order : listOrders()) {
        if (order.sqlite == clause)
            return order.server;
    }
    return clause;
}

QString StatementDialect::orderTerm(const QString& expression, bool descending) const
{
    const QString term = descending ? expression + QStringLiteral(" desc") : expression;
    if (m_dialect == SqlDialect::Sqlite)
        return term;
    // For example, ("zip", true) on the server gives "zip desc nulls last", and ("zip", false)
    // gives "zip nulls first".
    return term + (descending ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first"));
}

QString StatementDialect::orderBy(const QStringList& expressions, bool descending) const
{
    QStringList terms;
    terms.reserve(expressions.size());
    for (const QString& expression : expressions)
        terms.append(orderTerm(expression, descending));
    // The leading space lets the clause be appended straight after the rest of a statement.
    return QStringLiteral(" order by ") + terms.join(QStringLiteral(", "));
}

QString StatementDialect::withoutIndex(const QString& column) const
{
    // For example, "zip" becomes "+zip" on SQLite.
    return m_dialect == SqlDialect::Sqlite ? u'+' + column : column;
}

QString StatementDialect::asciiUpper(const QString& expression) const
{
    // Under the "C" collation the server's upper() folds a to z alone and compares bytes.
    return m_dialect == SqlDialect::Sqlite ? QStringLiteral("upper(%1)").arg(expression)
                                           : QStringLiteral("upper((%1) COLLATE \"C\")").arg(expression);
}

QString StatementDialect::monthDayOf(const QString& column) const
{
    // A file stores "YYYY-MM-DDThh:mm:ss.zzz"; the server a time stamp read in UTC.
    return m_dialect == SqlDialect::Sqlite
               ? QStringLiteral("substr(%1, 6, 5)").arg(column)
               : QStringLiteral("(extract(month FROM %1 AT TIME ZONE 'UTC') * 100 + "
                                "extract(day FROM %1 AT TIME ZONE 'UTC'))")
                     .arg(column);
}

QVariant StatementDialect::monthDayKey(int month, int day) const
{
    // March 7 gives 307 on the server. SQLite gets "03-07", the same as substr(column, 6, 5) of
    // the stored "YYYY-03-07T…" text.
    if (m_dialect == SqlDialect::PostgreSql)
        return QVariant(month * 100 + day);
    return QVariant(
        QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')));
}

QVariant StatementDialect::indexedValue(const QVariant& value) const
{
    // Only a date and time is turned into the file's stored text; every other value, and every
    // server value, passes through unchanged.
    if (m_dialect == SqlDialect::Sqlite && value.typeId() == QMetaType::QDateTime)
        return storedDateText(value.toDateTime().date(), value.toDateTime().time());
    return value;
}

QString StatementDialect::smallPageCache(int kibibytes) const
{
    return m_dialect == SqlDialect::Sqlite ? QStringLiteral("PRAGMA cache_size = -%1").arg(kibibytes)
                                           : QString();
}
