// The real Qt side of the dialogs, as the user sees it: message boxes, file dialogs, the folder browser,
// the password question.

#include "gui/QtDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `step` on the modal dialog of type T as soon as it is on show.
template <typename T> void whenShown(std::function<void(T*)> step)
{
    // The timer has no parent and removes itself once the dialog appears. It must be started
    // before the blocking call that opens the dialog, since that call's modal event loop is what
    // makes it tick.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        // qobject_cast gives null for any other modal widget, or when none is up, so polling goes
        // on every 20 ms until a T is shown.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping before step runs is needed because step may spin the event loop itself, as
            // listedNames does through qWait, and another tick would then run step again;
            // deleteLater keeps the timer and its captured step alive until control returns to the
            // event loop.
            poll->deleteLater();
            poll->stop();
            step(dialog);
        }
    });
    poll->start();
}

void touch(const QString& path)
{
    // Opening for writing creates the file empty; QFile closes it when it goes out of scope.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The names the dialog's list shows: once it shows `expected`, or as it stands after five seconds.
// The folder is read on a thread of the dialog's, so its lines come in while the dialog is up.
QStringList listedNames(QFileDialog* dialog, const QStringList& expected)
{
    // listView is the object name of the list in Qt's own file dialog; if no such list is found,
    // the empty result makes the caller's comparison fail.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    const auto names = [view] {
        QStringList listed;
        // Rows are read under the view's root index, which is the folder being shown; the sort
        // makes the order independent of the model's.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        listed.sort();
        return listed;
    };
    QDeadlineTimer deadline(5000);
    // qWait processes events between checks, so rows from the dialog's reading thread can arrive;
    // for example, when all three names are already in, the loop ends on its first check.
    while (names() != expected && !deadline.hasExpired())
        QTest::qWait(10);
    return names();
}

} // namespace

class TestQtDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxesShowOutsideTextAsPlainText_data()
    {
        QTest::addColumn<bool>("errorReport");
        QTest::newRow("question") << false;
        QTest::newRow("error report") << true;
    }

    void boxesShowOutsideTextAsPlainText()
    {
        QFETCH(bool, errorReport);
        const QString text =
            QStringLiteral("Do you want to REMOVE the current document <b>BOLD <font color=red>red.pdf?");
        QtDialogs dialogs(QStringLiteral("Tavrel Software Corvane"));
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        // Registered before the call, because showMessage and showErrorReport block in the box's
        // modal loop until done(0) ends it.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            shown = label->text();
            format = label->textFormat();
            box->done(0);
        });
        if (errorReport)
            dialogs.showErrorReport(text);
        else
            dialogs.showMessage(BoxKind::Custom, text, BoxButton::Yes | BoxButton::Cancel);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }

    // The desktop's opener finds no program for the file: the user is told, naming it; a file it
    // opens gives no box.
    void aDocumentNoProgramOpensIsTold_data()
    {
        QTest::addColumn<int>("openerExit");
        QTest::addColumn<bool>("told");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no program for it") << 3 << true;
    }

    void aDocumentNoProgramOpensIsTold()
    {
        QFETCH(int, openerExit);
        QFETCH(bool, told);
        QTemporaryDir bin;
        // The script is written into a temporary folder that is then put first on PATH, so a
        // lookup of xdg-open through PATH finds it before any other program of that name.
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // %1 becomes the row's exit code, 0 for the opened file and 3 for a file with no program;
        // the script also writes a message to standard error.
        opener.write(QStringLiteral("#!/bin/sh\necho \"no method available\" >&2\nexit %1\n")
                         .arg(openerExit)
                         .toUtf8());
        opener.close();
        // Without the owner's execute bit the shell could not run the script.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // encodeName gives the folder in the local 8-bit encoding PATH uses, and the colon
        // separates it from the rest of the old PATH.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        // The guard restores PATH however the test ends, including a failed QVERIFY returning
        // early.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        QtDialogs dialogs(QStringLiteral("Tavrel Software Corvane"));
        QString shown;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->done(0);
        });
        dialogs.openWithShell(QStringLiteral("/docs/scan.xyz"));
        if (told) {
            // The box can only appear after the script has run and exited, so events are processed
            // for up to 10 seconds while waiting for it.
            QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
            QVERIFY2(shown.contains(QStringLiteral("\"/docs/scan.xyz\"")) &&
                         shown.contains(QStringLiteral("Install")),
                     qPrintable(shown));
        } else {
            // Half a second gives the script time to end; if a box appeared anyway, the handler
            // would close it and record its text, and the comparison would fail.
            QTest::qWait(500);
            QCOMPARE(shown, QString());
        }
    }

    void theAllFilesEntryListsFilesWithoutExtension()
    {
        QTemporaryDir dir;
        for (const char* name : {"README", "scan.pdf", "notes.txt"})
            touch(dir.filePath(QLatin1String(name)));
        FileDialogRequest request;
        request.initialFolder = dir.path();
        // In Qt's filter syntax *.* matches only names that contain a dot, yet README is expected
        // in the listing as well.
        request.filters = {QStringLiteral("Files | *.*")};
        request.filterIndex = 2;
        request.fileMustExist = true;
        // Given in sorted order, because listedNames sorts what it reads.
        const QStringList everyFile = {"README", "notes.txt", "scan.pdf"};
        QStringList names;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            names = listedNames(dialog, everyFile);
            dialog->reject();
        });
        // The temporary QtDialogs lives until the end of the full expression, and getOpenFileName
        // blocks until the handler rejects the dialog.
        QtDialogs(QStringLiteral("Tavrel Software Corvane")).getOpenFileName(request);
        QCOMPARE(names, everyFile);
    }

    void theSaveDialogShowsAndKeepsTheSuggestedName_data()
    {
        QTest::addColumn<QString>("suggested");
        // Each suggested name already ends in a doubled suffix, and the test requires the dialog
        // to show it and return it unchanged, even with mdb as the default suffix.
        QTest::newRow("accdb") << "NewCorFile5.accdb.accdb";
        QTest::newRow("db") << "roll.db.db";
        QTest::newRow("mdb") << "x.mdb.mdb";
    }

    void theSaveDialogShowsAndKeepsTheSuggestedName()
    {
        QFETCH(QString, suggested);
        QTemporaryDir backups;
        FileDialogRequest request; // as the backup asks for its target
        request.title = QStringLiteral("Save Database");
        request.initialFolder = backups.path();
        request.suggestedName = suggested;
        request.filters = {QStringLiteral("Corvane Databases |*.mdb"),
                           QStringLiteral("Corvane Databases |*.db *.accdb *.mdb")};
        request.filterIndex = 1;
        request.defaultSuffix = QStringLiteral("mdb");
        QString shownName;
        QString title;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            // accept is virtual, so even through the QDialog pointer QFileDialog's own override
            // runs and handles the typed name the same way its Save button does.
            static_cast<QDialog*>(dialog)->accept(); // the dialog's own accept: what its button does
        });
        const std::optional<QString> chosen =
            QtDialogs(QStringLiteral("Tavrel Software Registry Update Utility")).getSaveFileName(request);
        QCOMPARE(title, QStringLiteral("Save Database"));
        QCOMPARE(shownName, suggested);
        // The result is the starting folder joined with the suggested name, in the platform's
        // native separators.
        QCOMPARE(chosen, std::optional<QString>(QDir::toNativeSeparators(backups.filePath(suggested))));
    }

    void theFolderBrowserHasNoEditLineAndNoNewFolderButton()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("reports")));
        // Both start true, so the checks fail if the handler never ran.
        bool editLine = true;
        bool newFolder = true;
        QString caption;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            // A part counts only if it exists and is visible; a hidden fileNameEdit counts as
            // absent.
            const auto visible = [dialog](const char* name) {
                auto* part = dialog->findChild<QWidget*>(QLatin1String(name));
                return part && part->isVisible();
            };
            editLine = visible("fileNameEdit");
            newFolder = visible("newFolderButton");
            // Selecting the reports subfolder before accepting makes it, not the starting folder,
            // the result checked below.
            dialog->selectFile(QDir(root.path()).filePath(QStringLiteral("reports")));
            static_cast<QDialog*>(dialog)->accept(); // the dialog's own accept: what its button does
        });
        const std::optional<QString> folder =
            QtDialogs(QStringLiteral("Tavrel Software Registry Update Utility"))
                .getExistingDirectory({QStringLiteral("Select a directory"), root.path()});
        QCOMPARE(caption, QStringLiteral("Select a directory"));
        QVERIFY(!editLine);
        QVERIFY(!newFolder);
        QCOMPARE(folder,
                 std::optional<QString>(QDir::toNativeSeparators(root.filePath(QStringLiteral("reports")))));
    }

    // A password is typed without being shown; OK gives it, Cancel gives none.
    void thePasswordIsTypedUnseen_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void thePasswordIsTypedUnseen()
    {
        QFETCH(bool, accept);
        // Starting at Normal makes the echo check fail if the handler never ran.
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QString label;
        whenShown<QInputDialog>([&](QInputDialog* dialog) {
            echo = dialog->textEchoMode();
            label = dialog->labelText();
            dialog->setTextValue(QStringLiteral("s3cret"));
            accept ? dialog->accept() : dialog->reject();
        });
        const std::optional<QString> password =
            QtDialogs(QStringLiteral("Corvane"))
                .askPassword(QStringLiteral("Password of the user \"desk\":"));
        QCOMPARE(echo, QLineEdit::Password);
        QCOMPARE(label, QStringLiteral("Password of the user \"desk\":"));
        // The typed text comes back only after OK; Cancel must give no value, not an empty string.
        QCOMPARE(password, accept ? std::optional<QString>(QStringLiteral("s3cret")) : std::nullopt);
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qt_dialogs.moc"
