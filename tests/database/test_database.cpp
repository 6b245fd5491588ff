// The database layer on a real SQLite file made from the schema: the engine's extra functions,
// typed binding, case-insensitive fields, defaults and the named length and range checks.

#include "LocalTimeZone.h"
#include "TestEnvironment.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/IndexBuild.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "database/SqliteFile.h"
#include "database/TableDataset.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test function gets a fresh roll file from TestEnvironment and an open Connection named
// "test" on it. QtTest runs init before every test function and cleanup after it, so rows one test
// writes never reach the next. Tests that need another view of the same file open a second
// Connection, a raw sqlite3 handle or a QFile on path.
class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // Owns the place the roll file is made in. cleanup resets it only after connection, so the
    // connection is closed before the environment goes.
    std::unique_ptr<TestEnvironment> env;
    // Opened in init; some tests reset or close it so that a direct write, a fork or an index
    // build can use the file without this handle holding it.
    std::unique_ptr<Connection> connection;
    // Path of the file env->createDatabase() made. Reused for raw sqlite3 handles, QFile damage,
    // buildIndexes and second connections.
    QString path;

    // A roll of `members` made before the list and the printed lists had indexes of their own: gives
    // the statements of the indexes it lacks.
    QStringList olderRoll(int members)
    {
        // All the inserts share one transaction, so a roll of 3000 commits once rather than 3000
        // times.
        connection->startTransaction();
        for (int i = 0; i < members; ++i) {
            Query q(*connection, QStringLiteral("insert into CorMaster (LastName, Firstname, Company, Zip, "
                                                "Cards) values (:Last, :First, :Company, :Zip, :Cards)"));
            // Multiplying by 7919 scatters last names out of insertion order. With members 3000,
            // row 1 gets Name1919, since 7919 % 3000 is 1919; the largest product, 2999 * 7919,
            // stays well inside int.
            q.bindText(QStringLiteral("Last"), QStringLiteral("Name%1").arg(i * 7919 % members));
            q.bindText(QStringLiteral("First"), QStringLiteral("F%1").arg(i % 13));
            // One row in five, each i divisible by 5, binds a default-constructed QString for
            // Company; the others cycle through 40 company names.
            q.bindText(QStringLiteral("Company"), i % 5 ? QStringLiteral("Co %1").arg(i % 40) : QString());
            // Zips run from 10000 to 10976 because i % 977 is at most 976.
            q.bindText(QStringLiteral("Zip"), QStringLiteral("%1").arg(10000 + i % 977));
            // Every fourth row, starting with row 0, is flagged; CorMasterFlagCount in other tests
            // relies on the flag having only two values.
            q.bindBoolean(QStringLiteral("Cards"), i % 4 == 0);
            q.execute();
        }
        connection->commit();
        QStringList statements;
        // Relies on each CREATE INDEX for these prefixes sitting on one schema line that ends in a
        // semicolon. chopped(1) removes that last character after trimming, leaving a statement
        // buildIndexes can run.
        for (const QString& line : schemaSql().split(u'\n')) {
            if (line.startsWith(QLatin1String("CREATE INDEX CorMasterList")) ||
                line.startsWith(QLatin1String("CREATE INDEX CorMasterPrint"))) {
                statements.append(line.trimmed().chopped(1));
                // The third space-separated word is the index name, e.g. "CREATE INDEX
                // CorMasterListByName ON ..." gives CorMasterListByName. Dropping it leaves the
                // roll lacking exactly the indexes returned.
                Query(*connection, QStringLiteral("drop index ") + line.section(u' ', 2, 2)).execute();
            }
        }
        // The statements come back in schema order; missingIndexesAreBuiltWithAFigureThatMoves
        // sorts their names itself before comparing.
        return statements;
    }

    // Returns the names of indexes whose names start with CorMaster, sorted by name so a test can
    // compare the list against a sorted expectation or a list taken earlier.
    QStringList indexNames()
    {
        Query names(*connection, QStringLiteral("select name from sqlite_master where type = 'index' and "
                                                "name like 'CorMaster%' order by name"));
        names.open();
        QStringList found;
        for (names.first(); !names.eof(); names.next())
            found.append(names.fieldText(QStringLiteral("name")));
        return found;
    }

    // Inserts a member with only a last name, zip and join date set; every other column takes its
    // schema default. A default-constructed joinCor is bound as SQL null, which yearAndLeft relies
    // on when it reads a null year for its second row. The new row's id is narrowed to int.
    int insertMember(const QString& last, const QString& zip, const QDateTime& joinCor = QDateTime())
    {
        Query q(*connection,
                QStringLiteral("insert into CorMaster (LastName, Zip, JoinCor) values (:P1, :P2, :P3)"));
        q.bindText(QStringLiteral("P1"), last);
        q.bindText(QStringLiteral("P2"), zip);
        q.bindDateTime(QStringLiteral("P3"), joinCor);
        q.execute();
        return int(q.lastInsertId());
    }

private Q_SLOTS:
    // The file comes from the schema, so each test starts on an empty roll;
    // aCountOfTheRollFollowsEveryChange opens by expecting a count of 0.
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        path = env->createDatabase();
        connection = std::make_unique<Connection>(QStringLiteral("test"));
        connection->setDatabasePath(path);
        connection->open();
    }

    // Order matters: the connection closes before the environment that made its file is destroyed.
    void cleanup()
    {
        connection.reset();
        env.reset();
    }

    // The statements run on the handle Qt's driver opened, so the driver must use the very SQLite the
    // program links.
    void oneSqliteInTheProcess()
    {
        CORVANE_SQLITE_FILE_ONLY();
        QSqlQuery q(connection->database());
        QVERIFY(q.exec(QStringLiteral("select sqlite_version()")));
        QVERIFY(q.next());
        // If Qt's driver carried its own SQLite, the version it reports through SQL would differ
        // from the library this program links, and the handle Qt opened would be run by another
        // engine.
        QCOMPARE(q.value(0).toString(), QString::fromLatin1(sqlite3_libversion()));
    }

    void commitsAreDurableAndTheFileIsTheWholeDatabase()
    {
        CORVANE_SQLITE_FILE_ONLY();
        Query q(*connection, QStringLiteral("pragma synchronous"));
        q.open();
        // A synchronous level of 2 is SQLite's FULL, which syncs the file on every commit.
        QCOMPARE(q.value(0, 0).toInt(), 2);
        q.setSql(QStringLiteral("pragma journal_mode"));
        q.open();
        // The delete journal mode removes the rollback journal at commit and keeps no write-ahead
        // file beside the database, so copying the one file copies the whole roll.
        QCOMPARE(q.value(0, 0).toString(), QStringLiteral("delete"));
    }

    void yearAndLeft()
    {
        // Only this first row has a join date; the second is left null.
        insertMember(QStringLiteral("Smith"), QStringLiteral("00517"),
                     QDateTime(QDate(1998, 6, 1), QTime(0, 0)));
        insertMember(QStringLiteral("Émile"), QStringLiteral("00512"));
        // SQLite takes Left bracketed only; the server has it built in.
        const bool server = TestEnvironment::onServer();
        // On SQLite the function is written in brackets because LEFT is also a join keyword there.
        // The two spellings, left and Left, check that the added function is found whatever its
        // case.
        Query q(*connection,
                QStringLiteral("Select Year(JoinCor) as YearJoin, %1(zip,2) as z, %2(LastName, 2) as l "
                               "from cormaster order by id")
                    .arg(server ? QStringLiteral("left") : QStringLiteral("[left]"),
                         server ? QStringLiteral("Left") : QStringLiteral("[Left]")));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // The alias YearJoin is read back as yearjoin, and z and l as Z and L, because field
        // lookups ignore case.
        QCOMPARE(q.field(QStringLiteral("yearjoin")).toInt(), 1998);
        // Zip is text, so "00517" keeps its leading zeros and its first two characters are "00".
        QCOMPARE(q.fieldText(QStringLiteral("Z")), QStringLiteral("00"));
        q.next();
        QVERIFY(q.field(QStringLiteral("YearJoin")).isNull());
        // É takes two bytes in UTF-8, so Left counting bytes would give "É" alone; "Ém" shows it
        // counts characters.
        QCOMPARE(q.fieldText(QStringLiteral("L")), QStringLiteral("Ém"));
    }

    void countWithGroupBy()
    {
        // Two of the three zips begin with "00", so the grouped count for "00" is 2.
        for (const char* zip : {"00517", "00512", "10001"})
            insertMember(QStringLiteral("X"), QString::fromLatin1(zip));
        Query q(*connection,
                QStringLiteral("select count(zip) as RecCount  from cormaster where [left](zip,2) = :Param1 "
                               "group by [left](zip,2)"));
        q.bindText(QStringLiteral("Param1"), QStringLiteral("00"));
        q.open();
        QCOMPARE(q.fieldText(QStringLiteral("RecCount")), QStringLiteral("2"));
        // Sets the same statement text again, then binds the new value. No zip begins with "99",
        // so the query opens with no rows and stands at eof.
        q.setSql(q.sql());
        q.bindText(QStringLiteral("Param1"), QStringLiteral("99"));
        q.open();
        QVERIFY(q.eof());
    }

    void insertTakesDefaultsAndBooleansUpdate()
    {
        // Only LastName, Zip and JoinCor are given; every column read below comes from the
        // schema's defaults.
        const int id = insertMember(QStringLiteral("Smith"), QString());
        Query q(*connection, QStringLiteral("Select * from CorMaster where ID = :Param1 "));
        q.bindInteger(QStringLiteral("Param1"), id);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        for (const char* flag : {"Cards", "NoCheck", "Special", "Extra", "NonMember", "DeptMember", "check"})
            QCOMPARE(q.field(QString::fromLatin1(flag)), QVariant(false));
        QVERIFY(q.field(QStringLiteral("Certificate")).isNull());
        QVERIFY(q.field(QStringLiteral("Joined")).isNull());
        // CheckNumber has no default; fieldText gives an empty string for it, as checked here.
        QCOMPARE(q.fieldText(QStringLiteral("Checknumber")), QString());

        // The update has no where clause and changes every row, which here is the single row just
        // inserted.
        Query update(*connection, QStringLiteral("Update CorMaster set cards = :Param1"));
        update.bindBoolean(QStringLiteral("Param1"), true);
        update.execute();
        // Reopening runs the select again, so the changed flag is read; the field name is given in
        // upper case to test the lookup again.
        q.open();
        QCOMPARE(q.field(QStringLiteral("CARDS")), QVariant(true));
    }

    void datesKeepTheirDayAndTime()
    {
        const QDateTime dayZero(QDate(1899, 12, 30), QTime(0, 0));
        const QDateTime deleted(QDate(2024, 3, 3), QTime(14, 5, 9));
        Query insert(*connection,
                     QStringLiteral("insert into Deletions (Reason, datejoin, DateDeleted) values ('x', "
                                    ":Param1, :Param2)"));
        insert.bindDateTime(QStringLiteral("Param1"), dayZero);
        insert.bindDateTime(QStringLiteral("Param2"), deleted);
        insert.execute();
        Query q(*connection, QStringLiteral("select * from deletions"));
        q.open();
        const QDateTime readDayZero = q.field(QStringLiteral("DATEJOIN")).toDateTime();
        const QDateTime readDeleted = q.field(QStringLiteral("datedeleted")).toDateTime();
        // Date and time are compared apart, so a difference in time zone or time spec between the
        // bound and the read value cannot fail the test, only a changed day or clock time.
        QCOMPARE(readDayZero.date(), dayZero.date());
        QCOMPARE(readDayZero.time(), dayZero.time());
        QCOMPARE(readDeleted.date(), deleted.date());
        QCOMPARE(readDeleted.time(), deleted.time());
        // JoinCor was not in the insert, so it stays null rather than taking a date.
        QVERIFY(q.field(QStringLiteral("joincor")).isNull());
    }

    // A calendar date has no time zone: in zones whose clocks skip midnight on that very day, every
    // form of stored text reads as its own date and time, and a date writes as that day at midnight.
    void storedDateTextsInZonesWithoutMidnight_data()
    {
        // Each row gives a zone, the text stored in datejoin, and the date and time that text must
        // read back as.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        // The seven forms cover milliseconds, seconds, minutes only, a space instead of T, a bare
        // date, a trailing Z, and a time that is not midnight.
        const char* const forms[] = {"T00:00:00.000", "T00:00:00",  "T00:00", " 00:00:00", "",
                                     "T00:00:00Z",    "T00:30:15.5"};
        for (const ZoneWithoutMidnight& gap : ZonesWithoutMidnight) {
            const QDate day(gap.year, gap.month, gap.day);
            for (const char* form : forms) {
                const QString stored = day.toString(Qt::ISODate) + QLatin1String(form);
                // Only the last form carries a time other than midnight: 15.5 seconds is 15
                // seconds and 500 milliseconds.
                const QTime time =
                    QLatin1String(form) == QLatin1String("T00:30:15.5") ? QTime(0, 30, 15, 500) : QTime(0, 0);
                // Rows are named by zone and stored text, so a failure shows which zone and which
                // form.
                QTest::addRow("%s %s", gap.zone, qPrintable(stored))
                    << QByteArray(gap.zone) << stored << day << time;
            }
        }
    }

    void storedDateTextsInZonesWithoutMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const LocalTimeZone local(zone);

        // The three columns take three routes into the file: raw text, a bound QDate, and a bound
        // QDateTime from storedDateTime.
        Query insert(*connection, QStringLiteral("insert into Deletions (datejoin, joincor, DateDeleted) "
                                                 "values (:Text, :Date, :Moment)"));
        insert.bindText(QStringLiteral("Text"), stored);
        insert.bindDate(QStringLiteral("Date"), date);
        insert.bindDateTime(QStringLiteral("Moment"), storedDateTime(date, time));
        insert.execute();

        Query read(*connection, QStringLiteral("select datejoin, joincor, DateDeleted from Deletions"));
        read.open();
        // Text stored in a date column must come back typed as a QDateTime, not as a string, with
        // the wall date and time it was written with, even where that local midnight never
        // happened.
        const QVariant value = read.field(QStringLiteral("datejoin"));
        QCOMPARE(value.typeId(), int(QMetaType::QDateTime));
        QCOMPARE(value.toDateTime().date(), date);
        QCOMPARE(value.toDateTime().time(), time);

        // A server column holds a timestamp, so there is no stored text to inspect below.
        if (TestEnvironment::onServer())
            return; // a server keeps a timestamp, not the text below
        // A plain QSqlQuery reads the columns as stored text, bypassing the conversion Query
        // applies.
        QSqlQuery raw(connection->database());
        QVERIFY(raw.exec(QStringLiteral("select joincor, DateDeleted from Deletions")) && raw.next());
        // A bound date is written as its day at midnight with milliseconds, e.g.
        // 2024-03-03T00:00:00.000.
        QCOMPARE(raw.value(0).toString(), date.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
        // A bound moment is written with its time to the millisecond, so 00:30:15.5 becomes
        // 00:30:15.500.
        QCOMPARE(raw.value(1).toString(), date.toString(Qt::ISODate) + QLatin1Char('T') +
                                              time.toString(QStringLiteral("HH:mm:ss.zzz")));
    }

    void tooLongOrOutOfRangeIsRefusedNamingTheColumn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Each width case is one character over the limit: 26 for a width of 25, 31 for 30.
        QTest::newRow("last name of 26")
            << "insert into CorMaster (LastName) values ('" + QString(26, 'x') + "')"
            << "LastName is longer than 25 characters";
        QTest::newRow("reason of 31") << "insert into Deletions (Reason) values ('" + QString(31, 'r') + "')"
                                      << "Reason is longer than 30 characters";
        // The column in NonMembers is named Last, and the message uses the name as the table
        // spells it.
        QTest::newRow("non-member Last of 26")
            << "insert into NonMembers (last) values ('" + QString(26, 'n') + "')"
            << "Last is longer than 25 characters";
        // 40000 lies above 32767, the largest value of a signed 16-bit column.
        QTest::newRow("certificate above 16 bits")
            << QStringLiteral("insert into CorMaster (Certificate) values (40000)")
            << "Certificate is outside the range -32768 to 32767";
        // 2147483648 is one more than the largest signed 32-bit value.
        QTest::newRow("check number above 32 bits")
            << QStringLiteral("insert into CorMaster (CheckNumber) values (2147483648)")
            << "CheckNumber is outside the range -2147483648 to 2147483647";
    }

    void tooLongOrOutOfRangeIsRefusedNamingTheColumn()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // The statement is run as given, with no parameters, so the check that refuses it sits
        // below the binding layer.
        Query q(*connection, sql);
        try {
            q.execute();
            QFAIL("the statement was accepted");
        } catch (const DatabaseError& error) {
            // Any DatabaseError passes as long as its message names the column and the limit;
            // another exception type escapes and fails the test.
            QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        }
    }

    void aTextOfExactlyTheColumnWidthIsKept()
    {
        // Twenty-five copies of é take fifty bytes in UTF-8. The width check has to count
        // characters, or this text, exactly 25 wide, would be refused.
        const QString name(25, QChar(0x00E9));
        insertMember(name, QString());
        Query q(*connection, QStringLiteral("select LastName from CorMaster"));
        q.open();
        QCOMPARE(q.fieldText(QStringLiteral("lastname")), name);
    }

    // Once opened, a query's rows are held, so moving among them does not run the statement again.
    void anOpenQueryIsReadAgainWithoutRunningAgain()
    {
        insertMember(QStringLiteral("A"), QString());
        Query q(*connection, QStringLiteral("select * from CorMaster"));
        q.open();
        // Row B is committed after the open, so it is not among the rows q already holds.
        insertMember(QStringLiteral("B"), QString());
        q.next();
        // first rewinds within the held rows rather than running the statement again; recordCount
        // stays 1 and the first row is still A.
        q.first();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldText(QStringLiteral("LastName")), QStringLiteral("A"));
    }

    void unknownFieldIsAnError()
    {
        Query q(*connection, QStringLiteral("select ID from CorMaster"));
        q.open();
        // Asking for a column the result lacks throws rather than returning a null QVariant that
        // could be mistaken for a null value.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.value(0, QStringLiteral("Nope")));
    }

    void aParameterLeftUnboundIsAnErrorNotANull()
    {
        Query q(*connection,
                QStringLiteral("insert into CorMaster (LastName, Zip) values (:Param1, :Param2)"));
        q.bindText(QStringLiteral("Param1"), QStringLiteral("Smith"));
        // A binding for a name the statement does not use is ignored, as the text says, not
        // refused.
        q.bindText(QStringLiteral("Param9"), QStringLiteral("ignored: not in the statement"));
        try {
            // Param2 is never bound, so execute must throw naming :Param2 instead of inserting
            // null for it.
            q.execute();
            QFAIL("ran with a parameter left out");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QStringLiteral(":Param2")), qPrintable(error.message()));
        }
        // The count of 0 shows that the refused insert left no row behind.
        Query count(*connection, QStringLiteral("select count(*) as n from CorMaster"));
        count.open();
        QCOMPARE(count.field(QStringLiteral("n")).toInt(), 0);
    }

    void missingFileIsAnErrorAndIsNotCreated()
    {
        // The name holds a space. The file must not exist before or after, so open may not create
        // an empty database in its place.
        const QString missing = env->path(QStringLiteral("no such.db"));
        Connection other(QStringLiteral("missing"));
        other.setDatabasePath(missing);
        try {
            other.open();
            QFAIL("opened a missing file");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(missing), qPrintable(error.message()));
        }
        // Checked after the catch, so a failed open that still left a new file behind fails here.
        QVERIFY(!QFile::exists(missing));
    }

    void aFileThatIsNoDatabaseFailsAtTheFirstTable()
    {
        const QString text = env->path(QStringLiteral("notes.db"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of x cannot form a valid SQLite header.
        file.write(QByteArray(4096, 'x'));
        file.close();
        Connection other(QStringLiteral("text"));
        other.setDatabasePath(text);
        TableDataset table(other, QStringLiteral("members"));
        try {
            // The connection may open without reading the file. Either step may throw; the test
            // requires only that one of them does, and says "not a database".
            other.open();
            table.open();
            QFAIL("a text file opened as a database");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("not a database")), qPrintable(error.message()));
        }
        // A failed open leaves the dataset closed rather than half open.
        QVERIFY(!table.isOpen());
    }

    // Another program holding the file: every statement of the open waits in turn, so the wait must
    // be one wait of the busy timeout, then the error naming the file.
    void aLockedDatabaseIsWaitedForOnceThenNamed()
    {
        CORVANE_SQLITE_FILE_ONLY();
        sqlite3* otherProgram = nullptr;
        // A raw sqlite3 handle on the same file acts as the other program; begin exclusive makes
        // it hold the file until it is closed.
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &otherProgram), SQLITE_OK);
        QCOMPARE(sqlite3_exec(otherProgram, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
        Connection other(QStringLiteral("locked"));
        int waits = 0;
        // The observer counts each wait the connection reports, so several statements waiting in
        // turn would show as more than one.
        other.setLockWaitObserver([&] { ++waits; });
        other.setDatabasePath(path);
        try {
            other.open();
            QFAIL("opened a database another program holds");
        } catch (const DatabaseError& error) {
            // The message must name both the file and the connection, here called locked.
            for (const QString& part : {path, QStringLiteral("locked")})
                QVERIFY2(error.message().contains(part), qPrintable(error.message()));
        }
        // Closed before the count is compared, so a failing QCOMPARE, which returns at once, still
        // releases the lock.
        sqlite3_close(otherProgram);
        QCOMPARE(waits, 1);
    }

    // A damaged file is named, with what to do about it, and so is the reason why later work finds
    // the database not open.
    void aDamagedDatabaseIsNamedWithWhatToDo_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a table's page") << "table";
        QTest::newRow("the schema's page") << "schema";
        QTest::newRow("the header") << "header";
    }

    void aDamagedDatabaseIsNamedWithWhatToDo()
    {
        CORVANE_SQLITE_FILE_ONLY();
        QFETCH(QString, damage);
        // 300 rows named Name 00001 to Name 00300 give CorMaster more than a few rows' worth of
        // data to read back.
        Query(*connection,
              QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                             "insert into CorMaster (LastName) select printf('Name %05d', i) from n"))
            .execute();
        Query root(*connection,
                   QStringLiteral("select rootpage from sqlite_master where name = 'CorMaster'"));
        root.open();
        // The offsets assume the roll's pages are 4096 bytes.
        const qint64 pageSize = 4096;
        // The header damage starts at byte 16 of the file. The table damage starts 8 bytes into
        // the table's root page; with root page 3 that is (3 - 1) * 4096 + 8 = 8200.
        const qint64 offset = damage == QLatin1String("header") ? 16
                              : damage == QLatin1String("schema")
                                  ? pageSize * 4 + 100
                                  : (root.value(0, 0).toLongLong() - 1) * pageSize + 8;
        // The connection is destroyed first, so no open handle is reading the file while it is
        // overwritten.
        connection.reset();
        {
            // The QFile lives in its own block, so the 2000 bytes of Z are written and the file
            // closed before the damaged connection opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(offset));
            file.write(QByteArray(2000, 'Z'));
        }
        Connection damaged(QStringLiteral("damaged"));
        damaged.setDatabasePath(path);
        QStringList messages;
        try {
            damaged.open();
            Query q(damaged, QStringLiteral("select * from CorMaster order by LastName"));
            q.open();
            QFAIL("read a damaged table");
        } catch (const DatabaseError& error) {
            messages << error.message();
        }
        // If the open itself failed, a later query on the unopened connection must also explain
        // itself with the same file and advice, not a bare "not open".
        if (!damaged.isOpen()) {
            try {
                Query(damaged, QStringLiteral("select * from CorMaster")).open();
            } catch (const DatabaseError& error) {
                messages << error.message();
            }
        }
        // Every message collected, one or two, must name the file and Compact and Repair.
        for (const QString& message : messages) {
            for (const QString& part : {path, QStringLiteral("Compact and Repair")})
                QVERIFY2(message.contains(part), qPrintable(message));
        }
    }

    void theFileHandleOpensInItsModeAndNamesTheFile_data()
    {
        // Each row holds a SqliteFile::Mode as an int, whether the file exists first, and the
        // engine text the open or the first write must fail with.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("failure"); // empty: opens and writes
        using M = SqliteFile::Mode;
        QTest::newRow("read-only, missing") << int(M::ReadOnly) << false << "unable to open database file";
        QTest::newRow("read-write, missing") << int(M::ReadWrite) << false << "unable to open database file";
        QTest::newRow("read-only, present")
            << int(M::ReadOnly) << true << "attempt to write a readonly database";
        QTest::newRow("read-write, present") << int(M::ReadWrite) << true << "";
        QTest::newRow("create, missing") << int(M::ReadWriteCreate) << false << "";
    }

    void theFileHandleOpensInItsModeAndNamesTheFile()
    {
        CORVANE_SQLITE_FILE_ONLY();
        QFETCH(int, mode);
        QFETCH(bool, exists);
        QFETCH(QString, failure);
        // The missing file's name holds # and ?, which would cut a path passed as a URI without
        // escaping.
        const QString file = exists ? path : env->path(QStringLiteral("dir #1/new ?.db"));
        // The directory is made so that a missing file means only the file itself is missing.
        QDir().mkpath(env->path(QStringLiteral("dir #1")));
        try {
            SqliteFile handle(file, SqliteFile::Mode(mode), 100);
            // A table is made and dropped to force a write, so a read-only handle on a present
            // file fails here with the readonly text.
            handle.execute("create table t (x); drop table t");
            // Reached only when nothing threw, which is right only for rows expecting no failure.
            QVERIFY2(failure.isEmpty(), "no failure");
        } catch (const SqliteFileError& error) {
            QCOMPARE(error.engineText(), failure);
            // The message must carry the file's path besides the engine's own text.
            QVERIFY2(error.message().contains(file), qPrintable(error.message()));
        }
        // A file exists afterwards if it was there before or the open succeeded; only
        // ReadWriteCreate on a missing file creates one.
        QCOMPARE(QFile::exists(file), exists || failure.isEmpty());
    }

    void pathsWithUriCharactersOpen()
    {
        // #, ? and % all have meanings in a URI; the file must open under exactly this name.
        const QString odd = env->path(QStringLiteral("club #1 ?50%.db"));
        createDatabaseFile(odd);
        Connection other(QStringLiteral("odd"));
        other.setDatabasePath(odd);
        other.open();
        TableDataset table(other, QStringLiteral("CorMaster"));
        table.open();
        QVERIFY(table.isOpen());
        Query columns(other, QStringLiteral("select * from CorMaster limit 0"));
        columns.open();
        // Finding the GeneralNotes column proves the opened file is the one createDatabaseFile
        // made, not a new empty database.
        QVERIFY(columns.fieldNames().contains(QStringLiteral("GeneralNotes")));
    }

    // The data module opens its six tables with one statement; a roll that lacks one is told by name.
    void tablesOpenTogetherOrNameTheMissingOne()
    {
        TableDataset members(*connection, QStringLiteral("members")),
            master(*connection, QStringLiteral("CorMaster")), noshow(*connection, QStringLiteral("noshow"));
        // openAll opens all three datasets together.
        TableDataset::openAll(*connection, {&members, &master, &noshow});
        QVERIFY(members.isOpen() && master.isOpen() && noshow.isOpen());

        // Only the second part, which drops a table in a copy of the file, is limited to the
        // SQLite file.
        CORVANE_SQLITE_FILE_ONLY();
        const QString older = env->path(QStringLiteral("no noshow.db"));
        createDatabaseFile(older);
        Connection other(QStringLiteral("older"));
        other.setDatabasePath(older);
        other.open();
        // Dropping noshow makes this copy a roll that lacks one of the tables the module asks for.
        Query(other, QStringLiteral("drop table noshow")).execute();
        TableDataset otherMembers(other, QStringLiteral("members")),
            otherNoshow(other, QStringLiteral("noshow"));
        try {
            TableDataset::openAll(other, {&otherMembers, &otherNoshow});
            QFAIL("opened a table the roll lacks");
        } catch (const DatabaseError& error) {
            // The message must begin by naming noshow, the table the roll lacks.
            QVERIFY2(error.message().startsWith(QStringLiteral("Cannot open the table noshow")),
                     qPrintable(error.message()));
        }
        // The table the roll lacks stays closed.
        QVERIFY(!otherNoshow.isOpen());
    }

    void rolledBackChangesAreGone()
    {
        connection->startTransaction();
        insertMember(QStringLiteral("Gone"), QString());
        // The insert happened inside the transaction, so the rollback removes it and the roll is
        // empty again.
        connection->rollback();
        Query q(*connection, QStringLiteral("select * from CorMaster"));
        q.open();
        QCOMPARE(q.recordCount(), 0);
    }

    // What the member list relies on to tell whether to list again: another connection's committed
    // change moves the data version; a look with nothing changed and this connection's own changes do
    // not, and those are counted by the rows they changed.
    void theDataVersionMovesWithAnotherConnectionsChangesOnly()
    {
        // Two reads in a row with nothing between them must give the same version.
        const qint64 first = connection->dataVersion();
        QCOMPARE(connection->dataVersion(), first);
        const qint64 changes = connection->totalChanges();
        insertMember(QStringLiteral("Own"), QString());
        Query update(*connection, QStringLiteral("update CorMaster set Zip = :Zip"));
        update.bindText(QStringLiteral("Zip"), QStringLiteral("12345"));
        update.execute();
        // The insert changes one row and the update changes the only row there is, so the total
        // grows by exactly 2.
        QCOMPARE(connection->totalChanges(), changes + 2);
        // Own changes, although counted above, leave the data version where it was.
        QCOMPARE(connection->dataVersion(), first);

        Connection other;
        other.setDatabasePath(connection->databasePath());
        other.open();
        other.startTransaction();
        Query change(other, QStringLiteral("update CorMaster set Zip = :Zip"));
        change.bindText(QStringLiteral("Zip"), QStringLiteral("54321"));
        change.execute();
        other.commit();
        // After another connection commits, the version differs; a second read with nothing new
        // gives the same value.
        const qint64 moved = connection->dataVersion();
        QVERIFY(moved != first);
        QCOMPARE(connection->dataVersion(), moved);
        Query read(*connection, QStringLiteral("select Zip from CorMaster"));
        read.open();
        // The value committed by the other connection is what this connection reads.
        QCOMPARE(read.fieldText(QStringLiteral("Zip")), QStringLiteral("54321"));
    }

    // A count of the roll read again after each kind of change, by this connection and another, committed,
    // uncommitted and rolled back.
    void aCountOfTheRollFollowsEveryChange()
    {
        // Each call makes a new query, so the count is read fresh and not from rows an earlier
        // query holds.
        const auto count = [this] {
            Query q(*connection, QStringLiteral("select count(*) from CorMaster"));
            q.open();
            return q.value(0, 0).toInt();
        };
        Connection other;
        other.setDatabasePath(connection->databasePath());
        other.open();
        const auto otherInserts = [&other] {
            Query q(other, QStringLiteral("insert into CorMaster (LastName) values (:Name)"));
            q.bindText(QStringLiteral("Name"), QStringLiteral("Other"));
            q.execute();
        };
        QCOMPARE(count(), 0);
        QCOMPARE(count(), 0);
        // Without a transaction of its own, the other connection's insert is committed at once and
        // counts.
        otherInserts();
        QCOMPARE(count(), 1);
        insertMember(QStringLiteral("Own"), QString());
        QCOMPARE(count(), 2);
        other.startTransaction();
        otherInserts();
        // The other connection's insert is not yet committed, so this connection still counts 2.
        QCOMPARE(count(), 2);
        other.commit();
        QCOMPARE(count(), 3);
        connection->startTransaction();
        insertMember(QStringLiteral("Undone"), QString());
        // Inside this connection's own transaction, its uncommitted insert is counted: 4.
        QCOMPARE(count(), 4);
        connection->rollback();
        QCOMPARE(count(), 3);
        // Read twice after the rollback to show the count stays at 3.
        QCOMPARE(count(), 3);
    }

    // A server forgets its prepared statements with the session: the same statement runs again once the
    // connection is made anew.
    void aStatementRunsAgainAfterTheConnectionWasLost()
    {
        // The test needs a connection to a server; on a SQLite file it is skipped.
        if (!TestEnvironment::onServer())
            QSKIP("a connection to a server");
        insertMember(QStringLiteral("Kept"), QStringLiteral("111"));
        Query byZip(*connection, QStringLiteral("select LastName from CorMaster where Zip = :Zip"));
        byZip.bindText(QStringLiteral("Zip"), QStringLiteral("111"));
        byZip.open();
        Connection other;
        other.setDatabasePath(connection->databasePath());
        other.open();
        // Ends every other session on this database except the one running the statement, which
        // includes connection's session.
        Query end(other, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                        "where datname = current_database() and pid <> pg_backend_pid()"));
        end.open();
        Query count(*connection, QStringLiteral("select count(*) from CorMaster"));
        // The first statement after the loss throws ConnectionLostError rather than running on a
        // dead session.
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, count.open());
        // The same query, prepared before the session ended, runs again once the connection is
        // made anew and finds the row.
        byZip.open();
        QCOMPARE(byZip.fieldText(QStringLiteral("LastName")), QStringLiteral("Kept"));
    }

    // A connection lost under a step says what was lost: a change that was not saved when the step
    // wrote or belonged to a change, the reading alone when it only read.
    void aLostConnectionSaysWhetherAChangeWasLost_data()
    {
        QTest::addColumn<QString>("before");  // the transaction open when the server ends the session
        QTest::addColumn<QString>("failing"); // the step that finds the connection gone
        QTest::addColumn<bool>("changeLost");
        // Each row's failing step either writes or belongs to a change (changeLost true) or only
        // reads (false). A read inside an open writing transaction counts as a change.
        QTest::newRow("a read") << ""
                                << "select" << false;
        QTest::newRow("a change") << ""
                                  << "update" << true;
        QTest::newRow("starting a change") << ""
                                           << "begin" << true;
        QTest::newRow("starting a read") << ""
                                         << "begin reading" << false;
        QTest::newRow("a read in a change") << "begin"
                                            << "select" << true;
        QTest::newRow("a read in a reading") << "begin reading"
                                             << "select" << false;
        QTest::newRow("committing a change") << "begin"
                                             << "commit" << true;
    }
    void aLostConnectionSaysWhetherAChangeWasLost()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a connection to a server");
        QFETCH(QString, before);
        QFETCH(QString, failing);
        insertMember(QStringLiteral("Kept"), QStringLiteral("111"));
        // A step ending in "reading" starts a reading transaction; every other step, such as
        // "begin", starts a writing one.
        const auto begin = [this](const QString& step) {
            connection->startTransaction(step.endsWith(QLatin1String("reading"))
                                             ? Connection::TransactionUse::Reading
                                             : Connection::TransactionUse::Writing);
        };
        // An empty before means no transaction is open when the session ends.
        if (!before.isEmpty())
            begin(before);
        Connection other;
        other.setDatabasePath(connection->databasePath());
        other.open();
        Query(other, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                    "where datname = current_database() and pid <> pg_backend_pid()"))
            .open();
        try {
            // "begin" and "begin reading" both fall to the last branch, which starts the
            // transaction named by the step.
            if (failing == u"select")
                Query(*connection, QStringLiteral("select count(*) from CorMaster")).open();
            else if (failing == u"update")
                Query(*connection, QStringLiteral("update CorMaster set Zip = '222'")).execute();
            else if (failing == u"commit")
                connection->commit();
            else
                begin(failing);
            QFAIL("the step went through on a connection the server ended");
        } catch (const ConnectionLostError& error) {
            // The message must say exactly one of the two things (the != is an exclusive or) and
            // say the program connects again.
            const bool saidNotSaved =
                error.message().contains(QLatin1String("The last change was not saved"));
            const bool saidNotRead = error.message().contains(QLatin1String("The roll could not be read"));
            QVERIFY2(saidNotSaved != saidNotRead && error.message().contains(QLatin1String("connects again")),
                     qPrintable(error.message()));
            // Whether the message spoke of an unsaved change must match the row's changeLost.
            QTEST(saidNotSaved, "changeLost");
        }
        // The next step connects again, and finds the roll as it was.
        QVERIFY(!connection->inTransaction());
        Query zip(*connection, QStringLiteral("select Zip from CorMaster"));
        zip.open();
        // Zip is still 111: neither the failed update nor the commit that died kept a change.
        QCOMPARE(zip.fieldText(QStringLiteral("Zip")), QStringLiteral("111"));
    }

    // A roll on a server made without the change marker still works; every look counts as a change.
    void aServerRollWithoutTheChangeMarkerListsAfresh()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a roll on a server");
        QSqlQuery drop(connection->database());
        // Dropping the function and its sequence makes the roll look as one made before the change
        // marker existed.
        QVERIFY(drop.exec(QStringLiteral("drop function roll_changed() cascade")));
        QVERIFY(drop.exec(QStringLiteral("drop sequence roll_changes")));
        insertMember(QStringLiteral("Still"), QString());
        const qint64 first = connection->dataVersion();
        // Without the marker, every read of the data version reports a change, so two reads in a
        // row differ and the list is always made afresh.
        QVERIFY(connection->dataVersion() != first);
    }

    // The counts of the whole roll and of its flagged members (which a server roll keeps rather than
    // counts) follow every change: inserts, flag changes, other columns, deletions, a change rolled
    // back, and another desk's change.
    void rollCountsFollowEveryChange()
    {
        // Returns all members and flagged members as a pair, read fresh on each call.
        const auto counts = [this] {
            Query members(*connection, QStringLiteral("select count(*) from CorMaster"));
            members.open();
            Query flagged(*connection, QStringLiteral("select count(*) from CorMaster where Cards <> 0"));
            flagged.open();
            return std::pair(members.value(0, 0).toInt(), flagged.value(0, 0).toInt());
        };
        // Yes/no bound as a Boolean, as the windows bind it.
        const auto run = [this](const QString& sql, bool flag = false) {
            Query change(*connection, sql);
            if (sql.contains(QLatin1String(":Flag")))
                change.bindBoolean(QStringLiteral("Flag"), flag);
            change.execute();
        };
        const auto before = counts();
        const int first = insertMember(QStringLiteral("Ames"), QStringLiteral("1"));
        const int second = insertMember(QStringLiteral("Berg"), QStringLiteral("2"));
        run(QStringLiteral("insert into CorMaster (LastName, Cards) values ('Cole', :Flag)"), true);
        // Ames and Berg are unflagged and Cole is flagged, so members grow by 3 and flagged
        // members by 1.
        QCOMPARE(counts(), std::pair(before.first + 3, before.second + 1));
        run(QStringLiteral("update CorMaster set Cards = :Flag where ID = %1 or ID = %2")
                .arg(first)
                .arg(second),
            true);
        // Ames is already flagged, so this update changes another column and rewrites the flag to
        // the same value; the flagged count must not grow.
        run(QStringLiteral("update CorMaster set Town = 'Ayr', Cards = :Flag where ID = %1").arg(first),
            true);
        // Ames, Berg and Cole are all flagged now: 3 and 3 above the start.
        QCOMPARE(counts(), std::pair(before.first + 3, before.second + 3));
        run(QStringLiteral("delete from CorMaster where ID = %1").arg(first));
        run(QStringLiteral("update CorMaster set Cards = :Flag where LastName = 'Cole'"));
        // Deleting Ames removes a flagged member and clearing Cole unflags another, leaving 2
        // members and 1 flagged (Berg) above the start.
        QCOMPARE(counts(), std::pair(before.first + 2, before.second + 1));

        connection->startTransaction();
        insertMember(QStringLiteral("Gone"), QString());
        run(QStringLiteral("update CorMaster set Cards = :Flag"));
        // The rollback undoes both the insert of Gone and the clearing of every flag.
        connection->rollback();
        QCOMPARE(counts(), std::pair(before.first + 2, before.second + 1));

        Connection other;
        other.setDatabasePath(path);
        other.open();
        // Another connection deletes Berg, who is flagged, so members fall by one and flagged
        // members by one.
        Query(other, QStringLiteral("delete from CorMaster where ID = %1").arg(second)).execute();
        QCOMPARE(counts(), std::pair(before.first + 1, before.second));
        run(QStringLiteral("delete from CorMaster"));
        // Deleting every row must bring both counts to zero, whatever they started at.
        QCOMPARE(counts(), std::pair(0, 0));
    }

    // A reader that stops early (a preview closed before its last row) leaves the transaction it reads
    // in as it was: what was written before is still there to commit.
    void aReadStoppedEarlyLeavesItsTransactionGoingOn()
    {
        // 3000 rows make the self join below about nine million rows long.
        Query(*connection,
              QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                             "i < 3000) insert into CorMaster (LastName) select 'Row' from n"))
            .execute();
        connection->startTransaction();
        // Written inside the transaction before the read; it must survive the reader stopping
        // early.
        insertMember(QStringLiteral("Kept"), QString());
        int seen = 0;
        // Millions of rows: the server is still sending when the reader stops.
        Query rows(*connection, QStringLiteral("select a.ID, b.LastName from CorMaster a, CorMaster b"));
        // The callback returns false when seen reaches 3, so reading stops after exactly three
        // rows.
        rows.forEachRow([&seen](const QVariantList&) { return ++seen < 3; });
        QCOMPARE(seen, 3);
        // Still inside the same transaction, the uncommitted row is visible and counted once.
        Query kept(*connection, QStringLiteral("select count(*) from CorMaster where LastName = 'Kept'"));
        kept.open();
        QCOMPARE(kept.value(0, 0).toInt(), 1);
        connection->commit();
        Connection other;
        other.setDatabasePath(path);
        other.open();
        // A second connection sees Kept only if the commit really went through after the stopped
        // read.
        Query seenElsewhere(other, QStringLiteral("select count(*) from CorMaster where LastName = 'Kept'"));
        seenElsewhere.open();
        QCOMPARE(seenElsewhere.value(0, 0).toInt(), 1);
    }

    // A server roll made before the counts were kept and before some of the indexes is completed by
    // the first connection that finds it so, from the rows it holds.
    void anOlderServerRollIsCompletedWhenOpened()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a roll on a server");
        // The flag is set before Plain is inserted, so one member of the two is flagged.
        insertMember(QStringLiteral("Flagged"), QString());
        Query flag(*connection, QStringLiteral("update CorMaster set Cards = :Flag"));
        flag.bindBoolean(QStringLiteral("Flag"), true);
        flag.execute();
        insertMember(QStringLiteral("Plain"), QString());
        QSqlQuery older(connection->database());
        // Removing the counting function, its table and one index makes the roll look as one made
        // before them.
        QVERIFY(older.exec(QStringLiteral("drop function roll_counted() cascade")));
        QVERIFY(older.exec(QStringLiteral("drop table roll_counts")));
        QVERIFY(older.exec(QStringLiteral("drop index DeletionsListByName")));
        // Closing and opening again gives the connection the chance to find the roll incomplete
        // and complete it.
        connection->close();

        connection->open();
        QSqlQuery look(connection->database());
        // The index name is written in lower case because the server folds unquoted names to lower
        // case; to_regclass gives null for a name it cannot find.
        QVERIFY(look.exec(QStringLiteral("select (select members from roll_counts), (select flagged from "
                                         "roll_counts), to_regclass('deletionslistbyname') is not null")));
        QVERIFY(look.next());
        // The counts are rebuilt from the rows: two members, one flagged.
        QCOMPARE(look.value(0).toInt(), 2);
        QCOMPARE(look.value(1).toInt(), 1);
        QVERIFY(look.value(2).toBool());
    }

    // An older roll gets every index it lacks over a connection of the builder's own, with a figure
    // that only grows, in small steps (the estimate of the work holds it: never below, as a stalled
    // figure would show, nor far above), and ends at the whole. A user's index under one of the names
    // stays as it is.
    void missingIndexesAreBuiltWithAFigureThatMoves()
    {
        CORVANE_SQLITE_FILE_ONLY();
        // The same roll of 3000 members lacking its list and print indexes.
        QStringList statements = olderRoll(3000);
        // A user's own index under one of the names the build would make, but on another column;
        // it must be left as it is.
        const QString own = QStringLiteral("CREATE INDEX CorMasterListLinesByZip ON CorMaster (Town)");
        Query(*connection, own).execute();
        // An index that the new ones replace goes in the same build.
        Query(*connection, QStringLiteral("CREATE INDEX CorMasterListByName ON CorMaster (LastName, Cards)"))
            .execute();
        // The drop is added as a statement, so removing the replaced index happens in the same
        // build as the creations.
        statements.append(QStringLiteral("DROP INDEX CorMasterListByName"));
        QList<qint64> figures;
        qint64 total = 0;
        // The callback keeps done only while whole equals the first non-zero whole it saw; a
        // changed whole is recorded as -1, which fails the strictly-rising check below. Returning
        // true lets the build go on.
        const IndexBuildResult result = buildIndexes(path, statements, [&](qint64 done, qint64 whole) {
            if (whole > 0) {
                if (total == 0)
                    total = whole;
                figures.append(whole == total ? done : -1);
            }
            return true;
        });
        QCOMPARE(result, IndexBuildResult::Built);
        // More than 30 figures means the progress moved in many small steps, not a few jumps.
        QVERIFY(figures.size() > 30);
        // The last figure must equal the whole, so the figure ends complete.
        QCOMPARE(figures.last(), total);
        qint64 largestStep = 0;
        for (qsizetype i = 1; i < figures.size(); ++i) {
            QVERIFY2(figures.at(i) > figures.at(i - 1), qPrintable(QStringLiteral("%1 after %2 of %3")
                                                                       .arg(figures.at(i))
                                                                       .arg(figures.at(i - 1))
                                                                       .arg(total)));
            // Each figure must be above the one before it; the largest step between two figures is
            // kept for the next check.
            largestStep = std::max(largestStep, figures.at(i) - figures.at(i - 1));
        }
        // No step may be more than a tenth of the whole; with a whole of 50000, no step above
        // 5000.
        QVERIFY2(largestStep <= total / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(largestStep).arg(total)));
        QStringList expected;
        // The expected names are the third words of the CREATE statements, sorted as indexNames
        // sorts.
        for (const QString& statement : statements) {
            if (statement.startsWith(QLatin1String("CREATE")))
                expected.append(statement.section(u' ', 2, 2));
        }
        expected.sort();
        QCOMPARE(indexNames(), expected);
        Query kept(*connection,
                   QStringLiteral("select sql from sqlite_master where name = 'CorMasterListLinesByZip'"));
        kept.open();
        // The user's index keeps its own statement, on Town.
        QCOMPARE(kept.fieldText(QStringLiteral("sql")), own);
    }

    // A build that does not end (stopped, failing at its last index, or its program killed) leaves
    // the roll as it was, with none of the indexes, whole and readable; the next build adds them all.
    void anUnfinishedBuildLeavesTheRollAsItWas_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("failing") << "failing";
        QTest::newRow("killed") << "killed";
    }

    void anUnfinishedBuildLeavesTheRollAsItWas()
    {
        CORVANE_SQLITE_FILE_ONLY();
        QFETCH(QString, end);
        QStringList statements = olderRoll(3000);
        const QStringList before = indexNames();
        // Past half of the work, several indexes are built in the transaction.
        const auto pastHalf = [](qint64 done, qint64 total) { return total > 0 && done > total / 2; };
        if (end == QLatin1String("stopped")) {
            // Returning false past half stops the build, which must then report Stopped.
            QCOMPARE(buildIndexes(path, statements,
                                  [&](qint64 done, qint64 total) { return !pastHalf(done, total); }),
                     IndexBuildResult::Stopped);
        } else if (end == QLatin1String("failing")) {
            QStringList failing = statements;
            // Cards holds only two values over 3000 rows, so a unique index on it must fail, and
            // it is the last statement.
            failing.append(QStringLiteral("CREATE UNIQUE INDEX NotUnique ON CorMaster (Cards)"));
            QVERIFY_THROWS_EXCEPTION(SqliteFileError,
                                     buildIndexes(path, failing, [](qint64, qint64) { return true; }));
        } else {
            // The file is not held by this process across the fork.
            connection->close();
            // The child runs the build and ends itself with _exit(0) past half, with no
            // destructors or cleanup run, as a killed program would. It exits with 3 if the build
            // never got that far.
            const pid_t child = fork();
            if (child == 0) {
                buildIndexes(path, statements, [&](qint64 done, qint64 total) {
                    if (pastHalf(done, total))
                        _exit(0);
                    return true;
                });
                _exit(3);
            }
            int status = -1;
            // The parent waits for the child and requires exit code 0, showing the child ended
            // mid-build and not after finishing.
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            // Opened again only once the child has gone, to inspect the file it left.
            connection->open();
        }
        // None of the indexes from the unfinished build is present.
        QCOMPARE(indexNames(), before);
        Query check(*connection, QStringLiteral("select (select count(*) from CorMaster) as members, (select "
                                                "integrity_check from pragma_integrity_check) as state"));
        check.open();
        // All 3000 members are still there and the integrity check reads ok.
        QCOMPARE(check.fieldText(QStringLiteral("members")), QStringLiteral("3000"));
        QCOMPARE(check.fieldText(QStringLiteral("state")), QStringLiteral("ok"));
        // Closed so the build works on the file over a connection of its own.
        connection->close();
        QCOMPARE(buildIndexes(path, statements, [](qint64, qint64) { return true; }),
                 IndexBuildResult::Built);
        connection->open();
        // A complete build adds one index for each statement.
        QCOMPARE(indexNames().size(), before.size() + statements.size());
    }

    void createRefusesAnExistingFile()
    {
        CORVANE_SQLITE_FILE_ONLY();
        // Creating a roll over an existing file throws instead of replacing it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, createDatabaseFile(path));
        // Opening members afterwards shows the existing roll is unharmed and still readable.
        Query q(*connection, QStringLiteral("select * from members"));
        q.open();
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
