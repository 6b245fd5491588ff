// Setwarden on a roll kept on a PostgreSQL server: the backup through pg_dump (never replacing a file,
// leaving nothing behind when it fails, never a password on a command line), the compaction and repair
// of the roll's tables, the browse and "Update Path" keeping the address, and the scheduled backup.

#include "PgTestServer.h"
#include "ScriptedDialogs.h"
#include "TerminalRun.h"
#include "TestEnvironment.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "database/ProcessRunner.h"
#include "database/ServerDatabase.h"
#include "setwarden/ScheduledBackup.h"
#include "setwarden/uMainForm.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// Window gives each test a fresh form built on scripted dialogs. Members are constructed in
// declaration order, so dialogs exists before form is built from it. The tests read what the form
// showed and asked from dialogs, queue its answers with setNextFileName and setNextPassword, and
// call clear to start a fresh record.
struct Window
{
    ScriptedDialogs dialogs;
    TfrmMain form{dialogs};

    // findChild yields nullptr when no line edit carries that object name, so the names used by
    // the tests must match the form's own object names.
    QLineEdit* edit(const char* name) { return form.findChild<QLineEdit*>(QLatin1String(name)); }
    // The tests read the dialogs' record right after this returns, so they rely on the button's
    // handler having run by then.
    void click(const char* name) { form.findChild<QPushButton*>(QLatin1String(name))->click(); }
};

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, and only . and .. are dropped, so a leftover partial or
    // temporary file from a backup would break the comparisons with the expected file lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What pg_restore lists of a dump: one line per table and its data, or empty when it is no dump.
QString dumpContents(const QString& file)
{
    QProcess restore;
    restore.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    restore.waitForFinished(60000);
    // A non-zero exit, as for a half-written file or a missing one, gives an empty string, so a
    // test's contains() check fails rather than matching stray output.
    return restore.exitCode() == 0 ? QString::fromLocal8Bit(restore.readAllStandardOutput()) : QString();
}

// Records the call and fails as pg_dump fails, after writing part of a dump.
class FailingDump : public ProcessRunner
{
public:
    // Keeps the program, arguments and environment of the last call, then writes a few bytes where
    // pg_dump was told to write. The test can then check that the form deletes a partial dump
    // after a failure.
    ProcessOutcome run(const QString& name, const QStringList& given,
                       const QProcessEnvironment& variables) override
    {
        program = name;
        arguments = given;
        environment = variables;
        // filter keeps the arguments that contain "--file=", and mid(7) drops those seven
        // characters: "--file=/b/roll.dump" becomes "/b/roll.dump". With no such argument,
        // value(0) is empty, the open below fails and nothing is written.
        const QString file = arguments.filter(QStringLiteral("--file=")).value(0).mid(7);
        QFile partial(file);
        if (partial.open(QIODevice::WriteOnly))
            partial.write("PGDMP half");
        // The outcome reports a started process that exited with 1 and printed an authentication
        // error. The test expects the form to quote this text after its own "Cannot back up"
        // prefix.
        ProcessOutcome outcome;
        outcome.started = true;
        outcome.exitCode = 1;
        outcome.errorOutput = QStringLiteral("pg_dump: error: connection to server failed: fe_sendauth: no "
                                             "password supplied");
        return outcome;
    }
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// Runs pg_dump for real and records each call.
class RecordingRunner : public ProcessRunner
{
public:
    ProcessOutcome run(const QString& name, const QStringList& given,
                       const QProcessEnvironment& variables) override
    {
        // Both lists get one entry per call, so index i of arguments and of environments always
        // describe the same run.
        arguments.append(given);
        environments.append(variables);
        // The real runner's outcome is returned unchanged, so the form sees genuine pg_dump
        // successes and failures.
        return system.run(name, given, variables);
    }
    SystemProcessRunner system;
    QList<QStringList> arguments;
    QList<QProcessEnvironment> environments;
};

} // namespace

class TestSetwardenServer : public QObject
{
    Q_OBJECT

    PgTestServer server;
    // newRoll increments this before it names a database, so the first roll is roll1. Tests
    // rebuild the name of the latest roll from this value, for example when checking the suggested
    // dump name.
    int databases = 0;

    // A new roll on the server with one member, and its address.
    QString newRoll()
    {
        const QString name = QStringLiteral("roll%1").arg(++databases);
        const QString address = server.createDatabase(name);
        {
            // The inner scope destroys db before removeDatabase(name) runs, because
            // QSqlDatabase::removeDatabase expects no live handle to that connection.
            QSqlDatabase db = openServerDatabase(name, parseServerLocation(address));
            createServerSchema(db);
        }
        QSqlDatabase::removeDatabase(name);
        // One CorMaster row gives every dump table data that the tests look for. qFatal stops the
        // whole run, because no test can proceed with an unfilled roll.
        if (!server.psql(name, QStringLiteral("insert into CorMaster (LastName) values ('Ostrin')")))
            qFatal("cannot fill %s", qPrintable(name));
        return address;
    }

private Q_SLOTS:
    void initTestCase() { CORVANE_REQUIRE_PG_SERVER(server); }

    // The first backup must write a pg_dump archive through the save dialog. A second backup to
    // the same path must be refused, keep the old bytes and add no file.
    void backupDumpsTheRollAndNeverReplacesAFile()
    {
        TestEnvironment env;
        const QString address = newRoll();
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        const QString target = backups + QStringLiteral("/monday.dump");

        Window w;
        w.edit("edtDataPath")->setText(address);
        w.edit("edtBackups")->setText(backups);
        w.dialogs.setNextFileName(target);
        w.click("BtnBackupDatabase");
        // Exactly two messages are shown, the confirmation and then the result, and no open dialog
        // is used.
        QCOMPARE(w.dialogs.transcript,
                 (QStringList{QStringLiteral("You wish to copy this database : ") + address,
                              QStringLiteral("Database was copied to : ") + target}));
        QCOMPARE(w.dialogs.openRequests.size(), 0);
        const FileDialogRequest& save = w.dialogs.saveRequests.value(0);
        QCOMPARE(save.initialFolder, backups);
        // The suggested name is the database name plus ".dump": with databases at 1, it is
        // roll1.dump.
        QCOMPARE(save.suggestedName, QStringLiteral("roll%1.dump").arg(databases));
        QCOMPARE(save.defaultSuffix, QStringLiteral("dump"));
        QVERIFY2(dumpContents(target).contains(QStringLiteral("TABLE DATA public cormaster")),
                 qPrintable(dumpContents(target)));
        // Only the chosen file is present, so no temporary file was left beside it.
        QCOMPARE(filesIn(backups), QStringList{QStringLiteral("monday.dump")});

        const QByteArray first = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // clear resets the record, so value(1) below is the second message of the second attempt.
        w.dialogs.clear();
        w.dialogs.setNextFileName(target);
        w.click("BtnBackupDatabase");
        QCOMPARE(w.dialogs.transcript.value(1),
                 QStringLiteral("Corvane Exception message = The file \"%1\" already exists.").arg(target));
        QFile again(target);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Byte equality shows that the refused attempt did not overwrite or truncate the first
        // dump.
        QCOMPARE(again.readAll(), first);
        QCOMPARE(filesIn(backups), QStringList{QStringLiteral("monday.dump")});
    }

    void aFailedDumpLeavesNothingAndNeverPutsAPasswordOnTheCommandLine()
    {
        TestEnvironment env;
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        Window w;
        // A reference is taken before ownership moves into the form; it stays valid while w, which
        // holds the runner, is alive.
        auto runner = std::make_unique<FailingDump>();
        FailingDump& dump = *runner;
        w.form.setProcessRunner(std::move(runner));
        // The address carries a user, host, port, database and sslmode, so each part can be traced
        // into the environment below.
        const QString address = QStringLiteral("postgresql://clerk@db.example.org:5433/roll?sslmode=require");
        w.edit("edtDataPath")->setText(address);
        w.dialogs.setNextFileName(backups + QStringLiteral("/roll.dump"));
        w.click("BtnBackupDatabase");

        QCOMPARE(dump.program, QStringLiteral("pg_dump"));
        QCOMPARE(dump.arguments.mid(0, 2),
                 (QStringList{QStringLiteral("--format=custom"), QStringLiteral("--no-password")}));
        QCOMPARE(dump.arguments.size(), 3);
        // No argument names the user or the host; the connection details must travel only in the
        // environment.
        for (const QString& argument : dump.arguments)
            QVERIFY2(!argument.contains(QStringLiteral("clerk")) &&
                         !argument.contains(QStringLiteral("example")),
                     qPrintable(argument));
        // Each part of the address maps to a libpq variable: the host and port to PGHOST and
        // PGPORT, the user before the @ to PGUSER, the path to PGDATABASE and the sslmode query to
        // PGSSLMODE.
        const std::pair<const char*, const char*> expected[] = {{"PGHOST", "db.example.org"},
                                                                {"PGPORT", "5433"},
                                                                {"PGUSER", "clerk"},
                                                                {"PGDATABASE", "roll"},
                                                                {"PGSSLMODE", "require"}};
        for (const auto& [variable, value] : expected)
            QCOMPARE(dump.environment.value(QLatin1String(variable)), QLatin1String(value));

        // Index 1 is the message after the confirmation. It must name the database and host, quote
        // pg_dump's error and point to the password file.
        const QString shown = w.dialogs.transcript.value(1);
        QVERIFY2(
            shown.startsWith(QStringLiteral("Corvane Exception message = Cannot back up the database roll "
                                            "on db.example.org: pg_dump: error:")),
            qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral(".pgpass")), qPrintable(shown));
        // The partial bytes that FailingDump wrote must be gone after the failure.
        QCOMPARE(filesIn(backups), QStringList());
    }

    void aDumpOfAMissingDatabaseIsReported()
    {
        TestEnvironment env;
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        Window w;
        // The empty host with a host= parameter makes libpq connect through the test server's
        // socket folder, to a database that does not exist.
        w.edit("edtDataPath")
            ->setText(QStringLiteral("postgresql:///nosuch?host=%1&user=%2")
                          .arg(server.socketFolder(), server.user()));
        w.dialogs.setNextFileName(backups + QStringLiteral("/nosuch.dump"));
        w.click("BtnBackupDatabase");
        // The server's own "does not exist" wording must reach the user, and no empty or partial
        // file may remain.
        QVERIFY2(w.dialogs.transcript.value(1).contains(QStringLiteral("\"nosuch\" does not exist")),
                 qPrintable(w.dialogs.transcript.join(u'\n')));
        QCOMPARE(filesIn(backups), QStringList());
    }

    void compactAndRepairRunsOnTheRollsTables()
    {
        TestEnvironment env;
        const QString address = newRoll();
        Window w;
        w.edit("edtDataPath")->setText(address);
        w.click("BtnCompactRepair");
        QCOMPARE(w.dialogs.openRequests.size(), 0);
        QCOMPARE(w.dialogs.transcript, QStringList{QStringLiteral("Compact & Repair Success!")});
        QString vacuumed;
        // pg_stat_user_tables sets last_vacuum and last_analyze only for manual VACUUM and
        // ANALYZE, so non-null values show that the form itself ran them.
        QVERIFY(
            server.psql(QStringLiteral("roll%1").arg(databases),
                        QStringLiteral("select count(*) from pg_stat_user_tables where last_vacuum is not "
                                       "null and last_analyze is not null"),
                        &vacuumed));
        QCOMPARE(vacuumed.trimmed(), QStringLiteral("6"));

        w.dialogs.clear();
        w.edit("edtDataPath")
            ->setText(QStringLiteral("postgresql:///nosuch?host=%1&user=%2")
                          .arg(server.socketFolder(), server.user()));
        w.click("BtnCompactRepair");
        // A failed compaction shows three messages in this order: the error with the server's
        // reason, the request to send the database, and the final failure notice.
        QCOMPARE(w.dialogs.transcript.size(), 3);
        QVERIFY2(w.dialogs.transcript[0].startsWith(
                     QStringLiteral("Registry Fatal Error: Compact Service did not work Message = ")) &&
                     w.dialogs.transcript[0].contains(QStringLiteral("nosuch")),
                 qPrintable(w.dialogs.transcript[0]));
        QCOMPARE(w.dialogs.transcript[1],
                 QStringLiteral("Registry: Please zip your database and send it over to Tavrel Software!"));
        QCOMPARE(w.dialogs.transcript[2], QStringLiteral("Compact and Repair failed!"));
    }

    // A login that may only read the roll is told plainly that only its owner may compact and repair
    // it, and nothing runs.
    void compactAsAnotherLoginThanTheOwnerSaysWhoMay()
    {
        TestEnvironment env;
        const QString address = newRoll();
        const QString name = QStringLiteral("roll%1").arg(databases);
        // The new role may log in and read the tables but does not own them.
        QVERIFY(
            server.psql(name, QStringLiteral("CREATE ROLE desk_reader LOGIN; GRANT SELECT ON ALL TABLES IN "
                                             "SCHEMA public TO desk_reader")));
        Window w;
        w.edit("edtDataPath")
            ->setText(QString(address).replace(QStringLiteral("user=") + server.user(),
                                               QStringLiteral("user=desk_reader")));
        w.click("BtnCompactRepair");
        QCOMPARE(w.dialogs.transcript.size(), 3);
        QVERIFY2(w.dialogs.transcript[0].contains(QStringLiteral(
                     "Only the roll's owner may compact and repair it: the login \"desk_reader\"")),
                 qPrintable(w.dialogs.transcript[0]));
        QCOMPARE(w.dialogs.transcript[2], QStringLiteral("Compact and Repair failed!"));
        QString vacuumed;
        QVERIFY(server.psql(
            name, QStringLiteral("select count(*) from pg_stat_user_tables where last_vacuum is not null"),
            &vacuumed));
        // No table has a manual vacuum, so the refusal came before anything ran.
        QCOMPARE(vacuumed.trimmed(), QStringLiteral("0"));
    }

    // A login whose password the password file lacks is asked for it, and nothing else keeps it.
    void compactAsksForAPasswordThePasswordFileLacks()
    {
        TestEnvironment env;
        const QString login = QStringLiteral("clerk");
        const QString password = QStringLiteral("n0t-in-a-file");
        QVERIFY(server.addPasswordLogin(login, password));
        const QString address = QString(newRoll()).replace(QStringLiteral("user=") + server.user(),
                                                           QStringLiteral("user=") + login);
        // PGPASSFILE points at a file that does not exist, so libpq finds no stored password. The
        // scope guard restores the old value even when a check returns early.
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        Window w;
        // The queued answer is what the scripted dialog returns when the form asks for a password.
        w.dialogs.setNextPassword(password);
        w.edit("edtDataPath")->setText(address);
        w.click("BtnCompactRepair");
        // Exactly one question, naming the login, shows the form asked once and then used the
        // answer.
        QCOMPARE(w.dialogs.passwordQuestions.size(), 1);
        QVERIFY2(w.dialogs.passwordQuestions.first().contains(login),
                 qPrintable(w.dialogs.passwordQuestions.first()));
        QCOMPARE(w.dialogs.transcript, QStringList{QStringLiteral("Compact & Repair Success!")});
    }

    // The backup asks for a password the password file lacks as the compaction does, says when the one
    // typed was wrong, and hands it to pg_dump alone, in its environment; the compaction then asks no
    // more.
    void backupAsksForAPasswordThePasswordFileLacks()
    {
        TestEnvironment env;
        const QString login = QStringLiteral("keeper");
        const QString password = QStringLiteral("typed-0nly");
        QVERIFY(server.addPasswordLogin(login, password));
        const QString address = QString(newRoll()).replace(QStringLiteral("user=") + server.user(),
                                                           QStringLiteral("user=") + login);
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        const QString target = backups + QStringLiteral("/typed.dump");

        Window w;
        auto runner = std::make_unique<RecordingRunner>();
        RecordingRunner& dump = *runner;
        w.form.setProcessRunner(std::move(runner));
        w.edit("edtDataPath")->setText(address);
        w.dialogs.setNextFileName(target);
        // Two answers are queued, the wrong one first, so the form must ask again after pg_dump
        // rejects it.
        w.dialogs.setNextPassword(QStringLiteral("not-it"));
        w.dialogs.setNextPassword(password);
        w.click("BtnBackupDatabase");

        QCOMPARE(w.dialogs.transcript.value(1), QStringLiteral("Database was copied to : ") + target);
        QVERIFY(dumpContents(target).contains(QStringLiteral("TABLE DATA public cormaster")));
        QCOMPARE(filesIn(backups), QStringList{QStringLiteral("typed.dump")});
        // The first question names the login without saying a password was wrong; the second opens
        // by saying the typed password was wrong.
        QCOMPARE(w.dialogs.passwordQuestions.size(), 2);
        QVERIFY2(!w.dialogs.passwordQuestions[0].contains(QStringLiteral("wrong")) &&
                     w.dialogs.passwordQuestions[0].contains(login),
                 qPrintable(w.dialogs.passwordQuestions[0]));
        QVERIFY2(w.dialogs.passwordQuestions[1].startsWith(QStringLiteral("That password was wrong.")),
                 qPrintable(w.dialogs.passwordQuestions[1]));
        // Three pg_dump runs: the first has no PGPASSWORD, and the third carries the right
        // password in its environment only.
        QCOMPARE(dump.environments.size(), 3);
        QVERIFY(!dump.environments[0].contains(QStringLiteral("PGPASSWORD")));
        QCOMPARE(dump.environments[2].value(QStringLiteral("PGPASSWORD")), password);
        for (const QStringList& arguments : std::as_const(dump.arguments))
            QVERIFY2(!arguments.join(u' ').contains(password), qPrintable(arguments.join(u' ')));
        // The test's own process never gains PGPASSWORD, so the password went only into pg_dump's
        // environment.
        QVERIFY(qEnvironmentVariableIsEmpty("PGPASSWORD"));

        w.dialogs.clear();
        // The compaction that follows asks nothing and succeeds, so the accepted password is
        // reused for it.
        w.click("BtnCompactRepair");
        QCOMPARE(w.dialogs.transcript, QStringList{QStringLiteral("Compact & Repair Success!")});
        QCOMPARE(w.dialogs.passwordQuestions, QStringList());
    }

    // `setwarden --backup` at a terminal asks there; without one it asks nothing and says where the
    // password goes.
    void theScheduledBackupAsksOnATerminal()
    {
        TestEnvironment env;
        const QString login = QStringLiteral("nightly");
        const QString password = QStringLiteral("at-the-terminal");
        QVERIFY(server.addPasswordLogin(login, password));
        const QString address = QString(newRoll()).replace(QStringLiteral("user=") + server.user(),
                                                           QStringLiteral("user=") + login);
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        // The settings name the roll and the backups folder, where the scheduled backup writes.
        env.writeSettings(address, env.path("r"), backups);

        // runScheduledBackup is run against the given prompt and typed line. The test then expects
        // exit 0, the password absent from the shown output, and one dump holding the table data.
        const TerminalRun typed =
            runOnTerminal([] { return runScheduledBackup(); },
                          QByteArrayLiteral("Password for user nightly: "), {password.toUtf8() + '\n'});
        QVERIFY2(typed.exitCode == 0, typed.shown.constData());
        QVERIFY(!typed.shown.contains(password.toUtf8()));
        QCOMPARE(filesIn(backups).size(), 1);
        QVERIFY(dumpContents(QDir(backups).filePath(filesIn(backups).first()))
                    .contains(QStringLiteral("TABLE DATA public cormaster")));

        QProcess unattended;
        // With standard input from the null device there is no terminal, so the program must not
        // ask and instead exits with 1.
        unattended.setStandardInputFile(QProcess::nullDevice());
        unattended.start(QStringLiteral(SETWARDEN_PROGRAM), {QStringLiteral("--backup")});
        QVERIFY(unattended.waitForFinished(60000));
        QCOMPARE(unattended.exitCode(), 1);
        const QString said = QString::fromUtf8(unattended.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("run the program at a terminal")), qPrintable(said));
        // Still one file: the unattended run wrote nothing.
        QCOMPARE(filesIn(backups).size(), 1);
    }

    // The address is kept as typed: browsing does not start in a folder made of it, and "Update Path"
    // writes it unchanged.
    void theDatabasePathBoxKeepsAnAddress()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/old.db"), env.path("r"), env.path("b"));
        const QString address = QStringLiteral("postgresql://clerk@db.example.org/roll");
        Window w;
        w.form.OnCreate();
        w.edit("edtDataPath")->setText(address);
        // nullopt makes the scripted file dialog report a cancel, so the box must keep its text.
        w.dialogs.setNextFileName(std::nullopt);
        w.click("BtnDataDirectory");
        // An empty initial folder shows that the browse did not build a folder path from the
        // address.
        QCOMPARE(w.dialogs.openRequests.value(0).initialFolder, QString());
        QCOMPARE(w.edit("edtDataPath")->text(), address);
        w.click("BtnUpdate");
        // Update Path stores the address exactly as typed, and shows no message.
        QCOMPARE(RegistryStore::user().value(CorvaneKey, QStringLiteral("DataPath"))->text, address);
        QCOMPARE(w.dialogs.transcript, QStringList());
    }

    // An address that holds a password is neither saved nor shown: "Update Path" refuses it, saying
    // where passwords go, and writes none of the paths; a backup or compaction of it refuses it alike.
    void anAddressWithAPasswordIsNeitherSavedNorShown_data()
    {
        // Each row places a password in a different part of an address, paired with the button
        // whose handler must refuse it.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("update, in the user part")
            << "postgresql://clerk:secret@db/roll" << QByteArray("BtnUpdate");
        QTest::newRow("update, with a blank")
            << "postgresql://clerk:secret word@db/roll" << QByteArray("BtnUpdate");
        QTest::newRow("update, as a parameter")
            << "postgresql://db/roll?password=secret" << QByteArray("BtnUpdate");
        QTest::newRow("backup, with a slash")
            << "postgresql://clerk:secret/2@db/roll" << QByteArray("BtnBackupDatabase");
        QTest::newRow("compaction, with a blank")
            << "postgresql://clerk:secret word@db/roll" << QByteArray("BtnCompactRepair");
    }

    void anAddressWithAPasswordIsNeitherSavedNorShown()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, button);
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/old.db"), env.path("r"), env.path("b"));
        // The settings file's bytes are taken before the click, so any write by the form can be
        // detected.
        QFile settings(env.registryFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray before = settings.readAll();
        settings.close();
        Window w;
        w.form.OnCreate();
        w.edit("edtDataPath")->setText(address);
        // The report path is changed too, so identical bytes afterwards prove that neither path
        // was saved.
        w.edit("edtReportPath")->setText(env.path("new reports"));
        w.click(button.constData());

        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), before);
        QVERIFY2(w.dialogs.transcript.join(u'|').contains(QLatin1String("Passwords never go")),
                 qPrintable(w.dialogs.transcript.join(u'|')));
        // No message may echo the password, and no password question may be asked.
        for (const QString& text : std::as_const(w.dialogs.transcript))
            QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));
        QCOMPARE(w.dialogs.passwordQuestions, QStringList());
    }

    // A password someone wrote into the settings is not shown in the box, so "Update Path" writes the
    // address without it.
    void aPasswordInTheSettingsIsNotShownInTheBox()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("postgresql://clerk:secret@db/roll?sslmode=require"), env.path("r"),
                          env.path("b"));
        Window w;
        w.form.OnCreate();
        // The password part is dropped from the text shown in the box, while the user, host, path
        // and query are kept.
        QCOMPARE(w.edit("edtDataPath")->text(), QStringLiteral("postgresql://clerk@db/roll?sslmode=require"));
        w.click("BtnUpdate");
        // Saving the box's text therefore writes the address without the password.
        QCOMPARE(RegistryStore::user().value(CorvaneKey, QStringLiteral("DataPath"))->text,
                 QStringLiteral("postgresql://clerk@db/roll?sslmode=require"));
    }

    void theScheduledBackupDumpsAServerRoll()
    {
        TestEnvironment env;
        const QString address = newRoll();
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        env.writeSettings(address, env.path("r"), backups);
        // Both calls use the same fixed moment, so the second name collides with the first. It
        // then gets a "-2" suffix instead of replacing the first dump.
        const QDateTime when(QDate(2026, 3, 1), QTime(2, 3, 4));
        const QString first = backupConfiguredDatabase(RegistryStore::user(), when);
        // The file name is the database name, then the date, then hhmmss, with ".dump" at the end.
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("roll%1-2026-03-01-020304.dump").arg(databases));
        const QString second = backupConfiguredDatabase(RegistryStore::user(), when);
        QCOMPARE(QFileInfo(second).fileName(),
                 QStringLiteral("roll%1-2026-03-01-020304-2.dump").arg(databases));
        for (const QString& dump : {first, second})
            QVERIFY(dumpContents(dump).contains(QStringLiteral("TABLE DATA public cormaster")));
    }
};

// QTEST_MAIN supplies main and runs each private slot as a test. The moc include is needed because
// this class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestSetwardenServer)
#include "test_setwarden_server.moc"
