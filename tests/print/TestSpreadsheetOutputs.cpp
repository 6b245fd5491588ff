// The print options' lists written as spreadsheets: one row per member with the columns the list
// prints, whichever engine holds the roll.

#include "PrintFixture.h"
#include "SpreadsheetReadBack.h"

#include "core/Errors.h"
#include "reports/sheets/SpreadsheetExport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace SpreadsheetReadBack;

// Each test starts from a fresh fixture that holds the two members made by addMembers, in name
// order. The awkward member sorts first, so expected rows compare it against data row 1, the row
// just after the headings. m_hostile holds the number the fixture gave that member.
class TestSpreadsheetOutputs : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintFixture> f;
    // Set by every init before any test reads it. Its value is whatever f->add returned, so
    // expected cells that show the member's number are built from it at run time.
    int m_hostile = 0;

    // A member whose every text a spreadsheet program or a CSV reader could take wrongly, and a plain
    // one after it in name order.
    void addMembers()
    {
        PrintFixture::Member hostile(QStringLiteral("=Aardvark"), QStringLiteral("+Ann"),
                                     QStringLiteral("1 \"Quoted\" Rd, Rear"), QStringLiteral("תל אביב"));
        hostile.cards = true;
        hostile.joined = QDate(2001, 2, 3);
        hostile.dob = QDate(1960, 12, 20);
        // Keep the number f->add returns, because the ID column of every list prints it and the
        // expected rows cannot hard-code it.
        m_hostile = f->add(hostile);
        f->add(PrintFixture::Member(QStringLiteral("Able"), QStringLiteral("Bea")));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PrintFixture>();
        addMembers();
    }
    void cleanup() { f.reset(); }

    void everyListWritesOneRowPerMemberWithItsPrintedColumns_data()
    {
        QTest::addColumn<PrintOption>("option");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("hostileRow"); // its first columns
        QTest::addColumn<int>("members");
        // In the CSV the name cell gains a leading apostrophe before "=Aardvark". The "+" of the
        // first name sits inside the cell rather than at its start, so nothing is added for it.
        // The workbook test expects the name without the apostrophe.
        const QString name = QStringLiteral("'=Aardvark, +Ann");
        // Lists that print the address as one column join street, town, state and ZIP into a
        // single cell, with ", " between the parts.
        const QString addressLine = QStringLiteral("1 \"Quoted\" Rd, Rear, תל אביב, NY 00517");
        const QStringList memberColumns{"ID",  "Name",    "Address", "Town",       "State",
                                        "ZIP", "Company", "Status",  "Date Joined"};
        // The literal "ID" is swapped for m_hostile's number inside the test function, because the
        // number exists only after init has added the member.
        const QStringList member{
            "ID", name, "1 \"Quoted\" Rd, Rear", "תל אביב", "NY", "00517", "Engine", "Active", "2001-02-03"};
        // The last value is the number of data rows. The master, company, status and dues lists
        // carry both members. The dinner and special-dates rows expect only one, the member with
        // cards and both dates set.
        QTest::newRow("master") << PrintOption::MasterList << memberColumns << member << 2;
        QTest::newRow("by company") << PrintOption::MembershipByCompany
                                    << QStringList{"Company"} + memberColumns
                                    << QStringList{"Engine"} + member << 2;
        QTest::newRow("by status") << PrintOption::ListsByStatus << QStringList{"Status"} + memberColumns
                                   << QStringList{"Active"} + member << 2;
        QTest::newRow("dues") << PrintOption::BlankDuesList << QStringList{"ID", "Name", "Address"}
                              << QStringList{"ID", name, addressLine} << 2;
        QTest::newRow("dinner") << PrintOption::DinnerReturns << QStringList{"Name", "Address"}
                                << QStringList{name, addressLine} << 1;
        QTest::newRow("special dates")
            << PrintOption::SpecialDates << QStringList{"Date", "Occasion", "Name", "Reaching"}
            << QStringList{"2026-12-20", "Birthday", name} << 1;
    }

    void everyListWritesOneRowPerMemberWithItsPrintedColumns()
    {
        QFETCH(PrintOption, option);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, hostileRow);
        QFETCH(int, members);
        // The anchored pattern changes only a cell that is exactly "ID", so a heading or text that
        // merely contains those letters stays as it is.
        hostileRow.replaceInStrings(QRegularExpression("^ID$"), QString::number(m_hostile));
        QTemporaryDir dir;
        const QString path = dir.filePath("list.csv");
        QCOMPARE(exportSpreadsheet(f->prepare(option), path), OutputResult::Written);
        const Csv csv = readCsv(path);
        // The heading row comes first, so the file holds members + 1 rows.
        QCOMPARE(csv.rows.size(), members + 1);
        QCOMPARE(csv.rows.at(0), headings);
        // Only the leading columns given in hostileRow are compared; any columns after them are
        // not checked.
        QCOMPARE(csv.rows.at(1).mid(0, hostileRow.size()), hostileRow);
    }

    // Numbers as numbers, dates as dates, a ZIP code as the text it is, as the roll's engine gives them.
    void theMasterListIsTypedInAWorkbook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("master.xlsx");
        QCOMPARE(exportSpreadsheet(f->prepare(PrintOption::MasterList), path), OutputResult::Written);
        QString error;
        // readXlsx puts a message into error when it cannot read the file. The row-count check
        // then prints that message. Three rows means the heading plus the two members.
        const QJsonArray rows = sheetRows(readXlsx(path, &error), 0);
        QVERIFY2(rows.size() == 3, qPrintable(error));
        const auto cell = [&](int column) { return rows.at(1).toArray().at(column).toObject(); };
        // The type "n" marks a number cell and "s" a text cell. The ZIP stays text, so its leading
        // zero survives.
        QCOMPARE(cell(0).value("type").toString(), "n");
        QCOMPARE(cell(0).value("value").toDouble(), double(m_hostile));
        QCOMPARE(cell(1).value("value").toString(), "=Aardvark, +Ann");
        QCOMPARE(cell(5).value("type").toString(), "s");
        QCOMPARE(cell(5).value("value").toString(), "00517");
        QCOMPARE(cell(8).value("type").toString(), "n");
        QCOMPARE(cell(8).value("format").toString(), "yyyy-mm-dd");
        // A date is stored as a day count from 1899-12-30 and shown through the number format. For
        // 2001-02-03 that count is 36925.
        QCOMPARE(cell(8).value("value").toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2001, 2, 3))));
        // A member without a date of joining has an empty cell there.
        QVERIFY(!rows.at(2).toArray().at(8).isObject());
    }
};

QTEST_MAIN(TestSpreadsheetOutputs)
#include "TestSpreadsheetOutputs.moc"
