// The roll window and the non-members window worked by keyboard alone: no key lands on a button that
// writes or in a box the user did not choose, the standard keys do what the buttons do, and typed
// entries are never dropped without a question.

#include "test_mainform_fixture.h"

#include "corvane/uNonMembers.h"

#include <QApplication>
#include <QKeySequence>

namespace {

// A member's fields as addMember takes them here: only the last and first name, keyed by their
// column names.
QVariantMap person(const QString& last, const QString& first)
{
    return {{QStringLiteral("LastName"), last}, {QStringLiteral("Firstname"), first}};
}

// Reads the member back from the roll by ID, so the check sees what was saved and not what the
// boxes show.
QString storedLastName(Roll& roll, int id)
{
    return roll.member(id).value(QStringLiteral("LastName")).toString();
}

// Keys go to the focus widget of the active window. Until the window is active there may be no
// focus widget, and press would stop. qFatal ends the whole run, not just one test.
void activate(QWidget& window)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the window did not become active");
}

// Presses a key on whatever holds the focus, as the keyboard does.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to whatever holds the focus, not to a named widget, so each step follows the
    // focus the previous key left behind.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        qFatal("nothing holds the focus");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// These are values of the data column "action". The test compares against PickOther only, so any
// other value clicks BtnClose.
constexpr int Close = 0;
constexpr int PickOther = 1;

} // namespace

class TestMainFormKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spaceAfterAddNeverWrites()
    {
        Roll roll;
        roll.addMember(person(QStringLiteral("Hartmann"), QStringLiteral("Hans")));
        roll.start();
        activate(*roll.window);
        // Space on the focused BtnAdd clicks it, and focus must move to Last Name. The next two
        // spaces are then typed into that box rather than pressing any button.
        roll.button("BtnAdd")->setFocus();
        press(Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), roll.box("sedtLastName"));
        press(Qt::Key_Space);
        press(Qt::Key_Space);
        // One row means only Hartmann, added before start: neither space wrote a member.
        QCOMPARE(roll.count(QStringLiteral("CorMaster")), 1);

        // The same in the non-members window.
        TfrmNonMembers nonMembers(*roll.dm, roll.dialogs);
        // Both non-members windows in this file are set up with oncreate before they are shown.
        nonMembers.oncreate();
        nonMembers.show();
        activate(nonMembers);
        auto* add = nonMembers.findChild<QAbstractButton*>(QStringLiteral("BtnAdd"));
        add->setFocus();
        press(Qt::Key_Space);
        // The fixture's box() looks in the roll window, so this window's box is checked by its
        // object name.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sedtLastName"));
        press(Qt::Key_Space);
        press(Qt::Key_Space);
        // No NonMembers rows were inserted, so any row here would have come from a space.
        QCOMPARE(roll.count(QStringLiteral("NonMembers")), 0);
    }

    // Typing "11 " into the list picks member 11 and stays there; arrows go on from line to line;
    // nothing typed reaches a box, so a save stores the member unchanged. A click goes on to Last Name.
    void keysTypedIntoTheListStayInTheList()
    {
        Roll roll;
        QList<int> ids;
        // Names are padded to two digits, as Name01 to Name12, so name order is ID order and row
        // n-1 holds member n.
        for (int n = 1; n <= 12; ++n)
            ids.append(roll.addMember(
                person(QStringLiteral("Name%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("First"))));
        // The 11th member added gets ID 11, so "11 " must pick Name11.
        QCOMPARE(ids.at(10), 11);
        roll.start();
        activate(*roll.window);
        roll.list()->setFocus();
        // The list's own line search takes "1", "1", " " as one typed text. The blank matches the
        // separator after the number, so "11 " cannot stop on a longer number.
        QTest::keyClicks(roll.list(), QStringLiteral("11 "));
        QCOMPARE(roll.window->CurrentMemberID, 11);
        QCOMPARE(QApplication::focusWidget(), roll.list());
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Name11"));

        // From 11, Down gives 12; two Ups from 12 give 10. This holds because name order equals ID
        // order here.
        press(Qt::Key_Down);
        QCOMPARE(roll.window->CurrentMemberID, 12);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(roll.window->CurrentMemberID, 10);
        QCOMPARE(QApplication::focusWidget(), roll.list());
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Name10"));

        // Ctrl+S with focus still on the list. Nothing typed reached a box, so Name10 is stored
        // unchanged and no question is raised.
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(storedLastName(roll, 10), QStringLiteral("Name10"));
        QVERIFY(roll.dialogs.transcript.isEmpty());

        // Unlike arrow keys, picking a line by click sends the focus on to Last Name.
        roll.pick(3);
        QCOMPARE(QApplication::focusWidget(), roll.box("sedtLastName"));
    }

    void standardKeysDoWhatTheButtonsDo()
    {
        Roll roll;
        const int adams = roll.addMember(person(QStringLiteral("Adams"), QStringLiteral("Amy")));
        // An empty file in the documents folder is attached to Adams. Return on the grid must hand
        // this exact path to the shell, as recorded in shellOpened.
        const QString document = QDir(roll.documentsPath).filePath(QStringLiteral("card.pdf"));
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        roll.addDocument(adams, document);
        roll.start();
        activate(*roll.window);

        // Ctrl+N acts like BtnAdd: focus goes to Last Name and Save is enabled for the new entry.
        press(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), roll.box("sedtLastName"));
        QVERIFY(roll.button("BtnSave")->isEnabled());
        QTest::keyClicks(roll.box("sedtLastName"), QStringLiteral("Baker"));
        press(Qt::Key_S, Qt::ControlModifier);
        // Two members are now stored: Adams and the new Baker.
        QCOMPARE(roll.count(QStringLiteral("CorMaster")), 2);

        // Ctrl+L and F6 both move the focus to the list, F6 even from a box.
        press(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), roll.list());
        roll.box("sedtLastName")->setFocus();
        press(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), roll.list());

        roll.pick(adams);
        // Delete in a box deletes text; elsewhere it asks to delete the member.
        press(Qt::Key_Delete);
        QVERIFY(roll.dialogs.transcript.isEmpty());
        roll.list()->setFocus();
        // Delete on the list asks the question. The count staying 2 shows the member was not
        // deleted.
        press(Qt::Key_Delete);
        QCOMPARE(roll.dialogs.boxTexts(),
                 QStringList{QStringLiteral("Do you want to DELETE the current MEMBER ?")});
        QCOMPARE(roll.count(QStringLiteral("CorMaster")), 2);

        roll.grid()->setFocus();
        press(Qt::Key_Return);
        QCOMPARE(roll.dialogs.shellOpened, QStringList{document});

        // Escape leaves no current member (ID 0) and nothing left to save.
        press(Qt::Key_Escape);
        QCOMPARE(roll.window->CurrentMemberID, 0);
        QVERIFY(!roll.button("BtnSave")->isEnabled());
    }

    void typedEntriesAreNeverDroppedUnasked_data()
    {
        // "stored" is Adams' last name in the database afterwards. "shown" is the Last Name box
        // text, checked only while "open" says the window is still visible.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("open");

        const int save = int(BoxButton::Save);
        const int discard = int(BoxButton::Discard);
        const int cancel = int(BoxButton::Cancel);
        // Example: pick with Save stores Adamson and loads Baker. Pick with Cancel stores nothing
        // and keeps Adamson in the box.
        QTest::newRow("pick, save") << PickOther << save << "Adamson"
                                    << "Baker" << true;
        QTest::newRow("pick, discard") << PickOther << discard << "Adams"
                                       << "Baker" << true;
        QTest::newRow("pick, cancel") << PickOther << cancel << "Adams"
                                      << "Adamson" << true;
        QTest::newRow("close, save") << Close << save << "Adamson" << QString() << false;
        QTest::newRow("close, discard") << Close << discard << "Adams" << QString() << false;
        QTest::newRow("close, cancel") << Close << cancel << "Adams"
                                       << "Adamson" << true;
    }

    void typedEntriesAreNeverDroppedUnasked()
    {
        QFETCH(int, action);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, open);
        Roll roll;
        const int adams = roll.addMember(person(QStringLiteral("Adams"), QStringLiteral("Amy")));
        const int baker = roll.addMember(person(QStringLiteral("Baker"), QStringLiteral("Bob")));
        roll.start();
        roll.pick(adams);
        roll.type("sedtLastName", QStringLiteral("Adamson"));

        // The answer is set before the action, so the single question the action raises receives
        // it.
        roll.dialogs.setNextAnswer(BoxButton(answer));
        if (action == PickOther)
            roll.pick(baker);
        else
            roll.click("BtnClose");

        // Every row must raise exactly one question, offering Save, Discard and Cancel.
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        QCOMPARE(roll.dialogs.boxes.first().buttons,
                 BoxButton::Save | BoxButton::Discard | BoxButton::Cancel);
        QCOMPARE(storedLastName(roll, adams), stored);
        QCOMPARE(roll.window->isVisible(), open);
        if (!open)
            return;
        QCOMPARE(roll.box("sedtLastName")->text(), shown);
        // A cancelled pick must also put the list's selection back on Adams. His line starts with
        // his ID and a blank, as in "1 Adams Amy".
        if (answer == int(BoxButton::Cancel) && action == PickOther) {
            QCOMPARE(roll.window->CurrentMemberID, adams);
            const QModelIndexList selected = roll.list()->selectionModel()->selectedIndexes();
            QCOMPARE(selected.size(), 1);
            QVERIFY(selected.first().data().toString().startsWith(QString::number(adams) + u' '));
        }
    }

    // No question while nothing is typed: a record loaded, or a text typed and erased again.
    void nothingTypedNothingAsked()
    {
        Roll roll;
        const int adams = roll.addMember(person(QStringLiteral("Adams"), QStringLiteral("Amy")));
        const int baker = roll.addMember(person(QStringLiteral("Baker"), QStringLiteral("Bob")));
        roll.start();
        roll.pick(adams);
        roll.pick(baker);
        // Typing x and erasing it leaves the text as loaded, so the later pick and close must not
        // ask.
        QTest::keyClicks(roll.box("sedtFirstName"), QStringLiteral("x"));
        QTest::keyClick(roll.box("sedtFirstName"), Qt::Key_Backspace);
        roll.pick(adams);
        roll.click("BtnClose");
        QVERIFY(!roll.window->isVisible());
        QVERIFY(roll.dialogs.transcript.isEmpty());
    }

    // Listing in another order keeps the editor as it is: nothing is dropped, so nothing is asked,
    // and the entries can still be saved.
    void reSortingKeepsTypedEntries()
    {
        Roll roll;
        const int adams = roll.addMember(person(QStringLiteral("Adams"), QStringLiteral("Amy")));
        roll.start();
        roll.pick(adams);
        roll.type("sedtLastName", QStringLiteral("Adamson"));
        // Clicking RGItemCompany lists by company. The editor keeps Adamson, and no question is
        // asked.
        roll.click("RGItemCompany");
        QVERIFY(roll.dialogs.transcript.isEmpty());
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Adamson"));
        roll.click("BtnSave");
        QCOMPARE(storedLastName(roll, adams), QStringLiteral("Adamson"));
    }

    void nonMembersAskBeforeDroppingEntries()
    {
        Roll roll;
        // The two NonMembers rows get IDs 1 and 2. The checks below rely on row 0 being ID 1.
        roll.insert(QStringLiteral("NonMembers"), {{QStringLiteral("Last"), QStringLiteral("Andersen")}});
        roll.insert(QStringLiteral("NonMembers"), {{QStringLiteral("Last"), QStringLiteral("Berg")}});
        roll.start();
        TfrmNonMembers window(*roll.dm, roll.dialogs);
        window.oncreate();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
        // Clicks the centre of the row's rectangle in the viewport, as a user would.
        const auto clickRow = [list](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
        };
        auto* last = window.findChild<QLineEdit*>(QStringLiteral("sedtLastName"));
        clickRow(0);
        // Selecting first makes the typed text replace Andersen instead of being appended to it.
        last->selectAll();
        QTest::keyClicks(last, QStringLiteral("Andersson"));

        // Cancel refuses the move to row 1: the typed text and current ID 1 remain.
        roll.dialogs.setNextAnswer(BoxButton::Cancel);
        clickRow(1);
        QCOMPARE(last->text(), QStringLiteral("Andersson"));
        QCOMPARE(window.CurrentNonMemberID, 1);

        // Save on close writes Andersson to ID 1 before the window closes.
        roll.dialogs.setNextAnswer(BoxButton::Save);
        window.findChild<QAbstractButton*>(QStringLiteral("BtnClose"))->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(roll.rows(QStringLiteral("select Last from NonMembers where ID = 1"))
                     .value(0)
                     .value(QStringLiteral("Last"))
                     .toString(),
                 QStringLiteral("Andersson"));
        // Two questions in all: one for the cancelled pick, one for the close.
        QCOMPARE(roll.dialogs.boxes.size(), 2);
    }
};

// QTEST_MAIN builds the main function and the QApplication that these widget tests need.
QTEST_MAIN(TestMainFormKeys)
#include "test_mainform_keys.moc"
