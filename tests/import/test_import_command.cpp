// corvane-import from the command line: what it refuses, that a refusal makes nothing, real
// roll-shaped Access files of each format brought over, and damaged files that end in one message.
#include "DamagePatch.h"
#include "ReaderChildren.h"
#include "RollShapedSample.h"
#include "TestEnvironment.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "import-tool/ImportCommand.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

namespace {

// Folder of the Access sample files, fixed when the tests are built; every test that needs them
// first checks that nwind.mdb is there.
const QString Samples = QStringLiteral(CORVANE_ACCESS_TESTDATA);

// Lists every file and folder below folder, hidden and system ones too, as full paths. Comparing a
// listing taken before a run with one taken after shows anything the run left behind, at any
// depth.
QStringList entriesIn(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    // QDirIterator gives no fixed order, so the list is sorted to make two listings of the same
    // tree compare equal.
    entries.sort();
    return entries;
}

// What one run of the command gives back: its exit code (-1 until the run sets it) and all it
// wrote to standard output and to standard error.
struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs the command in this process and gathers both of its streams as text, so a test can check
// messages without starting a program.
Run runImport(const QStringList& arguments)
{
    Run run;
    QTextStream out(&run.output);
    QTextStream err(&run.errors);
    run.exitCode = runImportCommand(arguments, out, err);
    // QTextStream buffers what is written, so both streams are flushed; without this the strings
    // could lack the last lines the command wrote.
    out.flush();
    err.flush();
    return run;
}

// Opens its own connection to the roll file and returns the first column of the first row of sql,
// or a null QVariant when the query gives no row. The connection ends when the function returns,
// so each call sees the file as it is then.
QVariant scalar(const QString& roll, const QString& sql)
{
    Connection connection;
    connection.setDatabasePath(roll);
    connection.open();
    Query q(connection, sql);
    q.open();
    // Checking eof first means an empty result gives a null QVariant instead of reading a row that
    // is not there.
    return q.eof() ? QVariant() : q.value(0, 0);
}

} // namespace

// Skips the calling test function when the sample files are not there.
#define requireSamples()                                                                                     \
    do {                                                                                                     \
        if (!QFileInfo::exists(Samples + QStringLiteral("/nwind.mdb")))                                      \
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);                 \
    } while (false)

class TestImportCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds command arguments and a piece of text the error stream must contain. "@" in
    // an argument stands for the test environment's root and is replaced in the test, so a row can
    // name files made inside it.
    void aRefusedImportMakesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString nwind = QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb");
        // A command line with no source, an unknown option or an option lacking its value all end
        // in the usage text.
        QTest::newRow("no source") << QStringList{} << "Usage: corvane-import SOURCE";
        QTest::newRow("unknown option")
            << QStringList{"old.accdb", "--force"} << "Usage: corvane-import SOURCE";
        QTest::newRow("option without value")
            << QStringList{"old.accdb", "--database"} << "Usage: corvane-import SOURCE";
        // The test never makes old.accdb, so the source does not exist.
        QTest::newRow("missing source") << QStringList{"@/old.accdb"} << "does not exist";
        // notes.accdb holds 4096 'n' bytes written by the test, so it exists but is not Access; in
        // the next row the same file is the target and so exists already.
        QTest::newRow("not an Access file") << QStringList{"@/notes.accdb"} << "is not an Access database";
        QTest::newRow("existing target")
            << QStringList{nwind, "--database", "@/notes.accdb"} << "exists already";
        // nwind.mdb is a real Access file but has none of the roll's tables; roll.db does not
        // exist, so only the source can be refused here.
        QTest::newRow("Access file that is not a roll")
            << QStringList{nwind, "--database", "@/roll.db"} << "holds none of the roll's tables";
        QTest::newRow("documents folder missing")
            << QStringList{nwind, "--database", "@/roll.db", "--documents", "@/nowhere"} << "does not exist";
        // old-documents is made by the test, so this refusal cannot come from a missing folder but
        // from the documents folder configuration.
        QTest::newRow("no documents folder configured")
            << QStringList{nwind, "--database", "@/roll.db", "--documents", "@/old-documents"}
            << "No documents folder is configured";
    }
    // Each refusal must give exit code ImportFailed, the row's message on the error stream, and
    // the root folder exactly as before.
    void aRefusedImportMakesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Only rows that name nwind.mdb need the sample files; the other rows run without them.
        if (arguments.contains(QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb")) &&
            !QFileInfo::exists(QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb")))
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);
        TestEnvironment env;
        // Made so that the documents folder of the last row exists.
        QDir().mkpath(env.path(QStringLiteral("old-documents")));
        QFile notes(env.path(QStringLiteral("notes.accdb")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(4096, 'n'));
        notes.close();
        // Puts the environment's root in place of "@" in each argument.
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("@"), env.root());
        // Taken after the test's own files are made, so any file or folder the command creates at
        // the root shows up as a difference.
        const QStringList before =
            QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        // Only the error stream is flushed, because only it is checked.
        QCOMPARE(runImportCommand(arguments, out, err), int(ImportFailed));
        err.flush();
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // Real Access files of each format, their tables and columns renamed to the roll's.
    void aRollShapedFileComesOverWhole_data()
    {
        // variant names the sample makeRollShaped converts; table and rows give the summary line
        // and row count expected; check is a query whose one value must equal expected.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Jet 3") << "jet3"
                               << "CorMaster" << 91 << "select count(*) from CorMaster where Town = 'Berlin'"
                               << QVariant(1);
        // The same Jet 3 sample, checking the Deletions table; its date is compared as a
        // QDateTime, not as text.
        QTest::newRow("Jet 3, removed members")
            << "jet3"
            << "Deletions" << 9 << "select datejoin from Deletions where Lastname = 'Davolio'"
            << QVariant(QDateTime(QDate(1992, 5, 1), QTime(0, 0)));
        QTest::newRow("Jet 4") << "jet4"
                               << "CorMaster" << 6 << "select GeneralNotes from CorMaster where ID = 2"
                               << QVariant(QStringLiteral("Year 1999"));
        QTest::newRow("ACE") << "ace"
                             << "CorMaster" << 65 << "select count(*) from CorMaster where Joined is not null"
                             << QVariant(65);
    }
    // Builds a roll-shaped copy of a sample inside the environment, imports it into roll.db, and
    // checks the exit code, the table's summary line, its row count, one value, and that roll.db
    // is the only new entry.
    void aRollShapedFileComesOverWhole()
    {
        requireSamples();
        QFETCH(QString, variant);
        QFETCH(QString, table);
        QFETCH(int, rows);
        QFETCH(QString, check);
        QFETCH(QVariant, expected);
        TestEnvironment env;
        const QString source = env.path(QStringLiteral("old.accdb"));
        // The source is written inside the environment, so it is part of the listing taken before
        // the run.
        QVERIFY(makeRollShaped(Samples, variant, source));
        const QString roll = env.path(QStringLiteral("roll.db"));
        const QStringList before = entriesIn(env.root());
        const Run run = runImport({source, QStringLiteral("--database"), roll});
        QVERIFY2(run.exitCode == ImportComplete, qPrintable(run.errors + run.output));
        // %2 appears twice and both take rows: for CorMaster and 91 the line is "CorMaster: 91
        // read, 91 written, 0 refused."
        QVERIFY2(
            run.output.contains(QStringLiteral("%1: %2 read, %2 written, 0 refused.").arg(table).arg(rows)),
            qPrintable(run.output));
        QCOMPARE(scalar(roll, QStringLiteral("select count(*) from ") + table), QVariant(rows));
        const QVariant value = scalar(roll, check);
        // Date values are compared as QDateTime; all others as text, so a count read back as a
        // number still equals QVariant(1) through "1".
        if (expected.typeId() == QMetaType::QDateTime)
            QCOMPARE(value.toDateTime(), expected.toDateTime());
        else
            QCOMPARE(value.toString(), expected.toString());
        // The only entry the run may add is the roll itself; a refused-rows file or a staging
        // folder left behind would make the listings differ.
        QStringList after = before;
        after.append(roll);
        after.sort();
        QCOMPARE(entriesIn(env.root()), after);
    }

    // The jet3-orders sample gives noshow rows with none of the roll's columns: the import still
    // ends, but with ImportIncomplete and all 830 rows counted as missing.
    void aRollTableWithNoneOfTheRollsColumnsIsMissing()
    {
        requireSamples();
        TestEnvironment env;
        const QString source = env.path(QStringLiteral("old.mdb"));
        QVERIFY(makeRollShaped(Samples, QStringLiteral("jet3-orders"), source));
        const Run run =
            runImport({source, QStringLiteral("--database"), env.path(QStringLiteral("roll.db"))});
        QCOMPARE(run.exitCode, int(ImportIncomplete));
        QVERIFY2(run.output.contains(QStringLiteral("noshow: 830 rows missing")), qPrintable(run.output));
    }

    // Each damaged input kept ends in one plain message, exit code 2, with nothing left behind and
    // no reader running, within a few seconds (the watchdog's five and some to spare).
    void aDamagedFileEndsInOneClearMessage_data()
    {
        // file is either a damaged sample or a .patch file of the damaged corpus; verbose adds
        // --verbose to the command line.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("verbose");
        QTest::newRow("columns that cannot be read") << Samples + "/damaged/null-columns.mdb" << false;
        QTest::newRow("properties read without end") << Samples + "/damaged/endless-properties.mdb" << false;
        QTest::newRow("properties read without end, verbose")
            << Samples + "/damaged/endless-properties.mdb" << true;
        // One row for each .patch file in the corpus folder, named after that file.
        for (const QString& input : QDir(QStringLiteral(CORVANE_DAMAGED_CORPUS)).entryList({"*.patch"}))
            QTest::newRow(qPrintable(input)) << QStringLiteral(CORVANE_DAMAGED_CORPUS "/") + input << false;
    }
    void aDamagedFileEndsInOneClearMessage()
    {
        requireSamples();
        QFETCH(QString, file);
        QFETCH(bool, verbose);
        TestEnvironment env;
        QString source = file;
        // A patch is applied to a sample to make damaged.mdb inside the environment, before the
        // listing is taken, so the damaged copy itself does not count as left behind.
        if (file.endsWith(u".patch")) {
            source = env.path(QStringLiteral("damaged.mdb"));
            QVERIFY(applyDamagePatch(Samples, file, source));
        }
        const QStringList before = entriesIn(env.root());
        QStringList arguments{source, QStringLiteral("--database"), env.path(QStringLiteral("roll.db"))};
        if (verbose)
            arguments.append(QStringLiteral("--verbose"));
        QElapsedTimer timer;
        timer.start();
        const Run run = runImport(arguments);
        // The bound is 20 seconds, well above the reader watchdog, so a hanging reader that is not
        // stopped fails here.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(run.exitCode, int(ImportFailed));
        // Only the start of the message is fixed: it names the source by file name, not by full
        // path, and the reason inside the parenthesis differs from file to file.
        const QString message = QStringLiteral("corvane-import: %1 could not be read: the file is damaged (")
                                    .arg(QFileInfo(source).fileName());
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors.left(2000)));
        // The reader's warnings are shown exactly when --verbose was given, never otherwise.
        QCOMPARE(run.errors.contains(QStringLiteral("Warnings of the Access reader:")), verbose);
        QVERIFY(run.errors.size() < 80 * 1024); // libmdb's chatter is cut, never poured out
        QVERIFY(run.output.isEmpty());
        // A recursive listing, so a roll, a refused-rows file or a staging folder left anywhere
        // below the root would fail here.
        QCOMPARE(entriesIn(env.root()), before);
        // No reader process may still be running once the command has returned.
        QCOMPARE(runningChildren(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestImportCommand)
#include "test_import_command.moc"
