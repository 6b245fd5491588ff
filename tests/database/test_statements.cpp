// Every statement of the catalogue run on the engine of the suite, against one small roll whose names,
// companies, dates and certificates are NULL, in mixed case or apart only by case: each gives the rows
// in the order and the counts a roll file gives. And the pieces the lists build their statements from.

#include "TestEnvironment.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Statements.h"

#include <QSet>
#include <QtTest>

namespace {

using Bindings = QList<std::pair<QString, QVariant>>;

QVariant date(int year, int month, int day)
{
    return QVariant(QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC));
}

QVariantList numbers(std::initializer_list<qlonglong> values)
{
    QVariantList list;
    for (const qlonglong value : values)
        list.append(value < 0 ? QVariant() : QVariant(value));
    return list;
}

// The values of one column of the statement's rows (the first when no name is given), numbers as
// qlonglong.
QVariantList column(Connection& connection, const QString& sql, const QString& name,
                    const Bindings& bindings = {})
{
    Query query(connection, sql);
    query.setBindings(bindings);
    query.open();
    QVariantList values;
    for (query.first(); !query.eof(); query.next()) {
        const QVariant value = name.isEmpty() ? query.value(query.currentRow(), 0) : query.field(name);
        const bool number = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                            value.typeId() == QMetaType::Double;
        values.append(value.isNull() ? QVariant() : number ? QVariant(value.toLongLong()) : value);
    }
    return values;
}

struct Case
{
    RollStatement key;
    const char* name;
    Bindings bindings;
    const char* column; // empty: the first
    QVariantList expected;
};

// Every entry of the catalogue on the roll of the suite (see initTestCase).
QList<Case> cases()
{
    using S = RollStatement;
    return {
        // The orders: NULL first, text without regard to case.
        {S::ListMembersByName, "list by name", {}, "ID", numbers({2, 3, 4, 1, 5})},
        {S::ListMembersByCompany, "list by company", {}, "ID", numbers({2, 1, 4, 3, 5})},
        {S::ListMembersByJoinCor, "list by date joined", {}, "ID", numbers({2, 5, 3, 1, 4})},
        {S::ListMembersByZip, "list by zip", {}, "ID", numbers({4, 5, 1, 2, 3})},
        {S::ListMembersByCertificate, "list by certificate", {}, "ID", numbers({2, 3, 5, 1, 4})},
        {S::PrintListMembersByName, "print window's list", {}, "ID", numbers({2, 3, 4, 1, 5})},
        {S::DuplicateCertificates, "certificates", {}, "certificate", numbers({-1, 3, 5, 7, 9})},
        {S::DuplicatesDataset, "certificates' dataset", {}, "certificate", numbers({-1, 3, 5, 7, 9})},
        {S::ListNonMembers, "non-members", {}, "ID", numbers({2, 3, 4, 1})},
        {S::NonMembersDataset, "non-members' dataset", {}, "ID", numbers({2, 3, 4, 1})},
        {S::ListDeletions, "deletions up to one", {{"Highest", 2}}, "id", numbers({2, 1})},
        {S::DeletionsDataset, "deletions' dataset", {}, "id", numbers({2, 3, 1})},
        // The counts.
        {S::CountMembers, "members", {}, "", numbers({5})},
        {S::CountFlagged, "flagged members", {}, "", numbers({2})},
        {S::CountZip, "zips beginning 00", {{"Param1", "00"}}, "RecCount", numbers({3})},
    };
}

} // namespace

class TestStatements : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<Connection> connection;

    void run(const QString& sql, const Bindings& bindings = {})
    {
        Query query(*connection, sql);
        query.setBindings(bindings);
        query.execute();
    }

private Q_SLOTS:
    // Members 1 to 5 (a NULL stands for -1 among the numbers of the expected rows):
    //   last     first  zip    joined      company  certificate  flagged
    //   baker    Ann    00517  2001-02-03  engine   7            yes
    //   NULL     Zed    00599  NULL        NULL     NULL         no
    //   Abbot    NULL   12345  1999-05-06  Hose     3            no
    //   abbot    Bea    NULL   2010-01-01  Fire     9            yes
    //   Carter   Al     00100  1980-01-01  ladder   5            no
    void initTestCase()
    {
        env = std::make_unique<TestEnvironment>();
        connection = std::make_unique<Connection>(QStringLiteral("test"));
        connection->setDatabasePath(env->createDatabase());
        connection->open();
        const QString insert = QStringLiteral(
            "insert into CorMaster (LastName, Firstname, Zip, JoinCor, Company, Certificate, Cards) values ");
        run(insert + QStringLiteral("('baker', 'Ann', '00517', :J, 'engine', 7, :C)"),
            {{"J", date(2001, 2, 3)}, {"C", true}});
        run(insert + QStringLiteral("(null, 'Zed', '00599', null, null, null, :C)"), {{"C", false}});
        run(insert + QStringLiteral("('Abbot', null, '12345', :J, 'Hose', 3, :C)"),
            {{"J", date(1999, 5, 6)}, {"C", false}});
        run(insert + QStringLiteral("('abbot', 'Bea', null, :J, 'Fire', 9, :C)"),
            {{"J", date(2010, 1, 1)}, {"C", true}});
        run(insert + QStringLiteral("('Carter', 'Al', '00100', :J, 'ladder', 5, :C)"),
            {{"J", date(1980, 1, 1)}, {"C", false}});
        for (const char* values : {"('smith', 'Bo')", "(null, 'Al')", "('Jones', null)", "('jones', 'Cy')"})
            run(QStringLiteral("insert into NonMembers (Last, First) values ") + QString::fromLatin1(values));
        for (const char* values : {"('Wolf', 'A')", "(null, 'B')", "('adams', null)"})
            run(QStringLiteral("insert into Deletions (Lastname, firstname) values ") +
                QString::fromLatin1(values));
    }

    void cleanupTestCase()
    {
        connection.reset();
        env.reset();
    }

    void everyEntryRunsAsOnARollFile_data()
    {
        QTest::addColumn<int>("key");
        for (const Case& each : cases())
            QTest::newRow(each.name) << int(each.key);
    }

    void everyEntryRunsAsOnARollFile()
    {
        QFETCH(int, key);
        const QList<Case> all = cases();
        const Case& each =
            *std::find_if(all.cbegin(), all.cend(), [key](const Case& c) { return int(c.key) == key; });
        const CataloguedStatement& statement = cataloguedStatement(each.key);
        QCOMPARE(int(statement.key), key);
        QCOMPARE(column(*connection, statement.sqlite, QString::fromLatin1(each.column), each.bindings),
                 each.expected);
    }

    // Each entry is one the engines differ on, and comes with its case above.
    void everyEntryHasItsCase()
    {
        const QList<CataloguedStatement>& catalogue = statementCatalogue();
        QSet<int> tested;
        for (const Case& each : cases())
            tested.insert(int(each.key));
        QCOMPARE(tested.size(), catalogue.size());
        for (qsizetype i = 0; i < catalogue.size(); ++i) {
            const CataloguedStatement& statement = catalogue.at(i);
            QCOMPARE(int(statement.key), int(i));
            QVERIFY2((!statement.server.isEmpty() && statement.server != statement.sqlite) ||
                         !statement.keptCount.isEmpty(),
                     qPrintable(statement.sqlite));
        }
    }

    // The counts a server roll keeps are its statements' answers, moved with every change.
    void keptCountsAnswerTheCounts()
    {
        for (const RollStatement key : {RollStatement::CountMembers, RollStatement::CountFlagged}) {
            const CataloguedStatement& statement = cataloguedStatement(key);
            QVERIFY(!statement.keptCount.isEmpty());
            QCOMPARE(statementFor(SqlDialect::Sqlite, statement.sqlite, true), statement.sqlite);
            QCOMPARE(statementFor(SqlDialect::PostgreSql, statement.sqlite, true), statement.keptCount);
            QCOMPARE(statementFor(SqlDialect::PostgreSql, statement.sqlite, false), statement.sqlite);
        }
        connection->startTransaction();
        run(QStringLiteral("update CorMaster set Cards = :C where ID = 2"), {{"C", true}});
        run(QStringLiteral("delete from CorMaster where ID = 1"));
        const auto count = [this](RollStatement key) {
            Query query(*connection, statementText(key));
            query.open();
            return query.value(0, 0).toLongLong();
        };
        QCOMPARE(count(RollStatement::CountMembers), 4);
        QCOMPARE(count(RollStatement::CountFlagged), 2);
        if (TestEnvironment::onServer()) {
            for (const RollStatement key : {RollStatement::CountMembers, RollStatement::CountFlagged}) {
                Query kept(*connection, cataloguedStatement(key).keptCount);
                kept.open();
                QCOMPARE(kept.value(0, 0).toLongLong(), count(key));
            }
        }
        connection->rollback();
        QCOMPARE(count(RollStatement::CountMembers), 5);
    }

    // A statement the catalogue does not hold runs as written, on either engine: nothing in it is read
    // as something to rewrite, a string's text least of all.
    void otherStatementsRunAsWritten()
    {
        const QString sql = QStringLiteral(
            "select 'upper(x), +LastName order by [left](zip,2)' as Words from CorMaster where ID = 3");
        QCOMPARE(statementFor(SqlDialect::PostgreSql, sql, true), sql);
        QCOMPARE(column(*connection, sql, QStringLiteral("Words")),
                 QVariantList{QStringLiteral("upper(x), +LastName order by [left](zip,2)")});
    }

    // The pieces of the lists' own statements mean on the server what they mean on a roll file.
    void listPiecesMeanTheSameOnBothEngines()
    {
        const StatementDialect dialect(*connection);
        const QString select = QStringLiteral("select ID from CorMaster ");
        const QStringList name = {QStringLiteral("LastName"), QStringLiteral("Firstname"),
                                  QStringLiteral("ID")};
        QCOMPARE(column(*connection, select + dialect.orderBy(name), QStringLiteral("ID")),
                 numbers({2, 3, 4, 1, 5}));
        QCOMPARE(column(*connection, select + dialect.orderBy(name, true), QStringLiteral("ID")),
                 numbers({5, 1, 4, 3, 2}));
        QCOMPARE(
            column(
                *connection,
                select +
                    QStringLiteral(" where %1 is not null").arg(dialect.withoutIndex(QStringLiteral("Zip"))) +
                    QStringLiteral(" order by ") +
                    dialect.orderTerm(dialect.withoutIndex(QStringLiteral("Zip")), true),
                QStringLiteral("ID")),
            numbers({3, 2, 1, 5}));
        // A to z folded alone, compared byte by byte: '_' after the letters, as on a roll file.
        const QString key = dialect.asciiUpper(QStringLiteral("coalesce(Company, '_')"));
        QCOMPARE(column(*connection,
                        QStringLiteral("select %1 as GroupKey from CorMaster group by %1").arg(key) +
                            dialect.orderBy({key}),
                        QStringLiteral("GroupKey")),
                 QVariantList({"ENGINE", "FIRE", "HOSE", "LADDER", "_"}));
        QCOMPARE(
            column(*connection,
                   select +
                       QStringLiteral("where %1 = :Day").arg(dialect.monthDayOf(QStringLiteral("JoinCor"))),
                   QStringLiteral("ID"), {{"Day", dialect.monthDayKey(2, 3)}}),
            numbers({1}));
    }
};

QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
