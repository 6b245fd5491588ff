// The "Import an Access roll" window, driven as a person would, with a table source in memory.
#include "AccessibleWalk.h"
#include "DamagePatch.h"
#include "FakeSource.h"
#include "ReaderChildren.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "import-window/ImportWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

// A small roll: 1200 members (one refused) and their documents' rows.
std::unique_ptr<TableSource> smallRoll()
{
    // A table source held in memory, so the window can import without an Access file.
    auto source = std::make_unique<FakeSource>();
    auto& members = source->addTable(QStringLiteral("CorMaster"),
                                     {{QStringLiteral("ID"), SourceType::LongInteger, 4, true},
                                      {QStringLiteral("LastName"), SourceType::Text, 25, false}});
    // Member 600 has a 30-character last name where the column holds 25, so exactly one of the
    // 1200 rows is refused.
    for (int id = 1; id <= 1200; ++id)
        members.rows.append({id, id == 600 ? QString(30, QLatin1Char('x')) : QStringLiteral("Ames")});
    // Two document rows; with no refusals both are written, which the import test reads as the
    // Documents row's written count.
    source
        ->addTable(QStringLiteral("Documents"),
                   {{QStringLiteral("DocumentID"), SourceType::LongInteger, 4, true},
                    {QStringLiteral("ID"), SourceType::LongInteger, 4, false}})
        .rows = {{1, 5}, {2, 6}};
    return source;
}

// File names only, hidden ones included, at the top of folder.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Full paths of every entry below folder, sorted, so listings before and after an import can be
// compared.
QStringList entriesIn(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    entries.sort();
    return entries;
}

const QString Samples = QStringLiteral(CORVANE_ACCESS_TESTDATA);

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT

private:
    // Made in init and deleted in cleanup, so each test function starts from a fresh environment.
    TestEnvironment* m_env = nullptr;
    ScriptedDialogs* m_dialogs = nullptr;
    std::unique_ptr<RegistryStore> m_store;
    std::unique_ptr<ImportWindow> m_window;

    // Looks up a child widget of the window by object name; a missing name stops the run with
    // qFatal, so a renamed widget shows at once.
    template <typename T> T* find(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // Text of one cell of the progress table: the rows are tables of the roll, and the columns 1,
    // 2 and 3 are read, written and refused counts.
    QString cell(int row, int column) const
    {
        return find<QTableWidget>("tblProgress")->item(row, column)->text();
    }
    // Makes the window open smallRoll for any path and queues a file name for the next file-open
    // dialog; clicking btnSource then picks that file. The .accdb is never created, since the
    // opener ignores its path.
    void chooseFiles()
    {
        m_window->setSourceOpener([](const QString&) { return smallRoll(); });
        m_dialogs->setNextFileName(m_env->path(QStringLiteral("old/NewCorFile5.accdb")));
        QTest::mouseClick(find<QPushButton>("btnSource"), Qt::LeftButton);
    }
    // The roll the window is expected to suggest: the chosen source's name with .db, in the same
    // folder.
    QString target() const { return m_env->path(QStringLiteral("old/NewCorFile5.db")); }
    // The damaged file the next import reads, made in the environment from a kept input.
    QString damagedSource(const QString& input) const
    {
        // Inputs that are not patches are used as they are; a patch that cannot be applied gives
        // an empty path, which the caller checks.
        if (!input.endsWith(u".patch"))
            return input;
        const QString source = m_env->path(QStringLiteral("damaged.mdb"));
        return applyDamagePatch(Samples, input, source) ? source : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_env = new TestEnvironment;
        // The configured data path /elsewhere/roll.db does not exist; the tests check whether the
        // import replaces it or leaves it as it was.
        m_env->writeSettings(QStringLiteral("/elsewhere/roll.db"), {}, {},
                             m_env->path(QStringLiteral("documents")));
        QDir().mkpath(m_env->path(QStringLiteral("old")));
        m_dialogs = new ScriptedDialogs;
        m_store = std::make_unique<RegistryStore>(m_env->registryFile());
        // The window keeps references to the dialogs and the store, so both are made first.
        m_window = std::make_unique<ImportWindow>(*m_dialogs, *m_store);
        m_window->show();
    }
    void cleanup()
    {
        // The window goes first because it refers to the store and the dialogs; the environment
        // goes last, after everything that uses its files.
        m_window.reset();
        m_store.reset();
        delete m_dialogs;
        delete m_env;
    }

    // A screen reader finds a name for every control, each box by the label above it.
    void everyControlHasANameAReaderCanSay()
    {
        // Waiting for the window to be shown means its accessibility tree exists before it is
        // walked.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(unnamedControls(*m_window), QStringList());
        QCOMPARE(QAccessible::queryAccessibleInterface(
                     m_window->findChild<QLineEdit*>(QStringLiteral("edtTarget")))
                     ->text(QAccessible::Name),
                 QStringLiteral("New roll to create:"));
    }

    void choosingTheSourceSuggestsTheNewRollBesideIt()
    {
        chooseFiles();
        // Exactly one file-open dialog is asked for, and its first filter offers both Access
        // extensions.
        QCOMPARE(m_dialogs->openRequests.size(), 1);
        QVERIFY(m_dialogs->openRequests.first().filters.first().contains(QStringLiteral("*.accdb *.mdb")));
        QCOMPARE(find<QLineEdit>("edtTarget")->text(), QDir::toNativeSeparators(target()));
    }

    // The answer given to the question box that offers the new roll, and the data path expected
    // afterwards; "new" stands for the new roll's own path.
    void anImportShowsEachTableAndOffersTheNewRoll_data()
    {
        QTest::addColumn<BoxButton>("answer");
        QTest::addColumn<QString>("dataPath");
        QTest::newRow("yes") << BoxButton::Yes << "new";
        QTest::newRow("no") << BoxButton::No << "/elsewhere/roll.db";
    }
    void anImportShowsEachTableAndOffersTheNewRoll()
    {
        QFETCH(BoxButton, answer);
        QFETCH(QString, dataPath);
        chooseFiles();
        // Two answers queued in order: OK for the box saying not everything came over, which the
        // refused member causes, then the row's answer to the question.
        m_dialogs->setNextAnswer(BoxButton::Ok); // "not everything came over"
        m_dialogs->setNextAnswer(answer);
        QTest::mouseClick(find<QPushButton>("btnImport"), Qt::LeftButton);

        QVERIFY(QFileInfo::exists(target()));
        // Row 0 is CorMaster: 1200 read, 1199 written, 1 refused, matching smallRoll; row 3 holds
        // the two Documents rows; row 1 names a table the source lacks, so its read cell stays
        // empty.
        QCOMPARE(cell(0, 1), QStringLiteral("1200"));
        QCOMPARE(cell(0, 2), QStringLiteral("1199"));
        QCOMPARE(cell(0, 3), QStringLiteral("1"));
        QCOMPARE(cell(3, 2), QStringLiteral("2"));
        QVERIFY(cell(1, 1).isEmpty());
        const QString summary = find<QPlainTextEdit>("txtSummary")->toPlainText();
        QVERIFY2(summary.contains(QStringLiteral("CorMaster: 1200 read, 1199 written, 1 refused.")),
                 qPrintable(summary));
        // The refused row is written to a file named after the new roll, NewCorFile5-refused.csv.
        QVERIFY(summary.contains(QStringLiteral("NewCorFile5-refused.csv")));

        // Exactly two boxes: the notice, then a Yes/No question naming the new roll.
        QCOMPARE(m_dialogs->boxes.size(), 2);
        QCOMPARE(m_dialogs->boxes.at(1).kind, BoxKind::Question);
        QCOMPARE(m_dialogs->boxes.at(1).buttons, BoxButton::Yes | BoxButton::No);
        QVERIFY(m_dialogs->boxes.at(1).text.contains(QDir::toNativeSeparators(target())));
        // Yes stores the new roll, in native separators, as the data path; No leaves the one from
        // init.
        const QString expected = dataPath == u"new" ? QDir::toNativeSeparators(target()) : dataPath;
        QCOMPARE(m_store->value(CorvaneKey, QStringLiteral("DataPath"))->text, expected);
        // After the import the window can import again, and the cancel button has become Close.
        QVERIFY(find<QPushButton>("btnImport")->isEnabled());
        QCOMPARE(find<QPushButton>("btnCancel")->text(), QStringLiteral("Close"));
    }

    void cancelStopsTheImportAndLeavesNothing()
    {
        chooseFiles();
        // The click comes while the rows are copied: the window lets events through between steps.
        bool wasImporting = false;
        // A zero timer runs only when events are processed; mouseClick on btnImport returns only
        // when the import ends, so the timer fires inside the import, while rows are copied.
        QTimer::singleShot(0, this, [&] {
            // Recorded at the moment of the click: the import must be running and btnImport
            // disabled.
            wasImporting = m_window->isImporting() && !find<QPushButton>("btnImport")->isEnabled();
            QTest::mouseClick(find<QPushButton>("btnCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(find<QPushButton>("btnImport"), Qt::LeftButton);
        QVERIFY(wasImporting);
        // Cancelling ends the import but not the window.
        QVERIFY(m_window->isVisible());
        // No new roll nor refused-rows file is left in the folder of the chosen source.
        QVERIFY(filesIn(m_env->path(QStringLiteral("old"))).isEmpty());
        QCOMPARE(m_dialogs->boxTexts(), QStringList{"The import was cancelled; no roll was created."});
        // A cancelled import does not change the configured data path.
        QCOMPARE(m_store->value(CorvaneKey, QStringLiteral("DataPath"))->text,
                 QStringLiteral("/elsewhere/roll.db"));
    }

    // Setting the text boxes directly bypasses chooseFiles, so the window's own opener reads the
    // real nwind.mdb.
    void aFileThatIsNotARollIsRefusedWithABox()
    {
        const QString nwind = QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb");
        if (!QFileInfo::exists(nwind))
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);
        find<QLineEdit>("edtSource")->setText(nwind);
        find<QLineEdit>("edtTarget")->setText(target());
        QTest::mouseClick(find<QPushButton>("btnImport"), Qt::LeftButton);
        // One error box only, and the window can be used again.
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes.first().kind, BoxKind::Error);
        QVERIFY(m_dialogs->boxes.first().text.contains(QStringLiteral("holds none of the roll's tables")));
        QVERIFY(filesIn(m_env->path(QStringLiteral("old"))).isEmpty());
        QVERIFY(find<QPushButton>("btnImport")->isEnabled());
    }

    // The kept damaged inputs through the window: one error box with the plain message, within a few
    // seconds, no reader left running, nothing left beside the new roll.
    void aDamagedFileEndsInOneErrorBox_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("columns that cannot be read") << Samples + "/damaged/null-columns.mdb";
        QTest::newRow("properties read without end") << Samples + "/damaged/endless-properties.mdb";
        for (const QString& input : QDir(QStringLiteral(CORVANE_DAMAGED_CORPUS)).entryList({"*.patch"}))
            QTest::newRow(qPrintable(input)) << QStringLiteral(CORVANE_DAMAGED_CORPUS "/") + input;
    }
    // Each damaged input must end in a single error box that starts with the file's name and the
    // damage message, within 20 seconds, with no reader still running and nothing left behind.
    void aDamagedFileEndsInOneErrorBox()
    {
        QFETCH(QString, input);
        if (!QFileInfo::exists(Samples + QStringLiteral("/nwind.mdb")))
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);
        const QString source = damagedSource(input);
        // Empty means the patch could not be applied.
        QVERIFY(!source.isEmpty());
        find<QLineEdit>("edtSource")->setText(source);
        find<QLineEdit>("edtTarget")->setText(target());
        // Taken after damagedSource has made damaged.mdb, so that copy is not counted as left
        // behind.
        const QStringList before = entriesIn(m_env->root());
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(find<QPushButton>("btnImport"), Qt::LeftButton);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(m_dialogs->boxes.size(), 1);
        QCOMPARE(m_dialogs->boxes.first().kind, BoxKind::Error);
        QVERIFY2(m_dialogs->boxes.first().text.startsWith(
                     QStringLiteral("%1 could not be read: the file is damaged (")
                         .arg(QFileInfo(source).fileName())),
                 qPrintable(m_dialogs->boxes.first().text));
        QCOMPARE(entriesIn(m_env->root()), before);
        QCOMPARE(runningChildren(), QStringList());
        QVERIFY(find<QPushButton>("btnImport")->isEnabled());
    }

    // A file on which libmdb loops: the window keeps answering, and Cancel kills the reader at once.
    void cancelDuringAReaderThatHangsKillsIt()
    {
        const QString endless = Samples + QStringLiteral("/damaged/endless-properties.mdb");
        if (!QFileInfo::exists(endless))
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);
        // The watchdog is set far above the 1500 wait below, so the reader is still hanging when
        // Cancel is clicked and only Cancel can stop it.
        m_window->setReaderWatchdog(120000);
        find<QLineEdit>("edtSource")->setText(endless);
        find<QLineEdit>("edtTarget")->setText(target());
        const QStringList before = entriesIn(m_env->root());
        QElapsedTimer timer;
        qint64 cancelledAt = -1;
        // Runs inside the import, as the event loop keeps running. A failed QVERIFY or QCOMPARE
        // leaves only this lambda: Cancel is then never clicked and cancelledAt stays -1, which
        // the check after the import catches.
        QTimer::singleShot(1500, this, [&] {
            QVERIFY(m_window->isImporting());
            QCOMPARE(runningChildren().size(), 1); // the reader, hanging
            cancelledAt = timer.elapsed();
            QTest::mouseClick(find<QPushButton>("btnCancel"), Qt::LeftButton);
        });
        // Started after the timer is set but before the click, so cancelledAt is measured from the
        // start of the import.
        timer.start();
        QTest::mouseClick(find<QPushButton>("btnImport"), Qt::LeftButton);
        QVERIFY(cancelledAt >= 0);
        // From the click on Cancel to the end of the import must take less than 3 seconds.
        QVERIFY2(timer.elapsed() - cancelledAt < 3000,
                 qPrintable(QString::number(timer.elapsed() - cancelledAt)));
        // One box, saying no roll was created, and neither a reader nor any file is left.
        QCOMPARE(m_dialogs->boxTexts(), QStringList{"The import was cancelled; no roll was created."});
        QCOMPARE(runningChildren(), QStringList());
        QCOMPARE(entriesIn(m_env->root()), before);
    }
};

QTEST_MAIN(TestImportWindow)
#include "test_import_window.moc"
