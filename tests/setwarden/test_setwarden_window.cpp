// The settings utility's window: what it shows at start-up, what "Update Path" writes, the browsers,
// and where the keyboard focus goes.

#include "AccessibleWalk.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/ErrorReport.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "gui/QtDialogs.h"
#include "setwarden/uMainForm.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Line-for-line texts that ScriptedDialogs records in its transcript. A missing key shows
// KeyNotFound first, then one of the three field-specific lines.
const QString KeyNotFound = QStringLiteral("Key not found! Call SUPPORT!");
const QString DataPathMissing = QStringLiteral("Registry Utility:  Cannot Find DataPath Key in Registry");
const QString ReportsMissing = QStringLiteral("Registry Utility:  Cannot Find Reports key in Registry");
const QString BackupsMissing = QStringLiteral("Registry Utility:  Cannot Find Backups key in Registry");

// Declaration order matters here. The dialogs are constructed before the form that receives them
// and destroyed after it. Each test builds its own Window inside a fresh TestEnvironment.
struct Window
{
    ScriptedDialogs dialogs;
    TfrmMain form{dialogs};

    // Looks a control up by object name; findChild gives null when no child has that name.
    QLineEdit* edit(const char* name) { return form.findChild<QLineEdit*>(QLatin1String(name)); }
    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(QLatin1String(name)); }
    QStringList boxTexts()
    {
        // Box order is DataPath, Reports, Backups, the same order as the data columns and
        // writeSettings' arguments.
        return {edit("edtDataPath")->text(), edit("edtReportPath")->text(), edit("edtBackups")->text()};
    }
    void start()
    {
        // Start-up loading happens only here. Tests that never call start() see no start-up
        // messages in the transcript, as the Update tests' empty transcript shows.
        runReported(dialogs, [this] { form.OnCreate(); });
    }
};

// Reads one named value under CorvaneKey from the user store. An empty optional means the value is
// absent, which the QVERIFY2 checks rely on.
std::optional<RegistryValue> stored(const QString& name)
{
    return RegistryStore::user().value(CorvaneKey, name);
}

} // namespace

class TestSetwardenWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With nothing stored, each of the three values produces two boxes: the generic KeyNotFound,
    // then its own field line.
    void missingKeyShowsSixBoxesAndEmptyBoxes()
    {
        TestEnvironment env;
        Window w;
        w.start();
        QCOMPARE(w.dialogs.transcript, (QStringList{KeyNotFound, DataPathMissing, KeyNotFound, ReportsMissing,
                                                    KeyNotFound, BackupsMissing}));
        // Only indices 1, 3 and 5 are checked, the field-specific boxes, each an Information box
        // with only OK.
        for (qsizetype i = 1; i < 6; i += 2) {
            QCOMPARE(w.dialogs.boxes[i].kind, BoxKind::Information);
            QCOMPARE(w.dialogs.boxes[i].buttons, BoxButtons(BoxButton::Ok));
        }
        QCOMPARE(w.boxTexts(), QStringList(3, QString()));
    }

    void storedValuesAreShown_data()
    {
        QTest::addColumn<QStringList>("values"); // DataPath, Reports, Backups; a null text is no value
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("all present") << QStringList{"/data/NewCorFile5.db", "/data/reports", "/data/backups"}
                                     << QStringList{"/data/NewCorFile5.db", "/data/reports", "/data/backups"}
                                     << QStringList();
        // Only the exact text "N/A" counts as missing. It gives an empty box plus that field's
        // message, and Reports here gets neither.
        QTest::newRow("N/A stands for a missing key")
            << QStringList{"N/A", "/r", "N/A"} << QStringList{"", "/r", ""}
            << QStringList{DataPathMissing, BackupsMissing};
        // The comparison is case-sensitive: "n/a" and "N/a" are shown verbatim and raise no
        // message.
        QTest::newRow("n/a is an ordinary text")
            << QStringList{"/d", "n/a", "N/a"} << QStringList{"/d", "n/a", "N/a"} << QStringList();
        // A value absent from the store empties its box silently, unlike a stored "N/A".
        QTest::newRow("absent values are empty, without a word")
            << QStringList{QString(), "/r", QString()} << QStringList{"", "/r", ""} << QStringList();
    }

    void storedValuesAreShown()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, messages);
        TestEnvironment env;
        // The fourth argument is the Documents value, which the window never shows.
        env.writeSettings(values[0], values[1], values[2], QStringLiteral("/docs"));
        Window w;
        w.start();
        QCOMPARE(w.dialogs.transcript, messages);
        QCOMPARE(w.boxTexts(), shown);
    }

    // A DWORD under Reports becomes one error-report line, and loading stops there. Backups stays
    // empty even though "/backups" is stored, while DataPath, read earlier, is shown.
    void valueOfAnotherTypeGoesToTheErrorReport()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/d/x.db"), QString(), QStringLiteral("/backups"));
        RegistryStore::user().setDWord(CorvaneKey, QStringLiteral("Reports"), 42);
        Window w;
        w.start();
        QCOMPARE(w.dialogs.transcript,
                 QStringList{QStringLiteral("REPORT: Invalid data type for 'Reports'")});
        QCOMPARE(w.boxTexts(), (QStringList{QStringLiteral("/d/x.db"), QString(), QString()}));
    }

    // Update writes the box texts as strings exactly as typed. The surrounding spaces and the
    // embedded "N/A" in " /new/N/A.db " survive. An empty Reports is written as an empty string,
    // and the DWORD under Backups is replaced by a string, while Documents keeps "/docs".
    void updateWritesTheThreeTextsAndLeavesDocuments()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/old.db"), QStringLiteral("/old"), QStringLiteral("/old"),
                          QStringLiteral("/docs"));
        RegistryStore::user().setDWord(CorvaneKey, QStringLiteral("Backups"), 7);
        Window w;
        w.edit("edtDataPath")->setText(QStringLiteral(" /new/N/A.db "));
        w.edit("edtReportPath")->setText(QString());
        w.edit("edtBackups")->setText(QStringLiteral("/new/backups"));
        w.button("BtnUpdate")->click();

        QCOMPARE(w.dialogs.transcript, QStringList());
        const std::pair<const char*, const char*> expected[] = {{"DataPath", " /new/N/A.db "},
                                                                {"Reports", ""},
                                                                {"Backups", "/new/backups"},
                                                                {"Documents", "/docs"}};
        for (const auto& [name, text] : expected) {
            const auto value = stored(QLatin1String(name));
            QVERIFY2(value, name);
            QCOMPARE(value->type, RegistryValue::Type::String);
            QCOMPARE(value->text, QString::fromUtf8(text));
        }
    }

    // With no key, each of the three writes shows KeyNotFound and then "Cannot Find " followed by
    // that box's text. The empty Reports box therefore yields the bare prefix with its trailing
    // space.
    void updateWithTheKeyMissingNamesEachTextAndCreatesNothing()
    {
        TestEnvironment env;
        Window w;
        w.edit("edtDataPath")->setText(QStringLiteral("/d/x.db"));
        w.edit("edtBackups")->setText(QStringLiteral("/b"));
        w.button("BtnUpdate")->click();
        const QString cannotFind = QStringLiteral("Registry Utility:  Cannot Find ");
        QCOMPARE(w.dialogs.transcript, (QStringList{KeyNotFound, cannotFind + "/d/x.db", KeyNotFound,
                                                    cannotFind, KeyNotFound, cannotFind + "/b"}));
        // Failed writes must not create the settings file as a side effect.
        QVERIFY(!QFile::exists(env.registryFile()));
        QCOMPARE(w.boxTexts(), (QStringList{"/d/x.db", "", "/b"}));
    }

    // Expected starting folder per DataPath text. A bare file name and an empty text both give an
    // empty folder rather than "." or the current directory.
    void databaseBrowserStartsInTheFolderOfTheCurrentPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("initialFolder");
        QTest::newRow("nested") << "/srv/corvane/NewCorFile5.db"
                                << "/srv/corvane";
        QTest::newRow("at the root") << "/NewCorFile5.db"
                                     << "/";
        QTest::newRow("no folder part") << "NewCorFile5.db"
                                        << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void databaseBrowserStartsInTheFolderOfTheCurrentPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, initialFolder);
        TestEnvironment env;
        Window w;
        w.edit("edtDataPath")->setText(path);
        // A null answer is the user cancelling the dialog. The box must then keep the path it
        // started with.
        w.dialogs.setNextFileName(std::nullopt);
        w.button("BtnDataDirectory")->click();
        QCOMPARE(w.dialogs.openRequests.size(), 1);
        QCOMPARE(w.dialogs.openRequests[0].initialFolder, initialFolder);
        QCOMPARE(w.edit("edtDataPath")->text(), path);
    }

    // Choosing a database only fills the box. The stored DataPath keeps "/old.db" until Update is
    // pressed.
    void databaseBrowserOffersTheFilesTheProgramsOpen()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/old.db"));
        Window w;
        w.dialogs.setNextFileName(QStringLiteral("/data/NewCorFile5.db"));
        w.button("BtnDataDirectory")->click();
        const FileDialogRequest& request = w.dialogs.openRequests.value(0);
        QCOMPARE(request.filters, (QStringList{QStringLiteral("Corvane Database |*.mdb"),
                                               QStringLiteral("Corvane Database |*.db *.accdb *.mdb")}));
        // The second of the two filters, the one listing all three extensions, is the one
        // preselected.
        QCOMPARE(request.filterIndex, 2);
        QVERIFY(request.fileMustExist);
        QCOMPARE(w.edit("edtDataPath")->text(), QStringLiteral("/data/NewCorFile5.db"));
        QCOMPARE(stored(QStringLiteral("DataPath"))->text, QStringLiteral("/old.db"));
    }

    void folderBrowsersFillTheirBox_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::newRow("reports") << "BtnReportsPath"
                                 << "edtReportPath";
        QTest::newRow("backups") << "BTNBackups"
                                 << "edtBackups";
    }

    // Each folder button is clicked twice: first cancelled, which must leave "/current", then
    // answered, which must replace it.
    void folderBrowsersFillTheirBox()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        TestEnvironment env;
        Window w;
        auto* edit = w.form.findChild<QLineEdit*>(box);
        auto* browse = w.form.findChild<QPushButton*>(button);
        edit->setText(QStringLiteral("/current"));

        w.dialogs.setNextFolder(std::nullopt);
        browse->click();
        QCOMPARE(edit->text(), QStringLiteral("/current"));

        w.dialogs.setNextFolder(QStringLiteral("/chosen/folder"));
        browse->click();
        QCOMPARE(edit->text(), QStringLiteral("/chosen/folder"));

        QCOMPARE(w.dialogs.folderRequests.size(), 2);
        for (const FolderDialogRequest& request : w.dialogs.folderRequests) {
            QCOMPARE(request.caption, QStringLiteral("Select a directory"));
            QCOMPARE(request.rootFolder, QDir::rootPath());
        }
        // Exactly one box holds the chosen folder. This proves the button filled only its own box
        // and not the other folder box.
        QCOMPARE(w.boxTexts().count(QStringLiteral("/chosen/folder")), 1);
        // Browsing never writes settings; only Update does.
        QVERIFY(!QFile::exists(env.registryFile()));
    }

    // The settings file is overwritten with unparseable text, so the store fails during Update.
    void aFailingHandlerGoesToTheErrorReportOnce()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/d.db"), QStringLiteral("/r"), QStringLiteral("/b"));
        QFile settings(env.registryFile());
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("this is no settings file\n");
        settings.close();
        Window w;
        w.button("BtnUpdate")->click();
        // The failure must reach the error report once and show no message box. The QVERIFY2
        // message prints the transcript to help diagnose a mismatch.
        QCOMPARE(w.dialogs.errorReports.size(), 1);
        QVERIFY2(w.dialogs.errorReports.first().contains(env.registryFile()),
                 qPrintable(w.dialogs.transcript.join('|')));
        QCOMPARE(w.dialogs.boxes.size(), 0);
        // After the failure the window still responds: Close hides it.
        w.button("btnClose")->click();
        QVERIFY(!w.form.isVisible());
    }

    // Uses the real QtDialogs instead of the scripted ones. Each modal dialog is answered by a
    // timer while click() blocks inside that dialog's own event loop.
    void theBackupKeepsItsDoubledNameThroughTheRealDialogs()
    {
        TestEnvironment env;
        const QString source = env.createDatabase(QStringLiteral("NewCorFile5.accdb"));
        const QString backups = env.path(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(backups));
        QtDialogs dialogs(QStringLiteral("Tavrel Software Registry Update Utility"));
        TfrmMain form(dialogs);
        form.findChild<QLineEdit*>(QStringLiteral("edtDataPath"))->setText(source);
        form.findChild<QLineEdit*>(QStringLiteral("edtBackups"))->setText(backups);

        // Each dialog in turn as the user meets it: the source, the question, the target, the result.
        QStringList seen;
        // The last dialog already answered, so one dialog is never handled twice. QPointer becomes
        // null when that dialog is deleted, so a later dialog created at the same address is not
        // mistaken for it.
        QPointer<QWidget> handled;
        // Fires every 20 ms inside each modal loop, since the blocking click() leaves no other
        // place for the test to act.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == handled)
                return;
            handled = modal;
            // Open dialogs are given the source database. Save dialogs contribute their title and
            // proposed name to what was seen.
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (files->acceptMode() == QFileDialog::AcceptOpen)
                    files->selectFile(source);
                else
                    seen.append(files->windowTitle() + QStringLiteral(": ") + name->text());
                static_cast<QDialog*>(files)->accept(); // what the dialog's own button does
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        poll.start(20);
        form.findChild<QPushButton*>(QStringLiteral("BtnBackupDatabase"))->click();
        // The save dialog proposes the database's full name plus its extension again, so
        // "NewCorFile5.accdb" becomes "NewCorFile5.accdb.accdb" in the backups folder.
        const QString target =
            QDir::toNativeSeparators(QDir(backups).filePath(QStringLiteral("NewCorFile5.accdb.accdb")));
        QCOMPARE(seen, (QStringList{QStringLiteral("You wish to copy this database : ") +
                                        QDir::toNativeSeparators(source),
                                    QStringLiteral("Save Database: NewCorFile5.accdb.accdb"),
                                    QStringLiteral("Database was copied to : ") + target}));
        // The copy must really exist under the doubled name, not just be announced.
        QVERIFY(QFile::exists(target));
    }

    // After start-up and first activation the focus lands on Close. Tab then walks the controls in
    // the designed order.
    void focusGoesToCloseAndTabFollowsTheDesignedOrder()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/d.db"), QStringLiteral("/r"), QStringLiteral("/b"));
        Window w;
        w.start();
        w.form.show();
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QCOMPARE(QApplication::focusWidget(), w.button("btnClose"));

        w.edit("edtDataPath")->setFocus();
        QStringList order;
        // Ten presses record the ten controls in turn; the eleventh focus, checked below, wraps
        // round to edtDataPath.
        for (int i = 0; i < 10; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{"edtDataPath", "edtReportPath", "BtnUpdate", "btnClose",
                                     "BtnDataDirectory", "BtnReportsPath", "BtnCompactRepair",
                                     "BtnBackupDatabase", "edtBackups", "BTNBackups"}));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtDataPath"));
    }

    // Only the first activation puts the focus on Close: coming back to the window keeps the box the
    // user was typing in, so the typing goes on there.
    void comingBackToTheWindowKeepsTheFocusWhereItWas()
    {
        TestEnvironment env;
        env.writeSettings(QStringLiteral("/d.db"), QStringLiteral("/r"), QStringLiteral("/b"));
        Window w;
        w.start();
        w.form.show();
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QCOMPARE(QApplication::focusWidget(), w.button("btnClose"));
        w.edit("edtReportPath")->setFocus();

        // A second top-level window takes activation away, so the form's return is a real
        // reactivation.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QCOMPARE(QApplication::focusWidget(), w.edit("edtReportPath"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/more"));
        // "/r/more" shows the typed keys went into the Reports box the user had left, appended to
        // its loaded "/r".
        QCOMPARE(w.edit("edtReportPath")->text(), QStringLiteral("/r/more"));
    }

    // A screen reader finds a name for every control: the boxes by their labels, the "..." buttons by
    // what they choose.
    void everyControlHasANameAReaderCanSay()
    {
        TestEnvironment env;
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // Every focusable control needs a spoken name. A "..." caption counts as unnamed.
        QCOMPARE(unnamedControls(w.form), QStringList());
        // The Backups box takes its name from its label text.
        QCOMPARE(QAccessible::queryAccessibleInterface(w.edit("edtBackups"))->text(QAccessible::Name),
                 QStringLiteral("Backup Path"));
    }

    void closeEndsTheWindow()
    {
        TestEnvironment env;
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // Close hides the form rather than leaving it on screen.
        w.button("btnClose")->click();
        QVERIFY(!w.form.isVisible());
    }
};

// Creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestSetwardenWindow)
#include "test_setwarden_window.moc"
