#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The two dialects the program's statements are written in: SQLite's, which a roll file runs, and
// PostgreSQL's, which a roll on a server runs.
enum class SqlDialect
{
    Sqlite,
    PostgreSql,
};

SqlDialect dialectOf(const Connection& connection);

// The fixed statements of the program, each written once in the form a roll file runs, with the
// server's form beside it only where the two differ.
enum class RollStatement
{
    CountMembers,
    CountFlagged,
    CountZip,
    ListMembersByName,
    ListMembersByCompany,
    ListMembersByJoinCor,
    ListMembersByZip,
    ListMembersByCertificate,
    PrintListMembersByName,
    DuplicateCertificates,
    DuplicatesDataset,
    ListNonMembers,
    NonMembersDataset,
    ListDeletions,
    DeletionsDataset,
};

struct CataloguedStatement
{
    RollStatement key;
    QString sqlite;
    // The server's form; empty when it is the same text.
    QString server;
    // On a server roll that keeps its counts (roll_counts): the count read from them.
    QString keptCount;
};

const QList<CataloguedStatement>& statementCatalogue();
const CataloguedStatement& cataloguedStatement(RollStatement key);
// The text of a catalogued statement as the program writes it (the roll file's form).
const QString& statementText(RollStatement key);
// The text the dialect runs for a statement of the program given in the roll file's form: the
// catalogue's second form where the engines differ, the text itself otherwise. With `countsKept`, a
// count the server roll keeps is read from its kept counts.
QString statementFor(SqlDialect dialect, const QString& sqliteText, bool countsKept = false);

// The member list's statement before its order clause, and its orders by the position of the window's
// "Index By" items, as the list is given them.
enum class MemberListOrder
{
    Name,
    Company,
    JoinCor,
    Zip,
    Certificate,
};
const QString& memberListSelect();
// The same statement as the print window spells it.
const QString& printListSelect();
const QString& memberListOrder(MemberListOrder order);

// One of the member list's order clauses ("order by zip ASC") in the dialect's form; any other
// clause as it is.
QString listOrderFor(SqlDialect dialect, const QString& clause);

// The pieces of the statements a list or a printed output builds from its order and its range, each in
// the dialect's own words.
class StatementDialect
{
public:
    explicit StatementDialect(SqlDialect dialect) : m_dialect(dialect) {}
    explicit StatementDialect(const Connection& connection) : m_dialect(dialectOf(connection)) {}

    // One term of an ORDER BY with NULL below every value, as SQLite counts it: first when ascending,
    // last when descending. The server's indexes keep NULL first as well.
    QString orderTerm(const QString& expression, bool descending = false) const;
    // " order by a, b, ..." of such terms, all ascending or all descending.
    QString orderBy(const QStringList& expressions, bool descending = false) const;
    // A column that SQLite's planner may not answer through an index (a unary plus); the server's
    // planner takes no such hint, and has no plus for text.
    QString withoutIndex(const QString& column) const;
    // upper() as SQLite's: the letters a to z folded alone, the result compared byte by byte (so the
    // file's grouping, its order and the server's index of such an expression agree).
    QString asciiUpper(const QString& expression) const;
    // The month and day of a stored date as the key of its index, and the key of a given day.
    QString monthDayOf(const QString& column) const;
    QVariant monthDayKey(int month, int day) const;
    // A value read from a member's row as the order's index holds it: a roll file's index holds a date
    // as the text the file stores.
    QVariant indexedValue(const QVariant& value) const;

    // The engine's order of text is the program's own comparison (compareNoCase, then bytes), so a line
    // can be placed among lines not read by comparing keys in the program.
    bool placesByKey() const { return m_dialect == SqlDialect::Sqlite; }
    // withoutIndex() steers the planner: a statement can say which index it reads through.
    bool takesIndexHints() const { return m_dialect == SqlDialect::Sqlite; }
    // A result column is worked out for every row the statement passes over (an offset), not only for
    // the rows it returns: a costly column is better read in an outer statement.
    bool computesColumnsOfSkippedRows() const { return m_dialect == SqlDialect::PostgreSql; }
    // A streamed read holds its connection to the last row: nothing else runs on it meanwhile.
    bool streamedReadHoldsConnection() const { return m_dialect == SqlDialect::PostgreSql; }
    // The statement that gives a connection reading a roll once a small page cache; empty where the
    // engine has none to set.
    QString smallPageCache(int kibibytes) const;

private:
    SqlDialect m_dialect;
};
