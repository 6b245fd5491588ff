// The roll window's member list, editor and deletion, driven against a real database file.

#include "test_mainform_fixture.h"

#include "core/uLib.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

// Column names used as keys in the QVariantMap handed to roll.addMember.
const QString LastName = QStringLiteral("LastName");
const QString FirstName = QStringLiteral("Firstname");
const QString JoinCor = QStringLiteral("JoinCor");
const QString Cards = QStringLiteral("Cards");

// Every box of the editor with the column it shows and saves.
struct BoxColumn
{
    const char* box;
    const char* column;
};
// Pairs each editor text box's object name with its table column. The pick, add and update tests
// loop over these pairs, so a box added here gets checked by all of them.
const BoxColumn TextBoxes[] = {
    {"sedtLastName", "LastName"},
    {"sedtFirstName", "Firstname"},
    {"sedtAddress", "Address"},
    {"sEdtTown", "Town"},
    {"sedtState", "State"},
    {"sedtZipCode", "Zip"},
    {"sEdtCompany", "Company"},
    {"sEdtStatus", "Status"},
    {"sEdtMemberNumber", "MemberNumber"},
    {"sEdtRelation", "Relation"},
    {"sedtBenLastName", "BenLast"},
    {"sedtBenFIrstName", "BenFirst"},
    {"sedtBenAddress", "BenAddress"},
    {"sEdtBenTown", "BenTown"},
    {"sEdtBenState", "BenState"},
    {"sEdtBenZipCode", "BenZip"},
    {"sedtBenTelephone", "Phone"},
    {"sedtEmail", "EmailAddress"},
    {"sEdtNotes", "GeneralNotes"},
};
// Date boxes, in the order updateWritesEveryBoxAndRelistsByName types its three dates. Their texts
// are compared through dateText.
const BoxColumn DateBoxes[] = {{"sedtDOB", "DOB"}, {"sEdtJoinedOFD", "Joined"}, {"sEdtJoinCor", "JoinCor"}};

// A member with every text column, a check number of 7 and all three dates filled. Several tests
// compare against these values after refused saves, and the deletion test checks that its values
// are copied to the deletion record.
QVariantMap fullMember()
{
    return {
        {"LastName", "Hale"},
        {"Firstname", "Norma"},
        {"Address", "12 Elm Street"},
        {"Town", "Ostrin"},
        {"State", "NY"},
        {"Zip", "00517"},
        {"Company", "Engine 2"},
        {"Status", "Active"},
        {"MemberNumber", "M-100"},
        {"Relation", "Spouse"},
        {"BenLast", "Hale"},
        {"BenFirst", "Carl"},
        {"BenAddress", "12 Elm Street"},
        {"BenTown", "Ostrin"},
        {"BenState", "NY"},
        {"BenZip", "00517"},
        {"Phone", "555-0100"},
        {"EmailAddress", "norma@example.org"},
        {"GeneralNotes", "Treasurer"},
        {"CheckNumber", 7},
        {"DOB", storedDate(QDate(1950, 1, 2))},
        {"Joined", storedDate(QDate(1985, 6, 7))},
        {"JoinCor", storedDate(QDate(1990, 8, 9))},
    };
}

// Finds the "Index By" item by its caption among the round buttons in the "RG" group. qFatal ends
// the whole test run when no caption matches.
QRadioButton* indexByItem(const Roll& roll, const QString& caption)
{
    for (QRadioButton* item : roll.widget<QGroupBox>("RG")->findChildren<QRadioButton*>()) {
        if (item->text() == caption)
            return item;
    }
    qFatal("no Index By item %s", qPrintable(caption));
}

// Clicks an item of "Index By" on its round button, as the mouse would.
void chooseIndexBy(const Roll& roll, const QString& caption)
{
    QRadioButton* item = indexByItem(roll, caption);
    // Clicks at x 6 and at half the item's height, which places the click on the round button
    // rather than on the caption text.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
}

// Reads the leading ID from each listed line. A line for a member with Cards starts with "True -
// ", so its first word is "True" and would read as 0. The callers list only members without Cards.
QList<int> listedIds(const Roll& roll)
{
    QList<int> ids;
    for (const QString& line : roll.lines())
        ids.append(line.split(u' ').first().toInt());
    return ids;
}

// The editor's visible state: panels, buttons and grid enabled, and the member ID.
struct EditorState
{
    qint32 memberId;
    bool panels;
    QList<bool> buttons;
    bool grid;
};

// Panels count as enabled only when both the member panel and the beneficiary panel are.
EditorState editorState(const Roll& roll)
{
    return {roll.window->CurrentMemberID,
            roll.widget("MemberPanel")->isEnabled() && roll.widget("BenPanel")->isEnabled(),
            roll.editorButtons(), roll.grid()->isEnabled()};
}

// Button flags in the order roll.editorButtons() reports them. With no member shown only the first
// is enabled, and while editing it is the only one disabled. startAndEditorStates shows that
// BtnAdd is not offered while a member is shown.
const QList<bool> NoMemberButtons{true, false, false, false, false, false};
const QList<bool> EditingButtons{false, true, true, true, true, true};

} // namespace

// Each test builds a fresh Roll, adds rows with addMember, calls start, and then drives the window
// through clicks and typing. Message boxes and error reports go to roll.dialogs.
class TestMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Lines are sorted by last name. With no Cards a line is "ID Last First" plus the join year,
    // written right after the first name. A member with Cards gets "True - " in front. With no
    // join date, no year is added. With an empty first name, the year follows the blank after the
    // last name.
    void listLinesAndPicks()
    {
        Roll roll;
        const int smith = roll.addMember(
            {{LastName, "Smith"}, {FirstName, "John"}, {JoinCor, storedDate({1998, 5, 1})}, {Cards, true}});
        const int brown = roll.addMember({{LastName, "Brown"}, {FirstName, "Ann"}});
        const int clark =
            roll.addMember({{LastName, "Clark"}, {FirstName, ""}, {JoinCor, storedDate({2001, 1, 1})}});
        const int vanDyke = roll.addMember(
            {{LastName, "Van Dyke"}, {FirstName, "Peter"}, {JoinCor, storedDate({1990, 12, 31})}});
        const int cruz = roll.addMember({{LastName, "De La Cruz"},
                                         {FirstName, "Maria"},
                                         {JoinCor, storedDate({2010, 7, 4})},
                                         {Cards, true}});
        roll.start();

        QCOMPARE(roll.lines(), (QStringList{
                                   QStringLiteral("%1 Brown Ann").arg(brown),
                                   QStringLiteral("%1 Clark 2001").arg(clark),
                                   QStringLiteral("True - %1 De La Cruz Maria2010").arg(cruz),
                                   QStringLiteral("True - %1 Smith John1998").arg(smith),
                                   QStringLiteral("%1 Van Dyke Peter1990").arg(vanDyke),
                               }));
        // The card count is the number of members with Cards set: two of the five here.
        QCOMPARE(roll.box("edtCardCount")->text(), QStringLiteral("2"));

        const QList<std::pair<int, QString>> expected = {{brown, "Brown"},
                                                         {clark, "Clark"},
                                                         {cruz, "De La Cruz"},
                                                         {smith, "Smith"},
                                                         {vanDyke, "Van Dyke"}};
        // Clicking each row in turn shows that member's last name and moves focus to the last name
        // box.
        for (int row = 0; row < expected.size(); ++row) {
            roll.clickRow(row);
            QCOMPARE(roll.window->CurrentMemberID, expected[row].first);
            QCOMPARE(roll.box("sedtLastName")->text(), expected[row].second);
            QCOMPARE(roll.window->focusWidget(), roll.box("sedtLastName"));
        }
        // The keyboard picks the line it moves to.
        roll.clickRow(0);
        // Moving down with the keyboard from the first line picks the second line's member,
        // without a click.
        QTest::keyClick(roll.list(), Qt::Key_Down);
        QCOMPARE(roll.window->CurrentMemberID, clark);
        QVERIFY(roll.dialogs.transcript.isEmpty());
    }

    // Members get IDs 1 to 3 in the order they are added. Each order follows from their data: by
    // zip 10000, 20000, 30000 the list is Cole, Baker, Adams, that is 3, 2, 1. By certificate 1,
    // 2, 3 it is 2, 1, 3.
    void indexByOrders_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("order");
        // Members 1 to 3 are Adams, Baker and Cole; each order puts them differently.
        QTest::newRow("Name") << "Name" << QList<int>{1, 2, 3};
        // This caption sorts by company: A, B, C gives Baker, Cole, Adams, that is 2, 3, 1.
        QTest::newRow("Date Joined lists by company") << "Date Joined" << QList<int>{2, 3, 1};
        // This caption sorts by join date: 2000, 2005, 2010 gives Cole, Adams, Baker, that is 3,
        // 1, 2.
        QTest::newRow("Company lists by date joined") << "Company" << QList<int>{3, 1, 2};
        QTest::newRow("Zip Code") << "Zip Code" << QList<int>{3, 2, 1};
        QTest::newRow("Certificate #") << "Certificate #" << QList<int>{2, 1, 3};
    }

    // Changing the order relists the members and leaves no line selected. The member being edited,
    // including unsaved typing in a box, stays in the editor.
    void indexByOrders()
    {
        QFETCH(QString, caption);
        QFETCH(QList<int>, order);
        Roll roll;
        roll.addMember({{LastName, "Adams"},
                        {"Company", "C"},
                        {JoinCor, storedDate({2005, 1, 1})},
                        {"Zip", "30000"},
                        {"Certificate", 2}});
        roll.addMember({{LastName, "Baker"},
                        {"Company", "A"},
                        {JoinCor, storedDate({2010, 1, 1})},
                        {"Zip", "20000"},
                        {"Certificate", 1}});
        roll.addMember({{LastName, "Cole"},
                        {"Company", "B"},
                        {JoinCor, storedDate({2000, 1, 1})},
                        {"Zip", "10000"},
                        {"Certificate", 3}});
        roll.start();
        QVERIFY(indexByItem(roll, QStringLiteral("Name"))->isChecked());

        // Picks Baker, ID 2, and types into Town without saving. The checks that follow show the
        // typed text survives the relist.
        roll.pick(2);
        roll.type("sEdtTown", QStringLiteral("typed, not saved"));
        chooseIndexBy(roll, caption);

        QCOMPARE(listedIds(roll), order);
        QVERIFY(!roll.hasSelectedLine());
        QCOMPARE(roll.window->CurrentMemberID, 2);
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Baker"));
        QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("typed, not saved"));
        QCOMPARE(roll.editorButtons(), EditingButtons);
    }

    void startAndEditorStates()
    {
        Roll roll;
        const int member = roll.addMember(fullMember());
        roll.addDocument(member, QStringLiteral("/nowhere/a.pdf"));
        roll.start();

        // The status panel shows "Version " followed by GetAppVersion().
        QCOMPARE(roll.widget<QLabel>("StatusPanel0")->text(), QStringLiteral("Version ") + GetAppVersion());
        QCOMPARE(roll.widget<QLabel>("sLabelDocuments")->text(), QStringLiteral("Documents Located: 0"));
        // At start no member is shown: panels are disabled and the grid is enabled but empty. The
        // document count reads 0 even though the stored member has a document.
        EditorState state = editorState(roll);
        QCOMPARE(state.memberId, 0);
        QVERIFY(!state.panels);
        QCOMPARE(state.buttons, NoMemberButtons);
        QVERIFY(state.grid);
        QCOMPARE(roll.grid()->model()->rowCount(), 0);

        // Picking the member fills the grid with its one document and updates the count.
        roll.pick(member);
        state = editorState(roll);
        QCOMPARE(state.memberId, member);
        QVERIFY(state.panels);
        QCOMPARE(state.buttons, EditingButtons);
        QVERIFY(state.grid);
        QCOMPARE(roll.grid()->model()->rowCount(), 1);
        QCOMPARE(roll.widget<QLabel>("sLabelDocuments")->text(), QStringLiteral("Documents Located: 1"));

        // BtnAdd is disabled while a member is shown, so this click changes nothing.
        roll.click("BtnAdd"); // not offered while a member is shown
        QCOMPARE(roll.window->CurrentMemberID, member);

        // Cancel clears the editor and disables the grid, which stays enabled after start.
        roll.click("BtnCancel");
        state = editorState(roll);
        QCOMPARE(state.memberId, 0);
        QVERIFY(!state.panels);
        QCOMPARE(state.buttons, NoMemberButtons);
        QVERIFY(!state.grid);
        QCOMPARE(roll.box("sedtLastName")->text(), QString());

        // Adding opens empty panels for a new member. The ID stays 0 until a save, the join date
        // is prefilled with fixedNow()'s date, and the check number is "0".
        roll.click("BtnAdd");
        state = editorState(roll);
        QCOMPARE(state.memberId, 0);
        QVERIFY(state.panels);
        QCOMPARE(state.buttons, EditingButtons);
        QVERIFY(!state.grid);
        QCOMPARE(roll.box("sedtLastName")->text(), QString());
        QCOMPARE(roll.box("sEdtJoinCor")->text(), dateText(fixedNow().date()));
        QCOMPARE(roll.box("sEdtCheckNumber")->text(), QStringLiteral("0"));
        QCOMPARE(roll.widget<QLabel>("sLabelDocuments")->text(), QStringLiteral("Documents Located: 0"));

        roll.click("BtnCancel");
        state = editorState(roll);
        QCOMPARE(state.memberId, 0);
        QVERIFY(!state.panels);
        QCOMPARE(state.buttons, NoMemberButtons);
        QVERIFY(!state.grid);
        // Cancelling a new member inserts nothing, and no box or error is recorded.
        QCOMPARE(roll.count("CorMaster"), 1);
        QVERIFY(roll.dialogs.transcript.isEmpty());
    }

    // Each text box shows its column as stored, and each date box shows its stored date through
    // dateText.
    void pickShowsEveryColumn()
    {
        Roll roll;
        const QVariantMap stored = fullMember();
        const int member = roll.addMember(stored);
        roll.start();
        roll.pick(member);
        for (const BoxColumn& pair : TextBoxes)
            QCOMPARE(roll.box(pair.box)->text(), stored.value(pair.column).toString());
        for (const BoxColumn& pair : DateBoxes)
            QCOMPARE(roll.box(pair.box)->text(), dateText(stored.value(pair.column).toDateTime().date()));
        QCOMPARE(roll.box("sEdtCheckNumber")->text(), QStringLiteral("7"));
    }

    // Saving a new member without typing stores an empty string, not NULL, in every text column.
    // All three date columns get fixedNow()'s date at midnight, and the check number and Cards are
    // 0.
    void addThenSaveInsertsAnEmptyMember()
    {
        Roll roll;
        roll.addMember({{LastName, "Smith"}});
        roll.start();
        roll.click("BtnAdd");
        roll.click("BtnSave");

        QCOMPARE(roll.dialogs.transcript, QStringList());
        // Picks the new row as the one whose last name is not Smith.
        const auto added = roll.rows(QStringLiteral("select * from CorMaster where LastName <> 'Smith'"));
        QCOMPARE(added.size(), 1);
        const QVariantMap row = added.first();
        for (const BoxColumn& pair : TextBoxes) {
            QVERIFY2(!row.value(pair.column).isNull(), pair.column);
            QCOMPARE(row.value(pair.column).toString(), QString());
        }
        for (const BoxColumn& pair : DateBoxes)
            QCOMPARE(storedMoment(row.value(pair.column)), QDateTime(fixedNow().date(), QTime(0, 0)));
        QCOMPARE(row.value("CheckNumber").toInt(), 0);
        QCOMPARE(row.value("Cards").toInt(), 0);

        const int id = row.value("ID").toInt();
        // With empty first and last names, the new member's line is its ID, two blanks and the
        // year of fixedNow(), because the join date was stored as that date.
        QVERIFY(roll.lines().contains(QStringLiteral("%1  2024").arg(id)));
        QCOMPARE(editorState(roll).buttons, NoMemberButtons);
        QCOMPARE(roll.window->CurrentMemberID, 0);
    }

    // Every text box gets "n0" to "n18" in TextBoxes order, so LastName is "n0" and Firstname
    // "n1". After the save the list is by name again, with Aaron before "n0", even though "Index
    // By" still shows Zip Code.
    void updateWritesEveryBoxAndRelistsByName()
    {
        Roll roll;
        const int member = roll.addMember(fullMember());
        roll.addMember({{LastName, "Aaron"}, {"Zip", "99999"}});
        roll.start();
        // Sets a non-name order first, so the relisting by name after the save is visible.
        chooseIndexBy(roll, QStringLiteral("Zip Code"));
        roll.pick(member);

        QHash<QString, QString> typed;
        for (const BoxColumn& pair : TextBoxes) {
            const QString text = QStringLiteral("n%1").arg(typed.size());
            roll.type(pair.box, text);
            typed.insert(pair.column, text);
        }
        // These dates go to DOB, Joined and JoinCor in that order. The last one supplies the year
        // 1999 seen in the member's line.
        const QDate dates[] = {{1961, 2, 3}, {1982, 4, 5}, {1999, 6, 7}};
        for (int i = 0; i < 3; ++i)
            roll.type(DateBoxes[i].box, dateText(dates[i]));
        roll.type("sEdtCheckNumber", QStringLiteral("12"));
        roll.click("BtnSave");

        QCOMPARE(roll.dialogs.transcript, QStringList());
        const QVariantMap row = roll.member(member);
        for (const BoxColumn& pair : TextBoxes)
            QCOMPARE(row.value(pair.column).toString(), typed.value(pair.column));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(storedMoment(row.value(DateBoxes[i].column)), QDateTime(dates[i], QTime(0, 0)));
        QCOMPARE(row.value("CheckNumber").toInt(), 12);
        QCOMPARE(roll.count("CorMaster"), 2);

        // Listed by name again, while "Index By" still shows the ZIP code order.
        QCOMPARE(roll.lines(), (QStringList{QStringLiteral("%1 Aaron ").arg(member + 1),
                                            QStringLiteral("%1 n0 n11999").arg(member)}));
        // Only the list order is reset. The "Index By" choice is left as it was.
        QVERIFY(indexByItem(roll, QStringLiteral("Zip Code"))->isChecked());
        QCOMPARE(roll.window->CurrentMemberID, 0);
        QCOMPARE(roll.box("sedtLastName")->text(), QString());
    }

    // A member stored without Joined shows an empty box. Saving it stores 30 December 1899 at
    // midnight, and the box shows empty again after the member is picked once more.
    void missingJoinedShowsEmptyAndSavesDayZero()
    {
        Roll roll;
        QVariantMap stored = fullMember();
        stored.remove("Joined");
        const int member = roll.addMember(stored);
        roll.start();
        roll.pick(member);
        QCOMPARE(roll.box("sEdtJoinedOFD")->text(), QString());
        roll.click("BtnSave");
        QCOMPARE(storedMoment(roll.member(member).value("Joined")),
                 QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        roll.pick(member);
        QCOMPARE(roll.box("sEdtJoinedOFD")->text(), QString());
    }

    // Each row types text into one box after typing "Newtown" into Town. Refused rows must leave
    // the check number at fullMember's 7 and Town at its stored value, which shows that nothing at
    // all was saved.
    void saveValues_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("checkNumber");
        QTest::newRow("12") << "sEdtCheckNumber"
                            << "12" << true << 12;
        // Text with leading zeros is saved as 0, not as 12.
        QTest::newRow("leading zeros save 0") << "sEdtCheckNumber"
                                              << "0012" << true << 0;
        QTest::newRow("empty saves 0") << "sEdtCheckNumber"
                                       << "" << true << 0;
        QTest::newRow("largest") << "sEdtCheckNumber"
                                 << "2147483647" << true << 2147483647;
        // 9999999999 is above 2147483647, the largest signed 32-bit value, so the save is refused.
        QTest::newRow("beyond 32 bits") << "sEdtCheckNumber"
                                        << "9999999999" << false << 7;
        QTest::newRow("a date box holding no date") << "sEdtJoinCor"
                                                    << "not a day" << false << 7;
        // 2001 is not a leap year, so 29 February cannot be read as a date and the save is
        // refused.
        QTest::newRow("29 February of a common year") << "sEdtJoinCor"
                                                      << "2/29/01" << false << 7;
    }

    // An accepted save stores the values and clears the editor. A refused one files exactly one
    // error report quoting the typed text, shows no box, keeps the editor with all typing as it
    // was, and leaves no transaction open.
    void saveValues()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, saved);
        QFETCH(int, checkNumber);
        Roll roll;
        const int member = roll.addMember(fullMember());
        roll.start();
        roll.pick(member);
        roll.type("sEdtTown", QStringLiteral("Newtown"));
        roll.type(qPrintable(box), text);
        QCOMPARE(roll.box(qPrintable(box))->text(), text);
        roll.click("BtnSave");

        const QVariantMap row = roll.member(member);
        QCOMPARE(row.value("CheckNumber").toInt(), checkNumber);
        QCOMPARE(row.value("Town").toString(), saved ? QStringLiteral("Newtown") : QStringLiteral("Ostrin"));
        QVERIFY(roll.dialogs.boxes.isEmpty());
        if (saved) {
            QVERIFY(roll.dialogs.errorReports.isEmpty());
            QCOMPARE(roll.window->CurrentMemberID, 0);
        } else {
            QCOMPARE(roll.dialogs.errorReports.size(), 1);
            QVERIFY2(roll.dialogs.errorReports.first().contains(text),
                     qPrintable(roll.dialogs.errorReports.first()));
            QCOMPARE(roll.window->CurrentMemberID, member);
            QCOMPARE(roll.box(qPrintable(box))->text(), text);
            QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Newtown"));
            QCOMPARE(roll.editorButtons(), EditingButtons);
            QVERIFY(!roll.dm->FDConnection.inTransaction());
        }
    }

    // Runs the refused save both for a new member opened with Add and for an existing member that
    // was picked.
    void refusedSaveKeepsTheEditor_data()
    {
        QTest::addColumn<bool>("newMember");
        QTest::newRow("new member") << true;
        QTest::newRow("member shown") << false;
    }

    // A last name of 26 characters is refused with one plain Ok box reporting the 25-character
    // limit. The editor, its typed texts and the stored rows stay unchanged.
    void refusedSaveKeepsTheEditor()
    {
        QFETCH(bool, newMember);
        Roll roll;
        const int member = roll.addMember(fullMember());
        roll.start();
        if (newMember)
            roll.click("BtnAdd");
        else
            roll.pick(member);
        // One character past the 25-character limit named in the error text.
        const QString tooLong(26, u'x');
        roll.type("sedtLastName", tooLong);
        roll.type("sedtBenTelephone", QStringLiteral("555-0199"));
        const EditorState before = editorState(roll);
        // The telephone typed before the refused save must still be in its box afterwards, and
        // must be saved with the corrected name.
        roll.click("BtnSave");

        QCOMPARE(roll.dialogs.boxes.size(), 1);
        const ScriptedDialogs::Box shown = roll.dialogs.boxes.first();
        QCOMPARE(shown.kind, BoxKind::Plain);
        QCOMPARE(shown.buttons, BoxButtons(BoxButton::Ok));
        QVERIFY2(shown.text.startsWith(QStringLiteral("Corvane Error: ")), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(QStringLiteral("LastName is longer than 25 characters")),
                 qPrintable(shown.text));
        QCOMPARE(roll.box("sedtLastName")->text(), tooLong);
        QCOMPARE(roll.box("sedtBenTelephone")->text(), QStringLiteral("555-0199"));
        const EditorState after = editorState(roll);
        QCOMPARE(after.memberId, before.memberId);
        QCOMPARE(after.panels, before.panels);
        QCOMPARE(after.buttons, before.buttons);
        // The stored member keeps its last name whether the refused save would have updated it or
        // inserted a new row.
        QCOMPARE(roll.member(member).value(LastName).toString(), QStringLiteral("Hale"));
        QCOMPARE(roll.count("CorMaster"), 1);

        // The refused transaction is gone: a corrected save goes through.
        roll.type("sedtLastName", QStringLiteral("Hale-Brook"));
        roll.click("BtnSave");
        // The corrected save adds no box, and exactly one row holds the new last name. This holds
        // both for the updated member and for a newly inserted one.
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        QCOMPARE(
            roll.rows(QStringLiteral("select Phone from CorMaster where LastName = 'Hale-Brook'")).size(), 1);
    }

    // Delete with no member shown, here on a new member opened with Add, shows only a plain
    // warning and moves focus to the last name box. Nothing is deleted or recorded.
    void deleteWithoutMemberWarns()
    {
        Roll roll;
        roll.addMember(fullMember());
        roll.start();
        roll.click("BtnAdd");
        roll.click("BtnDelete");
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        QCOMPARE(roll.dialogs.boxes.first().kind, BoxKind::Plain);
        QCOMPARE(roll.dialogs.boxes.first().text,
                 QStringLiteral("Warning: You must select a MEMBER prior to deleting them!"));
        QCOMPARE(roll.window->focusWidget(), roll.box("sedtLastName"));
        QCOMPARE(roll.count("Deletions"), 0);
        QCOMPARE(roll.count("CorMaster"), 1);
    }

    // The answer is held as an int rather than a BoxButton. lastBox is matched as a prefix of the
    // text of the last box shown, which is the question itself when nothing follows it.
    void deletion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("lastBox"); // the last box shown, or the start of its text
        QTest::addColumn<bool>("deleted");
        const QString question = QStringLiteral("Do you want to DELETE the current MEMBER ?");
        // Cancel ends the deletion at the question.
        QTest::newRow("cancel") << int(BoxButton::Cancel) << "Moved away" << question << false;
        // Yes with an empty reason adds an error box after the question, and focus moves to the
        // reason box.
        QTest::newRow("empty reason") << int(BoxButton::Yes) << ""
                                      << "Corvane Error: Reason for Deletion must be filled!" << false;
        // Thirty-one characters are refused. The test checks only the start of the error text.
        QTest::newRow("reason longer than its column")
            << int(BoxButton::Yes) << QString(31, u'r') << "Corvane Error: " << false;
        // A reason of three blanks is accepted and the member is deleted.
        QTest::newRow("three blanks") << int(BoxButton::Yes) << "   " << question << true;
        QTest::newRow("a reason") << int(BoxButton::Yes) << "Moved to Florida" << question << true;
    }

    // The member has an unsaved Town edit and one document. After a Yes answer the deleted-date
    // box shows fixedNow()'s date even if the deletion is then refused. The document row is kept
    // in every case.
    void deletion()
    {
        QFETCH(int, answer);
        QFETCH(QString, reason);
        QFETCH(QString, lastBox);
        QFETCH(bool, deleted);
        Roll roll;
        const int member = roll.addMember(fullMember());
        const int other = roll.addMember({{LastName, "Other"}});
        roll.addDocument(member, QStringLiteral("/docs/kept.pdf"));
        roll.start();
        roll.pick(member);
        // The deletion record takes the Town typed in the editor, "Newtown", not the stored value.
        roll.type("sEdtTown", QStringLiteral("Newtown"));
        roll.type("sDeleteReason", reason);
        // The first box is always the Yes/Cancel question, so the scripted answer goes to it.
        roll.dialogs.setNextAnswer(BoxButton(answer));
        roll.click("BtnDelete");

        const ScriptedDialogs::Box question = roll.dialogs.boxes.first();
        QCOMPARE(question.kind, BoxKind::Custom);
        QCOMPARE(question.buttons, BoxButton::Yes | BoxButton::Cancel);
        QVERIFY2(roll.dialogs.boxes.last().text.startsWith(lastBox),
                 qPrintable(roll.dialogs.boxes.last().text));
        QVERIFY(roll.dialogs.errorReports.isEmpty());
        QCOMPARE(roll.box("sDateDeleted")->text(),
                 answer == int(BoxButton::Yes) ? dateText(fixedNow().date()) : QString());
        QCOMPARE(roll.count("Documents"), 1);

        // A deletion removes the member's row, lists only the other member, and writes one
        // Deletions row. That row's columns come from the editor, with the join dates as stored
        // and the deletion moment equal to fixedNow(), time included.
        if (deleted) {
            QCOMPARE(roll.dialogs.boxes.size(), 1);
            QVERIFY(roll.member(member).isEmpty());
            QCOMPARE(listedIds(roll), QList<int>{other});
            const auto records = roll.rows(QStringLiteral("select * from Deletions"));
            QCOMPARE(records.size(), 1);
            const QVariantMap record = records.first();
            // Keys are the Deletions column names in the case used in the table.
            const QVariantMap expected = {
                {"firstname", "Norma"},   {"Lastname", "Hale"}, {"lastaddress", "12 Elm Street"},
                {"LastTown", "Newtown"},  {"laststate", "NY"},  {"lastzip", "00517"},
                {"lastcomp", "Engine 2"}, {"Reason", reason},
            };
            for (auto it = expected.begin(); it != expected.end(); ++it)
                QCOMPARE(record.value(it.key()).toString(), it.value().toString());
            QCOMPARE(storedMoment(record.value("datejoin")).date(), QDate(1985, 6, 7));
            QCOMPARE(storedMoment(record.value("joincor")).date(), QDate(1990, 8, 9));
            QCOMPARE(storedMoment(record.value("DateDeleted")), fixedNow());
            QCOMPARE(editorState(roll).memberId, 0);
            QCOMPARE(editorState(roll).buttons, NoMemberButtons);
            QCOMPARE(roll.box("sedtLastName")->text(), QString());
        } else {
            // Without a deletion, the member and the whole editor stay as they were, the typed
            // reason included. No transaction is left open.
            QCOMPARE(roll.member(member).value(LastName).toString(), QStringLiteral("Hale"));
            QCOMPARE(roll.count("Deletions"), 0);
            QCOMPARE(roll.window->CurrentMemberID, member);
            QCOMPARE(roll.editorButtons(), EditingButtons);
            QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Newtown"));
            QCOMPARE(roll.box("sDeleteReason")->text(), reason);
            if (answer == int(BoxButton::Yes) && reason.isEmpty())
                QCOMPARE(roll.window->focusWidget(), roll.box("sDeleteReason"));
            QVERIFY(!roll.dm->FDConnection.inTransaction());
        }
    }
};

// This test needs a full application object, since it drives real widgets with mouse and key
// events.
QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
