// A member's documents on the roll window: attaching copies, removing rows, the grid's own deletion
// and opening a copy, against a real database file and a real documents folder.

#include "test_mainform_fixture.h"

#include <QLabel>

namespace {

// Creates the parent folders first, so a file can be written under a folder that does not exist
// yet, such as scans/ below the environment. A failed open or a short write ends the test program,
// so no test runs on a missing fixture file.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Gives an empty array for a file that cannot be opened, so a missing file compares equal to
// QByteArray(). attach relies on this for the rows where no copy should exist.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString documentsLabel(const Roll& roll)
{
    return roll.widget<QLabel>("sLabelDocuments")->text();
}

// Takes the centre of column 2 of the row, the column whose header countFollowsTheMember checks is
// Document_Name. Clicking there makes that row the grid's current row.
QPoint rowCentre(const QTableView* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 2)).center();
}

// Reads every row of Documents in insertion order, for all members and not just the one shown. A
// stray row left by the window therefore shows up in the comparison.
QStringList recordedDocuments(Roll& roll)
{
    QStringList names;
    for (const QVariantMap& row :
         roll.rows(QStringLiteral("select Document_Name from Documents order by DocumentID")))
        names.append(row.value(QStringLiteral("Document_Name")).toString());
    return names;
}

} // namespace

class TestMainFormDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first four columns set the scene: entering a new member instead of picking one, whether
    // the documents folder exists, whether a file of the same name already sits there, and whether
    // the file dialog returns a choice. The last three are the expected message box and whether a
    // document row gets recorded.
    void attach_data()
    {
        QTest::addColumn<bool>("newMember");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("nameInUse");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("boxKind");
        QTest::addColumn<QString>("boxText"); // empty: no box
        QTest::addColumn<bool>("attached");

        // Rows that expect no box still carry Plain, because boxKind is only compared when boxText
        // is non-empty.
        const int plain = int(BoxKind::Plain);
        QTest::newRow("attach") << false << true << false << true << plain << "" << true;
        QTest::newRow("name in use") << false << true << true << true << plain
                                     << "Corvane: File already exists!" << false;
        QTest::newRow("no documents folder")
            << false << false << false << true << int(BoxKind::Error) << "Corvane: Incorrect path" << false;
        QTest::newRow("new member") << true << true << false << true << plain
                                    << "Please save the new member before attaching documents." << false;
        QTest::newRow("dialog cancelled") << false << true << false << false << plain << "" << false;
    }

    void attach()
    {
        QFETCH(bool, newMember);
        QFETCH(bool, folderExists);
        QFETCH(bool, nameInUse);
        QFETCH(bool, chosen);
        QFETCH(int, boxKind);
        QFETCH(QString, boxText);
        QFETCH(bool, attached);

        Roll roll;
        const int member = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hale")}});
        const QString source = roll.env.path(QStringLiteral("scans/cert.pdf"));
        writeFile(source, "scanned certificate");
        const QString target = roll.documentsPath + QDir::separator() + QStringLiteral("cert.pdf");
        // The folder is created by the Roll constructor, so it has to be deleted here, before the
        // window starts, for the "no documents folder" row.
        if (!folderExists)
            QVERIFY(QDir(roll.documentsPath).removeRecursively());
        if (nameInUse)
            writeFile(target, "another member's file");
        roll.start();
        if (newMember)
            roll.click("BtnAdd");
        else
            roll.pick(member);
        // An empty optional stands for the user cancelling the file dialog.
        roll.dialogs.setNextFileName(chosen ? std::optional<QString>(source) : std::nullopt);
        roll.click("BtnAddDocument");

        if (boxText.isEmpty()) {
            QCOMPARE(roll.dialogs.boxes.size(), 0);
        } else {
            QCOMPARE(roll.dialogs.boxes.size(), 1);
            QCOMPARE(int(roll.dialogs.boxes.first().kind), boxKind);
            QCOMPARE(roll.dialogs.boxes.first().text, boxText);
            QCOMPARE(roll.dialogs.boxes.first().buttons, BoxButtons(BoxButton::Ok));
        }
        QVERIFY(roll.dialogs.errorReports.isEmpty());
        // Only a new member skips the file dialog. With a missing folder or a taken name, the
        // dialog still opens exactly once, so those checks happen after the file is chosen.
        QCOMPARE(roll.dialogs.openRequests.size(), newMember ? 0 : 1);
        if (!newMember) {
            const FileDialogRequest request = roll.dialogs.openRequests.first();
            // The dialog starts in the data folder, the parent of the documents folder, given with
            // native separators.
            QCOMPARE(request.initialFolder, QDir::toNativeSeparators(roll.env.path(QStringLiteral("data"))));
            QVERIFY(request.fileMustExist);
            QCOMPARE(request.filters, QStringList{QStringLiteral("Files | *.*")});
            QCOMPARE(request.filterIndex, 2);
            QVERIFY(request.title.isEmpty());
        }

        // What gets recorded is the full target path inside the documents folder, not the path of
        // the source that was picked.
        QCOMPARE(recordedDocuments(roll), attached ? QStringList{target} : QStringList());
        if (attached) {
            QCOMPARE(roll.rows(QStringLiteral("select ID from Documents"))
                         .first()
                         .value(QStringLiteral("ID"))
                         .toInt(),
                     member);
            QCOMPARE(documentsLabel(roll), QStringLiteral("Documents Located: 1"));
            QCOMPARE(roll.grid()->model()->rowCount(), 1);
        } else {
            QCOMPARE(documentsLabel(roll), QStringLiteral("Documents Located: 0"));
        }
        // The target's content shows which case happened. It holds the copied source when
        // attached, the other member's untouched file when the name was taken, and nothing
        // otherwise. The source always keeps its content, so attaching copies the file and never
        // moves it.
        const QByteArray expectedTarget = attached    ? QByteArray("scanned certificate")
                                          : nameInUse ? QByteArray("another member's file")
                                                      : QByteArray();
        QCOMPARE(readFile(target), expectedTarget);
        QCOMPARE(readFile(source), QByteArray("scanned certificate"));
    }

    void countFollowsTheMember()
    {
        Roll roll;
        const int three = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hale")}});
        const int none = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Moss")}});
        // Only rows are inserted and no files are written, so the count and grid come from the
        // table alone.
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
            roll.addDocument(three, roll.documentsPath + QDir::separator() + QLatin1String(name));
        roll.start();
        roll.pick(three);
        QCOMPARE(documentsLabel(roll), QStringLiteral("Documents Located: 3"));
        QCOMPARE(roll.grid()->model()->rowCount(), 3);
        QCOMPARE(roll.grid()->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Document_Name"));
        roll.pick(none);
        QCOMPARE(documentsLabel(roll), QStringLiteral("Documents Located: 0"));
        QCOMPARE(roll.grid()->model()->rowCount(), 0);
    }

    void removeDocument()
    {
        Roll roll;
        const int member = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hale")}});
        const int empty = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Moss")}});
        const QString first = roll.documentsPath + QDir::separator() + QStringLiteral("a.pdf");
        const QString second = roll.documentsPath + QDir::separator() + QStringLiteral("b.pdf");
        writeFile(second, "b");
        roll.addDocument(member, first);
        roll.addDocument(member, second);
        roll.start();

        // A member with no documents gets no question from Remove Document.
        roll.pick(empty);
        roll.click("BtnRemoveDocument");
        QVERIFY(roll.dialogs.boxes.isEmpty());

        roll.pick(member);
        // Makes the second row, b.pdf, the grid's current row, so it is the one the removals name.
        QTest::mouseClick(roll.grid()->viewport(), Qt::LeftButton, {}, rowCentre(roll.grid(), 1));
        roll.click("BtnRemoveDocument"); // unanswered: Cancel
        QCOMPARE(recordedDocuments(roll), (QStringList{first, second}));

        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click("BtnRemoveDocument");
        // There are two boxes: the cancelled question from before and this one. Both name the
        // selected second document, so the loop checks each of them.
        QCOMPARE(roll.dialogs.boxes.size(), 2);
        for (const ScriptedDialogs::Box& box : roll.dialogs.boxes) {
            QCOMPARE(box.kind, BoxKind::Custom);
            QCOMPARE(box.text, QStringLiteral("Do you want to REMOVE the current document ") + second + u'?');
            QCOMPARE(box.buttons, BoxButton::Yes | BoxButton::Cancel);
        }
        QCOMPARE(recordedDocuments(roll), QStringList{first});
        QCOMPARE(documentsLabel(roll), QStringLiteral("Documents Located: 1"));
        QCOMPARE(roll.grid()->model()->rowCount(), 1);
        // Removing the row leaves the copy in the documents folder.
        QVERIFY(QFile::exists(second));

        // The copy is still in the folder, so the same name cannot be attached again.
        const QString source = roll.env.path(QStringLiteral("scans/b.pdf"));
        writeFile(source, "new b");
        roll.dialogs.setNextFileName(source);
        roll.click("BtnAddDocument");
        // last() is used because the boxes list still holds the two removal questions.
        QCOMPARE(roll.dialogs.boxes.last().text, QStringLiteral("Corvane: File already exists!"));
    }

    // The answer is kept as an int in the data table and cast back to BoxButton before it is
    // scripted.
    void gridCtrlDelete_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("OK") << int(BoxButton::Ok) << true;
        QTest::newRow("Cancel") << int(BoxButton::Cancel) << false;
    }

    void gridCtrlDelete()
    {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Roll roll;
        const int member = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hale")}});
        const QString first = roll.documentsPath + QDir::separator() + QStringLiteral("a.pdf");
        const QString second = roll.documentsPath + QDir::separator() + QStringLiteral("b.pdf");
        writeFile(second, "b");
        roll.addDocument(member, first);
        roll.addDocument(member, second);
        roll.start();
        roll.pick(member);
        QTest::mouseClick(roll.grid()->viewport(), Qt::LeftButton, {}, rowCentre(roll.grid(), 1));
        roll.dialogs.setNextAnswer(BoxButton(answer));
        // Ctrl+Delete on the grid itself asks its own Question with OK and Cancel, unlike the
        // Remove Document button. Only OK deletes the row, and in neither case is the file
        // touched.
        QTest::keyClick(roll.grid(), Qt::Key_Delete, Qt::ControlModifier);

        QCOMPARE(roll.dialogs.boxes.size(), 1);
        QCOMPARE(roll.dialogs.boxes.first().kind, BoxKind::Question);
        QCOMPARE(roll.dialogs.boxes.first().text, QStringLiteral("Delete record?"));
        QCOMPARE(roll.dialogs.boxes.first().buttons, BoxButton::Ok | BoxButton::Cancel);
        QCOMPARE(recordedDocuments(roll), deleted ? QStringList{first} : (QStringList{first, second}));
        QCOMPARE(roll.grid()->model()->rowCount(), deleted ? 1 : 2);
        QVERIFY(QFile::exists(second));
    }

    void doubleClickOpensAnExistingCopy_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("file there") << true;
        QTest::newRow("file gone") << false;
    }

    void doubleClickOpensAnExistingCopy()
    {
        QFETCH(bool, fileThere);
        Roll roll;
        const int member = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hale")}});
        const QString first = roll.documentsPath + QDir::separator() + QStringLiteral("a.pdf");
        const QString second = roll.documentsPath + QDir::separator() + QStringLiteral("b.pdf");
        // a.pdf always exists. b.pdf, the row that is double-clicked, exists only in the "file
        // there" case.
        writeFile(first, "a");
        if (fileThere)
            writeFile(second, "b");
        roll.addDocument(member, first);
        roll.addDocument(member, second);
        roll.start();
        roll.pick(member);
        QTest::mouseClick(roll.grid()->viewport(), Qt::LeftButton, {}, rowCentre(roll.grid(), 1));
        // The single click first makes row 1 current, and the double-click then acts on it. A
        // missing file is opened by nobody and raises no dialog at all.
        QTest::mouseDClick(roll.grid()->viewport(), Qt::LeftButton, {}, rowCentre(roll.grid(), 1));

        QCOMPARE(roll.dialogs.shellOpened, fileThere ? QStringList{second} : QStringList());
        QVERIFY(roll.dialogs.transcript.isEmpty());
    }
};

QTEST_MAIN(TestMainFormDocuments)
#include "test_mainform_documents.moc"
