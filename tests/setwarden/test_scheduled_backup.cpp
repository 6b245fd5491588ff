// The backup without a window: where the copy goes and under which name, what it holds, what it
// refuses, and the program's exit status and messages when run as `setwarden --backup`.

#include "TestEnvironment.h"
#include "core/Errors.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "setwarden/ScheduledBackup.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

namespace {

// A fixed moment, so backup names can be compared exactly; its hour, minute and second become the
// six digits 020304 in every expected name.
const QDateTime When(QDate(2026, 3, 1), QTime(2, 3, 4));

// Runs one statement on a database file with the engine itself and gives the first column of the
// first row as text.
QString sqliteScalar(const QString& file, const char* sql)
{
    // The file is opened read-write without SQLITE_OPEN_CREATE: a missing file gives an empty
    // result instead of a new database, and the same helper can run create, insert and update
    // statements, which return no row and so also give an empty result.
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Finalizing a null statement does nothing, so this line is safe to reach even when
        // prepare failed.
        sqlite3_finalize(statement);
    }
    // The handle is closed even when opening failed, because the engine can return a handle that
    // still has to be freed; a null handle is ignored.
    sqlite3_close(db);
    return result;
}

// A complete configuration: a database holding one known Marker row, an existing backup folder,
// and settings that point to both. Each refusal test breaks exactly one of these parts.
struct Configured
{
    TestEnvironment env;
    QString database = env.createDatabase(QStringLiteral("NewCorFile5.db"));
    QString backups = env.path(QStringLiteral("Backups"));

    Configured()
    {
        QDir().mkpath(backups);
        env.writeSettings(database, env.path(QStringLiteral("Reports")), backups);
        sqliteScalar(database, "create table Marker(Name text)");
        sqliteScalar(database, "insert into Marker values ('kept')");
    }
    // Hidden files are listed too, so a leftover temporary or partial copy in the backup folder
    // would also be counted.
    QStringList backupFiles() const { return QDir(backups).entryList(QDir::Files | QDir::Hidden); }
};

// QProcess cannot be copied or moved, so it is returned on the heap. The child gets at most 30
// seconds before the caller reads its status.
std::unique_ptr<QProcess> runSetwarden(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the backup must not need one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(SETWARDEN_PROGRAM), arguments);
    process->waitForFinished(30000);
    return process;
}

} // namespace

class TestScheduledBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datedNames_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("name");
        // The date and time go before the last dot: "roll.2025.db" keeps its earlier dot in the
        // stem and keeps ".db", and a name without a dot simply gets the suffix added at the end.
        QTest::newRow("default database") << "/d/NewCorFile5.db"
                                          << "NewCorFile5-2026-03-01-020304.db";
        QTest::newRow("dots in the name") << "/d/roll.2025.db"
                                          << "roll.2025-2026-03-01-020304.db";
        QTest::newRow("no extension") << "/d/roll"
                                      << "roll-2026-03-01-020304";
        QTest::newRow("access file") << "/d/Old Roll.mdb"
                                     << "Old Roll-2026-03-01-020304.mdb";
    }
    void datedNames()
    {
        QFETCH(QString, database);
        QFETCH(QString, name);
        QCOMPARE(datedBackupName(database, When), name);
    }

    void copiesTheDatabaseAndNeverReplacesACopy()
    {
        Configured c;
        // The copy is checked through the engine, not only by its bytes: the Marker row must be
        // there and the integrity check must report ok.
        const QString first = backupConfiguredDatabase(RegistryStore::user(), When);
        QCOMPARE(first, QDir(c.backups).filePath(QStringLiteral("NewCorFile5-2026-03-01-020304.db")));
        QCOMPARE(sqliteScalar(first, "select Name from Marker"), QStringLiteral("kept"));
        QCOMPARE(sqliteScalar(first, "pragma integrity_check"), QStringLiteral("ok"));

        // A second run in the same second keeps the first copy and takes the next name.
        sqliteScalar(c.database, "update Marker set Name = 'changed'");
        // The same moment again finds the first name taken, so "-2" goes in before the extension.
        const QString second = backupConfiguredDatabase(RegistryStore::user(), When);
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("NewCorFile5-2026-03-01-020304-2.db"));
        // The second copy has the update while the first still holds the old value, which shows
        // the first file was left untouched.
        QCOMPARE(sqliteScalar(second, "select Name from Marker"), QStringLiteral("changed"));
        QCOMPARE(sqliteScalar(first, "select Name from Marker"), QStringLiteral("kept"));
        QCOMPARE(c.backupFiles().size(), 2);
    }

    void refusesWhatIsMissing_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("reason");
        // Each row breaks one part of the configuration and gives a piece of the message the
        // refusal must contain.
        QTest::newRow("no settings key") << "key"
                                         << "run corvane-setup";
        QTest::newRow("no DataPath") << "DataPath"
                                     << "no DataPath";
        QTest::newRow("no Backups") << "Backups"
                                    << "no Backups";
        QTest::newRow("backup folder missing") << "folder"
                                               << "Backups\" does not exist";
        QTest::newRow("database missing") << "database"
                                          << "NewCorFile5.db\" does not exist";
    }
    void refusesWhatIsMissing()
    {
        QFETCH(QString, broken);
        QFETCH(QString, reason);
        Configured c;
        RegistryStore& store = RegistryStore::user();
        if (broken == QLatin1String("key"))
            store.deleteKey(CorvaneKey);
        else if (broken == QLatin1String("DataPath") || broken == QLatin1String("Backups"))
            store.setString(CorvaneKey, broken, QString());
        else if (broken == QLatin1String("DataPath number"))
            store.setDWord(CorvaneKey, QStringLiteral("DataPath"), 42);
        else if (broken == QLatin1String("folder"))
            QVERIFY(QDir(c.backups).removeRecursively());
        else
            QVERIFY(QFile::remove(c.database));
        // The refusal must come as a CorvaneError thrown before any copy is written.
        try {
            backupConfiguredDatabase(store, When);
            QFAIL("the backup went ahead");
        } catch (const CorvaneError& error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        // When the folder itself was removed there is nothing to list; otherwise it must still be
        // empty after the refusal.
        if (QFileInfo::exists(c.backups))
            QCOMPARE(c.backupFiles(), QStringList());
    }

    void theProgramBacksUpWithoutADisplay()
    {
        Configured c;
        // The run must exit normally with code 0 and leave exactly one file whose name follows the
        // dated pattern, and standard output must mention that name.
        const auto ok = runSetwarden({QStringLiteral("--backup")});
        QCOMPARE(ok->exitStatus(), QProcess::NormalExit);
        QCOMPARE(ok->exitCode(), 0);
        const QStringList files = c.backupFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^NewCorFile5-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.db$"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        QVERIFY(QString::fromUtf8(ok->readAllStandardOutput()).contains(files.first()));

        // With the database gone, the second run must exit with code 1, give the reason on
        // standard error and print nothing on standard output.
        QVERIFY(QFile::remove(c.database));
        const auto failed = runSetwarden({QStringLiteral("--backup")});
        QCOMPARE(failed->exitCode(), 1);
        QVERIFY(QString::fromUtf8(failed->readAllStandardError()).contains(QStringLiteral("does not exist")));
        QCOMPARE(failed->readAllStandardOutput(), QByteArray());

        // An extra argument after --backup is a usage error: exit code 2, with the usage text on
        // standard error.
        const auto misused = runSetwarden({QStringLiteral("--backup"), c.backups});
        QCOMPARE(misused->exitCode(), 2);
        QVERIFY(misused->readAllStandardError().contains("Usage: setwarden"));
    }
};

QTEST_GUILESS_MAIN(TestScheduledBackup)
#include "test_scheduled_backup.moc"
