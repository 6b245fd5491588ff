// The printed outputs of the print options, prepared from a real database: their texts at their
// places, labels on the stock's grid, card paper, the company filter and the special dates.

#include "PrintFixture.h"
#include "core/Errors.h"
#include "print/PrintLayouts.h"
#include "print/QueryReportRows.h"
#include "print/ReportPrinting.h"
#include "print/SpecialDates.h"
#include "reports/ReportPainter.h"

#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Millimetres in an inch. Prepared items give places and sizes in millimetres, so inch values from
// label sheets are multiplied by it.
constexpr double Inch = 25.4;
// The rows give 1899-12-30 as a birth or joined date and expect no special date for it.
const QDate DayZero(1899, 12, 30);

// The first item of that object on the page, or null when the page has none.
const PreparedItem* firstOf(const PreparedReport& report, int page, const QString& object)
{
    const QList<const PreparedItem*> items = report.itemsOf(page, object);
    return items.isEmpty() ? nullptr : items.first();
}

// Every page's texts, each page's after its number.
QStringList pagesOf(const PreparedReport& report)
{
    // Page markers between the texts make two reports with the same texts but different page
    // breaks compare unequal.
    QStringList texts;
    for (int page = 0; page < report.pageCount(); ++page)
        texts << QStringLiteral("page %1:").arg(page + 1) << report.texts(page);
    return texts;
}

// Every item's text for the object, page by page, and within a page in the order itemsOf gives.
QStringList textsOf(const PreparedReport& report, const QString& object)
{
    QStringList texts;
    for (int page = 0; page < report.pageCount(); ++page)
        for (const PreparedItem* item : report.itemsOf(page, object))
            texts.append(item->text);
    return texts;
}

// The text pdftotext reads inside a prepared item's cell on a page of the PDF, without blanks or line
// breaks (a value wrapped over two lines reads as one).
QString pdfTextIn(const QString& pdf, int page, const PreparedItem& item)
{
    // pt is points per millimetre, about 2.835. pdftotext reads -x, -y, -W and -H as pixels at its
    // default 72 per inch, which are points. The origin and size are cut down to whole points and
    // the size grown by one, so the area covers the cell: a cell 30.2 mm wide (85.6 pt) is read 86
    // points wide.
    const double pt = 72 / Inch;
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  {QStringLiteral("-f"), QString::number(page + 1), QStringLiteral("-l"),
                   QString::number(page + 1), QStringLiteral("-x"), QString::number(int(item.x * pt)),
                   QStringLiteral("-y"), QString::number(int(item.y * pt)), QStringLiteral("-W"),
                   QString::number(int(item.width * pt) + 1), QStringLiteral("-H"),
                   QString::number(int(item.height * pt) + 1), pdf, QStringLiteral("-")});
    // A run that does not end within 60 seconds gives empty text, which the caller's check then
    // fails.
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput())
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

// A print system that says what the test tells it.
class ScriptedPrintSystem : public PrintSystem
{
public:
    // queue and job hold the refusal text each question gets, with an empty text meaning accepted.
    // asked records the questions in the order they come, the job's with its document name.
    QString queue;
    QString job;
    QStringList asked;
    QString queueRefusal(const QString& printerName) override
    {
        Q_UNUSED(printerName);
        asked << QStringLiteral("queue");
        return queue;
    }
    QString jobRefusal(const QString&, const QString& documentName, const QDateTime&) override
    {
        asked << QStringLiteral("job ") + documentName;
        return job;
    }
};

} // namespace

// Each test function gets a fresh PrintFixture from init and drops it in cleanup, so each case
// starts from a fixture of its own.
class TestPrintOutputs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrintFixture> f;
    // The IDs PrintFixture::add returned for John Smith and Ruth Adams in the case that places
    // texts.
    int smith = 0;
    int adams = 0;

    // Cases on label stock need the gLabels templates installed; with none found, the case is
    // skipped.
    void requireTemplates()
    {
        if (LabelStockCatalog::installed().isEmpty())
            QSKIP("the gLabels templates (glabels-data) are not installed");
    }

private Q_SLOTS:
    void init() { f = std::make_unique<PrintFixture>(); }

    void cleanup() { f.reset(); }

    // Columns: the option, an object name, the text of its first item on page 0, and its top-left
    // corner in millimetres. A value of -1 leaves that coordinate unchecked.
    void eachOutputPrintsItsTextsAtTheirPlaces_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        const QString smithBlock = "John Smith\n12 Orchard Lane\nOstrin, NY 00517";
        const QString adamsBlock = "Ruth Adams\n5 Elm St\nKellsburg, NY 10001";
        // Lists: 10 mm margins, a 23 mm page header; a value's cell fills its row but for 0.25 mm above
        // and below (0.5 mm in the 8 mm rows of the dues and dinner lists).
        QTest::newRow("master list title") << int(PrintOption::MasterList) << "Title"
                                           << "Master List of Members" << 10.0 << 10.0;
        // Adams, Ruth comes first in name order. The 10 mm margin, the 23 mm header and the 0.25
        // mm above the value give y 33.25.
        QTest::newRow("master list") << int(PrintOption::MasterList) << "Name"
                                     << "Adams, Ruth" << 24.0 << 33.25;
        // Ruth was added with no date joined, so the first Joined cell is empty.
        QTest::newRow("master list date") << int(PrintOption::MasterList) << "Joined"
                                          << "" << 240.0 << 33.25;
        QTest::newRow("non-members") << int(PrintOption::NonMemberList) << "frxDBDataset1Last"
                                     << "Andersen" << 11.0 << 49.0;
        // With Ruth in Hose, the Engine group, which comes first, holds John alone.
        QTest::newRow("by company") << int(PrintOption::MembershipByCompany) << "GroupName"
                                    << "Engine" << 36.0 << 36.0;
        QTest::newRow("by company count") << int(PrintOption::MembershipByCompany) << "GroupCount"
                                          << "Members: 1" << 116.0 << 36.0;
        // The first status group is Active, John's, ahead of Ruth's Life.
        QTest::newRow("by status") << int(PrintOption::ListsByStatus) << "GroupName"
                                   << "Active" << 36.0 << 36.0;
        QTest::newRow("deleted") << int(PrintOption::DeletedMembers) << "frxDBDataset1Lastname"
                                 << "Palmer" << 78.0 << 29.0;
        // Avery 5160: first label at 0.15625 in, 0.5 in; 1/16 in kept free inside.
        QTest::newRow("flagged labels") << int(PrintOption::DataCardLabels) << "AddressBlock" << smithBlock
                                        << (0.15625 + 0.0625) * Inch << (0.5 + 0.0625) * Inch;
        // Every member gets a label, and Ruth's is first in name order.
        QTest::newRow("all labels") << int(PrintOption::EntireLabels) << "AddressBlock" << adamsBlock
                                    << (0.15625 + 0.0625) * Inch << (0.5 + 0.0625) * Inch;
        // Return cards take only the flagged members, which here means John alone.
        QTest::newRow("returns") << int(PrintOption::ReturnCards) << "AddressBlock" << smithBlock << 15.0
                                 << 24.0;
        // John was added first and has ID 1.
        QTest::newRow("returns id") << int(PrintOption::ReturnCards) << "MemberID"
                                    << "Member ID: 1" << 125.0 << 24.0;
        // The 3 x 5 cards also go only to flagged members, so the first card is John's.
        QTest::newRow("3x5 cards") << int(PrintOption::Cards3x5) << "CardName"
                                   << "John Smith" << 5.0 << 5.0;
        QTest::newRow("3x5 cards ZIP") << int(PrintOption::Cards3x5) << "Zip"
                                       << "00517" << -1.0 << -1.0;
        QTest::newRow("4x6 cards") << int(PrintOption::Cards4x6) << "BenBenFirst"
                                   << "Rosa" << -1.0 << -1.0;
        // In an 8 mm row there is 0.5 mm above the value: 10 + 23 + 0.5 = 33.5.
        QTest::newRow("dues") << int(PrintOption::BlankDuesList) << "Name"
                              << "Adams, Ruth" << 24.0 << 33.5;
        QTest::newRow("dues years") << int(PrintOption::BlankDuesList) << "Year2025"
                                    << "2025" << 253.4 << 25.0;
        // The dinner returns take flagged members, so John's name is the first.
        QTest::newRow("dinner") << int(PrintOption::DinnerReturns) << "Name"
                                << "Smith, John" << 10.0 << 33.5;
        QTest::newRow("dinner columns") << int(PrintOption::DinnerReturns) << "HeadingPaid"
                                        << "Paid" << 187.9 << 25.0;
        // John was born 1961-12-20, so on 12/20/2026, within the span, he reaches 65.
        QTest::newRow("special dates") << int(PrintOption::SpecialDates) << "Reached"
                                       << "Age 65" << 154.0 << 33.25;
        QTest::newRow("special dates date") << int(PrintOption::SpecialDates) << "EventDate"
                                            << "12/20/2026" << 10.0 << 33.25;
        QTest::newRow("one label") << int(PrintOption::OneLabel) << "AddressBlock" << adamsBlock
                                   << (0.15625 + 0.0625) * Inch << (0.5 + 0.0625) * Inch;
        // The one-member options are given Ruth's ID, 2; she was added second.
        QTest::newRow("one 3x5 card") << int(PrintOption::OneCard3x5) << "CardID"
                                      << "Member ID: 2" << -1.0 << 5.0;
        QTest::newRow("one 4x6 card") << int(PrintOption::OneCard4x6) << "LastName"
                                      << "Adams" << -1.0 << -1.0;
        QTest::newRow("one return") << int(PrintOption::OneReturnCard) << "AddressBlock" << adamsBlock << 15.0
                                    << 24.0;
        // The #10 window: 7/8 in from the left, 1/2 in above the bottom, 1 1/8 in high. The folded letter
        // rides up to 0.46 in (4 1/8 in less 11/3 in): the block starts that far and 1/8 in more below the
        // window's top, and 1/8 in right of its left edge.
        QTest::newRow("bottom of letter")
            << int(PrintOption::OneBottomOfLetter) << "AddressBlock" << adamsBlock << (0.875 + 0.125) * Inch
            << 279.4 - 1.625 * Inch + (4.125 - 11.0 / 3 + 0.125) * Inch;
        // Avery 5163: first label at 0.1625 in, 0.5 in; 1/8 in kept free.
        QTest::newRow("one data card label")
            << int(PrintOption::OneDataCardLabel) << "CardName"
            << "Ruth Adams" << (0.1625 + 0.125) * Inch << (0.5 + 0.125) * Inch;
    }

    // John is flagged, born 1961-12-20 and joined 1984-01-05; Ruth is of Hose. A non-member and a
    // deleted member are added too, so every table an option reads holds a row. Ruth's ID is the
    // one member asked for, and no company is chosen. Places must match within 0.01 mm.
    void eachOutputPrintsItsTextsAtTheirPlaces()
    {
        QFETCH(int, option);
        QFETCH(QString, object);
        QFETCH(QString, text);
        QFETCH(double, x);
        QFETCH(double, y);
        if (usesLabelStock(PrintOption(option)))
            requireTemplates();
        PrintFixture::Member john{"Smith", "John"};
        john.cards = true;
        john.dob = QDate(1961, 12, 20);
        john.joined = QDate(1984, 1, 5);
        smith = f->add(john);
        PrintFixture::Member ruth{"Adams", "Ruth", "5 Elm St", "Kellsburg", "NY", "10001", "Hose", "Life"};
        adams = f->add(ruth);
        Query(*f->connection, "insert into NonMembers (last, first) values ('Andersen', 'Karl')").execute();
        Query(*f->connection,
              "insert into Deletions (firstname, Lastname, Reason) values ('Doris', 'Palmer', "
              "'Moved')")
            .execute();

        const PreparedReport report = f->prepare(PrintOption(option), QString(), adams);
        const PreparedItem* item = firstOf(report, 0, object);
        // When the object is missing, every text of page 0 is shown, joined with |.
        QVERIFY2(item, qPrintable(report.texts(0).join(u'|')));
        QCOMPARE(item->text, text);
        if (x >= 0)
            QVERIFY2(qAbs(item->x - x) < 0.01, qPrintable(QString::number(item->x)));
        if (y >= 0)
            QVERIFY2(qAbs(item->y - y) < 0.01, qPrintable(QString::number(item->y)));
    }

    // first is the label position where printing starts; member is the member whose label is
    // checked; page is the sheet it must be on.
    void labelsLieOnTheStockGrid_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("first"); // counted from 0
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("member"); // counted from 0, in name order
        QTest::addColumn<int>("page");
        QTest::addColumn<QPointF>("corner"); // the label's top-left corner, inches
        // Avery 5160: 3 across from 0.15625 in by 2.78125 in, 10 down from 0.5 in by 1 in.
        QTest::newRow("5160 first") << "Avery 5160" << 0 << 31 << 0 << 0 << QPointF(0.15625, 0.5);
        // Member 29 of a 30-label sheet is in column 29 mod 3 = 2 and row 29 / 3 = 9: 0.15625 +
        // 5.5625 in across and 0.5 + 9 in down.
        QTest::newRow("5160 last of the sheet")
            << "Avery 5160" << 0 << 31 << 29 << 0 << QPointF(0.15625 + 2 * 2.78125, 9.5);
        // The 31st member starts sheet 2 at its first label.
        QTest::newRow("5160 next sheet") << "Avery 5160" << 0 << 31 << 30 << 1 << QPointF(0.15625, 0.5);
        // Starting at position 5 puts member 0 in column 2 of row 1 (y 1.5 in). The stock is typed
        // in lower case with two blanks and must still be found.
        QTest::newRow("5160 from label 6")
            << "avery  5160" << 5 << 26 << 0 << 0 << QPointF(0.15625 + 2 * 2.78125, 1.5);
        // Member 24 lands on position 29, the sheet's last.
        QTest::newRow("5160 from label 6, last")
            << "Avery 5160" << 5 << 26 << 24 << 0 << QPointF(0.15625 + 2 * 2.78125, 9.5);
        // Member 25 lands on position 30, the first label of sheet 2: the starting position holds
        // on the first sheet only.
        QTest::newRow("5160 from label 6, next")
            << "Avery 5160" << 5 << 26 << 25 << 1 << QPointF(0.15625, 0.5);
        // Avery 5163: 2 across from 0.1625 in by 4.1875 in, 5 down from 0.5 in by 2 in.
        QTest::newRow("5163 last") << "Avery 5163" << 0 << 11 << 9 << 0 << QPointF(0.1625 + 4.1875, 8.5);
        QTest::newRow("5163 next") << "Avery 5163" << 0 << 11 << 10 << 1 << QPointF(0.1625, 0.5);
    }

    // The address block sits inside the label by 1/8 in on 5163 stock and 1/16 in on the rest. The
    // sheet is US Letter, 215.9 by 279.4 mm.
    void labelsLieOnTheStockGrid()
    {
        requireTemplates();
        QFETCH(QString, stock);
        QFETCH(int, first);
        QFETCH(int, members);
        QFETCH(int, member);
        QFETCH(int, page);
        QFETCH(QPointF, corner);
        f->addNumbered(members);
        PrintRequest request;
        request.option = PrintOption::EntireLabels;
        request.labelStock = stock;
        request.firstPosition = first;
        const PreparedReport report = f->prepare(request);
        const double pad = stock.endsWith(u"5163") ? 0.125 : 0.0625;

        // Numbered members print as Ann Member001 and up, so member 0 is Ann Member001.
        const QString name = QStringLiteral("Ann Member%1").arg(member + 1, 3, 10, QLatin1Char('0'));
        const PreparedItem* found = nullptr;
        for (const PreparedItem* item : report.itemsOf(page, "AddressBlock"))
            if (item->text.startsWith(name))
                found = item;
        QVERIFY2(found, qPrintable(name));
        QVERIFY2(qAbs(found->x - (corner.x() + pad) * Inch) < 0.01, qPrintable(QString::number(found->x)));
        QVERIFY2(qAbs(found->y - (corner.y() + pad) * Inch) < 0.01, qPrintable(QString::number(found->y)));
        QCOMPARE(report.page(page).size, QSizeF(215.9, 279.4));
    }

    void longTextsShrinkThenEndInAnEllipsis_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("cut");
        // Long enough to need a smaller size, short enough to fit whole at one.
        QTest::newRow("shrinks") << "1234 Tall Timbers Memorial Boulevard North" << false;
        // Fifty capital Ws fit on no label, even at the smallest size.
        QTest::newRow("cut") << QString(50, u'W') << true;
    }

    // The numbered member's label comes first and the long one second.
    void longTextsShrinkThenEndInAnEllipsis()
    {
        requireTemplates();
        QFETCH(QString, address);
        QFETCH(bool, cut);
        PrintFixture::Member m{"Whitcomb-Vandermeer", "Harold"};
        m.address = address;
        f->add(m);
        f->addNumbered(1);
        const PreparedReport report = f->prepare(PrintOption::EntireLabels);
        const QList<const PreparedItem*> labels = report.itemsOf(0, "AddressBlock");
        QCOMPARE(labels.size(), 2);
        const PreparedItem* normal = labels.at(0);
        const PreparedItem* longer = labels.at(1);
        // A label that fits is set at 14 px; the long one shrinks, but never below 9 px.
        QCOMPARE(report.font(*normal).pixelSize, 14);
        const int size = report.font(*longer).pixelSize;
        QVERIFY2(size < 14 && size >= 9, qPrintable(QString::number(size)));
        const QStringList lines = longer->text.split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1).endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(lines.at(1), address);
        else
            QCOMPARE(size, 9);
        // Every line stays inside its label (the cell less its padding).
        const QFontMetricsF metrics(report.font(*longer).toQFont());
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) * 25.4 / 96 <= longer->width - 2 * 2 * 25.4 / 96 + 0.01,
                     qPrintable(line));
    }

    // The data card on Avery 5163: every caption in full, all at one size no smaller than the labels'
    // readable minimum, and every value of an ordinary member whole; nothing leaves the label.
    void theDataCardLabelShowsEveryCaptionInFull()
    {
        requireTemplates();
        PrintFixture::Member m{"Gonzalez", "Elizabeth", "994 Mill Road", "Westmoor", "NY", "10361", "Rescue"};
        m.dob = QDate(1985, 10, 8);
        m.joined = QDate(2010, 10, 8);
        const int id = f->add(m);
        const PreparedReport report = f->prepare(PrintOption::OneDataCardLabel, QString(), id);
        const PreparedPage& page = report.page(0);
        // The first label of the sheet, less the eighth of an inch kept free.
        const QRectF label =
            QRectF(0.1625 * Inch, 0.5 * Inch, 4 * Inch, 2 * Inch).adjusted(3.17, 3.17, -3.17, -3.17);
        QSet<int> captionSizes;
        int captions = 0;
        // Every item, text or not, must lie inside the label within 0.01 mm. Text items must be
        // whole and at 9 px or more, and those named Caption… must end in a colon.
        for (const PreparedItem& item : page.items) {
            QVERIFY2(label.adjusted(-0.01, -0.01, 0.01, 0.01).contains(item.rect()),
                     qPrintable(report.objectName(item)));
            if (item.kind != PreparedItem::Kind::Text)
                continue;
            QVERIFY2(!item.text.contains(QChar(0x2026)),
                     qPrintable(report.objectName(item) + u' ' + item.text));
            QVERIFY2(report.font(item).pixelSize >= 9, qPrintable(report.objectName(item)));
            if (report.objectName(item).startsWith(u"Caption")) {
                ++captions;
                captionSizes.insert(report.font(item).pixelSize);
                QVERIFY(item.text.endsWith(u':'));
            }
        }
        QCOMPARE(captions, 15 + 7 + 1); // the member's, the beneficiary's, the notes
        QCOMPARE(captionSizes.size(), 1);
        QCOMPARE(firstOf(report, 0, "CaptionJoined")->text, "Date Joined Corvane:");
    }

    void cardsUseIndexCardPaper_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QSizeF>("inches"); // as the paper is sold, portrait
        QTest::newRow("3 x 5") << int(PrintOption::Cards3x5) << QSizeF(3, 5);
        QTest::newRow("4 x 6") << int(PrintOption::Cards4x6) << QSizeF(4, 6);
        QTest::newRow("one 3 x 5") << int(PrintOption::OneCard3x5) << QSizeF(3, 5);
        QTest::newRow("one 4 x 6") << int(PrintOption::OneCard4x6) << QSizeF(4, 6);
    }

    // Three members are added and member 2 is asked for. The cards for everyone print one to a
    // page, three pages, and the one-member cards one page. The layout turns the page to
    // landscape, yet its size stays as the paper is sold, and the page size's id must match
    // indexCardPageSize's for the same card.
    void cardsUseIndexCardPaper()
    {
        QFETCH(int, option);
        QFETCH(QSizeF, inches);
        f->addNumbered(3);
        const PreparedReport report = f->prepare(PrintOption(option), QString(), 2);
        QCOMPARE(report.pageCount(), isForOneMember(PrintOption(option)) ? 1 : 3);
        const QPageLayout layout = report.pageLayout(0);
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        const QSizeF size = layout.pageSize().size(QPageSize::Inch);
        QVERIFY2(qAbs(size.width() - inches.width()) < 0.01 && qAbs(size.height() - inches.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        const QPageSize qtCard =
            indexCardPageSize(inches.width() == 3 ? IndexCard::ThreeByFive : IndexCard::FourBySix);
        QCOMPARE(layout.pageSize().id(), qtCard.id());
    }

    // Four members make three cards on page 0 and one on page 1. Card i's block starts 24 mm below
    // the top of its third of the 279.4 mm page: at 24, 117.13 and 210.27 mm.
    void returnCardsGoThreeToAPageWithCutMarks()
    {
        f->addNumbered(4);
        const PreparedReport report = f->prepare(PrintOption::ReturnCards);
        QCOMPARE(report.pageCount(), 2);
        const QList<const PreparedItem*> cards = report.itemsOf(0, "AddressBlock");
        QCOMPARE(cards.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(qAbs(cards.at(i)->y - (24 + i * 279.4 / 3)) < 0.01);
        QCOMPARE(report.itemsOf(1, "AddressBlock").size(), 1);
        // Page 1 carries the cut marks even though it holds one card, each as one line item.
        for (const char* mark : {"CutMarkLeft1", "CutMarkRight2"}) {
            const QList<const PreparedItem*> lines = report.itemsOf(1, QString::fromLatin1(mark));
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first()->kind, PreparedItem::Kind::Line);
        }
        // The second left mark lies at two thirds of the page, 186.27 mm.
        QVERIFY(qAbs(report.itemsOf(0, "CutMarkLeft2").first()->y - 2 * 279.4 / 3) < 0.01);
    }

    void theCompanyFilterIgnoresCaseAndBlanks_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QStringList>("names");
        // Brown, Carter and Dunn belong to Engine, typed three ways. Fox's Engines is another
        // company. Evans alone is Sheet 4.
        const QStringList engine{"Brown, Al", "Carter, Bea", "Dunn, Cy"};
        QTest::newRow("master list") << int(PrintOption::MasterList) << "Engine" << engine;
        // Blanks around the choice and its case do not matter.
        QTest::newRow("typed otherwise") << int(PrintOption::MasterList) << "  eNGINE " << engine;
        QTest::newRow("grouped") << int(PrintOption::ListsByStatus) << "Engine" << engine;
        QTest::newRow("sheet 4") << int(PrintOption::BlankDuesList) << "Sheet 4" << QStringList{"Evans, Di"};
        // With no company, every member is listed. All five are flagged, so the dinner returns
        // take them too.
        QTest::newRow("none chosen") << int(PrintOption::DinnerReturns) << ""
                                     << QStringList{"Brown, Al", "Carter, Bea", "Dunn, Cy", "Evans, Di",
                                                    "Fox, Ed"};
    }

    void theCompanyFilterIgnoresCaseAndBlanks()
    {
        QFETCH(int, option);
        QFETCH(QString, company);
        QFETCH(QStringList, names);
        const char* const rows[][3] = {{"Brown", "Al", "Engine"},
                                       {"Carter", "Bea", " engine "},
                                       {"Dunn", "Cy", "ENGINE"},
                                       {"Evans", "Di", "Sheet 4"},
                                       {"Fox", "Ed", "Engines"}};
        for (const auto& row : rows) {
            PrintFixture::Member m{QString::fromLatin1(row[0]), QString::fromLatin1(row[1])};
            m.company = QString::fromLatin1(row[2]);
            m.cards = true;
            f->add(m);
        }
        const PreparedReport report = f->prepare(PrintOption(option), company);
        QCOMPARE(textsOf(report, "Name"), names);
        // The last page's total counts exactly the names expected.
        QVERIFY(report.texts(report.pageCount() - 1)
                    .contains(QStringLiteral("TOTAL RECORDS: %1").arg(names.size())));
    }

    // A landscape page holds 166.9 mm between header and footer: a group heading of 10 mm and rows of
    // 6 mm. After a group of 22 rows 24.9 mm are left, room for a heading and two rows.
    void aGroupNeverStartsInTheLastLinesOfAPage_data()
    {
        // Rows: the second group's size and the page its heading must be on.
        QTest::addColumn<int>("secondGroup");
        QTest::addColumn<int>("headingPage");
        // The heading and both rows need 10 + 2 × 6 = 22 mm of the 24.9 left, so they stay on page
        // 0.
        QTest::newRow("two rows fit below the heading") << 2 << 0;
        // With five rows, the heading and its first three would need 10 + 3 × 6 = 28 mm, more than
        // the 24.9 left, so the heading starts page 1.
        QTest::newRow("three rows do not") << 5 << 1;
    }

    void aGroupNeverStartsInTheLastLinesOfAPage()
    {
        QFETCH(int, secondGroup);
        QFETCH(int, headingPage);
        // All members go in one transaction. The first 22 are Engine and the rest Hose;
        // zero-padded names keep them in insert order.
        f->connection->startTransaction();
        for (int i = 0; i < 22 + secondGroup; ++i) {
            PrintFixture::Member m(QStringLiteral("Member%1").arg(i, 3, 10, QLatin1Char('0')), "Ann");
            m.company = i < 22 ? QStringLiteral("Engine") : QStringLiteral("Hose");
            f->add(m);
        }
        f->connection->commit();
        const PreparedReport report = f->prepare(PrintOption::MembershipByCompany);
        QCOMPARE(textsOf(report, "GroupName"), (QStringList{"Engine", "Hose"}));
        // The page whose GroupName item has that text, or -1 when none has.
        const auto page = [&](const QString& text) {
            for (int p = 0; p < report.pageCount(); ++p)
                for (const PreparedItem* item : report.itemsOf(p, "GroupName"))
                    if (item->text == text)
                        return p;
            return -1;
        };
        QCOMPARE(page("Engine"), 0);
        QCOMPARE(page("Hose"), headingPage);
        // Both groups are counted in full: 22, and the second group's size.
        QCOMPARE(textsOf(report, "GroupCount"),
                 (QStringList{"Members: 22", QStringLiteral("Members: %1").arg(secondGroup)}));
    }

    // Shared by the two tests that follow: the grouped options.
    void groupedOutputs_data()
    {
        QTest::addColumn<int>("option");
        QTest::newRow("by company") << int(PrintOption::MembershipByCompany);
        QTest::newRow("by status") << int(PrintOption::ListsByStatus);
    }

    // A server roll groups as the file does (the letters a to z alone folded, keys in byte order, a
    // blank key as "(none)"), so its pages are the file's, beyond the groups counted before the rows too.
    void aServerRollPrintsTheFilesGroups_data() { groupedOutputs_data(); }

    // The same members go into the server's roll and into a file roll. First come 300 of Alpha,
    // enough to run over many pages; then, for each company and status pair, two Bakers whose
    // names differ in case alone. The file's grouped output must have at least seven groups, and
    // the server's must match it page by page.
    void aServerRollPrintsTheFilesGroups()
    {
        if (!TestEnvironment::onServer())
            QSKIP("compares a server roll with the same roll in a file");
        QFETCH(int, option);
        // fileRoll gives a connection to a second roll kept in a file, beside the fixture's own.
        const std::unique_ptr<Connection> file = f->fileRoll();
        // Company and status: differing in case alone, in accents, blank, and in an order of bytes
        // that is not the alphabet's.
        const char* const groups[][2] = {{"Alpha", "Active"},
                                         {"engine", "active"},
                                         {"Engine ", "ACTIVE"},
                                         {"elan", "Emerite"},
                                         {"\xc3\x89lan", "\xc3\x89m\xc3\xa9rite"},
                                         {"\xc3\xa9lan", "\xc3\xa9m\xc3\xa9rite"},
                                         {"", "  "},
                                         {"_Hose", "Life"},
                                         {"Zulu", "Retired"}};
        // Both rolls get the same rows in the same order, each in its own transaction.
        for (Connection* roll : {f->connection.get(), file.get()}) {
            roll->startTransaction();
            for (int i = 0; i < 300; ++i) {
                PrintFixture::Member m(QStringLiteral("Member%1").arg(i, 3, 10, QLatin1Char('0')), "Ann");
                m.company = QStringLiteral("Alpha");
                f->add(m, *roll);
            }
            for (const auto& group : groups) {
                // Two members per pair, Baker and baker, so names that differ only in case meet
                // inside every group.
                for (const char* last : {"Baker", "baker"}) {
                    PrintFixture::Member m(QString::fromLatin1(last), "Bo");
                    m.company = QString::fromUtf8(group[0]);
                    m.status = QString::fromUtf8(group[1]);
                    f->add(m, *roll);
                }
            }
            roll->commit();
        }
        // This prepare reads the roll on the connection it is given, not the fixture's.
        const PreparedReport onFile = PrintFixture::prepare(*file, PrintOption(option));
        QVERIFY(textsOf(onFile, "GroupName").size() >= 7);
        QCOMPARE(pagesOf(PrintFixture::prepare(*f->connection, PrintOption(option))), pagesOf(onFile));
    }

    // Another desk's change between the reading's first count and its rows shows in neither.
    void aChangeDuringTheReadingIsInNeitherCountsNorRows_data() { groupedOutputs_data(); }

    // 290 members are Alpha and Active, and 10 are Hose and Life. The report is prepared once
    // plainly. It is prepared again with a hook that, between the reading's count and its rows,
    // inserts one more member into each group through a connection of its own; that report must
    // equal the first. A third, without the hook, must list the new Aaron, Al, which shows the
    // insert did happen.
    void aChangeDuringTheReadingIsInNeitherCountsNorRows()
    {
        if (!TestEnvironment::onServer())
            QSKIP("on the file the reading's lock keeps another desk's change out until it ends");
        QFETCH(int, option);
        f->connection->startTransaction();
        for (int i = 0; i < 300; ++i) {
            PrintFixture::Member m(QStringLiteral("Member%1").arg(i, 3, 10, QLatin1Char('0')), "Ann");
            m.company = i < 290 ? QStringLiteral("Alpha") : QStringLiteral("Hose");
            m.status = i < 290 ? QStringLiteral("Active") : QStringLiteral("Life");
            f->add(m);
        }
        f->connection->commit();
        const QStringList before = pagesOf(f->prepare(PrintOption(option)));
        const QString roll = f->connection->databasePath();
        // The hook captures only the database path, and opens its own connection each time it
        // runs.
        setBeforeRowsHook([roll] {
            Connection desk;
            desk.setDatabasePath(roll);
            desk.open();
            Query(desk, QStringLiteral("insert into CorMaster (LastName, Firstname, Company, Status) values "
                                       "('Aaron', 'Al', 'Alpha', 'Active'), ('Aaron', 'Bo', 'Hose', 'Life')"))
                .execute();
        });
        // Clears the hook when the function returns by any path, so a failed check does not leave
        // it in place for later cases.
        const auto noHook = qScopeGuard([] { setBeforeRowsHook({}); });
        const QStringList during = pagesOf(f->prepare(PrintOption(option)));
        // Cleared here too, before the last report, which must see the inserted rows.
        setBeforeRowsHook({});
        QCOMPARE(during, before);
        QVERIFY(pagesOf(f->prepare(PrintOption(option))).contains(QStringLiteral("Aaron, Al")));
    }

    // Lists expect a zero total; label and card outputs expect a line saying there is no one. Each
    // row is named by the option's short name.
    void emptyOutputsStillPreview_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("text");
        for (PrintOption option :
             {PrintOption::MasterList, PrintOption::MembershipByCompany, PrintOption::ListsByStatus,
              PrintOption::BlankDuesList, PrintOption::DinnerReturns, PrintOption::SpecialDates})
            QTest::newRow(qPrintable(printOptionInfo(option).shortName)) << int(option) << "TOTAL RECORDS: 0";
        for (PrintOption option : {PrintOption::DataCardLabels, PrintOption::EntireLabels,
                                   PrintOption::ReturnCards, PrintOption::Cards3x5, PrintOption::Cards4x6})
            QTest::newRow(qPrintable(printOptionInfo(option).shortName))
                << int(option) << "No members to print.";
    }

    void emptyOutputsStillPreview()
    {
        QFETCH(int, option);
        QFETCH(QString, text);
        if (usesLabelStock(PrintOption(option)))
            requireTemplates();
        // Flagged outputs find nobody flagged among the company's members; the others an empty roll (a
        // company of no member is an error).
        const bool flagged = option == int(PrintOption::DataCardLabels) ||
                             option == int(PrintOption::ReturnCards) ||
                             option == int(PrintOption::Cards3x5) || option == int(PrintOption::Cards4x6) ||
                             option == int(PrintOption::DinnerReturns);
        // For flagged outputs, one unflagged member of Rescue is added. The company exists, so
        // there is no error, yet nobody in it is flagged. The dinner returns count among these
        // here. Every output must still make one page with its text.
        if (flagged) {
            PrintFixture::Member unflagged{"Quinn", "Daniel"};
            unflagged.company = QStringLiteral("Rescue");
            f->add(unflagged);
        }
        const PreparedReport report =
            f->prepare(PrintOption(option), flagged ? QStringLiteral("Rescue") : QString());
        QCOMPARE(report.pageCount(), 1);
        QVERIFY2(report.texts(0).contains(text), qPrintable(report.texts(0).join(u'|')));
    }

    void aMissingMemberOrStockIsAnError_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("message");
        // Member 99 does not exist on a roll of one member.
        QTest::newRow("no such member")
            << int(PrintOption::OneCard3x5) << "" << 0 << "There is no member with ID 99.";
        QTest::newRow("no such stock")
            << int(PrintOption::OneLabel) << "Avery 99999" << 0
            << "There is no label stock \"Avery 99999\" among the label templates.";
        // first counts from 0, so position 30 is label 31 of Avery 5160's thirty.
        QTest::newRow("no such label")
            << int(PrintOption::EntireLabels) << "Avery 5160" << 30
            << "The label stock Avery 5160 has labels 1 to 30; there is no label 31.";
    }

    // A company that no row of the output's table belongs to is named, on every kind of output, rather
    // than printed as an empty list.
    void aCompanyOfNoMemberIsAnError_data()
    {
        // Options over CorMaster and over the NonMembers and Deletions tables, labels and special
        // dates among them.
        QTest::addColumn<int>("option");
        for (PrintOption option :
             {PrintOption::MasterList, PrintOption::ListsByStatus, PrintOption::EntireLabels,
              PrintOption::SpecialDates, PrintOption::NonMemberList, PrintOption::DeletedMembers})
            QTest::newRow(qPrintable(printOptionInfo(option).shortName)) << int(option);
    }

    void aCompanyOfNoMemberIsAnError()
    {
        QFETCH(int, option);
        if (usesLabelStock(PrintOption(option)))
            requireTemplates();
        // The one member is of Engine; this case adds no row to NonMembers or Deletions.
        f->addNumbered(1); // of the company Engine
        // Bay belongs to no member.
        QVERIFY_THROWS_EXCEPTION(NoSuchCompanyError, f->prepare(PrintOption(option), QStringLiteral("Bay")));
        try {
            // The company in the message is the one asked for, trimmed of blanks and with its case
            // kept.
            f->prepare(PrintOption(option), QStringLiteral(" baY "));
        } catch (const NoSuchCompanyError& error) {
            QCOMPARE(error.message(), QStringLiteral("No member belongs to the company \"baY\"."));
        }
        // Engine in lower case finds the member on every option over CorMaster. NonMembers and
        // Deletions have no rows here, so on them any company is an error.
        if (option != int(PrintOption::NonMemberList) && option != int(PrintOption::DeletedMembers))
            QCOMPARE(f->prepare(PrintOption(option), QStringLiteral("engine")).pageCount(), 1);
    }

    void aMissingMemberOrStockIsAnError()
    {
        QFETCH(int, option);
        QFETCH(QString, stock);
        QFETCH(int, first);
        QFETCH(QString, message);
        if (usesLabelStock(PrintOption(option)))
            requireTemplates();
        f->addNumbered(1);
        PrintRequest request;
        request.option = PrintOption(option);
        // Member 99 is asked for in the missing member's row; the other rows ask for member 1, who
        // exists.
        request.memberId = stock.isEmpty() ? 99 : 1;
        request.labelStock = stock;
        request.firstPosition = first;
        try {
            // A prepare that throws nothing fails the case; otherwise the CorvaneError's message
            // is compared.
            f->prepare(request);
            QFAIL("no error");
        } catch (const CorvaneError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The longest values the roll takes (first name, address, town, ZIP, note) through every list and
    // card, as pdftotext reads them inside the cells that print them: each one whole, or, where even the
    // smallest type cannot hold it (the labels), visibly cut with an ellipsis, never a line hidden.
    void everyValueIsPrintedWhole_data()
    {
        // Each cell is written Object=Field…. Objects joined by + are read together, so notes that
        // run on into GeneralNotesContinued count as one cell.
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>(
            "cells"); // "Object=Field Field ..."; a + joins an object's continuation
        QTest::addColumn<bool>("mayEndInEllipsis");
        // The lists show name, address, town and ZIP each in its own cell; the dues and dinner
        // lists show one name cell and one address line.
        const QStringList list{"Name=LastName Firstname", "Address=Address", "Town=Town", "Zip=Zip"};
        const QStringList line{"Name=LastName Firstname", "AddressLine=Address Town Zip"};
        const QStringList card{"Firstname=Firstname", "Address=Address", "Town=Town", "Zip=Zip",
                               "GeneralNotes+GeneralNotesContinued=GeneralNotes"};
        QTest::newRow("master list") << int(PrintOption::MasterList) << list << false;
        QTest::newRow("by company") << int(PrintOption::MembershipByCompany) << list << false;
        QTest::newRow("by status") << int(PrintOption::ListsByStatus) << list << false;
        QTest::newRow("dues") << int(PrintOption::BlankDuesList) << line << false;
        QTest::newRow("dinner") << int(PrintOption::DinnerReturns) << line << false;
        QTest::newRow("special dates")
            << int(PrintOption::SpecialDates) << QStringList{"Name=LastName Firstname"} << false;
        QTest::newRow("3 x 5 card") << int(PrintOption::OneCard3x5) << card << false;
        QTest::newRow("4 x 6 card") << int(PrintOption::OneCard4x6) << card << false;
        // The labels may cut a value with an ellipsis; the lists and cards may not.
        QTest::newRow("card label") << int(PrintOption::OneDataCardLabel)
                                    << QStringList{"Firstname=Firstname", "Address=Address", "Town=Town",
                                                   "Zip=Zip", "GeneralNotes=GeneralNotes"}
                                    << true;
        QTest::newRow("label") << int(PrintOption::OneLabel)
                               << QStringList{"AddressBlock=Firstname LastName Address Town Zip"} << true;
        QTest::newRow("return card") << int(PrintOption::OneReturnCard)
                                     << QStringList{"AddressBlock=Firstname LastName Address Town Zip"}
                                     << true;
    }

    void everyValueIsPrintedWhole()
    {
        QFETCH(int, option);
        QFETCH(QStringList, cells);
        QFETCH(bool, mayEndInEllipsis);
        if (usesLabelStock(PrintOption(option)))
            requireTemplates();
        // The case needs pdftotext, from poppler-utils, to read the PDF back.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils not installed");
        const QMap<QString, QString> values{
            {"LastName", "Vanderbilt-Montgomeryson"},
            {"Firstname", "Maximiliana Josephine"},
            {"Address", "12345 Old Tall Timbers Memorial Boulevard Apt 120"},
            {"Town", "Saint Johnsbury Center Village"},
            {"Zip", "12345-678901"},
            {"GeneralNotes",
             "Longtime volunteer; retired captain of Engine 2. Prefers mail to the summer address June to "
             "September. Served on the dinner committee 1998-2014 and the bylaws revision of 2009. Widow of "
             "the "
             "late founder; call before visiting. Has a key to the hall."}};
        // The state is written out in full but is not among the values checked.
        PrintFixture::Member m{values["LastName"], values["Firstname"],        values["Address"],
                               values["Town"],     QStringLiteral("New York"), values["Zip"]};
        m.cards = true;
        // Born 60 years before the fixture's start and flagged, so the special dates and the
        // flagged outputs include him.
        m.dob = PrintFixture::Started.date().addYears(-60);
        const int id = f->add(m);
        // With no condition, this sets the notes of every row; this member is the only one.
        Query notes(*f->connection, QStringLiteral("update CorMaster set GeneralNotes = :N"));
        notes.bindText(QStringLiteral("N"), values["GeneralNotes"]);
        notes.execute();

        const PreparedReport report = f->prepare(PrintOption(option), QString(), id);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("long.pdf");
        // The report goes to a real PDF in a temporary folder and is read back cell by cell.
        QVERIFY(writePdf(report, pdf));
        for (const QString& cell : cells) {
            // The object names before the =, split at +. Each object's PDF text and prepared text
            // are joined in that order.
            const QStringList objects = cell.section(u'=', 0, 0).split(u'+');
            QString printed;
            QString prepared;
            for (const QString& object : objects) {
                const PreparedItem* item = firstOf(report, 0, object);
                QVERIFY2(item, qPrintable(object));
                printed += pdfTextIn(pdf, 0, *item);
                prepared += item->text;
            }
            for (const QString& name : cell.section(u'=', 1).split(u' ')) {
                // Blanks come out of the value, because pdfTextIn strips them from what it reads.
                const QString value = QString(values.value(name)).remove(u' ');
                if (printed.contains(value))
                    continue;
                // Cut: then in sight, with the ellipsis, and only where nothing smaller fits.
                QVERIFY2(mayEndInEllipsis && prepared.contains(QChar(0x2026)) &&
                             printed.contains(QChar(0x2026)),
                         qPrintable(objects.join(u'+') + u' ' + name + QStringLiteral(": ") + printed));
            }
        }
    }

    // The queue's word and the job's: a refusal at either is an error, and a job the report's reading
    // failed never reaches the queue.
    void aPrintJobRefusedIsAnError_data()
    {
        // Rows: the queue's refusal, the job's refusal, and the questions the print system must
        // have been asked, in order.
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("accepted") << ""
                                  << "" << QStringList{"queue", "job MasterList"};
        // A queue that is not accepting ends the printing before the job is asked about.
        QTest::newRow("queue not accepting") << "The printer \"Office\" is not accepting jobs."
                                             << "" << QStringList{"queue"};
        QTest::newRow("job aborted") << ""
                                     << "The printer \"Office\" refused the job."
                                     << QStringList{"queue", "job MasterList"};
    }

    // The master list of three members goes to a high-resolution QPrinter writing a PDF file.
    // refusal joins the two texts, at most one of which is set in each row. With none, printReport
    // must return true; otherwise its CorvaneError must carry that text. Either way, the questions
    // asked are compared.
    void aPrintJobRefusedIsAnError()
    {
        QFETCH(QString, queue);
        QFETCH(QString, job);
        QFETCH(QStringList, asked);
        f->addNumbered(3);
        const PreparedReport report = f->prepare(PrintOption::MasterList);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(dir.filePath("job.pdf"));
        ScriptedPrintSystem system;
        system.queue = queue;
        system.job = job;
        const QString refusal = queue + job;
        try {
            QVERIFY(printReport(report, printer, {}, system));
            QVERIFY(refusal.isEmpty());
        } catch (const CorvaneError& error) {
            QCOMPARE(error.message(), refusal);
        }
        // The job is asked about under the name MasterList.
        QCOMPARE(system.asked, asked);
    }

    // The letter folded in three slides up to 1 in sideways and rides up to 0.46 in in a #10 envelope:
    // in every corner of that play the address block stays 1/8 in inside the window, and it is whole.
    void theLettersBlockShowsInTheWindowWhereverTheLetterLies()
    {
        // The longest values again, for the member with ID 1, the only one.
        f->add({"Vanderbilt-Montgomeryson", "Maximiliana",
                "12345 Old Tall Timbers Memorial Boulevard Apt 120", "Saint Johnsbury Center Village",
                "New York", "12345-678901"});
        const PreparedReport report = f->prepare(PrintOption::OneBottomOfLetter, QString(), 1);
        const PreparedItem* block = firstOf(report, 0, "AddressBlock");
        QVERIFY(block);
        QVERIFY2(!block->text.contains(QChar(0x2026)), qPrintable(block->text));
        // The window's rectangle on the letter, in millimetres.
        const QRectF window = envelopeWindowOnLetter();
        // (less a hundredth of a millimetre: the item's place is kept in single precision)
        const QRectF withClearance =
            block->rect().adjusted(-Inch / 8 + 0.01, -Inch / 8 + 0.01, Inch / 8 - 0.01, Inch / 8 - 0.01);
        // The block, grown by 1/8 in on each side, must fit the window moved 0 or 1 in left and 0
        // or 0.458 in (4.125 − 11/3) down: the four corners of the letter's play.
        for (const double sideways : {0.0, 1.0})
            for (const double rise : {0.0, 4.125 - 11.0 / 3})
                QVERIFY2(window.translated(-sideways * Inch, rise * Inch).contains(withClearance),
                         qPrintable(QStringLiteral("%1 in sideways, %2 in up").arg(sideways).arg(rise)));
    }

    // Round, oval and disc stock is offered, and the address is printed inside the label's shape (on a
    // disc, clear of its hole), on the first label and on a later one.
    void everyLabelShapeIsPrintedInsideIt_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("shape");
        QTest::newRow("round") << "Avery 5193"
                               << "round";
        QTest::newRow("oval") << "Endisch 6406342x"
                              << "oval";
        QTest::newRow("disc") << "Avery 5824"
                              << "disc";
    }

    void everyLabelShapeIsPrintedInsideIt()
    {
        requireTemplates();
        QFETCH(QString, stock);
        QFETCH(QString, shape);
        // The stock must be in the installed catalogue.
        const std::optional<LabelStock> found = LabelStockCatalog::installed().find(stock);
        QVERIFY(found);
        const QSizeF size = found->labelSize;
        // Where a point of the label (from its top-left corner) lies against the shape: <= 1 is inside.
        const auto reach = [&](QPointF p) {
            // The point's offset from the label's centre is divided by the half width and half
            // height; the point is inside the ellipse bounded by the label's box when the root is
            // at most 1. On a 2 in round label, a corner 0.3 in in from both sides gives 0.7 and
            // 0.7, a root of 0.99, just inside.
            const QPointF c(size.width() / 2, size.height() / 2);
            const double dx = (p.x() - c.x()) / (size.width() / 2);
            const double dy = (p.y() - c.y()) / (size.height() / 2);
            return std::sqrt(dx * dx + dy * dy);
        };
        // Two members, so both the first and the second label are checked.
        f->addNumbered(2);
        PrintRequest request;
        request.option = PrintOption::EntireLabels;
        request.labelStock = stock;
        const PreparedReport report = f->prepare(request);
        const QList<const PreparedItem*> blocks = report.itemsOf(0, "AddressBlock");
        QCOMPARE(blocks.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // Each block's rectangle is taken relative to its own label's top-left corner.
            const QRectF cell = blocks.at(i)->rect().translated(-found->labels.at(i).topLeft());
            // The box must not be collapsed: at least 10 by 5 mm.
            QVERIFY(cell.width() > 10 && cell.height() > 5);
            for (const QPointF corner :
                 {cell.topLeft(), cell.topRight(), cell.bottomLeft(), cell.bottomRight()}) {
                QVERIFY2(reach(corner) <= 1.0,
                         qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
                // 58.5 / 166.5 ≈ 0.351, so every corner must lie beyond that.
                if (shape == u"disc") // the hole's radius is 58.5 pt of the disc's 166.5 pt
                    QVERIFY(reach(corner) > 58.5 / 166.5);
            }
        }
    }

    // The boxes of the dues and dinner lists are closed above on every page's first row too.
    void ruledBoxesAreClosedOnEachPagesFirstRow_data()
    {
        QTest::addColumn<int>("option");
        QTest::newRow("dues") << int(PrintOption::BlankDuesList);
        QTest::newRow("dinner") << int(PrintOption::DinnerReturns);
    }

    void ruledBoxesAreClosedOnEachPagesFirstRow()
    {
        QFETCH(int, option);
        // Sixty members fill at least two pages.
        f->addNumbered(60);
        const PreparedReport report = f->prepare(PrintOption(option));
        QVERIFY(report.pageCount() >= 2);
        // On each of the first two pages, the first BoxTop item starts where the first Box0 item
        // does, at the page's first row.
        for (int page = 0; page < 2; ++page) {
            const PreparedItem* left = firstOf(report, page, "Box0");
            QVERIFY(left);
            const auto tops = report.itemsOf(page, "BoxTop");
            QVERIFY(!tops.isEmpty());
            QCOMPARE(tops.first()->y, left->y);
            QCOMPARE(tops.first()->x, left->x);
        }
    }

    // Members with neither name nor address use up no label; one with either prints.
    void labelsSkipMembersWithNeitherNameNorAddress()
    {
        requireTemplates();
        // Three members: one with a name; one with neither name nor address, only a company; one
        // with an address and no name.
        f->add({"Adams", "Ruth"});
        f->add({"", "", "", "", "", "", "Engine"});
        f->add({"", "", "4 Mill Rd", "Ostrin", "NY", "00517"});
        const PreparedReport report = f->prepare(PrintOption::EntireLabels);
        const QStringList blocks = textsOf(report, "AddressBlock");
        // Two labels, neither of them empty.
        QCOMPARE(blocks.size(), 2);
        QVERIFY2(!blocks.contains(QString()), qPrintable(blocks.join(u'|')));
    }

    void specialDatesCoverThirtyOneDays_data()
    {
        // Rows: the span's first day, a birth date, a joined date, and what specialDatesFrom must
        // give, as date, B or A, and years.
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("joined");
        QTest::addColumn<QStringList>("expected"); // date, kind (B/A), years
        // From March 1, 31 days run to March 31, and both ends are inside: 2026 − 1990 = 36 and
        // 2026 − 2001 = 25.
        QTest::newRow("first and last day") << QDate(2026, 3, 1) << QDate(1990, 3, 1) << QDate(2001, 3, 31)
                                            << QStringList{"2026-03-01 B 36", "2026-03-31 A 25"};
        // A span from January 20 ends February 19. The birthday on February 5 is in; the
        // anniversary on February 20, day 32, is not.
        QTest::newRow("across a month end") << QDate(2027, 1, 20) << QDate(1980, 2, 5) << QDate(1999, 2, 20)
                                            << QStringList{"2027-02-05 B 47"};
        // From December 20 to January 19, the birthday falls in 2027, at 67. December 19 is a day
        // before the span.
        QTest::newRow("across a year end") << QDate(2026, 12, 20) << QDate(1960, 1, 10) << QDate(2000, 12, 19)
                                           << QStringList{"2027-01-10 B 67"};
        // One event in each year, each counted from its own year: 66 in 2026, 17 in 2027.
        QTest::newRow("year end, both years")
            << QDate(2026, 12, 20) << QDate(1960, 12, 25) << QDate(2010, 1, 2)
            << QStringList{"2026-12-25 B 66", "2027-01-02 A 17"};
        // In a common year, a 29 February birthday is kept on 28 February.
        QTest::newRow("29 February, common year")
            << QDate(2027, 2, 15) << QDate(1980, 2, 29) << QDate() << QStringList{"2027-02-28 B 47"};
        QTest::newRow("29 February, leap year")
            << QDate(2028, 2, 15) << QDate(1980, 2, 29) << QDate() << QStringList{"2028-02-29 B 48"};
        // On the same day, the birthday comes before the anniversary.
        QTest::newRow("same day: birthday first")
            << QDate(2026, 6, 1) << QDate(1970, 6, 10) << QDate(1990, 6, 10)
            << QStringList{"2026-06-10 B 56", "2026-06-10 A 36"};
        // Dates reached at 0 years are not listed.
        QTest::newRow("nothing reached yet")
            << QDate(2026, 12, 16) << QDate(2026, 12, 20) << QDate(2026, 12, 25) << QStringList{};
        // DayZero and a null date give nothing.
        QTest::newRow("dates not known") << QDate(2026, 12, 16) << DayZero << QDate() << QStringList{};
    }

    // specialDatesFrom takes the start and the members as ID, name, birth date and joined date.
    // Each found date is written in ISO form with its kind letter and years.
    void specialDatesCoverThirtyOneDays()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, birth);
        QFETCH(QDate, joined);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const SpecialDate& d : specialDatesFrom(start, {{7, "Smith, John", birth, joined}}))
            found.append(QStringLiteral("%1 %2 %3")
                             .arg(d.date.toString(Qt::ISODate), d.kind == SpecialDate::Kind::Birthday
                                                                    ? QStringLiteral("B")
                                                                    : QStringLiteral("A"))
                             .arg(d.years));
        QCOMPARE(found, expected);
    }

    // The fixture's start, 12/16/2026 by the title, gives a span to 1/15/2027. Ruth joined
    // 1975-12-18, so 51 years on 12/18; Al reaches 26 on 12/31; Ruth reaches 77 on 1/3/2027. Dates
    // show as M/d/yyyy with no leading zeros, and the title names all companies.
    void specialDatesListInDateOrderWithAgeAndYears()
    {
        PrintFixture::Member a{"Adams", "Ruth"};
        a.dob = QDate(1950, 1, 3);
        a.joined = QDate(1975, 12, 18);
        f->add(a);
        PrintFixture::Member b{"Brown", "Al"};
        b.dob = QDate(2000, 12, 31);
        f->add(b);
        const PreparedReport report = f->prepare(PrintOption::SpecialDates);
        QCOMPARE(textsOf(report, "EventDate"), (QStringList{"12/18/2026", "12/31/2026", "1/3/2027"}));
        QCOMPARE(textsOf(report, "Kind"), (QStringList{"Anniversary", "Birthday", "Birthday"}));
        QCOMPARE(textsOf(report, "Name"), (QStringList{"Adams, Ruth", "Brown, Al", "Adams, Ruth"}));
        QCOMPARE(textsOf(report, "Reached"), (QStringList{"51 years", "Age 26", "Age 77"}));
        QVERIFY(report.texts(0).contains(
            "Birthdays and anniversaries from 12/16/2026 to 1/15/2027 \u2013 All companies"));
    }

    // The output reads the roll day by day; it lists exactly what the rule gives for every member
    // read in name order: by date, birthdays before anniversaries, then by name and ID.
    void specialDatesListWhatTheRuleGivesForTheWholeRoll_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::newRow("across a year end") << QDate(2026, 12, 20);
        QTest::newRow("28 February, common year") << QDate(2027, 2, 15);
        QTest::newRow("29 February, leap year") << QDate(2028, 2, 10);
    }

    void specialDatesListWhatTheRuleGivesForTheWholeRoll()
    {
        QFETCH(QDate, start);
        struct Dates
        {
            const char* last;
            const char* first;
            QDate dob;
            QDate joined;
        };
        // Names alike but for case, one name twice (ordered by ID), dates reached in no year or
        // later, unknown dates, a missing first name, and a birth date after the joined date.
        const Dates members[] = {
            {"Young", "Zoe", QDate(1990, 12, 25), QDate(2010, 1, 2)},
            {"adams", "ruth", QDate(1980, 2, 29), QDate(2000, 2, 28)},
            {"Adams", "Ruth", QDate(1975, 2, 28), QDate(2004, 2, 29)}, // the same name: by ID
            {"Baker", "Al", QDate(1960, 1, 10), QDate(1960, 1, 10)},
            {"Cole", "Di", QDate(2027, 1, 5), QDate(2028, 2, 29)}, // reached in no year or later
            {"Dunn", "Ed", DayZero, DayZero},
            {"Eve", "", QDate(), QDate(1999, 12, 31)},
            {"Fox", "Cy", QDate(1970, 3, 1), QDate(1995, 2, 15)},
            {"Gray", "Bo", QDate(2001, 12, 30), QDate(1988, 3, 11)},
            {"Hale", "Jo", QDate(1950, 2, 28), QDate(1971, 12, 20)},
        };
        for (const Dates& d : members) {
            PrintFixture::Member m{QString::fromLatin1(d.last), QString::fromLatin1(d.first)};
            m.dob = d.dob;
            m.joined = d.joined;
            f->add(m);
        }
        // The rule's input is read straight from the roll, ordered by last name, first name and
        // ID. Empty name parts are dropped, so Eve is "Eve", not "Eve, ".
        QList<MemberDates> byName;
        Query roll(
            *f->connection,
            "select ID, LastName, Firstname, DOB, Joined from CorMaster order by LastName, Firstname, ID");
        roll.open();
        for (roll.first(); !roll.eof(); roll.next()) {
            QStringList name{roll.fieldText("LastName"), roll.fieldText("Firstname")};
            name.removeAll(QString());
            byName.append({roll.field("ID").toInt(), name.join(", "), roll.field("DOB").toDate(),
                           roll.field("Joined").toDate()});
        }
        // What the rule gives, in the words and U.S. date form the report uses.
        QStringList expected;
        for (const SpecialDate& d : specialDatesFrom(start, byName))
            expected.append(QStringList{PrintFixture::UnitedStates.toString(d.date, "M/d/yyyy"),
                                        d.kind == SpecialDate::Kind::Birthday ? "Birthday" : "Anniversary",
                                        d.name, reachedText(d.kind, d.years)}
                                .join(u'|'));
        // At least four events, so the comparison covers more than an empty list.
        QVERIFY(expected.size() >= 4);

        PrintRequest request;
        request.option = PrintOption::SpecialDates;
        request.startDate = start;
        const PreparedReport report = f->prepare(request);
        const QStringList dates = textsOf(report, "EventDate");
        const QStringList kinds = textsOf(report, "Kind");
        const QStringList names = textsOf(report, "Name");
        const QStringList reached = textsOf(report, "Reached");
        // Report columns are joined index by index. value gives an empty text where one column is
        // shorter, so a count mismatch shows in the comparison.
        QStringList listed;
        for (qsizetype i = 0; i < dates.size(); ++i)
            listed.append(
                QStringList{dates.at(i), kinds.value(i), names.value(i), reached.value(i)}.join(u'|'));
        QCOMPARE(listed, expected);
    }

    void theCatalogueReadsTheInstalledTemplates()
    {
        requireTemplates();
        const LabelStockCatalog& catalog = LabelStockCatalog::installed();
        // More than 900 stocks are installed.
        QVERIFY(catalog.stocks().size() > 900);
        // find ignores case and blanks around the name.
        const std::optional<LabelStock> avery = catalog.find(" avery 5160 ");
        QVERIFY(avery);
        QCOMPARE(avery->labels.size(), 30);
        // US Letter paper; labels 2.625 in wide, 66.675 mm.
        QCOMPARE(avery->paperSize, QSizeF(215.9, 279.4));
        QVERIFY(qAbs(avery->labelSize.width() - 2.625 * Inch) < 1e-9);
        // A part sold as the same sheet under another number.
        const std::optional<LabelStock> same = catalog.find("Avery 5260");
        QVERIFY(same);
        QCOMPARE(same->labels, avery->labels);
        // A maker's name alone names no stock.
        QVERIFY(!catalog.find("Avery"));
    }

    // The words where the PDF puts them: pdftotext -bbox gives points from the top-left corner.
    void pdfTextLiesWhereThePreparedItemsSay_data()
    {
        // pt is points per millimetre; pad is 2 px at 96 per inch, about 0.529 mm, the space
        // before a cell's text. The master list's "Adams," must start within 1 point either side
        // of 24 mm plus pad, about 69.5 pt, and its top within 8 points below 33.5 mm, 95 pt.
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QRectF>("area"); // where the word's top-left corner must be, in points
        const double pt = 72 / Inch;
        const double pad = 2 * Inch / 96;
        QTest::newRow("master list") << int(PrintOption::MasterList) << "Adams,"
                                     << QRectF((24 + pad) * pt - 1, 33.5 * pt, 2, 8);
        // The label's word must start within 1 point across of the block's text, and anywhere from
        // 0.5 in to 1.5 in down, the sheet's first row.
        QTest::newRow("label") << int(PrintOption::EntireLabels) << "Ruth"
                               << QRectF(((0.15625 + 0.0625) * Inch + pad) * pt - 1, 0.5 * 72, 2, 72);
        // The #10 window in points: 63 pt from the left, 675 pt down a 792 pt page, 324 by 81 pt.
        const QRectF window(0.875 * 72, 11 * 72 - 1.625 * 72, 4.5 * 72, 1.125 * 72);
        QTest::newRow("bottom of letter") << int(PrintOption::OneBottomOfLetter) << "Kellsburg," << window;
    }

    void pdfTextLiesWhereThePreparedItemsSay()
    {
        QFETCH(int, option);
        QFETCH(QString, word);
        QFETCH(QRectF, area);
        if (usesLabelStock(PrintOption(option)))
            requireTemplates();
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (pdftotext.isEmpty())
            QSKIP("poppler-utils not installed");
        // Ruth is the only member, and her ID is the one asked for.
        PrintFixture::Member ruth{"Adams", "Ruth", "5 Elm St", "Kellsburg", "NY", "10001"};
        const int id = f->add(ruth);
        const PreparedReport report = f->prepare(PrintOption(option), QString(), id);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf");
        QVERIFY(writePdf(report, pdf));
        QProcess process;
        // With -bbox, pdftotext writes each word with its box as HTML, in points from the top-left
        // corner.
        process.start(pdftotext, {"-bbox", pdf, "-"});
        QVERIFY(process.waitForFinished(60000));
        const QString html = QString::fromUtf8(process.readAllStandardOutput());
        // Finds the first word element whose text is the word exactly and captures its xMin and
        // yMin. Words carry their punctuation, hence "Adams," and "Kellsburg,".
        const QRegularExpression pattern(
            QStringLiteral(
                R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">%1</word>)re")
                .arg(QRegularExpression::escape(word)));
        const auto match = pattern.match(html);
        QVERIFY2(match.hasMatch(), qPrintable(html.left(2000)));
        const QPointF corner(match.captured(1).toDouble(), match.captured(2).toDouble());
        QVERIFY2(area.contains(corner), qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
    }
};

QTEST_MAIN(TestPrintOutputs)
#include "TestPrintOutputs.moc"
