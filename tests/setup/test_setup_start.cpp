// Starting from the menu: `corvane-setup --start` sets up what is missing, then becomes the corvane
// program installed beside it, even when the setup fails (Corvane's own start-up then says why).

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// A stand-in for corvane beside a copy of corvane-setup: it records that it ran and exits with 7.
struct InstalledPair
{
    // The temporary folder holds the copied setup program and, when a row asks for it, the script
    // beside it; it is removed when the pair is destroyed, so each data row starts with an empty
    // folder.
    QTemporaryDir bin;
    QString setup = bin.filePath(QStringLiteral("corvane-setup"));
    // The script writes this file into its own folder, so the file existing shows that the setup
    // program actually started it.
    QString marker = bin.filePath(QStringLiteral("corvane-ran"));

    explicit InstalledPair(bool withCorvane)
    {
        // The setup program runs from a copy so the folder beside it holds only what each row puts
        // there; the row without the script relies on this.
        QVERIFY(QFile::copy(QStringLiteral(SETUP_PROGRAM), setup));
        if (!withCorvane)
            return;
        QFile corvane(bin.filePath(QStringLiteral("corvane")));
        QVERIFY(corvane.open(QIODevice::WriteOnly));
        // The script stores its argument count in the marker and exits with 7, a code the setup
        // program never uses for itself (1 for a failure, 2 for usage), so an exit code of 7 shows
        // that the script's status came through.
        corvane.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/corvane-ran\"\nexit 7\n");
        corvane.close();
        // QFile creates the file without execute permission, and the script cannot be started
        // until the owner execute bit is added.
        QVERIFY(corvane.setPermissions(corvane.permissions() | QFile::ExeOwner));
    }
};

} // namespace

class TestSetupStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsCorvaneAfterTheSetup_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("brokenSettings");
        QTest::addColumn<bool>("withCorvane");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("corvaneRan");
        QTest::addColumn<QString>("error");
        // An empty expected error is contained in any text, so this row accepts whatever appears
        // on standard error.
        QTest::newRow("first start") << QStringList{"--start"} << false << true << 7 << true << "";
        QTest::newRow("failed setup still starts Corvane")
            << QStringList{"--start"} << true << true << 7 << true << "user.reg";
        QTest::newRow("failed setup without --start stops")
            << QStringList{} << true << true << 1 << false << "user.reg";
        QTest::newRow("no corvane beside it")
            << QStringList{"--start"} << false << false << 1 << false << "cannot start";
        QTest::newRow("unknown argument")
            << QStringList{"--start", "--x"} << false << true << 2 << false << "Usage: corvane-setup";
    }
    void startsCorvaneAfterTheSetup()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, brokenSettings);
        QFETCH(bool, withCorvane);
        QFETCH(int, exitCode);
        QFETCH(bool, corvaneRan);
        QFETCH(QString, error);
        TestEnvironment env;
        InstalledPair pair(withCorvane);
        // A settings file of plain text makes the setup fail with a message that names the
        // user.reg file.
        if (brokenSettings) {
            QDir().mkpath(QFileInfo(env.registryFile()).path());
            QFile file(env.registryFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not a settings file\n");
        }

        QProcess setup;
        setup.start(pair.setup, arguments);
        // The wait is limited to 30 seconds, so a child that hangs fails this check instead of
        // stalling the test run.
        QVERIFY(setup.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(setup.readAllStandardError());
        QCOMPARE(setup.exitCode(), exitCode);
        QCOMPARE(QFileInfo::exists(pair.marker), corvaneRan);
        QVERIFY2(errors.contains(error), qPrintable(errors));
        if (corvaneRan) {
            QFile marker(pair.marker);
            QVERIFY(marker.open(QIODevice::ReadOnly));
            // The marker holds the argument count, so "0" shows that --start was not passed on to
            // the script.
            QCOMPARE(marker.readAll(), QByteArray("0\n")); // started without arguments
        }
        const QString database =
            env.path(QStringLiteral("data/Tavrel Software/Corvane/Database/NewCorFile5.db"));
        // The database exists only when the settings could be read and the arguments were
        // accepted: exit code 2 stops before any setup, and broken settings stop before the
        // database is made, even in the rows where the script still runs afterwards.
        QCOMPARE(QFileInfo::exists(database), !brokenSettings && exitCode != 2);
    }
};

QTEST_GUILESS_MAIN(TestSetupStart)
#include "test_setup_start.moc"
