// A roll on a throwaway PostgreSQL server: making the schema, refusing a database that holds a roll,
// and the dialect the statements rely on (Year, Left, named checks, case- and accent-aware names).

#include "PgTestServer.h"
#include "core/Errors.h"
#include "database/Query.h"
#include "database/ServerDatabase.h"
#include "database/ServerStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TestServerDatabase : public QObject
{
    Q_OBJECT

    PgTestServer server;
    int databases = 0;

    QSqlDatabase newRoll(bool withSchema = true)
    {
        const QString name = QStringLiteral("roll%1").arg(++databases);
        const ServerLocation location = parseServerLocation(server.createDatabase(name));
        QSqlDatabase db = openServerDatabase(name, location);
        if (withSchema)
            createServerSchema(db);
        return db;
    }

    static QStringList column(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QStringList values;
        while (q.next())
            values.append(q.value(0).toString());
        return values;
    }

private Q_SLOTS:
    void initTestCase() { CORVANE_REQUIRE_PG_SERVER(server); }

    void makesTheSixTablesOnce()
    {
        QSqlDatabase db = newRoll(false);
        createServerSchema(db);
        QCOMPARE(
            column(db, QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                      "'public' order by 1")),
            QStringList(
                {"cormaster", "deletions", "documents", "members", "nonmembers", "noshow", "roll_counts"}));
        QSqlQuery(db).exec(QStringLiteral("insert into cormaster (lastname) values ('Kept')"));
        try {
            createServerSchema(db);
            QFAIL("a database holding a roll was accepted");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QLatin1String("holds a roll already")),
                     qPrintable(error.message()));
        }
        QCOMPARE(column(db, QStringLiteral("select lastname from cormaster")), QStringList{"Kept"});
    }

    void refusesADatabaseHoldingAnyOfTheTables()
    {
        QSqlDatabase db = newRoll(false);
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table Documents (x int)")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, createServerSchema(db));
        QCOMPARE(
            column(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                      "'public'")),
            QStringList{"1"});
    }

    void namedChecksRefuseWithTheirSentence_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("constraint");
        QTest::newRow("text too long") << "insert into cormaster (lastname) values (repeat('x', 26))"
                                       << "LastName is longer than 25 characters";
        QTest::newRow("small integer out of range") << "insert into cormaster (certificate) values (40000)"
                                                    << "Certificate is outside the range -32768 to 32767";
        QTest::newRow("length counts characters, not bytes")
            << "insert into nonmembers (last) values (repeat('é', 26))"
            << "Last is longer than 25 characters";
    }
    void namedChecksRefuseWithTheirSentence()
    {
        QFETCH(QString, insert);
        QFETCH(QString, constraint);
        QSqlDatabase db = newRoll();
        QSqlQuery q(db);
        QVERIFY(!q.exec(insert));
        QVERIFY2(q.lastError().databaseText().contains(constraint), qPrintable(q.lastError().databaseText()));
        QVERIFY(q.exec(QString(insert)
                           .replace(QLatin1String("26"), QLatin1String("25"))
                           .replace(QLatin1String("40000"), QLatin1String("32767"))));
    }

    void statementsFindTheirFunctionsAndCompareNamesAsAPersonDoes()
    {
        QSqlDatabase db = newRoll();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral(
            "insert into cormaster (lastname, zip, joincor) values ('Zimmer', '12345', '2019-05-01'), "
            "('émile', '12999', null), ('Ávila', '00517', '1899-12-30'), ('abbot', '00517', null)")));
        QCOMPARE(column(db, QStringLiteral("select lastname from cormaster order by lastname")),
                 QStringList({"abbot", "Ávila", "émile", "Zimmer"}));
        QCOMPARE(column(db, QStringLiteral("select count(*) from cormaster where lastname = 'ÉMILE'")),
                 QStringList{"1"});
        QCOMPARE(
            column(db, QStringLiteral("select year(joincor) from cormaster where year(joincor) is not null "
                                      "order by 1")),
            QStringList({"1899", "2019"}));
        QCOMPARE(column(db, QStringLiteral("select count(zip) from cormaster where left(zip, 2) = '00' "
                                           "group by left(zip, 2)")),
                 QStringList{"2"});
    }

    // The statements are written once, in SQLite's form; on the server they mean the same.
    void runsTheRollsStatementsInTheirOwnForm()
    {
        QSqlDatabase db = newRoll();
        using Bindings = QList<std::pair<QString, QVariant>>;
        const QString insert =
            QStringLiteral("Insert into CorMaster (LastName, Zip, JoinCor, Relation) values "
                           "(:Param1, :Param2, :Param3, :Param4)");
        const auto first = runServerStatement(db, insert,
                                              Bindings{{"Param1", "Abbot"},
                                                       {"Param2", "00517"},
                                                       {"Param3", QDateTime(QDate(2001, 2, 3), QTime())},
                                                       {"Param4", "Son"}},
                                              false);
        const auto second = runServerStatement(
            db, insert,
            Bindings{{"Param1", "Baker"}, {"Param2", "00599"}, {"Param3", QVariant()}, {"Param4", "son"}},
            false);
        QCOMPARE(second.lastInsertId, first.lastInsertId + 1);

        const auto listed = runServerStatement(
            db,
            QStringLiteral("Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster "
                           "order by lastname,firstname"),
            {}, true);
        QCOMPARE(listed.fieldNames, QStringList({"ID", "LastName", "FirstName", "YearJoin", "cards"}));
        QCOMPARE(listed.values.mid(0, 5),
                 QVariantList({int(first.lastInsertId), "Abbot", QVariant(), 2001, false}));

        // A unary plus that keeps SQLite's planner off an index.
        const auto keyed = runServerStatement(
            db, QStringLiteral("Select ID, +LastName as ListKey0 from CorMaster where (+Zip) = :Param1"),
            Bindings{{"Param1", "00599"}}, true);
        QCOMPARE(keyed.values, QVariantList({int(second.lastInsertId), "Baker"}));

        const auto count =
            runServerStatement(db,
                               QStringLiteral("select count(zip) as RecCount  from cormaster where "
                                              "[left](zip,2) = :Param1 group by [left](zip,2)"),
                               Bindings{{"Param1", "00"}}, true);
        QCOMPARE(count.values, QVariantList{2});
        const auto notFlagged = runServerStatement(
            db, QStringLiteral("select count(*) from CorMaster where Cards = 0"), {}, true);
        QCOMPARE(notFlagged.values, QVariantList{2});

        const auto flagged = runServerStatement(
            db, QStringLiteral("Update CorMaster set cards = :Param1 where Relation = :Param2"),
            Bindings{{"Param1", true}, {"Param2", "SON"}}, false);
        QCOMPARE(flagged.rowsAffected, 2);
        const auto counted = runServerStatement(
            db, QStringLiteral("select count(*) from CorMaster where Cards <> 0"), {}, true);
        QCOMPARE(counted.values, QVariantList{2});

        try {
            runServerStatement(db, QStringLiteral("Update CorMaster set LastName = :Param1"),
                               Bindings{{"Param1", QString(26, u'x')}}, false);
            QFAIL("a too long name was stored");
        } catch (const DatabaseError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("CHECK constraint failed: LastName is longer than 25 characters"));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 runServerStatement(db, insert, Bindings{{"Param1", "x"}}, false));
    }

    // upper() folds the letters a to z alone and its result compares byte by byte, as on SQLite.
    void upperFoldsAndComparesAsSqliteDoes()
    {
        QSqlDatabase db = newRoll();
        QSqlQuery q(db);
        QVERIFY(q.exec(
            QStringLiteral("insert into cormaster (lastname) values ('abbot'), ('Abbot'), ('\u00e9mile'), "
                           "('\u00c9mile'), ('_x'), ('Zimmer')")));
        const auto grouped = runServerStatement(
            db,
            QStringLiteral("select upper(LastName), count(*) from CorMaster where upper(LastName) > :After "
                           "group by upper(LastName) order by upper(LastName)"),
            {{QStringLiteral("After"), QStringLiteral("ABBOT")}}, true);
        QCOMPARE(grouped.values, QVariantList({"ZIMMER", 1, "_X", 1, QStringLiteral("\u00c9MILE"), 1,
                                               QStringLiteral("\u00e9MILE"), 1}));
    }

    // A calendar date has no time zone: a day whose local midnight does not exist (clocks went forward
    // at midnight) reads back as that day.
    void readsDatesWithoutATimeZone()
    {
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        QSqlDatabase db = newRoll();
        QSqlQuery(db).exec(
            QStringLiteral("insert into cormaster (lastname, dob) values ('Gap', '2018-11-04 00:00:00')"));
        const auto read = runServerStatement(db, QStringLiteral("select dob from cormaster"), {}, true);
        qputenv("TZ", oldTz);
        tzset();
        QCOMPARE(read.values.value(0).toDateTime(), storedDateTime(QDate(2018, 11, 4)));
    }
};

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "test_server_database.moc"
