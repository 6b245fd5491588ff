// A roll on a throwaway PostgreSQL server: making the schema, refusing a database that holds a roll,
// and the dialect the statements rely on (Year, Left, named checks, case- and accent-aware names).

#include "PgTestServer.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "database/ServerDatabase.h"
#include "database/ServerStatement.h"
#include "database/Statements.h"
#include "database/WholeRollUpdate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Each test makes a fresh database on the one throwaway server this object holds, so no test sees
// another's rows, roles or indexes.
class TestServerDatabase : public QObject
{
    Q_OBJECT

    PgTestServer server;
    // Counts the databases made so far, so each gets a new name. Tests that need their roll's name
    // rebuild it as "roll" plus this count right after newRoll, so no other database may be made
    // in between.
    int databases = 0;

    // Creates the next database and opens it under its own name. By default it also creates the
    // schema; passing false leaves it empty, so a test can call createServerSchema itself and
    // watch it accept or refuse.
    QSqlDatabase newRoll(bool withSchema = true)
    {
        // Pre-increment, so the first call gives "roll1" and the third gives "roll3".
        const QString name = QStringLiteral("roll%1").arg(++databases);
        const ServerLocation location = parseServerLocation(server.createDatabase(name));
        // The first argument names the Qt connection, as the removeDatabase of "moving" and
        // "unreachable" further on shows. Each roll therefore has a connection of its own.
        QSqlDatabase db = openServerDatabase(name, location);
        if (withSchema)
            createServerSchema(db);
        return db;
    }

    // Runs one query and returns the first column of every row as text, or an empty list when no
    // row comes back. A query that fails ends the whole run with qFatal, so a mistyped statement
    // cannot pass as an empty answer.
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
    // Runs once before every test. Each test here needs the server that this macro checks for.
    void initTestCase() { CORVANE_REQUIRE_PG_SERVER(server); }

    // The schema is made into an empty database, and its tables are listed by name. A second
    // attempt, once a member is stored, must be refused and must leave that member in place.
    void makesTheSixTablesOnce()
    {
        QSqlDatabase db = newRoll(false);
        createServerSchema(db);
        QCOMPARE(
            column(db, QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                      "'public' order by 1")),
            QStringList({"cormaster", "cormasterwords", "deletions", "documents", "members", "nonmembers",
                         "noshow", "roll_counts"}));
        // The result is not checked here. The later comparison with "Kept" shows that the row
        // landed.
        QSqlQuery(db).exec(QStringLiteral("insert into cormaster (lastname) values ('Kept')"));
        try {
            createServerSchema(db);
            QFAIL("a database holding a roll was accepted");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QLatin1String("holds a roll already")),
                     qPrintable(error.message()));
        }
        // The refused second attempt must not have dropped or emptied the table.
        QCOMPARE(column(db, QStringLiteral("select lastname from cormaster")), QStringList{"Kept"});
    }

    // One connection pointed at a file, a server roll and the file again takes each one's engine in turn:
    // the rows, the writing transaction and the engine's answers are each roll's own.
    void oneConnectionTakesTheEngineOfEachRollItOpens()
    {
        // The address text serves twice: parsed for the direct QSqlDatabase, and as the path
        // handed to Connection further on.
        const QString address = server.createDatabase(QStringLiteral("roll%1").arg(++databases));
        {
            // The inner block lets this QSqlDatabase handle go before removeDatabase. Qt warns
            // when a connection is removed while a handle to it still exists.
            QSqlDatabase db = openServerDatabase(QStringLiteral("moving"), parseServerLocation(address));
            createServerSchema(db);
            QVERIFY(
                QSqlQuery(db).exec(QStringLiteral("insert into cormaster (lastname) values ('OnServer')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("moving"));
        // The temporary folder, and the file in it, are removed when the test returns.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("roll.db"));
        createDatabaseFile(file);

        // One Connection is reused for every path, so whatever it keeps from the engine it opened
        // before must be replaced on each open.
        Connection connection;
        // Reads LastName in ID order through the Connection's own Query, so it works the same on
        // either engine.
        const auto lastNames = [&connection] {
            Query names(connection, QStringLiteral("select LastName from CorMaster order by ID"));
            names.open();
            QStringList values;
            for (names.first(); !names.eof(); names.next())
                values.append(names.fieldText(QStringLiteral("LastName")));
            return values;
        };
        // The single-parameter select used to check forChange. On the server the row is locked
        // with " for update"; on the file the statement comes back unchanged.
        const QString select = QStringLiteral("select * from CorMaster where ID = :Param1");
        // The order file, server, file, server switches engines in both directions twice. Each
        // pass stores one row tagged with its engine.
        for (const QString& path : {file, address, file, address}) {
            const bool onServer = path == address;
            connection.setDatabasePath(path);
            connection.open();
            // Only the file's changes are counted in this process, so the flag must follow the
            // engine just opened.
            QCOMPARE(connection.countsInThisProcess(), !onServer);
            QCOMPARE(connection.forChange(select),
                     onServer ? select + QStringLiteral(" for update") : select);
            // The difference must be exactly 1 on each pass. It is measured around this pass's
            // transaction alone, not carried over from the other engine.
            const qint64 before = connection.totalChanges();
            connection.startTransaction();
            Query add(connection, QStringLiteral("insert into CorMaster (LastName) values (:Param1)"));
            add.bindText(QStringLiteral("Param1"),
                         onServer ? QStringLiteral("Server") : QStringLiteral("File"));
            add.execute();
            connection.commit();
            QCOMPARE(connection.totalChanges() - before, 1);
        }
        connection.setDatabasePath(file);
        connection.open();
        // The file got one "File" row on each of its two passes. The server holds "OnServer" from
        // the set-up, then one "Server" per pass.
        QCOMPARE(lastNames(), QStringList({"File", "File"}));
        connection.setDatabasePath(address);
        connection.open();
        QCOMPARE(lastNames(), QStringList({"OnServer", "Server", "Server"}));
    }

    // A database that already holds just one of the schema's tables is refused as a whole.
    void refusesADatabaseHoldingAnyOfTheTables()
    {
        QSqlDatabase db = newRoll(false);
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table Documents (x int)")));
        // The unquoted name Documents folds to documents on PostgreSQL, which is the name the
        // schema uses. The count that follows must stay at one table, so nothing is left half
        // made.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, createServerSchema(db));
        QCOMPARE(
            column(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                      "'public'")),
            QStringList{"1"});
    }

    // Each row goes one past a limit and names the sentence its check must give. The test then
    // brings the value to the limit itself.
    void namedChecksRefuseWithTheirSentence_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("constraint");
        QTest::newRow("text too long") << "insert into cormaster (lastname) values (repeat('x', 26))"
                                       << "LastName is longer than 25 characters";
        QTest::newRow("small integer out of range") << "insert into cormaster (certificate) values (40000)"
                                                    << "Certificate is outside the range -32768 to 32767";
        // In UTF-8 each é takes two bytes, so 26 of them are 52 bytes. A limit counted in bytes
        // would refuse even the 25 that must pass.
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
        // The insert is refused first, and the constraint's sentence is looked for in the server's
        // own text.
        QVERIFY(!q.exec(insert));
        QVERIFY2(q.lastError().databaseText().contains(constraint), qPrintable(q.lastError().databaseText()));
        // The same statement is rewritten to the limit: repeat 26 becomes 25, and 40000 becomes
        // 32767. It must then succeed, which puts each limit exactly at its boundary.
        QVERIFY(q.exec(QString(insert)
                           .replace(QLatin1String("26"), QLatin1String("25"))
                           .replace(QLatin1String("40000"), QLatin1String("32767"))));
    }

    // Names sort and compare ignoring case and accents: abbot before Ávila before émile before
    // Zimmer, and 'ÉMILE' matches 'émile'. Year leaves out the nulls and gives 1899 and 2019. Left
    // groups the two zips 00517 under "00", so the count is 2.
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
        // The last argument is true for statements whose rows are read back and false for changes.
        // The date is bound as a QDateTime at midnight.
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
        // IDs come one after another, so the second insert's ID is one past the first's.
        QCOMPARE(second.lastInsertId, first.lastInsertId + 1);

        const auto listed = runServerStatement(
            db,
            QStringLiteral("Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster "
                           "order by lastname,firstname"),
            {}, true);
        // Field names keep the case written in the statement, though PostgreSQL folds unquoted
        // names to lower case.
        QCOMPARE(listed.fieldNames, QStringList({"ID", "LastName", "FirstName", "YearJoin", "cards"}));
        // values holds every row's columns one after another, so its first five entries are the
        // first row. Abbot sorts first, FirstName was never set, JoinCor gives 2001, and cards is
        // false.
        QCOMPARE(listed.values.mid(0, 5),
                 QVariantList({int(first.lastInsertId), "Abbot", QVariant(), 2001, false}));

        // A column kept off an index, which on SQLite is a unary plus.
        const StatementDialect dialect(SqlDialect::PostgreSql);
        // withoutIndex wraps each column so that no index is used. Zip '00599' matches only Baker,
        // so two values come back: its ID and name.
        const auto keyed =
            runServerStatement(db,
                               QStringLiteral("Select ID, %1 as ListKey0 from CorMaster where (%2) = :Param1")
                                   .arg(dialect.withoutIndex(QStringLiteral("LastName")),
                                        dialect.withoutIndex(QStringLiteral("Zip"))),
                               Bindings{{"Param1", "00599"}}, true);
        QCOMPARE(keyed.values, QVariantList({int(second.lastInsertId), "Baker"}));

        // [left] uses SQLite's bracket quoting and must still run on the server. Zips 00517 and
        // 00599 both start with "00", so the count is 2.
        const auto count =
            runServerStatement(db,
                               QStringLiteral("select count(zip) as RecCount  from cormaster where "
                                              "[left](zip,2) = :Param1 group by [left](zip,2)"),
                               Bindings{{"Param1", "00"}}, true);
        QCOMPARE(count.values, QVariantList{2});
        // Cards is compared with 0, as written for SQLite. Neither row has been flagged yet, so
        // the count is 2.
        const auto notFlagged = runServerStatement(
            db, QStringLiteral("select count(*) from CorMaster where Cards = 0"), {}, true);
        QCOMPARE(notFlagged.values, QVariantList{2});

        // 'SON' matches both 'Son' and 'son', so both rows change. The comparison ignores case.
        const auto flagged = runServerStatement(
            db, QStringLiteral("Update CorMaster set cards = :Param1 where Relation = :Param2"),
            Bindings{{"Param1", true}, {"Param2", "SON"}}, false);
        QCOMPARE(flagged.rowsAffected, 2);
        const auto counted = runServerStatement(
            db, QStringLiteral("select count(*) from CorMaster where Cards <> 0"), {}, true);
        QCOMPARE(counted.values, QVariantList{2});

        // The server's refusal is reworded in SQLite's form, "CHECK constraint failed:" followed
        // by the check's sentence.
        try {
            runServerStatement(db, QStringLiteral("Update CorMaster set LastName = :Param1"),
                               Bindings{{"Param1", QString(26, u'x')}}, false);
            QFAIL("a too long name was stored");
        } catch (const DatabaseError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("CHECK constraint failed: LastName is longer than 25 characters"));
        }
        // Only one of the insert's four parameters is bound, and it must throw rather than run.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 runServerStatement(db, insert, Bindings{{"Param1", "x"}}, false));
    }

    // The kept counts are their triggers' alone: a login that may only read cannot set them, one that
    // may change the members keeps them right without any right of its own on them, and an older roll
    // that let every login write them is closed by its owner's first connection.
    void theKeptCountsAreTheTriggersAlone()
    {
        QSqlDatabase db = newRoll();
        const QString name = QStringLiteral("roll%1").arg(databases);
        // Two roles can read every table. Only the clerk may also change cormaster and use its
        // sequences; the insert draws its ID from one.
        QVERIFY(
            server.psql(name, QStringLiteral("CREATE ROLE counts_reader; CREATE ROLE counts_clerk; "
                                             "GRANT SELECT ON ALL TABLES IN SCHEMA public TO counts_reader, "
                                             "counts_clerk; GRANT INSERT, UPDATE, DELETE ON cormaster TO "
                                             "counts_clerk; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public "
                                             "TO counts_clerk")));
        // Reused three times: the reader's attempt to overwrite the members' count fails at first,
        // succeeds once the table is opened to every login, and fails again after completion.
        const QString falsify = QStringLiteral("SET ROLE counts_reader; UPDATE roll_counts SET members = 99");
        QVERIFY(!server.psql(name, falsify));
        // The clerk adds A (flagged), B and C, flags B, then deletes A. That leaves 2 members with
        // 1 flagged: B.
        QVERIFY(server.psql(name, QStringLiteral("SET ROLE counts_clerk; INSERT INTO cormaster (lastname, "
                                                 "cards) VALUES ('A', true), ('B', false), ('C', false); "
                                                 "UPDATE cormaster SET cards = true WHERE lastname = 'B'; "
                                                 "DELETE FROM cormaster WHERE lastname = 'A'")));
        QCOMPARE(column(db, QStringLiteral("select members || ' ' || flagged from roll_counts")),
                 QStringList{QStringLiteral("2 1")});

        // Makes the roll look like an older one: every login may write the counts, and the
        // counting function runs with the caller's rights.
        QVERIFY(server.psql(name, QStringLiteral("GRANT UPDATE ON roll_counts TO PUBLIC; "
                                                 "ALTER FUNCTION roll_counted() SECURITY INVOKER")));
        QVERIFY(server.psql(name, falsify));
        // Puts the members' count back from 99 to 2, so the final comparison shows only what the
        // triggers did.
        QVERIFY(server.psql(name, QStringLiteral("UPDATE roll_counts SET members = 2")));
        QVERIFY(completeServerRoll(db).complete());
        QVERIFY(!server.psql(name, falsify));
        // The clerk flags every member, so the triggers must bring flagged from 1 to 2 while
        // members stays 2.
        QVERIFY(
            server.psql(name, QStringLiteral("SET ROLE counts_clerk; UPDATE cormaster SET cards = true")));
        QCOMPARE(column(db, QStringLiteral("select members || ' ' || flagged from roll_counts")),
                 QStringList{QStringLiteral("2 2")});
    }

    // A change of every member runs in steps, each committed on its own: between two steps another desk
    // sees the steps done and changes a member of any step without waiting; its change is kept, and the
    // kept counts follow. A step's own condition holds as well.
    void aWholeRollChangeRunsInShortSteps()
    {
        QSqlDatabase db = newRoll();
        const QString name = QStringLiteral("roll%1").arg(databases);
        // Two full steps plus 17, so the last step is a short one. With a step of 100 members,
        // say, there would be 217 members and the steps would report 0, 100, 200 and 217.
        const qint64 members = 2 * WholeRollBatchMembers + 17;
        // Every third member gets '****' as Relation and the rest '***'; the last change in this
        // test picks out the '****' ones.
        QVERIFY(
            server.psql(name, QStringLiteral("insert into cormaster (lastname, relation) select 'M' || n, "
                                             "case when n % 3 = 0 then '****' else '***' end from "
                                             "generate_series(1, %1) as n")
                                  .arg(members)));
        Connection connection;
        const QString address = QStringLiteral("postgresql:///%1?host=%2&user=%3")
                                    .arg(name, server.socketFolder(), server.user());
        connection.setDatabasePath(address);
        connection.open();
        QList<qint64> steps;
        QStringList seen;
        // The callback is given the members done and the total. It is called before the first step
        // and after each step.
        executeWholeRollUpdate(connection, QStringLiteral("Update CorMaster set cards = :Param1"),
                               {{QStringLiteral("Param1"), true}}, [&](qint64 done, qint64 total) {
                                   steps.append(done);
                                   QCOMPARE(total, members);
                                   // After the first step, another session changes member 1 (in
                                   // the step done) and the last member (in a step not yet run).
                                   // lock_timeout of one second turns any wait into a failure, so
                                   // success shows that no step holds its locks past its commit.
                                   if (done == WholeRollBatchMembers) {
                                       QString out;
                                       QVERIFY(
                                           server.psql(name,
                                                       QStringLiteral("set lock_timeout = '1s'; update "
                                                                      "cormaster set town = 'Saved' where "
                                                                      "id in (1, %1); select count(*) "
                                                                      "from cormaster where cards")
                                                           .arg(members),
                                                       &out));
                                       // The count seen by the other session must be one full
                                       // step, so only committed steps are visible.
                                       seen.append(out.trimmed());
                                   }
                               });
        QCOMPARE(steps, (QList<qint64>{0, WholeRollBatchMembers, 2 * WholeRollBatchMembers, members}));
        QCOMPARE(seen, QStringList{QString::number(WholeRollBatchMembers)});
        // Every member ends flagged, and the two 'Saved' towns written between steps are kept.
        QCOMPARE(column(db, QStringLiteral("select count(*) || ' ' || count(*) filter (where town = 'Saved') "
                                           "from cormaster where cards")),
                 QStringList{QStringLiteral("%1 2").arg(members)});
        // Members that hold the value already are not written again.
        const QString versions =
            QStringLiteral("select md5(string_agg(xmin::text, ',' order by id)) from cormaster");
        // xmin changes whenever a row is written again, so the hash of all xmins in ID order is a
        // fingerprint. It must be unchanged after setting a value every member already holds.
        const QStringList before = column(db, versions);
        executeWholeRollUpdate(connection, QStringLiteral("Update CorMaster set cards = :Param1"),
                               {{QStringLiteral("Param1"), true}});
        QCOMPARE(column(db, versions), before);

        // Unflags every third member. For example, with 217 members 72 are unflagged and 145 stay
        // flagged. The kept flagged count must agree with the real count.
        executeWholeRollUpdate(
            connection, QStringLiteral("Update CorMaster set cards = :Param1 where Relation = :Param2"),
            {{QStringLiteral("Param1"), false}, {QStringLiteral("Param2"), QStringLiteral("****")}});
        QCOMPARE(column(db, QStringLiteral("select (select count(*) from cormaster where cards) || ' ' || "
                                           "(select flagged from roll_counts)")),
                 QStringList{QStringLiteral("%1 %1").arg(members - members / 3)});
    }

    // A change of every member's flag writes each member's new version on the page of the old one and
    // no index entry: the members' table and its indexes keep their size. A roll made before, whose
    // list indexes held the flag and whose pages were full, is given the schema's indexes and room by
    // its completion; its members move to pages with room at their next change, and stay there after.
    void aChangeOfEveryFlagWritesNoIndex_data()
    {
        // Each row runs the same flag changes on a roll made now, or on one first turned into an
        // older form and then completed.
        QTest::addColumn<bool>("older");
        QTest::newRow("a roll made now") << false;
        QTest::newRow("an older roll, completed") << true;
    }

    void aChangeOfEveryFlagWritesNoIndex()
    {
        QFETCH(bool, older);
        QSqlDatabase db = newRoll();
        const QString name = QStringLiteral("roll%1").arg(databases);
        // Fills the table with generated members whose zips take 97 values and companies 7, so the
        // list indexes have real content.
        QVERIFY(
            server.psql(name, QStringLiteral("insert into cormaster (lastname, firstname, zip, company) "
                                             "select 'M' || n, 'F' || n, 'Z' || n % 97, 'C' || n % 7 from "
                                             "generate_series(1, %1) as n")
                                  .arg(2 * WholeRollBatchMembers + 17)));
        // Names of the members' table's indexes, sorted, so two schemas can be compared.
        const auto indexNames = [&db] {
            return column(db,
                          QStringLiteral("select indexrelid::regclass::text from pg_index where indrelid = "
                                         "'cormaster'::regclass order by 1"));
        };
        // The fresh schema's index names, which an older roll must have again after completion.
        const QStringList madeNow = indexNames();
        if (older) {
            // The older form puts Cards in the list index, adds a partial index on flagged members
            // and resets fillfactor. The vacuum full that follows then packs the pages with no
            // room left.
            QVERIFY(server.psql(
                name,
                QStringLiteral(
                    "drop index CorMasterListLinesByName; create index CorMasterListByName on CorMaster "
                    "(LastName nulls first, Firstname nulls first, ID nulls first) include (JoinCor, "
                    "Cards); create index CorMasterListFlagged on CorMaster (Cards) where Cards; alter "
                    "table CorMaster reset (fillfactor)")));
            QVERIFY(server.psql(name, QStringLiteral("vacuum full CorMaster")));
            // Completion must put back exactly the fresh schema's index set.
            QVERIFY(completeServerRoll(db).complete());
            QCOMPARE(indexNames(), madeNow);
        }
        Connection connection;
        connection.setDatabasePath(QStringLiteral("postgresql:///%1?host=%2&user=%3")
                                       .arg(name, server.socketFolder(), server.user()));
        connection.open();
        const auto setEveryFlag = [&connection](bool flag) {
            executeWholeRollUpdate(connection, QStringLiteral("Update CorMaster set cards = :Param1"),
                                   {{QStringLiteral("Param1"), flag}});
        };
        // On an older roll, a first change moves the members to pages with room. Sizes are
        // measured only after that.
        if (older)
            setEveryFlag(true);
        // Bytes of the table and of its indexes. A page the server has not cleared of the versions before
        // yet may send a few members elsewhere; every member written anew would double both.
        const auto sizes = [&db] {
            QSqlQuery q(db);
            if (!q.exec(
                    QStringLiteral("select pg_relation_size('cormaster'), sum(pg_relation_size(indexrelid)) "
                                   "from pg_index where indrelid = 'cormaster'::regclass")) ||
                !q.next())
                qFatal("sizes: %s", qPrintable(q.lastError().text()));
            return std::pair{q.value(0).toDouble(), q.value(1).toDouble()};
        };
        const auto [table, indexes] = sizes();
        // Three changes, each writing every member. If each wrote new pages and index entries, the
        // sizes would grow well past the 10 per cent allowed.
        for (const bool flag : {false, true, false})
            setEveryFlag(flag);
        const auto [tableAfter, indexesAfter] = sizes();
        QVERIFY2(tableAfter < 1.1 * table && indexesAfter < 1.1 * indexes,
                 qPrintable(QStringLiteral("table %1 -> %2 bytes, indexes %3 -> %4 bytes")
                                .arg(table)
                                .arg(tableAfter)
                                .arg(indexes)
                                .arg(indexesAfter)));
        // The last change cleared every flag, so the kept count must be 0.
        QCOMPARE(column(db, QStringLiteral("select flagged from roll_counts")), QStringList{"0"});
    }

    // A desk whose login may only read: a change it tries in a transaction is refused, and the statement
    // that failed is let go of without a word of the driver's on standard error.
    void aRefusedChangeOfAReadingLoginLeavesNoDriverWarning()
    {
        // The handle is not needed, only the database with its schema and its name.
        newRoll();
        const QString name = QStringLiteral("roll%1").arg(databases);
        // A login role that may read every table and change none.
        QVERIFY(server.psql(name, QStringLiteral("CREATE ROLE select_only_desk LOGIN; GRANT SELECT ON ALL "
                                                 "TABLES IN SCHEMA public TO select_only_desk")));
        // Makes the test fail if the driver prints its warning about a statement it could not
        // free.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
        Connection connection;
        connection.setDatabasePath(QStringLiteral("postgresql:///%1?host=%2&user=select_only_desk")
                                       .arg(name, server.socketFolder()));
        connection.open();
        // A second attempt shows that the connection and its transactions still work after the
        // first refusal.
        for (int attempt = 0; attempt < 2; ++attempt) {
            connection.startTransaction();
            Query change(connection, QStringLiteral("Update CorMaster set Town = :Town where ID = :ID"));
            change.bindText(QStringLiteral("Town"), QStringLiteral("Elsewhere"));
            change.bindInteger(QStringLiteral("ID"), 1);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, change.execute());
            connection.rollback();
        }
        // The same connection must still read after the rollbacks. The roll has no members, so the
        // count is 0.
        Query look(connection, QStringLiteral("select count(*) as n from CorMaster"));
        look.open();
        QCOMPARE(look.field(QStringLiteral("n")).toInt(), 0);
    }

    // A server that cannot be reached is told as such, with libpq's own reason kept.
    void anUnreachableServerKeepsLibpqsReason()
    {
        // The socket folder with "/gone" added does not exist. That is why libpq reports "No such
        // file or directory".
        try {
            openServerDatabase(QStringLiteral("unreachable"),
                               parseServerLocation(QStringLiteral("postgresql:///roll?host=%1/gone&user=%2")
                                                       .arg(server.socketFolder(), server.user())));
            QFAIL("a connection was opened");
        } catch (const ServerUnreachableError& error) {
            QVERIFY2(error.message().contains(QLatin1String("could not be reached")) &&
                         error.message().contains(QLatin1String("No such file or directory")) &&
                         error.message().contains(QLatin1String("Nothing was changed")),
                     qPrintable(error.message()));
        }
        // Removes the connection name that the failed open registered.
        QSqlDatabase::removeDatabase(QStringLiteral("unreachable"));
    }

    // upper() folds the letters a to z alone and its result compares byte by byte, as on SQLite.
    void upperFoldsAndComparesAsSqliteDoes()
    {
        QSqlDatabase db = newRoll();
        QSqlQuery q(db);
        QVERIFY(q.exec(
            QStringLiteral("insert into cormaster (lastname) values ('abbot'), ('Abbot'), ('\u00e9mile'), "
                           "('\u00c9mile'), ('_x'), ('Zimmer')")));
        // Gives the SQL expression that upper-cases LastName's letters a to z alone.
        const QString upper = StatementDialect(SqlDialect::PostgreSql).asciiUpper(QStringLiteral("LastName"));
        const auto grouped = runServerStatement(
            db,
            QStringLiteral("select %1, count(*) from CorMaster where %1 > :After group by %1 order by %1")
                .arg(upper),
            {{QStringLiteral("After"), QStringLiteral("ABBOT")}}, true);
        // abbot and Abbot both become ABBOT, which is not greater than ABBOT, so they drop out.
        // Byte order puts Z (0x5A) before _ (0x5F) before the two-byte É (C3 89) and é (C3 A9),
        // and é is left lower-case.
        QCOMPARE(grouped.values, QVariantList({"ZIMMER", 1, "_X", 1, QStringLiteral("\u00c9MILE"), 1,
                                               QStringLiteral("\u00e9MILE"), 1}));
    }

    // A calendar date has no time zone: a day whose local midnight does not exist (clocks went forward
    // at midnight) reads back as that day.
    void readsDatesWithoutATimeZone()
    {
        // The zone is saved and set, and tzset makes the C library take it up. It is put back
        // before QCOMPARE, so a failing comparison does not leave the zone changed for the tests
        // after it.
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        QSqlDatabase db = newRoll();
        QSqlQuery(db).exec(
            QStringLiteral("insert into cormaster (lastname, dob) values ('Gap', '2018-11-04 00:00:00')"));
        const auto read = runServerStatement(db, QStringLiteral("select dob from cormaster"), {}, true);
        qputenv("TZ", oldTz);
        tzset();
        // The value read must equal the form the roll stores for that calendar day.
        QCOMPARE(read.values.value(0).toDateTime(), storedDateTime(QDate(2018, 11, 4)));
    }
};

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestServerDatabase)
#include "test_server_database.moc"
