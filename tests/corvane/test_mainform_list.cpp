// After a save or a deletion the roll is listed by name. The window carries its own change into a
// list by name instead of listing the whole roll again; what it shows must be exactly what listing
// again gives, for names that differ only in case, equal names, empty and missing names.

#include "test_mainform_fixture.h"

#include <QAbstractItemModelTester>

namespace {

const QString NameOrder = QStringLiteral("order by lastname,firstname");

QVariantMap member(const QVariant& last, const QVariant& first, bool flagged = false,
                   const QVariant& joinCor = QVariant())
{
    return {{QStringLiteral("LastName"), last},
            {QStringLiteral("Firstname"), first},
            {QStringLiteral("Cards"), flagged ? 1 : 0},
            {QStringLiteral("JoinCor"), joinCor}};
}

} // namespace

class TestMainFormList : public QObject
{
    Q_OBJECT

private:
    // The list as shown, and as listing the roll again by name shows it, with their card counts.
    static void compareWithListingAgain(Roll& roll)
    {
        const QStringList shown = roll.lines();
        const QString count = roll.box("edtCardCount")->text();
        QVERIFY(!roll.hasSelectedLine());
        roll.window->PrepareListBox(NameOrder);
        QCOMPARE(shown, roll.lines());
        QCOMPARE(count, roll.box("edtCardCount")->text());
    }

    // Listing the roll runs the list statement on the members query; a marker left there shows
    // whether the window listed again or carried its change into the list.
    static void markMembersQuery(Roll& roll) { roll.dm->FDGetMembers.setSql(QStringLiteral("-- marker")); }
    static bool listedAgain(Roll& roll) { return roll.dm->FDGetMembers.sql() != QStringLiteral("-- marker"); }

    static void save(Roll& roll, int id, const char* box, const QString& text)
    {
        roll.pick(id);
        roll.box(box)->setText(text);
        markMembersQuery(roll);
        roll.click("BtnSave");
        QVERIFY2(roll.dialogs.transcript.isEmpty(), qPrintable(roll.dialogs.transcript.join(u'\n')));
    }

private Q_SLOTS:
    void savesAndDeletionsListAsListingAgainWould()
    {
        Roll roll;
        const QVariant none;
        const int smith = roll.addMember(member("smith", "John", false, storedDate(QDate(1998, 6, 1))));
        roll.addMember(member("Smith", "john", true));
        const int shouting = roll.addMember(member("SMITH", "John"));
        roll.addMember(member("", "Ann"));
        const int nameless = roll.addMember(member(none, "Zed", true));
        roll.addMember(member(QStringLiteral("Émile"), "Zola"));
        const int vanBuren =
            roll.addMember(member("Van Buren", "Robert", true, storedDate(QDate(1972, 1, 1))));
        roll.addMember(member("van buren", none));
        roll.addMember(member("Zeta", "Al"));
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        save(roll, shouting, "sedtLastName", QStringLiteral("smith"));
        QVERIFY(!listedAgain(roll));
        compareWithListingAgain(roll);
        save(roll, nameless, "sedtLastName", QStringLiteral("Aaron"));
        compareWithListingAgain(roll);
        save(roll, smith, "sEdtJoinCor", QString());
        compareWithListingAgain(roll);
        save(roll, vanBuren, "sedtFirstName", QStringLiteral("émile"));
        compareWithListingAgain(roll);

        roll.click("BtnAdd");
        roll.type("sedtLastName", QStringLiteral("SMITH"));
        roll.type("sedtFirstName", QStringLiteral("John"));
        markMembersQuery(roll);
        roll.click("BtnSave");
        QVERIFY(!listedAgain(roll));
        compareWithListingAgain(roll);

        roll.pick(vanBuren);
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        markMembersQuery(roll);
        roll.click("BtnDelete");
        QVERIFY(!listedAgain(roll));
        compareWithListingAgain(roll);
        QVERIFY(!roll.lines().join(u'\n').contains(QStringLiteral("Robert")));

        roll.click("BtnAdd");
        roll.click("BtnCancel");
        compareWithListingAgain(roll);
    }

    void aChangeByAnotherProgramMeansListingAgain()
    {
        Roll roll;
        const int first = roll.addMember(member("Hale", "Ann"));
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Another program adds a member while this window shows the roll.
        roll.addMember(member("Abbott", "Cy"));
        save(roll, first, "sedtFirstName", QStringLiteral("Anne"));
        QVERIFY(listedAgain(roll));
        // A member saved without a join date is stored with day zero, in 1899.
        QCOMPARE(roll.lines(), (QStringList{"2 Abbott Cy", "1 Hale Anne1899"}));
    }

    void aListInAnotherOrderIsListedByNameAfterASave()
    {
        Roll roll;
        const int zed =
            roll.addMember({{QStringLiteral("LastName"), "Zed"}, {QStringLiteral("Zip"), "00001"}});
        roll.addMember({{QStringLiteral("LastName"), "Abe"}, {QStringLiteral("Zip"), "99999"}});
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        roll.window->PrepareListBox(QStringLiteral("order by zip ASC"));
        QCOMPARE(roll.lines(), (QStringList{"1 Zed ", "2 Abe "}));
        save(roll, zed, "sEdtTown", QStringLiteral("Ostrin"));
        QVERIFY(listedAgain(roll));
        QCOMPARE(roll.lines(), (QStringList{"2 Abe ", "1 Zed 1899"}));
    }
};

QTEST_MAIN(TestMainFormList)
#include "test_mainform_list.moc"
