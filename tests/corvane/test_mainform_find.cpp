// The find box of the roll window, by keyboard alone: Ctrl+F, typing, the arrows and Enter choose the
// member in the list, in whatever order it is listed and however far down, and load it.

#include "test_mainform_fixture.h"

#include <QDialog>
#include <QTreeWidget>

class TestMainFormFind : public QObject
{
    Q_OBJECT

private:
    // Takes the display text of column 0 at the list's current index, the same text Roll::lines
    // reads.
    static QString currentLine(Roll& roll) { return roll.list()->currentIndex().data().toString(); }

private Q_SLOTS:
    void keyboardFindsAndPicksTheMember()
    {
        Roll roll;
        // The 602 inserts run inside one transaction on the fixture's connection, committed before
        // start(), so the window reads them all at once.
        roll.rows(QStringLiteral("begin"));
        // Enough members ahead of them by name and by company that they lie beyond the list's first
        // windows of lines.
        for (int i = 0; i < 600; ++i)
            roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Adams %1").arg(i)},
                            {QStringLiteral("Firstname"), QStringLiteral("Carl")},
                            {QStringLiteral("Company"), QStringLiteral("Engine 1")}});
        // Cards is true only for Anna, which is why her line later starts with "True - ".
        const int anna = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Müller")},
                                         {QStringLiteral("Firstname"), QStringLiteral("Anna")},
                                         {QStringLiteral("Town"), QStringLiteral("Zürich")},
                                         {QStringLiteral("Company"), QStringLiteral("Ladder 3")},
                                         {QStringLiteral("Cards"), true}});
        const int bernd = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Müllerson")},
                                          {QStringLiteral("Firstname"), QStringLiteral("Bernd")},
                                          {QStringLiteral("Phone"), QStringLiteral("(518) 555-0199")},
                                          {QStringLiteral("Company"), QStringLiteral("Rescue 2")}});
        roll.rows(QStringLiteral("commit"));
        roll.start();

        QTest::keyClick(roll.window.get(), Qt::Key_F, Qt::ControlModifier);
        auto* box = roll.window->findChild<QDialog*>(QStringLiteral("FindMembersBox"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        auto* text = box->findChild<QLineEdit*>(QStringLiteral("edtFind"));
        auto* found = box->findChild<QTreeWidget*>(QStringLiteral("LVFound"));

        // Typing MULLER in upper case and without the umlaut is expected to find both names,
        // listed in name order.
        QTest::keyClicks(text, QStringLiteral("MULLER"));
        QCOMPARE(found->topLevelItemCount(), 2);
        QCOMPARE(found->topLevelItem(0)->text(1), QStringLiteral("Müller"));
        QCOMPARE(found->topLevelItem(1)->text(1), QStringLiteral("Müllerson"));
        // Down moves the choice from the first hit to the second, Bernd, and Return loads him and
        // hides the box.
        QTest::keyClick(text, Qt::Key_Down);
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QCOMPARE(roll.window->CurrentMemberID, bernd);
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Müllerson"));
        QCOMPARE(roll.box("sedtBenTelephone")->text(), QStringLiteral("(518) 555-0199"));
        // In name order a line starts with the ID followed by the last name. The line is both
        // current and selected.
        QVERIFY(currentLine(roll).startsWith(QStringLiteral("%1 Müllerson").arg(bernd)));
        QVERIFY(roll.list()->selectionModel()->isSelected(roll.list()->currentIndex()));

        // Listed by company now; a flagged member's line starts with the flag's prefix.
        roll.click("RGItemCompany");
        QTest::keyClick(roll.window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(box->isVisible());
        // "zuri" matches only Anna, through her town Zürich. The find box reuses the same dialog
        // and fields as before.
        QTest::keyClicks(text, QStringLiteral("zuri"));
        QCOMPARE(found->topLevelItemCount(), 1);
        // The keypad Enter picks a member just as Return does.
        QTest::keyClick(text, Qt::Key_Enter);
        QCOMPARE(roll.window->CurrentMemberID, anna);
        QCOMPARE(roll.box("sedtFirstName")->text(), QStringLiteral("Anna"));
        QVERIFY(currentLine(roll).startsWith(QStringLiteral("True - %1 Müller").arg(anna)));
        // The list must have scrolled so that Anna's line is at least partly inside the viewport.
        const QRect shown = roll.list()->viewport()->rect();
        QVERIFY(shown.intersects(roll.list()->visualRect(roll.list()->currentIndex())));
        QVERIFY(roll.dialogs.boxes.isEmpty());
    }
};

QTEST_MAIN(TestMainFormFind)
#include "test_mainform_find.moc"
