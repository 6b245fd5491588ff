// The installer step: it makes what is missing and never overwrites a key, a value or a file.

#include "PgTestServer.h"
#include "TestEnvironment.h"
#include "core/RegistryStore.h"
#include "core/RegistryValue.h"
#include "core/uLib.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "setup/DemoData.h"
#include "setup/Setup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>
#include <QtTest>

// Each slot builds its own TestEnvironment, and the tests check that setup paths land inside it.
// Slots that need a PostgreSQL server go through CORVANE_REQUIRE_PG_SERVER on the one shared
// server member.
class TestSetup : public QObject
{
    Q_OBJECT

    PgTestServer server;
    // Incremented before each server database is made, so the slots get distinct names (setup1,
    // setup2, …) on the shared server. It lives as long as the test object, so names do not repeat
    // across slots.
    int serverDatabases = 0;

    // What one command-line run of the setup gives back: its exit status and the text it wrote to
    // the output and error streams.
    struct CommandRun
    {
        // The tests here expect 0 when the run succeeds, 1 when DataPath names no usable database
        // or the server database is refused, and 2 for a usage error.
        int status;
        QString output;
        QString errors;
    };
    // The prompt defaults to an empty PasswordPrompt; only aServerPasswordIsAskedFor passes one
    // that answers.
    static CommandRun runCommand(const QStringList& arguments, const PasswordPrompt& prompt = {})
    {
        CommandRun run;
        QTextStream out(&run.output);
        QTextStream err(&run.errors);
        run.status = runSetupCommand(arguments, out, err, prompt);
        // QTextStream buffers what it writes, so both streams are flushed before the strings are
        // returned; without this the tail of a message could be missing from output or errors.
        out.flush();
        err.flush();
        return run;
    }

private:
    // A file that cannot be opened reads as an empty byte array. Snapshots taken before and after
    // a run can then be compared byte for byte to prove nothing was rewritten.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opens a connection of its own on whatever it is given, so the same helper counts rows in a
    // database file or on a server address.
    static int count(const QString& database, const QString& table)
    {
        Connection connection;
        connection.setDatabasePath(database);
        connection.open();
        // The count is aliased to n so it can be read back by field name.
        Query q(connection, QStringLiteral("select count(*) as n from ") + table);
        q.open();
        return q.field(QStringLiteral("n")).toInt();
    }

private Q_SLOTS:
    void aFirstRunMakesEverythingAndASecondChangesNothing()
    {
        TestEnvironment env;
        const DefaultPaths defaults = DefaultPaths::forThisUser();
        // Guards the rest of the slot: the default data path must fall inside the test
        // environment, so the runs below never touch the real user's files.
        QVERIFY(defaults.dataPath.startsWith(env.path("data")));

        const SetupResult first = runSetup(defaults);
        QVERIFY(first.databaseCreated);
        QCOMPARE(first.databasePath, defaults.dataPath);
        for (const QString& folder : {defaults.reports, defaults.backups, defaults.documents})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        RegistryStore& store = RegistryStore::user();
        // The Documents value must record the same folder the run created.
        QCOMPARE(store.value(CorvaneKey, QStringLiteral("Documents"))->text, defaults.documents);
        QCOMPARE(count(defaults.dataPath, QStringLiteral("CorMaster")), 0);

        // Snapshots of the settings file and the database file, taken before the second run, so it
        // can be shown to rewrite neither.
        const QByteArray settings = contents(store.filePath());
        const QByteArray database = contents(defaults.dataPath);
        const SetupResult second = runSetup(defaults);
        QVERIFY(second.actions.isEmpty());
        QVERIFY(!second.databaseCreated);
        QCOMPARE(contents(store.filePath()), settings);
        QCOMPARE(contents(defaults.dataPath), database);

        // The sample roll never goes into a roll that is there; the answer says how to see it anyway.
        const CommandRun demo = runCommand({QStringLiteral("--demo")});
        // Asking for the sample roll when a roll exists still exits 0; it only adds the hint
        // below.
        QCOMPARE(demo.status, 0);
        QVERIFY2(
            demo.output.contains(defaults.dataPath) &&
                demo.output.contains(QStringLiteral("XDG_CONFIG_HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d) "
                                                    "scripts/run --demo")),
            qPrintable(demo.output));
        // The --demo run must leave the existing database exactly as it was.
        QCOMPARE(contents(defaults.dataPath), database);
    }

    // The user's own DataPath points at a file that does not exist. The run keeps that value,
    // makes no file there, and afterwards a Backups value is present.
    void valuesTheUserSetAreKeptAndTheirDatabaseIsNotMade()
    {
        TestEnvironment env;
        const QString theirs = env.path("elsewhere/club.db");
        env.writeSettings(theirs);
        const SetupResult result = runSetup(DefaultPaths::forThisUser());
        QCOMPARE(result.databasePath, theirs);
        QVERIFY(!result.databaseCreated);
        QVERIFY(!QFile::exists(theirs));
        QCOMPARE(RegistryStore::user().value(CorvaneKey, QStringLiteral("DataPath"))->text, theirs);
        QVERIFY(RegistryStore::user().value(CorvaneKey, QStringLiteral("Backups")).has_value());
    }

    // Corvane cannot start without the database DataPath names: the setup says so and fails, and
    // makes nothing in its place.
    void aDataPathThatNamesNoDatabaseIsAFailure_data()
    {
        QTest::addColumn<QString>("dataPath"); // "<dword>" for a number instead of a text
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("named"); // what the message must name
        // named is a path relative to the environment unless it is "DataPath" or the row is an
        // address; e.g. this row expects the errors to contain env.path("elsewhere/club.db").
        QTest::newRow("missing file") << "elsewhere/club.db" << false << "elsewhere/club.db";
        QTest::newRow("missing file, sample roll asked for") << "club.db" << true << "club.db";
        // The folder exists (made in the test body), so DataPath names a directory rather than a
        // database file.
        QTest::newRow("a folder") << "elsewhere" << false << "elsewhere";
        // An empty DataPath has no path to name, so the message must name the value itself.
        QTest::newRow("empty") << "" << false << "DataPath";
        // The text value is then replaced by the number 42, so DataPath is no longer a text at
        // all.
        QTest::newRow("not a text") << "<dword>" << true << "DataPath";
        // The path is stored as raw string-typed bytes rather than as a text value; the message
        // must still name the missing file.
        QTest::newRow("missing file, written as hex(1)") << "<hex1>gone.db" << false << "gone.db";
        // With a password in the address, the message must point to .pgpass instead of echoing the
        // address.
        QTest::newRow("an address holding a password")
            << "<uri>postgresql://clerk:secret@db/roll" << false << ".pgpass";
    }

    void aDataPathThatNamesNoDatabaseIsAFailure()
    {
        QFETCH(QString, dataPath);
        QFETCH(bool, demo);
        QFETCH(QString, named);
        TestEnvironment env;
        // Makes the folder for the "a folder" row; the later check that it is still empty shows
        // nothing was made inside it.
        QVERIFY(QDir().mkpath(env.path("elsewhere")));
        const bool hex1 = dataPath.startsWith(QLatin1String("<hex1>"));
        const bool address = dataPath.startsWith(QLatin1String("<uri>"));
        // Strips the marker: "<hex1>" is 6 characters and "<uri>" is 5, so "<hex1>gone.db" becomes
        // "gone.db".
        if (hex1 || address)
            dataPath = dataPath.mid(hex1 ? 6 : 5);
        // Empty values and addresses are written as they are; anything else becomes an absolute
        // path in the environment. "<dword>" is written this way too, then overwritten by the
        // number below.
        const QString configured = dataPath.isEmpty() || address ? dataPath : env.path(dataPath);
        // Reports, Backups and Documents are given valid folders, so DataPath is the only value at
        // fault.
        env.writeSettings(configured, env.path("r"), env.path("b"), env.path("d"));
        if (dataPath == QLatin1String("<dword>"))
            RegistryStore::user().setDWord(CorvaneKey, QStringLiteral("DataPath"), 42);
        if (hex1) {
            // Type Other with rawType Sz and UTF-16LE bytes ending in a NUL: the value carries the
            // string type code but is held as raw data, not as text.
            RegistryValue value;
            value.type = RegistryValue::Type::Other;
            value.rawType = RegType::Sz;
            value.raw = toUtf16LeWithNul(configured);
            RegistryStore::user().setValue(CorvaneKey, QStringLiteral("DataPath"), value);
        }
        // The root listing and the settings bytes are taken just before the run, so any file,
        // folder or setting it adds shows up as a difference.
        const QStringList before = QDir(env.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QByteArray settings = contents(RegistryStore::user().filePath());

        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        const int status =
            runSetupCommand(demo ? QStringList{QStringLiteral("--demo")} : QStringList(), out, err);
        out.flush();
        err.flush();
        QCOMPARE(status, 1);
        // Relative names are resolved the same way as the configured path, so the message must
        // show the full path the user wrote.
        const QString expectedName = named == QLatin1String("DataPath") || address ? named : env.path(named);
        QVERIFY2(errors.contains(expectedName), qPrintable(errors));
        // A failed run must not report that anything was set up or that a sample roll was added.
        QVERIFY2(!output.contains(QStringLiteral("set up")) && !output.contains(QStringLiteral("sample")),
                 qPrintable(output));
        QVERIFY(!QFileInfo(configured).isFile());
        QVERIFY(QDir(env.path("elsewhere")).isEmpty());
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(contents(RegistryStore::user().filePath()), settings);
    }

    // DataPath names an existing database and every folder value is set, so the run must succeed
    // and write nothing to the error stream.
    void aDataPathThatNamesTheirDatabaseIsSetUp()
    {
        TestEnvironment env;
        const QString theirs = env.createDatabase(QStringLiteral("club.db"));
        env.writeSettings(theirs, env.path("r"), env.path("b"), env.path("d"));
        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        QCOMPARE(runSetupCommand({}, out, err), 0);
        err.flush();
        QCOMPARE(errors, QString());
    }

    // The roll is made on the server, DataPath names it, the other values are made only where missing,
    // and no database file is made.
    void aServerRollIsMadeAndDataPathPointsAtIt()
    {
        CORVANE_REQUIRE_PG_SERVER(server);
        TestEnvironment env;
        // An old file DataPath and a Reports value of the user's own, so the run can be seen to
        // replace one and keep the other.
        env.writeSettings(QStringLiteral("/old/roll.db"), env.path("mine"));
        const QString address = server.createDatabase(QStringLiteral("setup%1").arg(++serverDatabases));

        // The address is passed as a separate argument here; the rerun below uses the
        // --database=address form, and both must be accepted.
        const CommandRun run = runCommand({QStringLiteral("--database"), address});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        RegistryStore& store = RegistryStore::user();
        QCOMPARE(store.value(CorvaneKey, QStringLiteral("DataPath"))->text, address);
        QCOMPARE(store.value(CorvaneKey, QStringLiteral("Reports"))->text, env.path("mine"));
        // Backups was not in the settings, so it is filled with the default for this user.
        QCOMPARE(store.value(CorvaneKey, QStringLiteral("Backups"))->text,
                 DefaultPaths::forThisUser().backups);
        QVERIFY(!QFileInfo::exists(DefaultPaths::forThisUser().dataPath));
        // The output must tell which DataPath the server address replaced.
        QVERIFY2(run.output.contains(QStringLiteral("it was /old/roll.db")), qPrintable(run.output));
        // Both tables must exist on the server and be empty.
        QCOMPARE(count(address, QStringLiteral("CorMaster")), 0);
        QCOMPARE(count(address, QStringLiteral("members")), 0);

        // Run again on the same database: it holds the roll now, which is joined as it stands.
        const QByteArray settings = contents(store.filePath());
        // serverDatabases is not incremented here, so this names the same database the first run
        // filled.
        QVERIFY(server.psql(QStringLiteral("setup%1").arg(serverDatabases),
                            QStringLiteral("insert into CorMaster (LastName) values ('Kept')")));
        const CommandRun again = runCommand({QStringLiteral("--database=") + address});
        QVERIFY2(again.status == 0, qPrintable(again.errors));
        QVERIFY2(again.output.contains(QStringLiteral("holds a roll already: this desk joins it")),
                 qPrintable(again.output));
        QCOMPARE(contents(store.filePath()), settings);
        // The row written between the runs is still there, so joining left the tables as they
        // stood.
        QCOMPARE(count(address, QStringLiteral("CorMaster")), 1);
    }

    // A second desk joins the roll another desk made; the plain setup run afterwards (as the menu entry
    // runs it) makes no database file nor a folder for one.
    void aSecondDeskJoinsTheRoll()
    {
        CORVANE_REQUIRE_PG_SERVER(server);
        const QString address = server.createDatabase(QStringLiteral("setup%1").arg(++serverDatabases));
        {
            TestEnvironment first;
            QCOMPARE(runCommand({QStringLiteral("--database"), address}).status, 0);
        }
        TestEnvironment env;
        const CommandRun join = runCommand({QStringLiteral("--database"), address});
        QVERIFY2(join.status == 0, qPrintable(join.errors));
        QVERIFY2(join.output.contains(QStringLiteral("joins it")), qPrintable(join.output));
        QCOMPARE(RegistryStore::user().value(CorvaneKey, QStringLiteral("DataPath"))->text, address);
        // No arguments, as the menu entry runs it. With a server DataPath this must neither make
        // the default database file nor its folder.
        const CommandRun plain = runCommand({});
        QVERIFY2(plain.status == 0, qPrintable(plain.errors));
        const QFileInfo defaultFile(DefaultPaths::forThisUser().dataPath);
        QVERIFY(!defaultFile.exists());
        QVERIFY2(!QFileInfo::exists(defaultFile.absolutePath()), qPrintable(plain.output));
        QCOMPARE(RegistryStore::user().value(CorvaneKey, QStringLiteral("DataPath"))->text, address);
    }

    // A login whose password the password file lacks: the setup asks for it, and makes the roll with it.
    void aServerPasswordIsAskedFor()
    {
        CORVANE_REQUIRE_PG_SERVER(server);
        QVERIFY(server.addPasswordLogin(QStringLiteral("installer"), QStringLiteral("i-word")));
        TestEnvironment env;
        // PGPASSFILE is pointed at a file that does not exist, so no stored password is found. The
        // scope guard puts the old value back however the slot ends.
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        // The address names the corvane login; it is rewritten to the password login added above.
        const QString address =
            server.createDatabase(QStringLiteral("setup%1").arg(++serverDatabases))
                .replace(QStringLiteral("user=corvane"), QStringLiteral("user=installer"));
        QStringList asked;
        const CommandRun run = runCommand({QStringLiteral("--database"), address},
                                          [&asked](const ServerLocation& location, bool) {
                                              asked.append(location.user);
                                              return std::optional<QString>(QStringLiteral("i-word"));
                                          });
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // The prompt must have been asked exactly once, and for the installer login.
        QCOMPARE(asked, QStringList{QStringLiteral("installer")});
        QCOMPARE(RegistryStore::user().value(CorvaneKey, QStringLiteral("DataPath"))->text, address);
    }

    void aServerDatabaseHoldingOneOfTheTablesIsRefused()
    {
        CORVANE_REQUIRE_PG_SERVER(server);
        TestEnvironment env;
        const QString name = QStringLiteral("setup%1").arg(++serverDatabases);
        const QString address = server.createDatabase(name);
        // A database that already has one of the roll's table names, with different columns and a
        // row, and none of the others.
        QVERIFY(server.psql(name, QStringLiteral("create table NonMembers (kept text); "
                                                 "insert into NonMembers values ('row')")));
        const CommandRun run = runCommand({QStringLiteral("--database"), address});
        QCOMPARE(run.status, 1);
        // PostgreSQL folds unquoted table names to lower case, so the message names "nonmembers".
        QVERIFY2(run.errors.contains(QStringLiteral("nonmembers")) &&
                     run.errors.contains(QStringLiteral("or the database of a whole roll to join it")),
                 qPrintable(run.errors));
        // A refused database must leave no settings key behind.
        QVERIFY(!RegistryStore::user().keyExists(CorvaneKey));
        QString tables;
        QVERIFY(
            server.psql(name,
                        QStringLiteral("select string_agg(table_name, ',') from information_schema.tables "
                                       "where table_schema = 'public'"),
                        &tables));
        // Afterwards the public schema still holds only that one table, so the run created nothing
        // on the server.
        QCOMPARE(tables.trimmed(), QStringLiteral("nonmembers"));
        QString kept;
        QVERIFY(server.psql(name, QStringLiteral("select kept from NonMembers"), &kept));
        QCOMPARE(kept.trimmed(), QStringLiteral("row"));
    }

    // The address a server roll replaces is told without the password someone wrote into it.
    void theReplacedAddressIsToldWithoutItsPassword()
    {
        CORVANE_REQUIRE_PG_SERVER(server);
        TestEnvironment env;
        // The old DataPath is a server address with a password written into it.
        env.writeSettings(QStringLiteral("postgresql://clerk:secret@db/old"));
        const QString address = server.createDatabase(QStringLiteral("setup%1").arg(++serverDatabases));
        const CommandRun run = runCommand({QStringLiteral("--database"), address});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // The output keeps the login and host of the old address but drops the password.
        QVERIFY2(run.output.contains(QStringLiteral("it was postgresql://clerk@db/old")) &&
                     !run.output.contains(QStringLiteral("secret")),
                 qPrintable(run.output));
    }

    void anAddressThatCannotBeUsedIsAUsageError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("a file") << QStringList{"--database", "/srv/roll.db"} << "postgresql://";
        QTest::newRow("a password") << QStringList{"--database", "postgresql://clerk:secret@db/roll"}
                                    << ".pgpass";
        // Here the password contains a slash; the message must still point to .pgpass.
        QTest::newRow("a password the address cannot hold")
            << QStringList{"--database", "postgresql://clerk:secret/2@db/roll"} << ".pgpass";
        QTest::newRow("no address") << QStringList{"--database"} << "Usage";
        // Two addresses, given in the two accepted forms, are a usage error.
        QTest::newRow("two addresses")
            << QStringList{"--database=postgresql:///a", "--database", "postgresql:///b"} << "Usage";
    }

    void anAddressThatCannotBeUsedIsAUsageError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        TestEnvironment env;
        const CommandRun run = runCommand(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        // Whatever the error, the password in the arguments must not appear in it.
        QVERIFY(!run.errors.contains(QStringLiteral("secret")));
        // A usage error must not create the settings file.
        QVERIFY(!QFileInfo::exists(env.registryFile()));
    }

    void theSampleRollHasMembersNonMembersDeletionsAndDocumentFiles()
    {
        TestEnvironment env;
        const DefaultPaths defaults = DefaultPaths::forThisUser();
        // Its result is not checked here; the run only provides the database and documents folder
        // that the sample data fills.
        runSetup(defaults);
        fillDemoData(defaults.dataPath, defaults.documents);
        QVERIFY(count(defaults.dataPath, QStringLiteral("CorMaster")) >= 10);
        QVERIFY(count(defaults.dataPath, QStringLiteral("NonMembers")) > 0);
        QVERIFY(count(defaults.dataPath, QStringLiteral("Deletions")) > 0);

        Connection connection;
        connection.setDatabasePath(defaults.dataPath);
        connection.open();
        Query documents(connection, QStringLiteral("select Document_Name from Documents"));
        documents.open();
        QVERIFY(documents.recordCount() > 0);
        // Every document name stored in the sample roll must be a path to a file that exists.
        for (documents.first(); !documents.eof(); documents.next())
            QVERIFY(QFile::exists(documents.fieldText(QStringLiteral("Document_Name"))));
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestSetup)
#include "test_setup.moc"
