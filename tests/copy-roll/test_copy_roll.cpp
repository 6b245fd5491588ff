// Copying a roll between a SQLite file and a PostgreSQL server: every value of every column of every
// table arrives as it was (dates, yes/no, NULLs, non-ASCII text at the longest the schema allows, the
// ends of the number ranges), keys are kept and each table goes on with the source's next key; a target
// that holds a roll is refused, and a refused row leaves nothing behind.

#include "PgTestServer.h"
#include "TerminalRun.h"
#include "TestEnvironment.h"
#include "copy-roll/RollCopy.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/RollTables.h"
#include "database/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Column
{
    QString name;
    QString type; // VARCHAR, DATETIME, SMALLINT, INTEGER, BOOLEAN, CURRENCY
    int length = 0;
    bool key = false;
};

// The columns of each table as the schema declares them.
QHash<QString, QList<Column>> schemaColumns()
{
    QHash<QString, QList<Column>> tables;
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"));
    static const QRegularExpression column(QStringLiteral("^\\s+\"?(\\w+)\"? (\\w+)(?:\\((\\d+)\\))?"));
    QString current;
    for (const QString& line : schemaSql().split(u'\n')) {
        if (const auto match = table.match(line); match.hasMatch())
            current = match.captured(1);
        else if (line.startsWith(u')'))
            current.clear();
        else if (const auto col = column.match(line); col.hasMatch() && !current.isEmpty())
            tables[current].append({col.captured(1), col.captured(2), col.captured(3).toInt(),
                                    line.contains(QLatin1String("PRIMARY KEY"))});
    }
    return tables;
}

// Text of `length` characters (code points), with accents, a CJK letter, an emoji and both quotes.
QString longText(int length, int seed)
{
    static const char32_t letters[] = {U'Á', U'ł', U'日', U'🚒', U'a', U'\'', U'"', U'ß'};
    std::u32string text;
    for (int i = 0; i < length; ++i)
        text += letters[(i + seed) % std::size(letters)];
    return QString::fromStdU32String(text);
}

// Row 0 has every value at its largest, row 1 every nullable value NULL, row 2 the smallest values.
QVariant valueFor(const Column& column, int row)
{
    if (row == 1 && column.type != QLatin1String("BOOLEAN"))
        return QVariant();
    if (column.type == QLatin1String("VARCHAR"))
        return row == 0 ? longText(column.length, column.name.size())
                        : QStringLiteral("O'Neill \"Jr\"").left(column.length);
    if (column.type == QLatin1String("DATETIME"))
        return row == 0 ? storedDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 123))
                        : storedDateTime(QDate(1899, 12, 30));
    if (column.type == QLatin1String("BOOLEAN"))
        return row == 0 || (row == 2 && column.name.size() % 2 == 0);
    if (column.type == QLatin1String("SMALLINT"))
        return row == 0 ? 32767 : -32768;
    if (column.type == QLatin1String("CURRENCY"))
        return row == 0 ? 1234.5678 : -0.0001;
    return row == 0 ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint32>::min();
}

// Fills a new roll file: keys 1, 2 and 5 in every table, and key 9 given out and deleted, so the next
// key (10) is past the largest one held.
void fill(const QString& file)
{
    Connection connection;
    connection.setDatabasePath(file);
    connection.open();
    const QList<int> keys = {1, 2, 5, 9};
    for (const auto& [table, columns] : schemaColumns().asKeyValueRange()) {
        for (int row = 0; row < keys.size(); ++row) {
            QStringList names;
            QStringList places;
            QList<std::pair<QString, QVariant>> bindings;
            for (int i = 0; i < columns.size(); ++i) {
                names.append(u'"' + columns[i].name + u'"');
                places.append(QStringLiteral(":p%1").arg(i));
                bindings.append({QStringLiteral("p%1").arg(i),
                                 columns[i].key ? QVariant(keys[row]) : valueFor(columns[i], row % 3)});
            }
            Query insert(connection, QStringLiteral("insert into %1 (%2) values (%3)")
                                         .arg(table, names.join(u','), places.join(u',')));
            insert.setBindings(bindings);
            insert.execute();
        }
        const auto key =
            std::find_if(columns.cbegin(), columns.cend(), [](const Column& c) { return c.key; });
        Query(connection, QStringLiteral("delete from %1 where %2 = 9").arg(table, key->name)).execute();
    }
}

// A value as both engines give it back, for comparing: the stored date text, yes/no, a number, a text.
QString canonical(const QVariant& value, const QString& column)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QDateTime)
        return QStringLiteral("date ") + storedDateText(value.toDateTime().date(), value.toDateTime().time());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (column.compare(QLatin1String("CheckAmount"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("amount ") + QString::number(value.toDouble(), 'f', 4);
    // The server's driver may give a bigint column as its digits.
    static const QSet<QString> numbers = [] {
        QSet<QString> names;
        for (const QList<Column>& columns : schemaColumns())
            for (const Column& c : columns)
                if (c.type == QLatin1String("SMALLINT") || c.type == QLatin1String("INTEGER"))
                    names.insert(c.name.toLower());
        return names;
    }();
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        numbers.contains(column.toLower()))
        return QStringLiteral("number ") + QString::number(value.toLongLong());
    return QStringLiteral("text ") + value.toString();
}

// Every row of every table, in key order, each value with its column's name.
QStringList everyRow(const QString& roll)
{
    Connection connection;
    connection.setDatabasePath(roll);
    connection.open();
    QStringList rows;
    for (const RollTable& table : rollTables()) {
        Query all(connection, QStringLiteral("select * from %1 order by %2").arg(table.name, table.key));
        all.open();
        for (int row = 0; row < all.recordCount(); ++row) {
            QStringList values;
            for (int column = 0; column < all.fieldCount(); ++column)
                values.append(all.fieldNames()[column].toLower() + u'=' +
                              canonical(all.value(row, column), all.fieldNames()[column]));
            rows.append(table.name + u' ' + values.join(u'|'));
        }
    }
    return rows;
}

// The key each table gives the next row inserted into it.
QList<qint64> nextKeys(const QString& roll)
{
    Connection connection;
    connection.setDatabasePath(roll);
    connection.open();
    QList<qint64> keys;
    for (const RollTable& table : rollTables()) {
        Query insert(connection, QStringLiteral("insert into %1 default values").arg(table.name));
        insert.execute();
        keys.append(insert.lastInsertId());
    }
    return keys;
}

struct ProgramRun
{
    int status;
    QString errors;
};

ProgramRun runProgram(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(COPY_ROLL_PROGRAM), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class TestCopyRoll : public QObject
{
    Q_OBJECT

    PgTestServer server;
    int databases = 0;

    QString newServerDatabase() { return server.createDatabase(QStringLiteral("copy%1").arg(++databases)); }

private Q_SLOTS:
    void initTestCase() { CORVANE_REQUIRE_PG_SERVER(server); }

    // File to server, server to server, server to file and file to file: every row arrives unchanged,
    // and every table goes on with the source's next key.
    void copiesEveryRowEveryWay()
    {
        // Every statement is let go of while its session is open: the driver says nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
        TestEnvironment env;
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        fill(original);
        const QStringList rows = everyRow(original);
        QCOMPARE(rows.size(), 6 * 3);
        QVERIFY(rows.join(u'\n').contains(longText(255, 12))); // GeneralNotes at its longest

        const QString first = newServerDatabase();
        const QString second = newServerDatabase();
        const QString back = env.path(QStringLiteral("back.db"));
        const QString fileCopy = env.path(QStringLiteral("file copy.db"));
        QStringList progress;
        const auto collect = [&progress](const QString& line) { progress.append(line); };
        copyRoll(original, first, collect);
        QVERIFY2(progress.contains(QStringLiteral("CorMaster: copying 3 rows")),
                 qPrintable(progress.join(u'\n')));
        QVERIFY(progress.contains(QStringLiteral("members: 3 rows copied")));
        copyRoll(first, second, collect);
        copyRoll(second, back, collect);
        copyRoll(original, fileCopy, collect);

        const QList<qint64> expectedNext(6, 10);
        for (const QString& copy : {first, second, back, fileCopy}) {
            const QStringList copied = everyRow(copy);
            for (qsizetype row = 0; row < std::min(rows.size(), copied.size()); ++row) {
                const QStringList want = rows[row].split(u'|');
                const QStringList got = copied[row].split(u'|');
                for (qsizetype v = 0; v < std::min(want.size(), got.size()); ++v)
                    QVERIFY2(got[v] == want[v],
                             qPrintable(copy + u' ' + got[v] + QStringLiteral(" instead of ") + want[v]));
            }
            QCOMPARE(copied, rows);
            QCOMPARE(nextKeys(copy), expectedNext);
        }
    }

    // A text that starts with U+FEFF (a byte-order mark pasted in with it) keeps it both ways: the
    // engines' UTF-16 and UTF-8 readers take a leading one for a mark to drop.
    void aLeadingByteOrderMarkIsKeptBothWays()
    {
        TestEnvironment env;
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        const auto hexOfNames = [](const QString& roll) {
            Connection connection;
            connection.setDatabasePath(roll);
            connection.open();
            Query names(connection, QStringLiteral("select LastName from CorMaster order by ID"));
            names.open();
            QStringList hex;
            for (int row = 0; row < names.recordCount(); ++row)
                hex.append(QString::fromLatin1(
                    names.value(row, QStringLiteral("LastName")).toString().toUtf8().toHex()));
            return hex;
        };
        {
            Connection connection;
            connection.setDatabasePath(original);
            connection.open();
            Query(connection,
                  QStringLiteral("insert into CorMaster (LastName) values (char(65279) || 'Ann'), "
                                 "(char(65279, 65279) || 'Bo'), ('Cy' || char(65279))"))
                .execute();
        }
        const QStringList expected = {QStringLiteral("efbbbf416e6e"), QStringLiteral("efbbbfefbbbf426f"),
                                      QStringLiteral("4379efbbbf")};
        QCOMPARE(hexOfNames(original), expected);

        const QString name = QStringLiteral("copy%1").arg(databases + 1);
        const QString onServer = newServerDatabase();
        copyRoll(original, onServer, [](const QString&) {});
        QString stored;
        QVERIFY(
            server.psql(name,
                        QStringLiteral("select encode(convert_to(LastName, 'UTF8'), 'hex') from CorMaster "
                                       "order by ID"),
                        &stored));
        QCOMPARE(stored.trimmed().split(u'\n'), expected);
        const QString back = env.path(QStringLiteral("back.db"));
        copyRoll(onServer, back, [](const QString&) {});
        QCOMPARE(hexOfNames(back), expected);
    }

    // A NUL inside a file roll's text, which the server cannot keep, stops the copy with a message that
    // names where it is and shows none of the data; the target is left without a table.
    void aNulInATextStopsTheCopyNamingWhereItIs()
    {
        TestEnvironment env;
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        fill(original);
        {
            Connection connection;
            connection.setDatabasePath(original);
            connection.open();
            Query(connection, QStringLiteral("update NonMembers set Address = 'Elm' || char(0) || 'PRIVATE' "
                                             "where ID = 5"))
                .execute();
        }
        const QString name = QStringLiteral("copy%1").arg(databases + 1);
        const QString target = newServerDatabase();
        try {
            copyRoll(original, target, [](const QString&) {});
            QFAIL("the text with a NUL was let through");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("in NonMembers, the row with ID 5 holds a NUL "
                                                             "character in its column Address")),
                     qPrintable(error.message()));
            QVERIFY2(!error.message().contains(QStringLiteral("PRIVATE")) &&
                         !error.message().contains(QStringLiteral("Elm")),
                     qPrintable(error.message()));
        }
        QString tables;
        QVERIFY(server.psql(name,
                            QStringLiteral("select count(*) from information_schema.tables where "
                                           "table_schema = 'public'"),
                            &tables));
        QCOMPARE(tables.trimmed(), QStringLiteral("0"));
    }

    void aTargetThatHoldsARollIsRefusedAndKept()
    {
        TestEnvironment env;
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        fill(original);

        const QString name = QStringLiteral("copy%1").arg(databases + 1);
        const QString occupied = newServerDatabase();
        QVERIFY(server.psql(name, QStringLiteral("create table documents (kept text); insert into documents "
                                                 "values ('mine')")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, copyRoll(original, occupied, [](const QString&) {}));
        QString kept;
        QVERIFY(server.psql(name, QStringLiteral("select kept from documents"), &kept));
        QCOMPARE(kept.trimmed(), QStringLiteral("mine"));

        const QString existing = env.path(QStringLiteral("existing.db"));
        createDatabaseFile(existing);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        QVERIFY_THROWS_EXCEPTION(SystemError, copyRoll(original, existing, [](const QString&) {}));
        QVERIFY(file.seek(0));
        QCOMPARE(file.readAll(), before);

        // An empty file holds nothing to lose: it becomes the copy.
        const QString empty = env.path(QStringLiteral("empty.db"));
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        copyRoll(original, empty, [](const QString&) {});
        QCOMPARE(everyRow(empty), everyRow(original));
        QCOMPARE(
            QDir(env.root()).entryList(QStringList{QStringLiteral("*copying*")}, QDir::Files | QDir::Hidden),
            QStringList());
    }

    // A row the server refuses (a text in a date column, which the SQLite file took) stops the copy, and
    // the target is left without a single table.
    void aRefusedRowLeavesTheTargetEmpty()
    {
        TestEnvironment env;
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        fill(original);
        {
            Connection connection;
            connection.setDatabasePath(original);
            connection.open();
            Query(connection, QStringLiteral("update members set LastName = 'x'")).execute();
            Query(connection, QStringLiteral("update Deletions set DateDeleted = 'last spring' where id = 5"))
                .execute();
        }
        const QString name = QStringLiteral("copy%1").arg(databases + 1);
        const QString target = newServerDatabase();
        try {
            copyRoll(original, target, [](const QString&) {});
            QFAIL("the refused row was let through");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("Deletions")), qPrintable(error.message()));
        }
        QString tables;
        QVERIFY(server.psql(name,
                            QStringLiteral("select count(*) from information_schema.tables where "
                                           "table_schema = 'public'"),
                            &tables));
        QCOMPARE(tables.trimmed(), QStringLiteral("0"));
    }

    void theProgramsExitStatusAndLines()
    {
        TestEnvironment env;
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        fill(original);
        const QString target = newServerDatabase();

        const ProgramRun copied = runProgram({original, target});
        QVERIFY2(copied.status == 0, qPrintable(copied.errors));
        QVERIFY2(copied.errors.contains(QStringLiteral("corvane-copy-roll: NonMembers: copying 3 rows")),
                 qPrintable(copied.errors));

        const ProgramRun again = runProgram({original, target});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.errors.contains(QStringLiteral("holds a roll already")), qPrintable(again.errors));
        const ProgramRun missing = runProgram({env.path(QStringLiteral("gone.db")), env.path("new.db")});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.errors.contains(QStringLiteral("gone.db")), qPrintable(missing.errors));
        QVERIFY(!QFile::exists(env.path("new.db")));
        QCOMPARE(runProgram({original}).status, 2);
        QCOMPARE(runProgram({original, original}).status, 2);
    }

    // An address that holds a password is refused on either side, however the password breaks the
    // address, and the refusal says where passwords go without repeating it.
    void anAddressWithAPasswordIsRefusedUnrepeated_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("asTarget");
        QTest::newRow("source") << "postgresql://clerk:secret@db/roll" << false;
        QTest::newRow("target, with a blank") << "postgresql://clerk:secret word@db/roll" << true;
        QTest::newRow("target, with an at sign") << "postgresql://clerk:secret@2@db/roll" << true;
    }

    void anAddressWithAPasswordIsRefusedUnrepeated()
    {
        QFETCH(QString, address);
        QFETCH(bool, asTarget);
        TestEnvironment env;
        const QString file = env.path(QStringLiteral("roll.db"));
        if (asTarget) {
            createDatabaseFile(file);
            fill(file);
        }
        const ProgramRun run = asTarget ? runProgram({file, address}) : runProgram({address, file});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("Passwords never go")) &&
                     !run.errors.contains(QStringLiteral("secret")),
                 qPrintable(run.errors));
        QCOMPARE(QFile::exists(file), asTarget);
    }

    // Servers that ask for passwords the password file lacks: at a terminal each side's user is asked
    // once and the answer never shows; without a terminal nothing is asked, and the message says where
    // passwords go.
    void asksEachSidesPasswordAtTheTerminal()
    {
        QVERIFY(server.addPasswordLogin(QStringLiteral("desk"), QStringLiteral("desk-word")));
        QVERIFY(server.addPasswordLogin(QStringLiteral("clerk"), QStringLiteral("clerk-word")));
        TestEnvironment env;
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        const QString original = env.path(QStringLiteral("original.db"));
        createDatabaseFile(original);
        fill(original);
        const QString source = newServerDatabase();
        copyRoll(original, source, [](const QString&) {});
        const auto as = [](QString address, const QString& user) {
            return address.replace(QStringLiteral("user=corvane"), QStringLiteral("user=") + user);
        };
        const QString from = as(source, QStringLiteral("desk"));
        const QString target = newServerDatabase();
        const QString to = as(target, QStringLiteral("clerk"));

        const ProgramRun unasked = runProgram({from, to});
        QCOMPARE(unasked.status, 1);
        QVERIFY2(unasked.errors.contains(QStringLiteral("no password supplied")) &&
                     unasked.errors.contains(QStringLiteral("~/.pgpass")) &&
                     !unasked.errors.contains(QStringLiteral("Password for user")),
                 qPrintable(unasked.errors));

        const TerminalRun wrong = runProgramOnTerminal(QStringLiteral(COPY_ROLL_PROGRAM), {from, to},
                                                       "Password for user ", {"wrong-word\n", "desk-word\n"});
        QCOMPARE(wrong.exitCode, 1);
        QCOMPARE(wrong.shown.count("Password for user "), 1);
        QVERIFY2(wrong.shown.contains("password authentication failed for user \"desk\""), wrong.shown);

        const TerminalRun typed = runProgramOnTerminal(QStringLiteral(COPY_ROLL_PROGRAM), {from, to},
                                                       "Password for user ", {"desk-word\n", "clerk-word\n"});
        QVERIFY2(typed.exitCode == 0, typed.shown);
        QVERIFY2(typed.shown.startsWith("Password for user desk: \r\nPassword for user clerk: \r\n"),
                 typed.shown);
        QVERIFY2(!typed.shown.contains("-word"), typed.shown);
        QCOMPARE(everyRow(target), everyRow(original));
    }
};

QTEST_GUILESS_MAIN(TestCopyRoll)
#include "test_copy_roll.moc"
