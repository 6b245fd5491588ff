// The roll window's dates: days without a local midnight, and years typed with two digits.

#include "test_mainform_fixture.h"

#include "LocalTimeZone.h"

namespace {

// typedYears types the same text into each of these boxes and then expects every column in
// DateColumns to hold the same date, so the two arrays name the same three dates.
const char* const DateBoxNames[] = {"sedtDOB", "sEdtJoinedOFD", "sEdtJoinCor"};
const char* const DateColumns[] = {"DOB", "Joined", "JoinCor"};

// Stored values are compared as text, so a row read back from the file must match the text form of
// storedDate's value for the expected date.
QString storedText(const QDate& date)
{
    return storedDate(date).toString();
}

// Restores the default locale however the test ends.
struct DefaultLocale
{
    // The destructor puts back the system locale even when a failed QCOMPARE returns early from
    // the test.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::system()); }
};

} // namespace

class TestMainFormDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In a zone whose clocks skip that day's midnight, a date is still that date: in the list, the
    // boxes, an untouched save, a typed save and the deletion record.
    void daysWithoutMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        for (const ZoneWithoutMidnight& gap : ZonesWithoutMidnight)
            QTest::newRow(gap.zone) << QByteArray(gap.zone) << QDate(gap.year, gap.month, gap.day);
    }

    void daysWithoutMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        // Held as a local until the test returns, so the list, the boxes, both saves and the
        // deletion all run in the zone under test.
        const LocalTimeZone local(zone);
        Roll roll;
        // DOB starts on an ordinary date, so the untouched save checks only the join dates; the
        // typed save below then moves the gap day into DOB as well.
        const QDate other(1950, 1, 2);
        const int member = roll.addMember({{"LastName", "Hale"},
                                           {"Firstname", "Norma"},
                                           {"DOB", storedDate(other)},
                                           {"Joined", storedDate(day)},
                                           {"JoinCor", storedDate(day)}});
        roll.start();
        // The joined year follows the first name directly; a gap day read back as the day before
        // would show the previous year here whenever the day is 1 January.
        QCOMPARE(roll.lines(), QStringList{QStringLiteral("%1 Hale Norma%2").arg(member).arg(day.year())});

        roll.pick(member);
        QCOMPARE(roll.box("sedtDOB")->text(), dateText(other));
        QCOMPARE(roll.box("sEdtJoinedOFD")->text(), dateText(day));
        QCOMPARE(roll.box("sEdtJoinCor")->text(), dateText(day));
        // A save with nothing typed must raise no dialog and must write the gap dates back
        // unchanged.
        roll.click("BtnSave");
        QCOMPARE(roll.dialogs.transcript, QStringList());
        QVariantMap row = roll.member(member);
        QCOMPARE(row.value("Joined").toString(), storedText(day));
        QCOMPARE(row.value("JoinCor").toString(), storedText(day));

        roll.pick(member);
        roll.type("sedtDOB", dateText(day));
        roll.click("BtnSave");
        QCOMPARE(roll.dialogs.transcript, QStringList());
        QCOMPARE(roll.member(member).value("DOB").toString(), storedText(day));

        roll.pick(member);
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        // Answers the confirmation that Delete asks before removing the member.
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click("BtnDelete");
        // The deletion record keeps both join dates, so a shift there would show even after the
        // member row is gone.
        const auto records = roll.rows(QStringLiteral("select datejoin, joincor from Deletions"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value("datejoin").toString(), storedText(day));
        QCOMPARE(records.first().value("joincor").toString(), storedText(day));
    }

    // Two-digit years fall within the hundred years from 80 years before today (2024 in these tests);
    // four digits are kept as typed; the box shows the year in four digits.
    void typedYears_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
        const QLocale de(QLocale::German, QLocale::Germany);
        // With today in 2024 the window runs from 1944 to 2043: "44" gives 1944, "43" gives 2043,
        // "99" gives 1999 and "00" gives 2000, and the 2000 leap day confirms the century was
        // chosen before the date was checked.
        QTest::newRow("this year") << us << "1/2/24" << QDate(2024, 1, 2) << "1/2/2024";
        QTest::newRow("80 years back") << us << "1/2/44" << QDate(1944, 1, 2) << "1/2/1944";
        QTest::newRow("19 years ahead") << us << "1/2/43" << QDate(2043, 1, 2) << "1/2/2043";
        QTest::newRow("last century") << us << "12/31/99" << QDate(1999, 12, 31) << "12/31/1999";
        QTest::newRow("leap day") << us << "2/29/24" << QDate(2024, 2, 29) << "2/29/2024";
        QTest::newRow("leap day of 2000") << us << "2/29/00" << QDate(2000, 2, 29) << "2/29/2000";
        QTest::newRow("four digits kept") << us << "1/2/1924" << QDate(1924, 1, 2) << "1/2/1924";
        QTest::newRow("en_GB") << gb << "02/01/24" << QDate(2024, 1, 2) << "02/01/2024";
        QTest::newRow("de_DE") << de << "02.01.24" << QDate(2024, 1, 2) << "02.01.2024";
    }

    void typedYears()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        const DefaultLocale inLocale(locale);
        Roll roll;
        const int member = roll.addMember({{"LastName", "Hale"}});
        roll.start();
        roll.pick(member);
        // Each box gets the same text, so all three go through the same parsing for the active
        // locale.
        for (const char* box : DateBoxNames)
            roll.type(box, typed);
        roll.click("BtnSave");
        QCOMPARE(roll.dialogs.transcript, QStringList());
        const QVariantMap row = roll.member(member);
        for (const char* column : DateColumns)
            QCOMPARE(row.value(column).toString(), storedText(date));
        // Picking the member again reloads the boxes from storage, so the shown text is the stored
        // date written back with a four-digit year.
        roll.pick(member);
        for (const char* box : DateBoxNames)
            QCOMPARE(roll.box(box)->text(), shown);
    }
};

QTEST_MAIN(TestMainFormDates)
#include "test_mainform_dates.moc"
