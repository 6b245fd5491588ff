#include "database/Statements.h"

#include "database/Connection.h"
#include "database/Query.h"

#include <QDateTime>
#include <QHash>

namespace {

using S = RollStatement;

// The list statement of the member list, in each of its orders.
QString listMembers(const QString& order)
{
    return QStringLiteral(
               "Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster ") +
           order;
}

QList<CataloguedStatement> makeCatalogue()
{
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
        {S::ListMembersByName,
         listMembers(QStringLiteral("order by lastname,firstname")),
         listMembers(QStringLiteral("order by lastname nulls first,firstname nulls first")),
         {}},
        {S::ListMembersByCompany,
         listMembers(QStringLiteral("order by company ASC")),
         listMembers(QStringLiteral("order by company ASC nulls first")),
         {}},
        {S::ListMembersByJoinCor,
         listMembers(QStringLiteral("order by joincor ASC")),
         listMembers(QStringLiteral("order by joincor ASC nulls first")),
         {}},
        {S::ListMembersByZip,
         listMembers(QStringLiteral("order by zip ASC")),
         listMembers(QStringLiteral("order by zip ASC nulls first")),
         {}},
        {S::ListMembersByCertificate,
         listMembers(QStringLiteral("order by certificate ASC")),
         listMembers(QStringLiteral("order by certificate ASC nulls first")),
         {}},
        {S::PrintListMembersByName,
         QStringLiteral(
             "Select ID, Lastname, Firstname, Year(JoinCor) as YearJoin, cards from cormaster order "
             "by lastname,firstname"),
         QStringLiteral(
             "Select ID, Lastname, Firstname, Year(JoinCor) as YearJoin, cards from cormaster order "
             "by lastname nulls first,firstname nulls first"),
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
    static const QHash<QString, const CataloguedStatement*> texts = [] {
        QHash<QString, const CataloguedStatement*> found;
        for (const CataloguedStatement& statement : statementCatalogue())
            found.insert(statement.sqlite, &statement);
        return found;
    }();
    return texts;
}

} // namespace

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
    const CataloguedStatement* statement = byText().value(sqliteText);
    if (!statement)
        return sqliteText;
    if (countsKept && !statement->keptCount.isEmpty())
        return statement->keptCount;
    return statement->server.isEmpty() ? statement->sqlite : statement->server;
}

QString StatementParts::orderTerm(const QString& expression, bool descending) const
{
    const QString term = descending ? expression + QStringLiteral(" desc") : expression;
    if (m_dialect == SqlDialect::Sqlite)
        return term;
    return term + (descending ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first"));
}

QString StatementParts::orderBy(const QStringList& expressions, bool descending) const
{
    QStringList terms;
    terms.reserve(expressions.size());
    for (const QString& expression : expressions)
        terms.append(orderTerm(expression, descending));
    return QStringLiteral(" order by ") + terms.join(QStringLiteral(", "));
}

QString StatementParts::withoutIndex(const QString& column) const
{
    return m_dialect == SqlDialect::Sqlite ? u'+' + column : column;
}

QString StatementParts::bytewiseUpper(const QString& expression) const
{
    // Under the "C" collation the server's upper() folds a to z alone and compares bytes.
    return m_dialect == SqlDialect::Sqlite ? QStringLiteral("upper(%1)").arg(expression)
                                           : QStringLiteral("upper((%1) COLLATE \"C\")").arg(expression);
}

QString StatementParts::monthDayOf(const QString& column) const
{
    // A file stores "YYYY-MM-DDThh:mm:ss.zzz"; the server a time stamp read in UTC.
    return m_dialect == SqlDialect::Sqlite
               ? QStringLiteral("substr(%1, 6, 5)").arg(column)
               : QStringLiteral("(extract(month FROM %1 AT TIME ZONE 'UTC') * 100 + "
                                "extract(day FROM %1 AT TIME ZONE 'UTC'))")
                     .arg(column);
}

QVariant StatementParts::monthDayKey(int month, int day) const
{
    if (m_dialect == SqlDialect::PostgreSql)
        return QVariant(month * 100 + day);
    return QVariant(
        QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')));
}

QVariant StatementParts::indexedValue(const QVariant& value) const
{
    if (m_dialect == SqlDialect::Sqlite && value.typeId() == QMetaType::QDateTime)
        return storedDateText(value.toDateTime().date(), value.toDateTime().time());
    return value;
}

QString StatementParts::smallPageCache(int kibibytes) const
{
    return m_dialect == SqlDialect::Sqlite ? QStringLiteral("PRAGMA cache_size = -%1").arg(kibibytes)
                                           : QString();
}
