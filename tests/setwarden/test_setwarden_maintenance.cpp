// Backup, compaction and repair of database files, through the window and on real SQLite files.

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "database/DatabaseBackup.h"
#include "database/DatabaseMaintenance.h"
#include "setwarden/uMainForm.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <filesystem>

#include <sqlite3.h>

namespace {

// The texts the window shows are compared word for word; the two fatal prefixes differ in the case
// of "Message", so each must be copied exactly.
const QString PleaseSend =
    QStringLiteral("Registry: Please zip your database and send it over to Tavrel Software!");
const QString CompactFailed = QStringLiteral("Registry Fatal Error: Compact Service did not work Message = ");
const QString RepairFailed = QStringLiteral("Registry Fatal Error: Repair Service did not work message = ");

// A raw connection of "another program" to a database file.
class Sqlite
{
public:
    // Opening without SQLITE_OPEN_CREATE means a missing file stops the whole test process through
    // qFatal instead of creating an empty database.
    explicit Sqlite(const QString& file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
    }
    // Closing a connection while a transaction is still open makes the engine roll that
    // transaction back.
    ~Sqlite() { sqlite3_close(m_db); }

    void exec(const QString& sql)
    {
        char* error = nullptr;
        // A failing statement calls qFatal, which ends the whole process and not just the current
        // test.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), error);
    }
    // Gives the first column of every row as text. A statement that cannot be prepared gives a
    // single "error: …" row, so a failed comparison shows the engine's message instead of an empty
    // list.
    QStringList column(const QString& sql)
    {
        sqlite3_stmt* statement = nullptr;
        QStringList rows;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// A missing or unreadable file reads as empty, just like an empty file, so comparing a missing
// file before and after an attempt still matches.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // NewOnly makes the open fail if the file already exists, so the helper never overwrites a
    // file; the failure is reported through QVERIFY in the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    file.write(bytes);
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are included, so a leftover temporary file left beside a copy would show up in
    // the comparison.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The form is built on the scripted dialogs. File names queued with setNextFileName answer its
// file dialogs in order, and each message box is recorded in transcript. dialogs is declared
// first, so it is built before the form that takes it.
struct Window
{
    ScriptedDialogs dialogs;
    TfrmMain form{dialogs};

    QLineEdit* edit(const char* name) { return form.findChild<QLineEdit*>(QLatin1String(name)); }
    // findChild gives null for an unknown name, so a mistyped button name crashes the test here.
    void click(const char* name) { form.findChild<QPushButton*>(QLatin1String(name))->click(); }
};

// Stands in for the engine, to see how each kind of failure is reported.
class FailingMaintenance : public DatabaseMaintenance
{
public:
    // None lets the step succeed. Native throws MaintenanceError, which the window reports with
    // the fatal prefix and the send-in text. Other throws a DatabaseError, which the tests expect
    // to surface only as a single report.
    enum Failure
    {
        None,
        Native,
        Other
    };
    // calls is kept by reference, so the list passed in must outlive this object, including after
    // the form has been handed it through setMaintenance.
    FailingMaintenance(Failure compactFailure, Failure repairFailure, QStringList& calls)
        : m_compact(compactFailure), m_repair(repairFailure), m_calls(calls)
    {}
    void compact(const QString&) override { step("compact", m_compact); }
    void repair(const QString&) override { step("repair", m_repair); }

private:
    void step(const char* name, Failure failure)
    {
        // The step is recorded before any throw, so a step that fails still appears in the list.
        m_calls << QLatin1String(name);
        if (failure == Native)
            throw MaintenanceError(QStringLiteral("%1 broke").arg(QLatin1String(name)));
        if (failure == Other)
            throw DatabaseError(QStringLiteral("driver missing"));
    }
    Failure m_compact;
    Failure m_repair;
    QStringList& m_calls;
};

} // namespace

class TestSetwardenMaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A cancelled source dialog (nullopt) must end the backup with no messages and no save dialog.
    // The open dialog starts at the path typed into the data path field and preselects filter 2,
    // the one that lists all three extensions.
    void backupCancelledAtTheSourceDoesNothing()
    {
        TestEnvironment env;
        Window w;
        w.edit("edtDataPath")->setText(QStringLiteral("/data/NewCorFile5.db"));
        w.dialogs.setNextFileName(std::nullopt);
        w.click("BtnBackupDatabase");
        QCOMPARE(w.dialogs.transcript, QStringList());
        QCOMPARE(w.dialogs.saveRequests.size(), 0);
        const FileDialogRequest& source = w.dialogs.openRequests.value(0);
        QCOMPARE(source.initialFolder, QStringLiteral("/data/NewCorFile5.db"));
        QCOMPARE(source.filters, (QStringList{QStringLiteral("Corvane Databases |*.mdb"),
                                              QStringLiteral("Corvane Databases |*.db *.accdb *.mdb")}));
        QCOMPARE(source.filterIndex, 2);
        QVERIFY(source.fileMustExist);
    }

    void backupCopiesIntoANewFile()
    {
        TestEnvironment env;
        const QString source = env.createDatabase(QStringLiteral("NewCorFile5.db"));
        Sqlite(source).exec(QStringLiteral("insert into CorMaster (LastName) values ('Ostrin')"));
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        const QString target = backups + QStringLiteral("/monday.db");

        Window w;
        w.edit("edtDataPath")->setText(source);
        w.edit("edtBackups")->setText(backups);
        // Two queued answers: the first picks the source in the open dialog, the second the target
        // in the save dialog.
        w.dialogs.setNextFileName(source);
        w.dialogs.setNextFileName(target);
        w.click("BtnBackupDatabase");

        QCOMPARE(w.dialogs.transcript,
                 (QStringList{QStringLiteral("You wish to copy this database : ") + source,
                              QStringLiteral("Database was copied to : ") + target}));
        // The first message, which names the source, offers only an OK button.
        QCOMPARE(w.dialogs.boxes[0].buttons, BoxButtons(BoxButton::Ok));
        const FileDialogRequest& save = w.dialogs.saveRequests.value(0);
        QCOMPARE(save.title, QStringLiteral("Save Database"));
        QCOMPARE(save.initialFolder, backups);
        // The suggestion repeats the source's own extension: "NewCorFile5.db" becomes
        // "NewCorFile5.db.db", while defaultSuffix stays "mdb" regardless of the source.
        QCOMPARE(save.suggestedName, QStringLiteral("NewCorFile5.db.db"));
        QCOMPARE(save.defaultSuffix, QStringLiteral("mdb"));
        QCOMPARE(save.filterIndex, 1);
        QCOMPARE(save.filters.value(0), QStringLiteral("Corvane Databases |*.mdb"));

        // The copy must open as a working database with the inserted row, and the folder must hold
        // only the chosen file, with no temporary file beside it.
        Sqlite copy(target);
        QCOMPARE(copy.column(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
        QCOMPARE(copy.column(QStringLiteral("select LastName from CorMaster")),
                 QStringList{QStringLiteral("Ostrin")});
        QCOMPARE(filesIn(backups), QStringList{QStringLiteral("monday.db")});
    }

    void backupOfAnotherKindOfFileIsAByteCopy()
    {
        TestEnvironment env;
        const QString source = env.path(QStringLiteral("old.mdb"));
        // A file that is not SQLite is copied byte for byte. The varied byte pattern makes any
        // skipped, repeated or reordered block fail the comparison.
        QByteArray bytes(70000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 251);
        writeBytes(source, bytes);
        const QString target = env.path(QStringLiteral("old copy.mdb"));

        Window w;
        w.dialogs.setNextFileName(source);
        w.dialogs.setNextFileName(target);
        w.click("BtnBackupDatabase");
        // Here too the source extension is appended again: "old.mdb" gives "old.mdb.mdb".
        QCOMPARE(w.dialogs.saveRequests.value(0).suggestedName, QStringLiteral("old.mdb.mdb"));
        QCOMPARE(w.dialogs.transcript.value(1), QStringLiteral("Database was copied to : ") + target);
        QCOMPARE(bytesOf(target), bytes);
    }

    void backupNeverReplacesAFile_data()
    {
        QTest::addColumn<bool>("sqliteSource");
        QTest::newRow("database") << true;
        QTest::newRow("other file") << false;
    }

    // Both kinds of source must refuse a target that already exists. The second message starts
    // with the exception prefix and carries some text after it, and the target keeps its bytes.
    void backupNeverReplacesAFile()
    {
        QFETCH(bool, sqliteSource);
        TestEnvironment env;
        const QString source = sqliteSource ? env.createDatabase() : env.path(QStringLiteral("x.mdb"));
        if (!sqliteSource)
            writeBytes(source, "not a database");
        const QString folder = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/taken.db");
        writeBytes(target, "keep me");

        Window w;
        w.dialogs.setNextFileName(source);
        w.dialogs.setNextFileName(target);
        w.click("BtnBackupDatabase");
        // Exactly two messages: the confirmation naming the source, then the exception; no success
        // message may follow.
        QCOMPARE(w.dialogs.transcript.size(), 2);
        const QString prefix = QStringLiteral("Corvane Exception message = ");
        QVERIFY2(w.dialogs.transcript[1].startsWith(prefix) && w.dialogs.transcript[1].size() > prefix.size(),
                 qPrintable(w.dialogs.transcript[1]));
        QCOMPARE(bytesOf(target), QByteArray("keep me"));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("taken.db")});
    }

    void backupFailuresLeaveNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("missing source") << "missing.db"
                                        << "copy.db";
        QTest::newRow("missing target folder") << "corvane.db"
                                               << "nowhere/copy.db";
    }

    // Neither a missing source nor a target in a folder that does not exist may leave anything
    // behind; the root listing before and after must match.
    void backupFailuresLeaveNothing()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        TestEnvironment env;
        env.createDatabase();
        const QStringList before = filesIn(env.root());
        QVERIFY_THROWS_EXCEPTION(CorvaneError, backupDatabaseFile(env.path(source), env.path(target)));
        QCOMPARE(filesIn(env.root()), before);
        QVERIFY(!QFile::exists(env.path(target)));
    }

    // The writer commits one row, then holds the write lock with a second row not yet committed.
    // The backup must succeed and hold only the committed row. After the commit the writer counts
    // 2 rows, so its transaction was not disturbed by the backup.
    void backupDuringAnOpenWriteHoldsTheLastCommittedState()
    {
        TestEnvironment env;
        const QString source = env.createDatabase();
        Sqlite writer(source);
        writer.exec(QStringLiteral("insert into CorMaster (LastName) values ('Committed')"));
        writer.exec(QStringLiteral("begin immediate"));
        writer.exec(QStringLiteral("insert into CorMaster (LastName) values ('Pending')"));

        const QString target = env.path(QStringLiteral("copy.db"));
        backupDatabaseFile(source, target);
        writer.exec(QStringLiteral("commit"));

        Sqlite copy(target);
        QCOMPARE(copy.column(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
        QCOMPARE(copy.column(QStringLiteral("select LastName from CorMaster")),
                 QStringList{QStringLiteral("Committed")});
        QCOMPARE(writer.column(QStringLiteral("select count(*) from CorMaster")),
                 QStringList{QStringLiteral("2")});
    }

    void backupRefusesAFileInTheMiddleOfBeingWritten()
    {
        // A writer whose changes overflow its cache writes them into the file before it commits; a
        // byte copy taken then would be torn. The backup waits briefly and gives up instead.
        TestEnvironment env;
        const QString source = env.createDatabase();
        Sqlite writer(source);
        // Ten cache pages are far too few for 3000 inserted rows, which forces the writer to spill
        // its changes into the file while the transaction is still open.
        writer.exec(QStringLiteral("pragma cache_size = 10"));
        writer.exec(QStringLiteral("begin immediate"));
        writer.exec(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                           "insert into CorMaster (LastName) select printf('Name %05d', i) from n"));

        const QString target = env.path(QStringLiteral("copy.db"));
        try {
            backupDatabaseFile(source, target);
            QFAIL("the backup copied a file with uncommitted changes in it");
        } catch (const CorvaneError& error) {
            // The refusal must mention a lock, and no target file may remain afterwards.
            QVERIFY2(error.message().contains(QStringLiteral("locked")), qPrintable(error.message()));
        }
        QVERIFY(!QFile::exists(target));
        // Committing releases the write lock before the writer's connection closes.
        writer.exec(QStringLiteral("commit"));
    }

    void aCopyHasTheModeOfItsSource_data()
    {
        QTest::addColumn<bool>("sqliteSource");
        QTest::addColumn<int>("mode");
        // The modes are octal permission bits: owner read-write with group read, that plus world
        // read, read-only for everyone, and a non-SQLite file with group write.
        QTest::newRow("database shared with the group") << true << 0640;
        QTest::newRow("database readable by all") << true << 0644;
        QTest::newRow("read-only database") << true << 0444;
        QTest::newRow("other file writable by the group") << false << 0664;
    }

    void aCopyHasTheModeOfItsSource()
    {
        QFETCH(bool, sqliteSource);
        QFETCH(int, mode);
        namespace fs = std::filesystem;
        TestEnvironment env;
        const QString source = sqliteSource ? env.createDatabase() : env.path(QStringLiteral("x.mdb"));
        if (!sqliteSource)
            writeBytes(source, "not a database");
        // The source's mode is set directly. The copy's bits, masked with perms::mask, must equal
        // it; this includes 0444, so a read-only source must still be copied.
        fs::permissions(source.toStdString(), fs::perms(mode));
        const QString target = env.path(QStringLiteral("copy.db"));
        backupDatabaseFile(source, target);
        QCOMPARE(int(fs::status(target.toStdString()).permissions() & fs::perms::mask), mode);
    }

    void backupAfterACrashNamesTheFileAndTheWayOut()
    {
        // A program that stopped in the middle of a change leaves its journal beside the file: the
        // file must be rolled back before anything can read it.
        TestEnvironment env;
        const QString source = env.createDatabase();
        const QString crashed = env.path(QStringLiteral("crashed.db"));
        {
            Sqlite writer(source);
            writer.exec(QStringLiteral("insert into CorMaster (LastName) values ('Committed')"));
            // The small cache makes uncommitted pages reach the file while a rollback journal sits
            // beside it. Copying both while the transaction is open reproduces what a crash would
            // leave.
            writer.exec(QStringLiteral("pragma cache_size = 10"));
            writer.exec(QStringLiteral("begin immediate"));
            writer.exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                "insert into CorMaster (LastName) select printf('Name %05d', i) from n"));
            QVERIFY(QFile::copy(source, crashed));
            QVERIFY(QFile::copy(source + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
            // Rolling back the live writer restores the source; only the copied pair holds the
            // half-finished change.
            writer.exec(QStringLiteral("rollback"));
        }
        const QString target = env.path(QStringLiteral("copy.db"));
        try {
            backupDatabaseFile(crashed, target);
            QFAIL("copied a file that holds half a change");
        } catch (const CorvaneError& error) {
            // The refusal must name the file and the command that leads out of the problem.
            for (const QString& part : {crashed, QStringLiteral("Compact and Repair")})
                QVERIFY2(error.message().contains(part), qPrintable(error.message()));
        }
        QVERIFY(!QFile::exists(target));

        // The way out the message gives works.
        SqliteMaintenance().compact(crashed);
        backupDatabaseFile(crashed, target);
        QCOMPARE(Sqlite(target).column(QStringLiteral("select LastName from CorMaster")),
                 QStringList{QStringLiteral("Committed")});
    }

    // Through the button, success shows a single message. The filter texts differ from the backup
    // dialog's: here the first filter has a space after the bar.
    void compactAndRepairSucceeds()
    {
        TestEnvironment env;
        const QString db = env.createDatabase();
        Window w;
        w.edit("edtDataPath")->setText(QStringLiteral("/data/NewCorFile5.db"));
        w.dialogs.setNextFileName(db);
        w.click("BtnCompactRepair");
        QCOMPARE(w.dialogs.transcript, QStringList{QStringLiteral("Compact & Repair Success!")});
        const FileDialogRequest& request = w.dialogs.openRequests.value(0);
        QCOMPARE(request.initialFolder, QStringLiteral("/data/NewCorFile5.db"));
        QCOMPARE(request.filters, (QStringList{QStringLiteral("Corvane Database | *.mdb"),
                                               QStringLiteral("Corvane Database |*.db *.accdb *.mdb")}));
        QCOMPARE(request.filterIndex, 2);
        QVERIFY(request.fileMustExist);
    }

    // Cancelling the file choice must call neither compact nor repair, as the empty call list
    // shows.
    void compactAndRepairCancelledDoesNothing()
    {
        TestEnvironment env;
        Window w;
        QStringList calls;
        w.form.setMaintenance(
            std::make_unique<FailingMaintenance>(FailingMaintenance::None, FailingMaintenance::None, calls));
        w.dialogs.setNextFileName(std::nullopt);
        w.click("BtnCompactRepair");
        QCOMPARE(w.dialogs.transcript, QStringList());
        QCOMPARE(calls, QStringList());
    }

    // 4000 rows are inserted, then every row whose ID is not a multiple of 40 is deleted, leaving
    // 100. The freed pages stay in the file until it is compacted.
    void compactionShrinksTheFileAndKeepsEveryRow()
    {
        TestEnvironment env;
        const QString db = env.createDatabase();
        {
            Sqlite s(db);
            s.exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
                "insert into CorMaster (LastName, FirstName) "
                "select printf('Last%05d', i), printf('First%05d', i) from n"));
            s.exec(QStringLiteral("delete from CorMaster where ID % 40 <> 0"));
        }
        const qint64 before = QFileInfo(db).size();
        const QStringList kept =
            Sqlite(db).column(QStringLiteral("select ID || LastName || FirstName from CorMaster"));
        QCOMPARE(kept.size(), 100);

        Window w;
        // Called directly rather than through the button, a successful run returns true and shows
        // no message.
        QVERIFY(w.form.CompactAndRepair(db));
        QCOMPARE(w.dialogs.transcript, QStringList());
        // The file must end up smaller than a quarter of its earlier size, while every kept row
        // keeps its ID and values.
        QVERIFY2(QFileInfo(db).size() < before / 4, qPrintable(QString::number(QFileInfo(db).size())));
        Sqlite after(db);
        QCOMPARE(after.column(QStringLiteral("select ID || LastName || FirstName from CorMaster")), kept);
        QCOMPARE(after.column(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("ok")});
    }

    void compactionFailuresAreReportedInOrder_data()
    {
        QTest::addColumn<QString>("kind");
        // engineText is the engine's own error text, which the message must quote after the
        // compaction prefix.
        QTest::addColumn<QString>("engineText");
        QTest::newRow("not a database") << "text"
                                        << "file is not a database";
        QTest::newRow("locked by another program") << "locked"
                                                   << "database is locked";
        QTest::newRow("missing file") << "missing"
                                      << "unable to open database file";
        QTest::newRow("empty file") << "empty"
                                    << "file is not a database";
    }

    void compactionFailuresAreReportedInOrder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, engineText);
        TestEnvironment env;
        // The "missing" row keeps this path, which is never created.
        QString file = env.path(QStringLiteral("missing.db"));
        std::unique_ptr<Sqlite> otherProgram;
        if (kind == QLatin1String("text")) {
            file = env.path(QStringLiteral("notes.db"));
            // The text file is made long enough that it cannot be mistaken for a file that is
            // merely too short to hold a header.
            writeBytes(file, QByteArray("These are not the members you are looking for.\n").repeated(200));
        } else if (kind == QLatin1String("empty")) {
            file = env.path(QStringLiteral("empty.db"));
            writeBytes(file, QByteArray());
        } else if (kind == QLatin1String("locked")) {
            file = env.createDatabase();
            otherProgram = std::make_unique<Sqlite>(file);
            // begin immediate makes the other connection hold the write lock, so compaction cannot
            // take the file.
            otherProgram->exec(QStringLiteral("begin immediate"));
        }
        // Whatever fails, the file's bytes must stay as they were. For a missing file both reads
        // are empty, and the file must still not exist afterwards.
        const QByteArray before = bytesOf(file);

        Window w;
        w.dialogs.setNextFileName(file);
        w.click("BtnCompactRepair");
        // A file another program holds is not damaged: the way out is to close that program, not to
        // send the file in.
        const QStringList expected =
            kind == QLatin1String("locked")
                ? QStringList{CompactFailed + engineText +
                                  QStringLiteral(
                                      "\n\nAnother program is using \"%1\" (Corvane, or a backup under "
                                      "way). Close it, then press \"Compact and Repair\" again; "
                                      "nothing was changed.")
                                      .arg(QDir::toNativeSeparators(file)),
                              QStringLiteral("Compact and Repair failed!")}
                : QStringList{CompactFailed + engineText, PleaseSend,
                              QStringLiteral("Compact and Repair failed!")};
        QCOMPARE(w.dialogs.transcript, expected);
        QCOMPARE(bytesOf(file), before);
        QCOMPARE(QFile::exists(file), kind != QLatin1String("missing"));
    }

    void failuresOfEachStepAndClass_data()
    {
        // The enum is stored as int because a column's type must be known to Qt's meta-type
        // system, and this enum is not declared to it.
        QTest::addColumn<int>("compactFailure");
        QTest::addColumn<int>("repairFailure");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("transcript");
        using F = FailingMaintenance;
        const QString failed = QStringLiteral("Compact and Repair failed!");
        QTest::newRow("repair fails") << int(F::None) << int(F::Native) << QStringList{"compact", "repair"}
                                      << QStringList{RepairFailed + "repair broke", PleaseSend, failed};
        // A failed compaction stops before repair, so only "compact" is recorded.
        QTest::newRow("compaction fails: no repair")
            << int(F::Native) << int(F::None) << QStringList{"compact"}
            << QStringList{CompactFailed + "compact broke", PleaseSend, failed};
        // A DatabaseError is not treated as a maintenance failure: it leaves the click and is
        // recorded as one report, with none of the usual texts.
        QTest::newRow("other error in compaction") << int(F::Other) << int(F::None) << QStringList{"compact"}
                                                   << QStringList{"REPORT: driver missing"};
        QTest::newRow("other error in repair")
            << int(F::None) << int(F::Other) << QStringList{"compact", "repair"}
            << QStringList{"REPORT: driver missing"};
    }

    void failuresOfEachStepAndClass()
    {
        QFETCH(int, compactFailure);
        QFETCH(int, repairFailure);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, transcript);
        TestEnvironment env;
        Window w;
        QStringList made;
        w.form.setMaintenance(std::make_unique<FailingMaintenance>(
            FailingMaintenance::Failure(compactFailure), FailingMaintenance::Failure(repairFailure), made));
        w.dialogs.setNextFileName(env.path(QStringLiteral("any.db")));
        // runReported catches what escapes the click and records it in the transcript, which is
        // what lets the Other rows be checked.
        runReported(w.dialogs, [&] { w.click("BtnCompactRepair"); });
        QCOMPARE(made, calls);
        QCOMPARE(w.dialogs.transcript, transcript);
    }
};

QTEST_MAIN(TestSetwardenMaintenance)
#include "test_setwarden_maintenance.moc"
