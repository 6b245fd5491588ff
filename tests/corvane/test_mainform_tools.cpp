// The tools of the roll window: the ZIP count, the name checks, the duplicate certificate report,
// Close and the clock of the status bar.

#include "test_mainform_fixture.h"

#include <QLabel>

namespace {

const QString LastName = QStringLiteral("LastName");

// Reads the clock's text from the status bar label named StatusPanel1; the clock tests compare
// this string whole, so the prefix, the date and the time all count.
QString clockPanel(const Roll& roll)
{
    return roll.widget<QLabel>("StatusPanel1")->text();
}

// A member picked and a box changed without saving: the tools must leave both alone.
int pickAndEdit(Roll& roll, int member)
{
    // Picking comes before typing because the typed Town text is what verifyEditorUntouched later
    // expects; the returned ID is the one passed in, kept so the caller can check it after a tool
    // runs.
    roll.pick(member);
    roll.type("sEdtTown", QStringLiteral("typed, not saved"));
    return member;
}

void verifyEditorUntouched(const Roll& roll, int member)
{
    // An untouched editor shows three things: the same member is still current, the unsaved Town
    // text is still in its box, and Save is still enabled.
    QCOMPARE(roll.window->CurrentMemberID, member);
    QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("typed, not saved"));
    QCOMPARE(roll.button("BtnSave")->isEnabled(), true);
}

// Counts the list lines that begin with "True - "; in nameChecks this number follows the members
// whose Cards flag is set, 4 after checking all names and 0 after cancelling.
int flaggedLines(const Roll& roll)
{
    int count = 0;
    for (const QString& line : roll.lines())
        count += line.startsWith(QStringLiteral("True - ")) ? 1 : 0;
    return count;
}

} // namespace

class TestMainFormTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countZip00_data()
    {
        QTest::addColumn<QStringList>("zips");
        QTest::addColumn<QString>("shown");
        // Only a ZIP that begins with "00" counts: 00517 and 00512 do and 10001 does not, so the
        // box shows "2".
        QTest::newRow("two of three") << QStringList{"00517", "00512", "10001"} << "2";
        // "0" is a single zero and "" is empty, so nothing matches; the box then shows an empty
        // text, not "0".
        QTest::newRow("none") << QStringList{"10001", "0", ""} << "";
    }

    void countZip00()
    {
        QFETCH(QStringList, zips);
        QFETCH(QString, shown);
        Roll roll;
        for (const QString& zip : zips)
            roll.addMember({{LastName, QStringLiteral("Zip ") + zip}, {QStringLiteral("Zip"), zip}});
        roll.start();
        const int member = pickAndEdit(roll, 1);
        // Taken before the click so that the comparison after it proves the count leaves the list
        // as it was.
        const QStringList linesBefore = roll.lines();
        roll.click("Btn00517");

        // Exactly one plain box carries the result, and no error report may come with it.
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        QCOMPARE(roll.dialogs.boxes.first().kind, BoxKind::Plain);
        QCOMPARE(roll.dialogs.boxes.first().text, shown);
        QVERIFY(roll.dialogs.errorReports.isEmpty());
        QCOMPARE(roll.lines(), linesBefore);
        verifyEditorUntouched(roll, member);
    }

    void nameChecks()
    {
        Roll roll;
        // Relations of members 0 to 4; only member 0 starts with Cards set, which is why the card
        // count reads 1 after start.
        const QVariantList relations{QStringLiteral("****"), QStringLiteral("***"), QString(""),
                                     QStringLiteral("Son"), QVariant()};
        for (int i = 0; i < relations.size(); ++i)
            roll.addMember({{LastName, QStringLiteral("Member %1").arg(i)},
                            {QStringLiteral("Relation"), relations[i]},
                            {QStringLiteral("Cards"), i == 0}});
        roll.start();
        QCOMPARE(roll.box("edtCardCount")->text(), QStringLiteral("1"));
        const int member = pickAndEdit(roll, 2);

        roll.click("BtnAllNames");
        QVERIFY(roll.dialogs.transcript.isEmpty());
        // Rows come in ID order, so position i in cards belongs to "Member i".
        const auto flags = roll.rows(QStringLiteral("select Cards from CorMaster order by ID"));
        QList<int> cards;
        for (const QVariantMap& row : flags)
            cards.append(row.value(QStringLiteral("Cards")).toInt());
        // Worked: member 0, related "****" and flagged, ends at 0; members 1 to 4, with "***", an
        // empty text, "Son" and a null relation, all end at 1, which gives the count of 4.
        QCOMPARE(cards, (QList<int>{0, 1, 1, 1, 1}));
        QCOMPARE(roll.box("edtCardCount")->text(), QStringLiteral("4"));
        QCOMPARE(flaggedLines(roll), 4);
        // Member 0's line carries no "True - " prefix and ends in a space.
        QVERIFY(roll.lines().contains(QStringLiteral("1 Member 0 ")));
        QVERIFY(!roll.hasSelectedLine());
        verifyEditorUntouched(roll, member);

        // Cancelling clears every flag, including the one member 0 started with, and still asks
        // nothing.
        roll.click("BtnCancelNames");
        QVERIFY(roll.dialogs.transcript.isEmpty());
        QCOMPARE(roll.count(QStringLiteral("CorMaster where Cards <> 0")), 0);
        QCOMPARE(roll.box("edtCardCount")->text(), QStringLiteral("0"));
        QCOMPARE(flaggedLines(roll), 0);
        verifyEditorUntouched(roll, member);

        // "Names Selected" changes nothing.
        QTest::mouseClick(roll.widget<QAbstractButton>("RGNamesOn"), Qt::LeftButton, {}, QPoint(6, 8));
        // The button was clicked with the mouse just above, so its own click handling ran; it ends
        // checked while the count and the stored flags stay at 0.
        QVERIFY(roll.widget<QAbstractButton>("RGNamesOn")->isChecked());
        QCOMPARE(roll.box("edtCardCount")->text(), QStringLiteral("0"));
        QCOMPARE(roll.count(QStringLiteral("CorMaster where Cards <> 0")), 0);
    }

    void checkAllNamesGoesOnAfterAFailure()
    {
        Roll roll;
        roll.addMember(
            {{LastName, "Starred"}, {QStringLiteral("Relation"), "****"}, {QStringLiteral("Cards"), true}});
        roll.addMember({{LastName, "Plain"}});
        // A refusal on CorMaster named NoFlagging, for updates of Cards, reporting "flagging is
        // locked", with new.Cards as its last argument.
        roll.addRefusal(QStringLiteral("NoFlagging"), QStringLiteral("CorMaster"),
                        QStringLiteral("update of Cards"), QStringLiteral("flagging is locked"),
                        QStringLiteral("new.Cards"));
        roll.start();
        roll.click("BtnAllNames");

        // The refusal surfaces as one transcript line with the "CORVANE Error: " prefix;
        // afterwards no member is flagged, the starred one included, and the count box reads 0.
        QCOMPARE(roll.dialogs.transcript, QStringList{QStringLiteral("CORVANE Error: flagging is locked")});
        QCOMPARE(roll.count(QStringLiteral("CorMaster where Cards <> 0")), 0);
        QCOMPARE(roll.box("edtCardCount")->text(), QStringLiteral("0"));
    }

    void duplicateCertificatesReport()
    {
        Roll roll;
        // Certificates 5, 3, 5, 1: one pair shares 5, yet the report checked below lists every
        // member, sorted by certificate.
        const std::pair<const char*, int> members[] = {{"Five", 5}, {"Three", 3}, {"Fifth", 5}, {"One", 1}};
        for (const auto& [name, certificate] : members)
            roll.addMember({{LastName, name}, {QStringLiteral("Certificate"), certificate}});
        roll.start();
        const int member = pickAndEdit(roll, 2);
        roll.click("BtnDuplicates");

        QVERIFY2(roll.dialogs.transcript.isEmpty(), qPrintable(roll.dialogs.transcript.join(u"|")));
        QCOMPARE(roll.dialogs.reports.size(), 1);
        const PreparedReport& report = roll.dialogs.reports.first();
        QStringList certificates;
        QStringList names;
        for (const PreparedItem* item : report.itemsOf(0, QStringLiteral("frxDBDataset1certificate")))
            certificates.append(item->text);
        for (const PreparedItem* item : report.itemsOf(0, QStringLiteral("frxDBDataset1lastname")))
            names.append(item->text);
        // Worked: sorting 5, 3, 5, 1 gives 1, 3, 5, 5, so One and Three come first in that order.
        QCOMPARE(certificates.join(u","), QStringLiteral("1,3,5,5"));
        QCOMPARE(names.mid(0, 2), (QStringList{"One", "Three"}));
        // The two members with certificate 5 may come in either order, so only the set of the last
        // two names is compared.
        QCOMPARE(QSet<QString>(names.begin() + 2, names.end()), (QSet<QString>{"Five", "Fifth"}));
        // The report read the statement on its own connection: the data module holds none of the rows.
        QVERIFY(!roll.dm->FDActionQuery.isOpen());
        verifyEditorUntouched(roll, member);
    }

    void closeClosesTheWindow()
    {
        Roll roll;
        roll.start();
        roll.click("BtnClose");
        QVERIFY(!roll.window->isVisible());
    }

    void clock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        // 00:30 shows as 12:30:00 am, the 12-hour form with two-digit hours.
        QTest::newRow("after midnight")
            << QDateTime(QDate(2024, 3, 3), QTime(0, 30, 0)) << "Date/Time: 03/03/2024 - 12:30:00 am";
        // Noon itself shows as 12:00:00 pm.
        QTest::newRow("noon") << QDateTime(QDate(2024, 12, 25), QTime(12, 0, 0))
                              << "Date/Time: 12/25/2024 - 12:00:00 pm";
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9))
                                   << "Date/Time: 03/03/2024 - 02:05:09 pm";
        // The year 987 is padded to four digits, 0987.
        QTest::newRow("before noon") << QDateTime(QDate(987, 1, 9), QTime(11, 59, 59))
                                     << "Date/Time: 01/09/0987 - 11:59:59 am";
    }

    void clock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        Roll roll;
        roll.start();
        // The lambda holds its own copy of now, and OnTimer is called directly so the test need
        // not wait for the timer.
        setClockForTesting([now] { return now; });
        roll.window->OnTimer();
        QCOMPARE(clockPanel(roll), shown);
    }

    // The date separator is the user's; the rest of the pattern stays.
    void clockUsesTheUsersDateSeparator_data()
    {
        // No clock is set in this test, and every row expects the same 3 March 2024 14:05:09 that
        // clockStartsEmptyAndTicks waits for; only the separator between month, day and year
        // changes with the locale, while the month-first order, the time and the am/pm form stay.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "Date/Time: 03/03/2024 - 02:05:09 pm";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << "Date/Time: 03.03.2024 - 02:05:09 pm";
        QTest::newRow("nl_NL") << QLocale(QLocale::Dutch, QLocale::Netherlands)
                               << "Date/Time: 03-03-2024 - 02:05:09 pm";
    }

    void clockUsesTheUsersDateSeparator()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        // Set before the Roll is built, so the window starts under this locale.
        QLocale::setDefault(locale);
        Roll roll;
        roll.start();
        roll.window->OnTimer();
        const QString text = clockPanel(roll);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // otherwise leave the default locale changed for the tests after it.
        QLocale::setDefault(QLocale::system());
        QCOMPARE(text, shown);
    }

    void clockStartsEmptyAndTicks()
    {
        Roll roll;
        roll.start();
        // Right after start the panel is empty; it gets text only when the timer first fires.
        QCOMPARE(clockPanel(roll), QString());
        QCOMPARE(roll.window->Timer1.interval(), 1000);
        // With an interval of 1000 ms, the 3000 ms wait leaves room for the first tick.
        QTRY_COMPARE_WITH_TIMEOUT(clockPanel(roll), QStringLiteral("Date/Time: 03/03/2024 - 02:05:09 pm"),
                                  3000);
        QVERIFY(roll.dialogs.transcript.isEmpty());
    }
};

QTEST_MAIN(TestMainFormTools)
#include "test_mainform_tools.moc"
