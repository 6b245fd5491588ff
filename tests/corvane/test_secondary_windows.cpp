// The windows the roll opens: non-members, deleted members and the print options, driven as a
// volunteer would against a real database.

#include "ConflictBox.h"
#include "LocalTimeZone.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/Clock.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "corvane/SecondaryWindows.h"
#include "corvane/uDataModule.h"
#include "corvane/uDeletedMembers.h"
#include "corvane/uNonMembers.h"
#include "corvane/uPrintReports.h"
#include "database/Statements.h"
#include "gui/DateBox.h"
#include "gui/Look.h"
#include "reports/LabelStock.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// The seven edit boxes in the order boxTexts reads them and fillBoxes writes them: last name,
// first name, address, town, state, ZIP, company. Every seven-item list in these tests follows
// this order, for example {"Van der Berg", "Anna Maria", "", "Ostrin", "", "", ""}.
const char* const BoxNames[] = {"sedtLastName", "sedtFirstName", "sedtAddress", "sEdtTown",
                                "sedtState",    "sedtZipCode",   "sEdtCompany"};

// Reads column 0 of every row of the LBMembers model through data(), so each row is read in turn;
// each line starts with the ID and a space, as in "2 Andersen Karl".
QStringList listLines(const QWidget& window)
{
    QStringList lines;
    const QAbstractItemModel* model =
        window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"))->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines.append(model->index(row, 0).data().toString());
    return lines;
}

// Selects the line that starts with the ID and clicks it, as the mouse would.
void clickLine(QWidget& window, int id)
{
    auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
    const QStringList lines = listLines(window);
    for (int row = 0; row < lines.size(); ++row) {
        // The line must start with the ID and a space, so ID 1 matches "1 Van der Berg Anna Maria"
        // and never a line for ID 12.
        if (lines[row].startsWith(QString::number(id) + QLatin1Char(' '))) {
            const QModelIndex index = list->model()->index(row, 0);
            // The row is scrolled into view first, because a click only lands on a row whose
            // rectangle lies inside the viewport.
            list->scrollTo(index);
            // A real mouse click on the row's centre, so the window's own click handling loads the
            // boxes.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
    }
    QFAIL("no line with that ID");
}

QLineEdit* box(QWidget& window, const char* name)
{
    return window.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QPushButton* button(QWidget& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

QStringList boxTexts(QWidget& window)
{
    QStringList texts;
    for (const char* name : BoxNames)
        texts.append(box(window, name)->text());
    return texts;
}

// Fills as many boxes as texts are given, starting from the first in BoxNames; boxes past the last
// text keep what they had. At most seven texts may be passed.
void fillBoxes(QWidget& window, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i)
        box(window, BoxNames[i])->setText(texts.at(i));
}

// Enabled state of Add, Save, Delete.
QList<bool> editButtons(QWidget& window)
{
    return {button(window, "BtnAdd")->isEnabled(), button(window, "BtnSave")->isEnabled(),
            button(window, "BtnDelete")->isEnabled()};
}

// The name a control stands for in the window's tab order: a radio button stands for its group.
QString tabStopName(const QWidget* widget)
{
    // A missing focus widget is recorded as "(none)", so lost focus shows up in the compared list
    // instead of failing on a null pointer.
    if (!widget)
        return QStringLiteral("(none)");
    // Worked: focus on RadioGroup1Item0 is recorded as its parent's name, RadioGroup1, which is
    // how the print options' expected order names its groups.
    if (qobject_cast<const QRadioButton*>(widget) && widget->parentWidget())
        return widget->parentWidget()->objectName();
    return widget->objectName();
}

// Runs `step` on the modal window as soon as it is on show, inside its own event loop.
void whenOpen(QObject* context, std::function<void(QDialog&)> step)
{
    // Queued with a zero delay before the caller opens the window; the open call blocks in the
    // window's own event loop, and that loop runs this step once the window is up. Passing context
    // means the step is dropped if that object is destroyed first.
    QTimer::singleShot(0, context, [step] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(window);
        // Waits until the window is active so that later key presses reach it.
        QVERIFY(QTest::qWaitForWindowActive(window));
        step(*window);
        // Closing a window the step left open lets the blocking open call return, so the test does
        // not hang.
        if (window->isVisible())
            window->close();
    });
}

using Opener = void (*)(TDM&, Dialogs&, QWidget*);

} // namespace

class TestSecondaryWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ScriptedDialogs> dialogs;
    // Built from *dialogs, so cleanup drops it before dialogs, and both before env.
    std::unique_ptr<TDM> dm;

    // Each row becomes its values in column order, passed through displayText and joined with '|';
    // for example "3| Quinn|Daniel|15 Spring Lane|Ostrin|NY|00517|Westmoor FD", where the leading
    // space is part of the stored value.
    QStringList rows(const QString& sql)
    {
        Query q(dm->FDConnection, sql);
        q.open();
        QStringList result;
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int c = 0; c < q.fieldCount(); ++c)
                values.append(displayText(q.value(q.currentRow(), c)));
            result.append(values.join(QLatin1Char('|')));
        }
        return result;
    }

    // Runs one statement for its effect; used for seeding, for begin and commit around bulk
    // inserts, and for direct updates.
    void run(const QString& sql)
    {
        Query q(dm->FDConnection, sql);
        q.execute();
    }

    // Every call adds a new row with the same address, town, state, ZIP, company and deletion
    // time, so tests tell rows apart by name, reason and ID, which follows insertion order: 1, 2,
    // 3.
    void addDeletion(const QString& first, const QString& last, const QString& reason)
    {
        Query q(dm->FDConnection,
                QStringLiteral("insert into Deletions (firstname, Lastname, lastaddress, LastTown, "
                               "laststate, lastzip, lastcomp, Reason, DateDeleted) values (:F, :L, "
                               "'1 Main St', 'Ostrin', 'NY', '00517', 'Engine', :R, :D)"));
        q.bindText(QStringLiteral("F"), first);
        q.bindText(QStringLiteral("L"), last);
        q.bindText(QStringLiteral("R"), reason);
        q.bindDateTime(QStringLiteral("D"), QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)));
        q.execute();
    }

    // View Deleted Names or Non Members, created as the main window creates them.
    std::unique_ptr<QDialog> openListWindow(bool deletions)
    {
        // Each window type is created and given its creation call under that type's own name,
        // onCreate or oncreate.
        if (deletions) {
            auto frm = std::make_unique<TfrmDeletions>(*dm, *dialogs);
            frm->onCreate();
            return frm;
        }
        auto frm = std::make_unique<TfrmNonMembers>(*dm, *dialogs);
        frm->oncreate();
        return frm;
    }

private Q_SLOTS:
    void init()
    {
        // Every test gets a fresh database, with settings written for the paths r, b and d inside
        // the environment.
        env = std::make_unique<TestEnvironment>();
        env->writeSettings(env->createDatabase(), env->path("r"), env->path("b"), env->path("d"));
        dialogs = std::make_unique<ScriptedDialogs>();
        dm = std::make_unique<TDM>(*dialogs);
        // The data module is set up before any row is added, so the seed statements below run
        // through its connection.
        dm->OnCreate();
        // Seeds two non-members: ID 1 in Ostrin and ID 2 in Kellsburg. Most tests below click
        // these two IDs.
        run(QStringLiteral(
            "insert into NonMembers (last, first, Town) values ('Van der Berg', 'Anna Maria', 'Ostrin')"));
        run(QStringLiteral(
            "insert into NonMembers (last, first, Town) values ('Andersen', 'Karl', 'Kellsburg')"));
    }

    void cleanup()
    {
        // The clock a test set is cleared first, so a fixed time never carries into the next test.
        setClockForTesting({});
        dm.reset();
        dialogs.reset();
        env.reset();
    }

    void nonMembersListAndClickFindTheRowByItsId()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        // Listed by last name, not by ID, so Andersen (2) comes before Van der Berg (1).
        QCOMPARE(listLines(window), (QStringList{"2 Andersen Karl", "1 Van der Berg Anna Maria"}));
        // Before any line is chosen, Add, Save and Delete are all enabled; choosing a line
        // disables only Add.
        QCOMPARE(editButtons(window), (QList<bool>{true, true, true}));
        clickLine(window, 1);
        QCOMPARE(window.CurrentNonMemberID, 1);
        QCOMPARE(boxTexts(window), (QStringList{"Van der Berg", "Anna Maria", "", "Ostrin", "", "", ""}));
        QCOMPARE(editButtons(window), (QList<bool>{false, true, true}));
    }

    void nonMemberSaveInsertsOrUpdatesOnlyTheChosenRow()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        // Nothing is chosen, so Save inserts; the leading space of " Quinn" is stored as typed.
        fillBoxes(window, {" Quinn", "Daniel", "15 Spring Lane", "Ostrin", "NY", "00517", "Westmoor FD"});
        button(window, "BtnSave")->click();
        QCOMPARE(rows(QStringLiteral("select * from NonMembers where ID = 3")),
                 QStringList{"3| Quinn|Daniel|15 Spring Lane|Ostrin|NY|00517|Westmoor FD"});
        // After an insert all seven boxes are empty and only Add stays enabled.
        QCOMPARE(boxTexts(window), QStringList(7, QString()));
        QCOMPARE(editButtons(window), (QList<bool>{true, false, false}));

        // With ID 2 chosen, Save updates only that row: its town becomes Westmoor while IDs 1 and
        // 3 keep Ostrin.
        clickLine(window, 2);
        box(window, "sEdtTown")->setText(QStringLiteral("Westmoor"));
        button(window, "BtnSave")->click();
        QCOMPARE(rows(QStringLiteral("select ID, Town from NonMembers order by ID")),
                 (QStringList{"1|Ostrin", "2|Westmoor", "3|Ostrin"}));
        QCOMPARE(window.CurrentNonMemberID, 0);
        QVERIFY(dialogs->boxes.isEmpty());
    }

    void aRefusedNonMemberSaveKeepsWhatWasTyped()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        clickLine(window, 2);
        // Twenty-six characters in the last name, one more than the check on Last allows.
        const QStringList typed{QString(26, 'x'), "Karl", "", "Kellsburg", "", "", ""};
        fillBoxes(window, typed);
        button(window, "BtnSave")->click();
        QCOMPARE(dialogs->boxes.size(), 1);
        QCOMPARE(dialogs->boxes.first().kind, BoxKind::Plain);
        // The refusal is shown as one plain box that carries the database's message after "SYSTEM
        // Error: ".
        QCOMPARE(dialogs->boxes.first().text,
                 QStringLiteral("SYSTEM Error: CHECK constraint failed: Last is longer than 25 characters"));
        // The typed text stays in the boxes, ID 2 stays chosen, and the stored row keeps
        // "Andersen".
        QCOMPARE(boxTexts(window), typed);
        QCOMPARE(window.CurrentNonMemberID, 2);
        QCOMPARE(editButtons(window), (QList<bool>{false, true, true}));
        QCOMPARE(rows(QStringLiteral("select last from NonMembers where ID = 2")), QStringList{"Andersen"});
    }

    // Another desk changes or deletes the non-member between this window's loading and its save.
    void nonMemberSaveSeesTheOtherDesk_data()
    {
        QTest::addColumn<QString>("otherDesk");
        // Holds a BoxButton as an int; -1 means no answer is scripted, which is used when the row
        // is gone and nothing is asked.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("stored"); // Last|Town|Company of ID 2, or empty when gone
        QTest::addColumn<QStringList>("shown");
        const QString change = QStringLiteral("update NonMembers set Company = 'Other desk' where ID = 2");
        const QStringList typed{"Andersen", "Karl", "", "Westmoor", "", "", ""};
        // Yes overwrites with the boxes as they stand: Town becomes Westmoor, and Company, empty
        // in the boxes, replaces "Other desk"; the boxes are then cleared as after any save.
        QTest::newRow("changed there, overwrite")
            << change << int(BoxButton::Yes) << QStringList{"Andersen|Westmoor|"}
            << QStringList(7, QString());
        // No reloads the stored row into the boxes, "Other desk" included, and stores nothing.
        QTest::newRow("changed there, reload")
            << change << int(BoxButton::No) << QStringList{"Andersen|Kellsburg|Other desk"}
            << QStringList{"Andersen", "Karl", "", "Kellsburg", "", "", "Other desk"};
        // Cancel stores nothing and leaves the typed boxes as they were.
        QTest::newRow("changed there, keep typing")
            << change << int(BoxButton::Cancel) << QStringList{"Andersen|Kellsburg|Other desk"} << typed;
        // A change that only alters the case of the last name still counts as a change, so the
        // question is asked.
        QTest::newRow("only the case changed there")
            << QStringLiteral("update NonMembers set last = 'ANDERSEN' where ID = 2")
            << int(BoxButton::Cancel) << QStringList{"ANDERSEN|Kellsburg|"} << typed;
        // The row is gone: nothing is stored or asked, and the typed boxes stay.
        QTest::newRow("deleted there")
            << QStringLiteral("delete from NonMembers where ID = 2") << -1 << QStringList() << typed;
    }

    void nonMemberSaveSeesTheOtherDesk()
    {
        QFETCH(QString, otherDesk);
        QFETCH(int, answer);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, shown);
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        clickLine(window, 2);
        box(window, "sEdtTown")->setText(QStringLiteral("Westmoor"));
        {
            // Opened on the same database file under the connection name desk2, and closed at the
            // end of this block, before Save runs.
            Connection desk(QStringLiteral("desk2"));
            desk.setDatabasePath(dm->FDConnection.databasePath());
            desk.open();
            Query(desk, otherDesk).execute();
        }
        // An answer is scripted only for the rows that expect the question.
        if (answer >= 0)
            dialogs->setNextAnswer(BoxButton(answer));
        button(window, "BtnSave")->click();

        QCOMPARE(rows(QStringLiteral("select last, Town, Company from NonMembers where ID = 2")), stored);
        QCOMPARE(boxTexts(window), shown);
        // Every row ends with exactly one box: either the question or the report that the row is
        // gone.
        QCOMPARE(dialogs->boxes.size(), 1);
        const ScriptedDialogs::Box& box = dialogs->boxes.first();
        CORVANE_VERIFY_CONFLICT_BOX(box, answer >= 0, "SYSTEM Error: ");
        // Whatever the answer, no transaction is left open afterwards.
        QVERIFY(!dm->FDConnection.inTransaction());
    }

    // The non-member shown, changed or deleted at another desk while the window is open: shown as stored
    // when nothing was typed over it, otherwise told on the line under the boxes with the typed text
    // kept, all without a box. Another non-member's change leaves the boxes be. The next non-member
    // picked ends the notice.
    void theNonMemberShownFollowsTheOtherDesk_data()
    {
        QTest::addColumn<QString>("otherDesk");
        QTest::addColumn<bool>("typed");
        // The Town box's text at the end; "deleted, nothing typed" keeps Kellsburg, the value
        // loaded before the deletion.
        QTest::addColumn<QString>("town"); // shown afterwards
        // The notice line's text, empty where nothing is told.
        QTest::addColumn<QString>("told");
        const QString change = QStringLiteral("update NonMembers set Town = 'Elsewhere' where ID = 2");
        const QString removal = QStringLiteral("delete from NonMembers where ID = 2");
        const QString changed = QStringLiteral("This non-member was changed at another desk.");
        const QString deleted = QStringLiteral("This non-member was deleted at another desk.");
        QTest::newRow("changed, nothing typed") << change << false << "Elsewhere" << QString();
        QTest::newRow("changed, typed over") << change << true << "Westmoor" << changed;
        QTest::newRow("deleted, nothing typed") << removal << false << "Kellsburg" << deleted;
        QTest::newRow("deleted, typed over") << removal << true << "Westmoor" << deleted;
        QTest::newRow("another one changed")
            << QStringLiteral("update NonMembers set Town = 'Elsewhere' where ID = 1") << true << "Westmoor"
            << QString();
    }

    void theNonMemberShownFollowsTheOtherDesk()
    {
        QFETCH(QString, otherDesk);
        QFETCH(bool, typed);
        QFETCH(QString, town);
        QFETCH(QString, told);
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        clickLine(window, 2);
        if (typed)
            box(window, "sEdtTown")->setText(QStringLiteral("Westmoor"));
        // The notice under the boxes; every row needs it to exist.
        const auto* notice = window.findChild<QLabel*>(QStringLiteral("sLabelOtherDesk"));
        QVERIFY(notice);
        {
            Connection desk(QStringLiteral("desk2"));
            desk.setDatabasePath(dm->FDConnection.databasePath());
            desk.open();
            Query(desk, otherDesk).execute();
        }
        // The list follows the other desk first; the boxes with it.
        QTRY_COMPARE_WITH_TIMEOUT(listLines(window).size(),
                                  otherDesk == u"delete from NonMembers where ID = 2" ? 1 : 2, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(box(window, "sEdtTown")->text(), town, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), told, 1000);
        // Waits a further 700 ms and checks again, so a state that only passes by on its way to
        // another would fail.
        QTest::qWait(700);
        QCOMPARE(box(window, "sEdtTown")->text(), town);
        QCOMPARE(notice->text(), told);
        // No statement here touches the last name, and ID 2 stays current even when its row is
        // gone.
        QCOMPARE(box(window, "sedtLastName")->text(), QStringLiteral("Andersen"));
        QCOMPARE(window.CurrentNonMemberID, 2);
        // Nothing in this test may open any box.
        QCOMPARE(dialogs->transcript, QStringList());

        // In the typed rows, leaving the typed entry for ID 1 is answered with Discard.
        if (typed)
            dialogs->setNextAnswer(BoxButton::Discard);
        clickLine(window, 1);
        QCOMPARE(window.CurrentNonMemberID, 1);
        // Picking another non-member clears the notice.
        QCOMPARE(notice->text(), QString());
    }

    // Reading the picked non-member fails (the table is away for a moment): the one shown stays in the
    // boxes and highlighted, and Save then stores it, not the one picked.
    void aFailedNonMemberLoadChangesNothing()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        clickLine(window, 1);
        box(window, "sEdtTown")->setText(QStringLiteral("Westmoor"));
        // Each call opens its own desk2 connection on the same file and closes it on return.
        const auto atOtherDesk = [this](const QString& sql) {
            Connection desk(QStringLiteral("desk2"));
            desk.setDatabasePath(dm->FDConnection.databasePath());
            desk.open();
            Query(desk, sql).execute();
        };
        // Renaming the table away makes reading the next picked non-member fail.
        atOtherDesk(QStringLiteral("alter table NonMembers rename to NonMembersAway"));
        // Town was typed for ID 1, so leaving it is answered with Discard before the load is
        // tried.
        dialogs->setNextAnswer(BoxButton::Discard);
        clickLine(window, 2);
        // Renamed back at once, so the Save below finds the table again.
        atOtherDesk(QStringLiteral("alter table NonMembersAway rename to NonMembers"));

        // The failed read is reported once as an error; ID 1 stays current, in the boxes and as
        // the only highlighted line.
        QCOMPARE(dialogs->errorReports.size(), 1);
        QCOMPARE(window.CurrentNonMemberID, 1);
        QCOMPARE(box(window, "sedtLastName")->text(), QStringLiteral("Van der Berg"));
        const QModelIndexList highlighted = window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"))
                                                ->selectionModel()
                                                ->selectedIndexes();
        QCOMPARE(highlighted.size(), 1);
        QVERIFY(highlighted.first().data().toString().startsWith(QLatin1String("1 ")));
        button(window, "BtnSave")->click();
        // Worked: in ID order, ID 1 now reads Westmoor, the town typed for the member still shown,
        // while ID 2 keeps Kellsburg.
        QCOMPARE(rows(QStringLiteral("select Town from NonMembers order by ID")),
                 (QStringList{"Westmoor", "Kellsburg"}));
    }

    void nonMemberDelete()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        // After Add nothing is chosen, so Delete only warns.
        button(window, "BtnAdd")->click();
        button(window, "BtnDelete")->click();
        QCOMPARE(dialogs->boxTexts(),
                 QStringList{"Warning: You must select a NONMEMBER prior to deleting them!"});

        clickLine(window, 1);
        // Cleared so that the first box below is the confirmation, not the warning.
        dialogs->clear();
        dialogs->setNextAnswer(BoxButton::Cancel);
        button(window, "BtnDelete")->click();
        // The confirmation is a custom box offering Yes and Cancel; Cancel removes nothing and
        // keeps ID 1 in the boxes.
        QCOMPARE(dialogs->boxes.first().kind, BoxKind::Custom);
        QCOMPARE(dialogs->boxes.first().text,
                 QStringLiteral("Do you want to DELETE the current NONMEMBER ?"));
        QCOMPARE(dialogs->boxes.first().buttons, BoxButton::Yes | BoxButton::Cancel);
        QCOMPARE(rows(QStringLiteral("select ID from NonMembers")).size(), 2);
        QCOMPARE(window.CurrentNonMemberID, 1);
        QCOMPARE(box(window, "sedtLastName")->text(), QStringLiteral("Van der Berg"));

        dialogs->setNextAnswer(BoxButton::Yes);
        button(window, "BtnDelete")->click();
        // Yes removes ID 1 from the table and the list, resets the chosen ID to 0, and leaves only
        // Add enabled.
        QCOMPARE(rows(QStringLiteral("select ID from NonMembers")), QStringList{"2"});
        QCOMPARE(listLines(window), QStringList{"2 Andersen Karl"});
        QCOMPARE(window.CurrentNonMemberID, 0);
        QCOMPARE(editButtons(window), (QList<bool>{true, false, false}));
    }

    // Another desk removed the non-member first: the user is told, and the list no longer shows it.
    void deletingANonMemberAnotherDeskRemovedIsReported()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        clickLine(window, 1);
        {
            Connection desk(QStringLiteral("desk2"));
            desk.setDatabasePath(dm->FDConnection.databasePath());
            desk.open();
            Query(desk, QStringLiteral("delete from NonMembers where ID = 1")).execute();
        }
        // The user still confirms; the box that follows reports that the row was already gone.
        dialogs->setNextAnswer(BoxButton::Yes);
        button(window, "BtnDelete")->click();
        QCOMPARE(dialogs->boxTexts(),
                 (QStringList{"Do you want to DELETE the current NONMEMBER ?",
                              "SYSTEM Error: This non-member was already deleted at another desk. Nothing "
                              "was deleted."}));
        // The list is read again, so the removed line is gone and nothing stays chosen.
        QCOMPARE(listLines(window), QStringList{"2 Andersen Karl"});
        QCOMPARE(window.CurrentNonMemberID, 0);
        QCOMPARE(editButtons(window), (QList<bool>{true, false, false}));
        QVERIFY(!dm->FDConnection.inTransaction());
    }

    // The lists read their lines as they are shown; read in any order they are the lines of the whole
    // table listed by name at once (equal names by number, no name first, names of any case together).
    void aLongListShowsEveryLineOfTheTableByName_data()
    {
        QTest::addColumn<bool>("deletions");
        QTest::newRow("non-members") << false;
        QTest::newRow("deleted members") << true;
    }

    void aLongListShowsEveryLineOfTheTableByName()
    {
        QFETCH(bool, deletions);
        // The two tables name their name columns differently: Last and First, against Lastname and
        // firstname.
        const QString table = deletions ? QStringLiteral("Deletions") : QStringLiteral("NonMembers");
        const QString last = deletions ? QStringLiteral("Lastname") : QStringLiteral("Last");
        const QString first = deletions ? QStringLiteral("firstname") : QStringLiteral("First");
        // The names include equal names in different case, a null, an empty text, an accented name
        // and a name with a space.
        const QVariantList names = {"Smith",  "smith",    QVariant(), "", QStringLiteral("Émile"),
                                    "Abbott", "Van Buren"};
        // The 1300 inserts run in one transaction.
        run(QStringLiteral("begin"));
        for (int i = 0; i < 1300; ++i) {
            Query add(dm->FDConnection,
                      QStringLiteral("insert into %1 (%2, %3) values (:L, :F)").arg(table, last, first));
            const QVariant lastName = names.at((i * 7) % names.size());
            const QVariant firstName = names.at((i * 3) % names.size());
            lastName.isNull() ? add.bindText(QStringLiteral("L"), QString())
                              : add.bindText(QStringLiteral("L"), lastName.toString());
            add.bindText(QStringLiteral("F"), firstName.toString());
            add.execute();
            if (lastName.isNull())
                run(QStringLiteral("update %1 set %2 = null where %2 = ''").arg(table, last));
        }
        run(QStringLiteral("commit"));
        QStringList expected;
        // The expected lines come from one query over the whole table, ordered by last name, first
        // name and ID through the connection's statement dialect, with '|' turned into spaces so
        // they read like list lines, such as "2 Andersen Karl" for non-members.
        for (const QString& row :
             rows(QStringLiteral("select ID, %2, %3 from %1").arg(table, last, first) +
                  StatementDialect(dm->FDConnection).orderBy({last, first, QStringLiteral("ID")})))
            expected.append(QString(row).replace(u'|', u' '));

        // The window opens only after all rows exist, so it must list them all.
        const std::unique_ptr<QDialog> window = openListWindow(deletions);
        const QAbstractItemModel* model =
            window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers"))->model();
        QCOMPARE(model->rowCount(), expected.size());
        // Rows are first read out of order, from the end, then 700, 300 and 0, then every third
        // from the end, before any row is read in order.
        QStringList shown(expected.size());
        for (int row : {int(expected.size()) - 1, 700, 300, 0})
            shown[row] = model->index(row, 0).data().toString();
        for (int row = int(expected.size()) - 1; row >= 0; row -= 3)
            shown[row] = model->index(row, 0).data().toString();
        // Every line read in order must equal the expected one, and so must the lines read out of
        // order.
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(model->index(row, 0).data().toString(), expected.at(row));
        for (int row = int(expected.size()) - 1; row >= 0; row -= 3)
            QCOMPARE(shown.at(row), expected.at(row));

        // Typing into the list finds what searching every line finds.
        QStringListModel everyLine(expected);
        const QString someone = expected.at(500).section(u' ', 0, 1);
        for (const QString& text :
             {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("129"), QStringLiteral("1301"),
              QStringLiteral("0"), QStringLiteral("Smith"), QStringLiteral("7 "), QStringLiteral("7x"),
              someone.toUpper(), someone + u'~', QString()}) {
            // Searches start at the first row, a middle row and the last row, so wrapping past the
            // end is exercised.
            for (int from : {0, 640, int(expected.size()) - 1}) {
                // Each search asks for one hit, with wrap, without wrap, and once case-sensitive.
                for (const Qt::MatchFlags flags :
                     {Qt::MatchStartsWith | Qt::MatchWrap, Qt::MatchFlags(Qt::MatchStartsWith),
                      Qt::MatchStartsWith | Qt::MatchWrap | Qt::MatchCaseSensitive}) {
                    const QModelIndexList found =
                        model->match(model->index(from, 0), Qt::DisplayRole, text, 1, flags);
                    const QModelIndexList wanted =
                        everyLine.match(everyLine.index(from, 0), Qt::DisplayRole, text, 1, flags);
                    // A search without a hit counts as row -1 on both sides.
                    QCOMPARE(found.isEmpty() ? -1 : found.first().row(),
                             wanted.isEmpty() ? -1 : wanted.first().row());
                }
            }
        }
    }

    // Another desk adds a non-member while the window is open: once the list reads lines it has not
    // read yet, it is listed again and shows the table as it stands, never a line too few.
    void aChangeAtAnotherDeskListsTheNonMembersAgain()
    {
        run(QStringLiteral("begin"));
        // 400 more rows named "Member 000" to "Member 399", padded to three digits so they list in
        // number order; with the two seeded rows this gives 402 lines.
        for (int i = 0; i < 400; ++i)
            run(QStringLiteral("insert into NonMembers (last, first) values ('Member %1', 'Pat')")
                    .arg(i, 3, 10, QChar(u'0')));
        run(QStringLiteral("commit"));
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        const QAbstractItemModel* model =
            window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"))->model();
        // All 402 lines are listed before the other desk acts.
        QCOMPARE(model->rowCount(), 402);
        {
            Connection desk(QStringLiteral("desk2"));
            desk.setDatabasePath(dm->FDConnection.databasePath());
            desk.open();
            Query(desk, QStringLiteral("insert into NonMembers (last, first) values ('Zimmer', 'Ann')"))
                .execute();
        }
        model->index(401, 0).data();
        QTRY_COMPARE(model->rowCount(), 403);
        // Worked: "Zimmer" sorts after every "Member" line and after "Van der Berg", so the new
        // row, ID 403, comes last, and Andersen stays first.
        QCOMPARE(listLines(window).last(), QStringLiteral("403 Zimmer Ann"));
        QCOMPARE(listLines(window).first(), QStringLiteral("2 Andersen Karl"));
    }

    // The deleted members' window shows, and prints, the deletions there were when it opened.
    void aDeletionAtAnotherDeskWhileTheWindowIsOpenIsNotListedNorPrinted()
    {
        addDeletion(QStringLiteral("Doris"), QStringLiteral("Palmer"), QStringLiteral("Deceased"));
        TfrmDeletions window(*dm, *dialogs);
        window.onCreate();
        // Added after the window was created, so neither the list nor the print may show it.
        addDeletion(QStringLiteral("Adam"), QStringLiteral("Abbott"), QStringLiteral("Moved"));
        QCOMPARE(listLines(window), QStringList{"1 Palmer Doris"});
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->reports.size(), 1);
        const QString printed = dialogs->reports.first().texts(0).join(u' ');
        QVERIFY(printed.contains(QStringLiteral("Palmer")));
        QVERIFY(!printed.contains(QStringLiteral("Abbott")));
    }

    void printingAfterASaveShowsTheSavedPerson()
    {
        TfrmNonMembers window(*dm, *dialogs);
        window.oncreate();
        // This print happens before the save, so it cannot show Moreau.
        button(window, "BtnPrint")->click();
        fillBoxes(window, {"Moreau", "Claire", "", "", "", "", "Honorary"});
        button(window, "BtnSave")->click();
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->reports.size(), 2);
        QVERIFY(!dialogs->reports.at(0).texts(0).contains(QStringLiteral("Moreau")));
        // The second print shows the person just saved, with the company included.
        QVERIFY(dialogs->reports.at(1).texts(0).contains(QStringLiteral("Moreau")));
        QVERIFY(dialogs->reports.at(1).texts(0).contains(QStringLiteral("Honorary")));
    }

    void everyOpeningStartsAfresh()
    {
        // First opening: choose a non-member, then close. Second: save right away, which inserts.
        QTimer::singleShot(0, this, [this] {
            // Runs inside the first opening's event loop; the line chosen here must not carry into
            // the next opening.
            auto* window = qobject_cast<TfrmNonMembers*>(QApplication::activeModalWidget());
            QVERIFY(window);
            clickLine(*window, 1);
            button(*window, "BtnClose")->click();
        });
        openNonMembersWindow(*dm, *dialogs, nullptr);
        QTimer::singleShot(0, this, [this] {
            auto* window = qobject_cast<TfrmNonMembers*>(QApplication::activeModalWidget());
            QVERIFY(window);
            // The second opening starts with nothing chosen, so the Save below inserts ID 3
            // instead of changing ID 1.
            QCOMPARE(window->CurrentNonMemberID, 0);
            box(*window, "sedtLastName")->setText(QStringLiteral("Quinn"));
            button(*window, "BtnSave")->click();
            button(*window, "BtnClose")->click();
        });
        openNonMembersWindow(*dm, *dialogs, nullptr);
        QCOMPARE(rows(QStringLiteral("select ID, last from NonMembers order by ID")),
                 (QStringList{"1|Van der Berg", "2|Andersen", "3|Quinn"}));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aFailingCreationHandlerStillOpensTheWindow_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("non-members") << 0;
        QTest::newRow("deleted members") << 1;
        QTest::newRow("print options") << 2;
    }

    void aFailingCreationHandlerStillOpensTheWindow()
    {
        QFETCH(int, which);
        // With the connection closed, the chosen window's creation handler fails.
        dm->FDConnection.close();
        bool shown = false;
        // Runs inside the window's event loop, records whether a modal window opened at all, then
        // closes it.
        QTimer::singleShot(0, this, [&] {
            QWidget* window = QApplication::activeModalWidget();
            shown = window != nullptr;
            if (window)
                window->close();
        });
        // All three openers share one signature, so an index picks one.
        const decltype(&openNonMembersWindow) openers[] = {openNonMembersWindow, openDeletedMembersWindow,
                                                           openPrintReportsWindow};
        openers[which](*dm, *dialogs, nullptr);
        QVERIFY(shown);
        // The failure is reported once, with a message mentioning "not open".
        QCOMPARE(dialogs->errorReports.size(), 1);
        QVERIFY(dialogs->errorReports.first().contains(QStringLiteral("not open")));
    }

    void aFailingHandlerIsReportedOnceAndTheWindowGoesOn_data()
    {
        QTest::addColumn<bool>("deletions");
        QTest::addColumn<QString>("control");
        QTest::newRow("non-members: print") << false << "BtnPrint";
        QTest::newRow("non-members: a line chosen") << false << "LBMembers";
        QTest::newRow("deleted members: a line chosen") << true << "LBMembers";
    }

    void aFailingHandlerIsReportedOnceAndTheWindowGoesOn()
    {
        QFETCH(bool, deletions);
        QFETCH(QString, control);
        // One deletion exists, so the deleted members' list has a line with ID 1 to click.
        addDeletion(QStringLiteral("Doris"), QStringLiteral("Palmer"), QStringLiteral("Deceased"));
        const std::unique_ptr<QDialog> window = openListWindow(deletions);
        // Closed after the window opened, so creation succeeds and only the handler run next
        // fails.
        dm->FDConnection.close();
        if (control == QLatin1String("LBMembers"))
            clickLine(*window, deletions ? 1 : 2);
        else
            button(*window, "BtnPrint")->click();
        QCOMPARE(dialogs->errorReports.size(), 1);
        QVERIFY(dialogs->errorReports.first().contains(QStringLiteral("not open")));
        button(*window, "BtnClose")->click();
        // Closing the window adds no second report.
        QCOMPARE(dialogs->errorReports.size(), 1);
    }

    void theKeyboardChoosesALineAsTheMouseDoes_data()
    {
        QTest::addColumn<bool>("deletions");
        QTest::newRow("non-members") << false;
        QTest::newRow("deleted members") << true;
    }

    void theKeyboardChoosesALineAsTheMouseDoes()
    {
        QFETCH(bool, deletions);
        // Two deletions with the same names as the two seeded non-members; Andersen's town is set
        // to Kellsburg so that both lists show Andersen in Kellsburg first and Van der Berg in
        // Ostrin second.
        addDeletion(QStringLiteral("Bob"), QStringLiteral("Andersen"), QStringLiteral("Moved"));
        addDeletion(QStringLiteral("Anna Maria"), QStringLiteral("Van der Berg"), QStringLiteral("Moved"));
        run(QStringLiteral("update Deletions set LastTown = 'Kellsburg' where id = 1"));
        const Opener open = deletions ? openDeletedMembersWindow : openNonMembersWindow;
        whenOpen(this, [&](QDialog& window) {
            auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
            // Click the first line, go back to the list and press Down, then Home.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 0)).center());
            QCOMPARE(box(window, "sEdtTown")->text(), QStringLiteral("Kellsburg"));
            list->setFocus();
            // Down chooses the second line, Van der Berg in Ostrin, as a click would.
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(box(window, "sedtLastName")->text(), QStringLiteral("Van der Berg"));
            QCOMPARE(box(window, "sEdtTown")->text(), QStringLiteral("Ostrin"));
            list->setFocus();
            // Home goes back to the first line, Andersen.
            QTest::keyClick(list, Qt::Key_Home);
            QCOMPARE(box(window, "sedtLastName")->text(), QStringLiteral("Andersen"));
            if (!deletions) {
                // In the non-members window Andersen is ID 2; deleting it with Yes leaves only Van
                // der Berg stored.
                QCOMPARE(qobject_cast<TfrmNonMembers*>(&window)->CurrentNonMemberID, 2);
                dialogs->setNextAnswer(BoxButton::Yes);
                button(window, "BtnDelete")->click();
            }
        });
        open(*dm, *dialogs, nullptr);
        if (!deletions)
            QCOMPARE(rows(QStringLiteral("select last from NonMembers")), QStringList{"Van der Berg"});
    }

    void enterDoesNothingAndEscapeNeverDropsWhatWasTyped_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("control");
        QTest::newRow("non-members") << 0 << "sedtLastName";
        QTest::newRow("deleted members") << 1 << "sedtLastName";
        // The print options window has no text box, so a radio button takes the keys.
        QTest::newRow("print options") << 2 << "RadioGroup1Item0";
    }

    void enterDoesNothingAndEscapeNeverDropsWhatWasTyped()
    {
        QFETCH(int, which);
        QFETCH(QString, control);
        addDeletion(QStringLiteral("Doris"), QStringLiteral("Palmer"), QStringLiteral("Deceased"));
        const Opener openers[] = {openNonMembersWindow, openDeletedMembersWindow, openPrintReportsWindow};
        bool closedByEscape = false;
        whenOpen(this, [&](QDialog& window) {
            // Focus goes to the named control, and "Quinn" is typed into it when it is a text box.
            auto* target = window.findChild<QWidget*>(control);
            target->setFocus();
            auto* edit = qobject_cast<QLineEdit*>(target);
            if (edit)
                QTest::keyClicks(edit, QStringLiteral("Quinn"));
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                // In a text box, none of Return, Enter or Escape may close the window or change
                // the typed text; on the radio button, Return and Enter leave the window open and
                // Escape closes it.
                QTest::keyClick(target, key);
                if (edit) {
                    QVERIFY2(window.isVisible(), "a key dropped the typed entry");
                    QCOMPARE(edit->text(), QStringLiteral("Quinn"));
                } else if (key != Qt::Key_Escape) {
                    QVERIFY(window.isVisible());
                }
            }
            if (edit) {
                // With nothing typed left, Escape closes the window.
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClick(edit, Qt::Key_Escape);
            }
            // Recorded for every window type; each one must end closed by Escape.
            closedByEscape = !window.isVisible();
        });
        openers[which](*dm, *dialogs, nullptr);
        QVERIFY(closedByEscape);
        // Neither key saved or printed anything: there is no box, no report, and still two
        // non-members.
        QVERIFY(dialogs->boxes.isEmpty());
        QVERIFY(dialogs->reports.isEmpty());
        QCOMPARE(rows(QStringLiteral("select count(*) from NonMembers")), QStringList{"2"});
    }

    void eachWindowOpensOnItsFirstControlAndTabsInItsOrder_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("order");
        // Each list starts with the control that has focus when the window opens and ends where
        // Tab wraps back to it; a radio group appears under its group's name.
        QTest::newRow("non-members") << 0 << QStringList{"sedtFirstName", "sedtLastName", "sedtAddress",
                                                         "sEdtTown",      "sedtState",    "sedtZipCode",
                                                         "sEdtCompany",   "BtnAdd",       "BtnSave",
                                                         "BtnDelete",     "BtnPrint",     "BtnClose",
                                                         "LBMembers",     "sedtFirstName"};
        // The deleted members' window opens on its list.
        QTest::newRow("deleted members")
            << 1 << QStringList{"LBMembers",    "BtnPrint",      "BtnClose", "sEdtCompany",
                                "sedtLastName", "sedtFirstName", "sEdtTown", "sedtState",
                                "sedtZipCode",  "sedtAddress",   "LBMembers"};
        // The print options window opens on Close.
        QTest::newRow("print options")
            << 2 << QStringList{"BtnClose",    "BtnPrint",    "RadioGroup1", "RadioGroup2", "PrintDate",
                                "RadioGroup3", "RadioGroup4", "LBMembers",   "BtnClose"};
    }

    void eachWindowOpensOnItsFirstControlAndTabsInItsOrder()
    {
        QFETCH(int, which);
        QFETCH(QStringList, order);
        const Opener openers[] = {openNonMembersWindow, openDeletedMembersWindow, openPrintReportsWindow};
        QStringList visited;
        whenOpen(this, [&](QDialog&) {
            // One focus name is recorded per entry, with a Tab after each, so the last name
            // recorded is where order.size() - 1 Tabs lead.
            for (qsizetype i = 0; i < order.size(); ++i) {
                visited.append(tabStopName(QApplication::focusWidget()));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        });
        openers[which](*dm, *dialogs, nullptr);
        QCOMPARE(visited, order);
        QVERIFY(dialogs->boxes.isEmpty());
    }

    void printOptionsCaptionsFitTheirRoom()
    {
        // The program's look: Tahoma where it is installed, else the font that stands in for it.
        Look::applySkin(*qApp, Look::ActiveSkin);
        // The style sheet is reset when the test ends, even when a check fails first.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        TfrmPrintReports window(*dm, *dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* label = window.findChild<QLabel*>(QStringLiteral("Label1"));
        // Label1 keeps a fixed place and size, 88 by 13 at (456, 24), and its text must fit
        // inside.
        QCOMPARE(label->geometry(), QRect(456, 24, 88, 13));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
        // Every radio button's preferred width must fit within its given width.
        for (const QRadioButton* radio : window.findChildren<QRadioButton*>())
            QVERIFY2(radio->sizeHint().width() <= radio->width(), qPrintable(radio->text()));
    }

    void deletedMembersListClickAndTypedTextIsNeverStored()
    {
        addDeletion(QStringLiteral("Harold"), QStringLiteral("Whitcomb"), QStringLiteral("Moved"));
        addDeletion(QStringLiteral("Doris"), QStringLiteral("Palmer"), QStringLiteral("Deceased"));
        addDeletion(QStringLiteral("Harold"), QStringLiteral("Whitcomb"), QStringLiteral("Resigned"));
        TfrmDeletions window(*dm, *dialogs);
        window.onCreate();
        // Worked: sorted by last name and then by ID, so Palmer (2) comes first and the two
        // Whitcomb Harold rows follow as 1 and 3.
        QCOMPARE(listLines(window),
                 (QStringList{"2 Palmer Doris", "1 Whitcomb Harold", "3 Whitcomb Harold"}));
        clickLine(window, 3);
        QCOMPARE(boxTexts(window),
                 (QStringList{"Whitcomb", "Harold", "1 Main St", "Ostrin", "NY", "00517", "Engine"}));
        // The town is changed but never saved; picking ID 2 then shows Palmer's stored town, and
        // no row ever gets "typed".
        box(window, "sEdtTown")->setText(QStringLiteral("typed"));
        clickLine(window, 2);
        QCOMPARE(box(window, "sEdtTown")->text(), QStringLiteral("Ostrin"));
        QCOMPARE(box(window, "sedtLastName")->text(), QStringLiteral("Palmer"));
        QCOMPARE(rows(QStringLiteral("select count(*) from Deletions where LastTown = 'typed'")),
                 QStringList{"0"});
    }

    void deletedMembersPrintTheRowsLoadedAtCreation()
    {
        TfrmDeletions window(*dm, *dialogs);
        window.onCreate();
        // Opened on an empty table; the deletion is added only afterwards.
        QVERIFY(listLines(window).isEmpty());
        addDeletion(QStringLiteral("Doris"), QStringLiteral("Palmer"), QStringLiteral("Deceased"));
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->reports.size(), 1);
        const PreparedReport& report = dialogs->reports.first();
        QCOMPARE(report.pageCount(), 1);
        // The print holds what was loaded at creation: one page, a total of 0, and no Palmer.
        QVERIFY(report.texts(0).contains(QStringLiteral("TOTAL RECORDS: 0")));
        QVERIFY(!report.texts(0).contains(QStringLiteral("Palmer")));

        // A new window loads the deletion, so its print shows the name, the reason and a total of
        // 1.
        TfrmDeletions reopened(*dm, *dialogs);
        reopened.onCreate();
        button(reopened, "BtnPrint")->click();
        const QStringList texts = dialogs->reports.last().texts(0);
        QVERIFY(texts.contains(QStringLiteral("Palmer")));
        QVERIFY(texts.contains(QStringLiteral("Deceased")));
        QVERIFY(texts.contains(QStringLiteral("TOTAL RECORDS: 1")));
    }

    // A removal on a day without a local midnight prints as that date, not as the stored text.
    void deletedMembersPrintDaysWithoutMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        // One row for each zone and date listed in ZonesWithoutMidnight.
        for (const ZoneWithoutMidnight& gap : ZonesWithoutMidnight)
            QTest::newRow(gap.zone) << QByteArray(gap.zone) << QDate(gap.year, gap.month, gap.day);
    }

    void deletedMembersPrintDaysWithoutMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const LocalTimeZone local(zone);
        Query q(dm->FDConnection, QStringLiteral("insert into Deletions (Lastname, DateDeleted) values "
                                                 "('Palmer', :D)"));
        // Stored as text with a midnight time on that day.
        q.bindText(QStringLiteral("D"), day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
        q.execute();
        TfrmDeletions window(*dm, *dialogs);
        window.onCreate();
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->reports.size(), 1);
        const QList<const PreparedItem*> printed =
            dialogs->reports.first().itemsOf(0, QStringLiteral("frxDBDataset1DateDeleted"));
        QCOMPARE(printed.size(), 1);
        const QLocale system = QLocale::system();
        // Expected: the date alone, in the system locale, with a four-digit year.
        QCOMPARE(printed.first()->text, system.toString(day, fourDigitYearDateFormat(system)));
    }

    void printOptionsStartEmptyWithTodayAndTheMembersByName()
    {
        // A fixed "today" for the print date.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30)); });
        // Smith has a join date in 1998; Adams has none and has Cards set.
        run(QStringLiteral("insert into CorMaster (LastName, Firstname, JoinCor) values "
                           "('Smith', 'John', '1998-06-01T00:00:00.000')"));
        run(QStringLiteral(
            "insert into CorMaster (LastName, Firstname, Cards) values ('Adams', 'Ruth', true)"));
        // The data module's member query is reopened sorted by ZIP; the window's list does not
        // follow that order.
        dm->FDGetMembers.setSql(
            QStringLiteral("Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards "
                           "from cormaster order by zip ASC"));
        dm->FDGetMembers.open();

        TfrmPrintReports window(*dm, *dialogs);
        window.OnCreate();
        // Listed by last name; Smith's line ends with his join year 1998 right after the first
        // name, while Adams, who has no join date, gets nothing there.
        QCOMPARE(listLines(window), (QStringList{"2 Adams Ruth", "1 Smith John1998"}));
        const auto* printDate = window.findChild<QDateEdit*>(QStringLiteral("PrintDate"));
        QCOMPARE(printDate->date(), QDate(2026, 12, 16));
        // Shown in the default locale with DateBox's display format, which must give a four-digit
        // year.
        QCOMPARE(printDate->text(), QLocale().toString(QDate(2026, 12, 16), DateBox::displayFormat()));
        QVERIFY2(printDate->text().contains(QLatin1String("2026")), qPrintable(printDate->text()));
        const auto radios = window.findChildren<QRadioButton*>();
        // All 25 radio buttons start unchecked.
        QCOMPARE(radios.size(), 25);
        for (const QRadioButton* radio : radios)
            QVERIFY2(!radio->isChecked(), qPrintable(radio->text()));
        const QStringList groups{"Main Print Options", "Print Options", "Select Company for Report",
                                 "Additional Print Options"};
        for (int i = 0; i < groups.size(); ++i)
            QCOMPARE(window.findChild<QGroupBox*>(QStringLiteral("RadioGroup%1").arg(i + 1))->title(),
                     groups.at(i));

        // Checking the first radio button alone is enough to print the master list without any
        // box.
        radios.first()->setChecked(true);
        button(window, "BtnPrint")->click();
        QVERIFY(dialogs->boxes.isEmpty());
        QCOMPARE(dialogs->reports.size(), 1);
        QCOMPARE(dialogs->reports.first().name(), QStringLiteral("MasterList"));
    }

    // Which option "Print Report" prints: the member's own, else the print options', else the main
    // options', narrowed to the company chosen.
    void printReportChoosesByPrecedence_data()
    {
        // Each entry is the index of the radio button chosen within that group, counted among the
        // group's radio buttons.
        QTest::addColumn<QList<int>>("chosen"); // item of groups 1 to 4, -1 for none
        QTest::addColumn<bool>("memberSelected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("subtitle");
        // With no option chosen, or only a company, nothing prints and a plain box asks for a
        // choice.
        QTest::newRow("nothing") << QList<int>{-1, -1, -1, -1} << true << "Please choose what to print."
                                 << ""
                                 << "";
        QTest::newRow("only a company") << QList<int>{-1, -1, 1, -1} << true << "Please choose what to print."
                                        << ""
                                        << "";
        QTest::newRow("main option") << QList<int>{0, -1, -1, -1} << false << ""
                                     << "MasterList"
                                     << "All companies";
        // Worked: group 1 item 3 with group 3 item 1 prints GroupedList headed "Company: Hooks".
        QTest::newRow("main option, company") << QList<int>{3, -1, 1, -1} << false << ""
                                              << "GroupedList"
                                              << "Company: Hooks";
        // A print option outranks the main option: group 2 item 0 prints DuesList, narrowed to
        // "Sheet 4".
        QTest::newRow("print option first") << QList<int>{0, 0, 3, -1} << false << ""
                                            << "DuesList"
                                            << "Company: Sheet 4";
        // A company with no member stops the print with a message that names it.
        QTest::newRow("company of no member")
            << QList<int>{0, -1, 5, -1} << false << "No member belongs to the company \"Bay\"."
            << ""
            << "";
        // A member option in group 4 outranks the rest and needs a member chosen; without one, a
        // plain box asks for it.
        QTest::newRow("member option first") << QList<int>{0, 1, -1, 3} << true << ""
                                             << "ReturnCards"
                                             << "";
        QTest::newRow("member option, none selected")
            << QList<int>{0, 1, -1, 4} << false << "Please select a member in the list."
            << ""
            << "";
    }

    void printReportChoosesByPrecedence()
    {
        QFETCH(QList<int>, chosen);
        QFETCH(bool, memberSelected);
        QFETCH(QString, message);
        QFETCH(QString, report);
        QFETCH(QString, subtitle);
        // Smith, ID 1, works for Hooks and has Cards set; Young, ID 2, works for Sheet 4.
        run(QStringLiteral(
            "insert into CorMaster (LastName, Firstname, Company, Cards) values ('Smith', 'John', "
            "'Hooks', true)"));
        run(QStringLiteral(
            "insert into CorMaster (LastName, Firstname, Company) values ('Young', 'Ann', 'Sheet 4')"));
        TfrmPrintReports window(*dm, *dialogs);
        window.OnCreate();
        for (int group = 0; group < 4; ++group) {
            if (chosen.at(group) < 0)
                continue;
            auto* box = window.findChild<QGroupBox*>(QStringLiteral("RadioGroup%1").arg(group + 1));
            box->findChildren<QRadioButton*>().at(chosen.at(group))->setChecked(true);
        }
        if (memberSelected)
            clickLine(window, 1);
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->boxTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(dialogs->boxes.first().kind, BoxKind::Plain);
            QVERIFY(dialogs->reports.isEmpty());
            return;
        }
        QCOMPARE(dialogs->reports.size(), 1);
        const PreparedReport& printed = dialogs->reports.first();
        QCOMPARE(printed.name(), report);
        // An empty subtitle means the report's subtitle is not checked.
        if (!subtitle.isEmpty())
            QCOMPARE(printed.itemsOf(0, QStringLiteral("Subtitle")).first()->text, subtitle);
    }

    void labelStockChoiceIsRememberedBesideThePaths()
    {
        // The test is skipped, not failed, when no label templates are installed.
        if (LabelStockCatalog::installed().isEmpty())
            QSKIP("the gLabels templates (glabels-data) are not installed");
        run(QStringLiteral("insert into CorMaster (LastName, Firstname) values ('Smith', 'John')"));
        RegistryStore store(env->registryFile());
        // Reads the four stored paths so the test can show that the label choice leaves them
        // alone.
        const auto paths = [&] {
            QStringList values;
            for (const char* name : {"DataPath", "Reports", "Backups", "Documents"})
                values.append(store.value(CorvaneKey, QString::fromLatin1(name))->text);
            return values;
        };
        const QStringList before = paths();
        TfrmPrintReports window(*dm, *dialogs);
        window.OnCreate();
        // With RadioGroup1Item6 chosen, Print asks for a label stock first.
        window.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item6"))->setChecked(true);

        // The first request is cancelled, so nothing prints; it offered stock 5160 from position
        // 0, with 5163 among the choices.
        dialogs->setNextLabelStock(std::nullopt);
        button(window, "BtnPrint")->click();
        QVERIFY(dialogs->reports.isEmpty());
        QCOMPARE(dialogs->stockRequests.first().current.stock, QStringLiteral("Avery 5160"));
        QCOMPARE(dialogs->stockRequests.first().current.firstPosition, 0);
        QVERIFY(dialogs->stockRequests.first().stocks.contains(QStringLiteral("Avery 5163")));

        // Position 3 counts from 0, so it is the fourth label.
        dialogs->setNextLabelStock(LabelStockChoice{QStringLiteral("Avery 5163"), 3});
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->reports.size(), 1);
        // 5163: two across from 0.1625 in, five down from 0.5 in by 2 in; the fourth label.
        const PreparedItem* label =
            dialogs->reports.first().itemsOf(0, QStringLiteral("AddressBlock")).first();
        // Worked: the fourth label on a two-across sheet is in the second row and second column,
        // so x = 0.1625 + 4.1875 + 0.125 in and y = 2.5 + 0.125 in, each times 25.4 mm per inch,
        // within 0.01 mm.
        QVERIFY(qAbs(label->x - (0.1625 + 4.1875 + 0.125) * 25.4) < 0.01);
        QVERIFY(qAbs(label->y - (2.5 + 0.125) * 25.4) < 0.01);
        QCOMPARE(store.value(CorvaneKey, QStringLiteral("AddressLabelStock"))->text,
                 QStringLiteral("Avery 5163"));
        // Stored as "4", one more than the position chosen, while the paths stay as they were.
        QCOMPARE(store.value(CorvaneKey, QStringLiteral("AddressLabelFirst"))->text, QStringLiteral("4"));
        QCOMPARE(paths(), before);

        // The next request offers the stock and position just stored.
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->stockRequests.last().current.stock, QStringLiteral("Avery 5163"));
        QCOMPARE(dialogs->stockRequests.last().current.firstPosition, 3);
        // The data-card labels keep a choice of their own.
        window.findChild<QRadioButton*>(QStringLiteral("RadioGroup4Item5"))->setChecked(true);
        // The data-card option needs a member chosen.
        clickLine(window, 1);
        button(window, "BtnPrint")->click();
        QCOMPARE(dialogs->stockRequests.last().current.stock, QStringLiteral("Avery 5163"));
        // The data-card labels' request starts at position 0, not at the 3 stored for address
        // labels.
        QCOMPARE(dialogs->stockRequests.last().current.firstPosition, 0);
        QVERIFY(dialogs->boxes.isEmpty());
    }
};

QTEST_MAIN(TestSecondaryWindows)
#include "test_secondary_windows.moc"
