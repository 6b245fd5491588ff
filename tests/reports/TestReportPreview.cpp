#include "ReportFixtures.h"
#include "ScriptedDialogs.h"
#include "SpreadsheetReadBack.h"

#include "reports/PrintSystem.h"
#include "reports/ReportEngine.h"
#include "reports/ReportTable.h"
#include "reports/preview/ReportPreviewDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <string>

using namespace fixtures;

namespace {

// Non-members, 16 rows to a page; the rows named in `needles` get that last name instead.
PreparedReport nonMembers(int pages, const QMap<int, QString>& needles = {})
{
    MemoryDataSource source(columnsFor(QStringLiteral("nonmembers")));
    for (int row = 0; row < pages * 16; ++row) {
        QVariantList values = rowFor(QStringLiteral("nonmembers"), row);
        if (needles.contains(row))
            values[1] = needles.value(row);
        source.addRow(values);
    }
    return prepareReport(frxNonMembersLayout(), source, Started, UnitedStates);
}

void trigger(QDialog& dialog, const char* action)
{
    QAction* a = dialog.findChild<QAction*>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
}

// Rows that the test hands over as it likes, without telling their number beforehand.
class HandedRows : public ReportDataSource
{
public:
    explicit HandedRows(std::shared_ptr<CompactRows> rows) : m_rows(std::move(rows)) {}
    bool isOpen() const override { return true; }
    void open() override {}
    int rowCount() const override { return 0; }
    QVariant value(int, const QString&) const override { return {}; }
    std::shared_ptr<const ReportRows> snapshot(const QStringList&) const override { return m_rows; }

private:
    std::shared_ptr<CompactRows> m_rows;
};

// Blank Letter pages made when asked for, counted; the pages in `failing` cannot be made.
class CountedPages : public PageSource
{
public:
    CountedPages(int pages, QList<int> failing = {}) : m_pages(pages), m_failing(std::move(failing)) {}
    int pageCount() const override { return m_pages; }
    QSizeF pageSize(int) const override { return {279.4, 215.9}; }
    QPageLayout::Orientation orientation(int) const override { return QPageLayout::Landscape; }
    PreparedPage makePage(int index) const override
    {
        ++made;
        if (m_failing.contains(index))
            throw std::runtime_error("Page " + std::to_string(index + 1) + " could not be made.");
        return {pageSize(index), orientation(index), {}};
    }
    mutable std::atomic<int> made = 0;

private:
    const int m_pages;
    const QList<int> m_failing;
};

PreparedReport reportOf(std::shared_ptr<const PageSource> pages)
{
    PreparedReport report;
    report.setPageSource(std::move(pages));
    return report;
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensALongReportAtOnce();
    void takesTheScreensFreeAreaWithoutAWindowManager();
    void pagingUpdatesThePageNumber();
    void pagesKeepComingWhileTheRowsArrive();
    void aReadingThatFailsIsToldAndNothingOfItShows();
    void findShowsThePageOfTheText();
    void aPageThatCannotBeMadeSaysWhy();
    void zoomSteps();
    void printingPaintsTheChosenPages_data();
    void printingPaintsTheChosenPages();
    void aQueueThatRefusesJobsIsToldAndNotPrintedTo();
    void exportShowsProgressAndCancelStopsIt();
    void exportWritesAListAsTheSpreadsheetItsNameAsksFor();

private:
    PreparedReport m_long;
};

void TestReportPreview::initTestCase()
{
    m_long = nonMembers(2000, {{16 * 77 + 5, "Needlewood"}, {16 * 1234 + 3, "Needleman"}});
    QCOMPARE(m_long.pageCount(), 2000);
}

void TestReportPreview::opensALongReportAtOnce()
{
    // Opening makes the pages in view, not the report's thousands.
    auto pages = std::make_shared<CountedPages>(5000);
    {
        ReportPreviewDialog dialog(reportOf(pages), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        QCOMPARE(dialog.findChild<QSpinBox*>("pageNumberBox")->maximum(), 5000);
    }
    QVERIFY2(pages->made > 0 && pages->made <= 4, qPrintable(QString::number(pages->made)));

    ReportPreviewDialog dialog(m_long, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowState() & Qt::WindowMaximized);
    QCOMPARE(dialog.zoom(), 1.0);
    QCOMPARE(dialog.currentPage(), 0);
    QCOMPARE(dialog.findChild<QSpinBox*>("pageNumberBox")->value(), 1);
    QCOMPARE(dialog.findChild<QSpinBox*>("pageNumberBox")->maximum(), 2000);
}

// Where no window manager maximises it, the preview does not open at its small natural size.
void TestReportPreview::takesTheScreensFreeAreaWithoutAWindowManager()
{
    ReportPreviewDialog dialog(nonMembers(1), nullptr);
    QCOMPARE(dialog.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

void TestReportPreview::pagingUpdatesThePageNumber()
{
    ReportPreviewDialog dialog(m_long, nullptr);
    dialog.resize(1200, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pageBox = dialog.findChild<QSpinBox*>("pageNumberBox");

    struct Step
    {
        const char* action;
        int page; // counted from 1, as the box shows it
    };
    for (const Step& step :
         {Step{"actionLastPage", 2000}, Step{"actionPreviousPage", 1999}, Step{"actionFirstPage", 1},
          Step{"actionPreviousPage", 1}, Step{"actionNextPage", 2}}) {
        trigger(dialog, step.action);
        QCOMPARE(dialog.currentPage(), step.page - 1);
        QCOMPARE(pageBox->value(), step.page);
    }

    pageBox->setValue(1500);
    QCOMPARE(dialog.currentPage(), 1499);
    // The last page stays current when the view cannot scroll it to the top.
    trigger(dialog, "actionLastPage");
    QCoreApplication::processEvents();
    QCOMPARE(pageBox->value(), 2000);
}

// A long statement's first pages show before its last row is read; the page count grows until then.
void TestReportPreview::pagesKeepComingWhileTheRowsArrive()
{
    // The non-member list's columns, as the layout asks for them.
    const QStringList fields{"Last", "First", "Address", "Town", "State", "Zip", "Company"};
    auto rows = std::make_shared<CompactRows>(int(fields.size()));
    const auto add = [&](int count) {
        for (int row = rows->arrivedRows(), end = row + count; row < end; ++row)
            rows->append({lastNameOfRow(row), "First", "1 Elm St", "Orwell", "PA", "16848", "Station 7"});
    };
    add(16 * 3 + 2);
    HandedRows source(rows);
    const PreparedReport report = prepareReport(frxNonMembersLayout(), source, Started, UnitedStates);
    ReportPreviewDialog dialog(report, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pageBox = dialog.findChild<QSpinBox*>("pageNumberBox");
    auto* count = dialog.findChild<QLabel*>("pageCountLabel");
    QCOMPARE(count->text(), " of 3 so far ");
    QCOMPARE(pageBox->maximum(), 3);
    QCOMPARE(report.page(2).items.size(), report.page(0).items.size());

    add(16 * 2);
    rows->finish();
    QTRY_COMPARE(count->text(), " of 6 ");
    QCOMPARE(pageBox->maximum(), 6);
    trigger(dialog, "actionLastPage");
    QCOMPARE(pageBox->value(), 6);
    QCOMPARE(report.itemsOf(5, "frxDBDataset1Last").last()->text, lastNameOfRow(16 * 5 + 1));
}

// The rows stop short with an error (a damaged page of the roll): the preview says so in a box and
// closes, and neither an export nor a print makes anything of the pages it had shown.
void TestReportPreview::aReadingThatFailsIsToldAndNothingOfItShows()
{
    const QStringList fields{"Last", "First", "Address", "Town", "State", "Zip", "Company"};
    auto rows = std::make_shared<CompactRows>(int(fields.size()));
    rows->setExpectedRows(16 * 40);
    for (int row = 0; row < 16 * 3; ++row)
        rows->append({lastNameOfRow(row), "First", "1 Elm St", "Orwell", "PA", "16848", "Station 7"});
    HandedRows source(rows);
    const PreparedReport report = prepareReport(frxNonMembersLayout(), source, Started, UnitedStates);
    ScriptedDialogs dialogs;
    ReportPreviewDialog dialog(report, nullptr, &dialogs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(report.page(0).items.isEmpty(), false);

    rows->finish(QStringLiteral("database disk image is malformed"));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialogs.boxTexts(), QStringList{"database disk image is malformed"});
    QCOMPARE(dialogs.boxes.first().kind, BoxKind::Error);

    QTemporaryDir dir;
    QCOMPARE(dialog.exportPdfTo(dir.filePath(QStringLiteral("half.pdf"))), OutputResult::Failed);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(dialogs.boxTexts().size(), 2);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QVERIFY_THROWS_EXCEPTION(std::exception, dialog.printTo(printer));
}

void TestReportPreview::findShowsThePageOfTheText()
{
    ReportPreviewDialog dialog(m_long, nullptr);
    dialog.resize(1200, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* findBox = dialog.findChild<QLineEdit*>("findBox");
    auto* pageBox = dialog.findChild<QSpinBox*>("pageNumberBox");
    findBox->setText(QStringLiteral("needle"));

    // Forward from the page on show, going round after the last page.
    for (int expected : {77, 1234, 77}) {
        trigger(dialog, "actionFind");
        QCOMPARE(dialog.currentPage(), expected);
        QCOMPARE(pageBox->value(), expected + 1);
    }

    findBox->setText(QStringLiteral("Nobody of that name"));
    trigger(dialog, "actionFind");
    QCOMPARE(dialog.currentPage(), 77);
    QVERIFY(!dialog.findChild<QLabel*>("statusLabel")->text().isEmpty());
}

// A page that cannot be made shows why, on its sheet and in the status line; the preview goes on.
void TestReportPreview::aPageThatCannotBeMadeSaysWhy()
{
    ReportPreviewDialog dialog(reportOf(std::make_shared<CountedPages>(10, QList<int>{4})), nullptr);
    dialog.resize(1200, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* status = dialog.findChild<QLabel*>("statusLabel");

    dialog.findChild<QLineEdit*>("findBox")->setText(QStringLiteral("anything"));
    trigger(dialog, "actionFind");
    QCOMPARE(status->text(), QStringLiteral("Page 5 could not be made."));

    dialog.findChild<QSpinBox*>("pageNumberBox")->setValue(5);
    QCOMPARE(dialog.currentPage(), 4);
    dialog.findChild<QWidget*>("pageView")->grab(); // paints page 5
    trigger(dialog, "actionNextPage");
    QCOMPARE(dialog.currentPage(), 5);
}

void TestReportPreview::zoomSteps()
{
    ReportPreviewDialog dialog(m_long, nullptr);
    dialog.resize(1200, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.goToPage(10);

    trigger(dialog, "actionZoomIn");
    QCOMPARE(dialog.zoom(), 1.25);
    trigger(dialog, "actionZoomOut");
    trigger(dialog, "actionZoomOut");
    QCOMPARE(dialog.zoom(), 0.75);
    // Zooming keeps the page on show.
    QCOMPARE(dialog.currentPage(), 10);
    trigger(dialog, "actionActualSize");
    QCOMPARE(dialog.zoom(), 1.0);
    QCOMPARE(dialog.findChild<QLabel*>("zoomLabel")->text(), QStringLiteral("100 %"));

    // At page width a landscape Letter page (279.4 mm) fills the view but for its margins.
    trigger(dialog, "actionFitWidth");
    QWidget* view = dialog.findChild<QWidget*>("pageView");
    const qreal pageWidth = 279.4 / 25.4 * view->logicalDpiX() * dialog.zoom();
    QVERIFY2(pageWidth <= view->width() && pageWidth > view->width() - 40,
             qPrintable(QString::number(pageWidth)));
}

void TestReportPreview::printingPaintsTheChosenPages_data()
{
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("toPage");
    QTest::addColumn<int>("printed");
    QTest::newRow("every page") << 0 << 0 << 3;
    QTest::newRow("pages 2 to 3") << 2 << 3 << 2;
}

void TestReportPreview::printingPaintsTheChosenPages()
{
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(int, printed);
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        QSKIP("pdfinfo not installed");

    ReportPreviewDialog dialog(nonMembers(3), nullptr);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    if (fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(fromPage, toPage);
    }
    QVERIFY(dialog.printTo(printer));

    QProcess info;
    info.start(pdfinfo, {printer.outputFileName()});
    QVERIFY(info.waitForFinished());
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Pages:           %1").arg(printed)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("792 x 612 pts (letter)")), qPrintable(text));
}

namespace {

// A print system whose queues say what the test tells them, and which counts what it is asked.
struct ScriptedPrintSystem : PrintSystem
{
    QString queueAnswer;
    int queueQuestions = 0;
    int jobQuestions = 0;
    QString queueRefusal(const QString&) override
    {
        ++queueQuestions;
        return queueAnswer;
    }
    QString jobRefusal(const QString&, const QString&, const QDateTime&) override
    {
        ++jobQuestions;
        return {};
    }
};

} // namespace

// The preview's Print asks a system queue before it paints: a queue that takes no jobs is told in a box
// and gets nothing. Printing to a file asks no queue.
void TestReportPreview::aQueueThatRefusesJobsIsToldAndNotPrintedTo()
{
    ScriptedDialogs dialogs;
    ReportPreviewDialog dialog(nonMembers(3), nullptr, &dialogs);
    ScriptedPrintSystem system;
    system.queueAnswer = QStringLiteral("The printer \"office\" is not accepting jobs.");
    dialog.setPrintSystem(system);

    QPrinter queue(QPrinter::HighResolution);
    queue.setPrinterName(QStringLiteral("office"));
    QVERIFY(!dialog.printChosen(queue));
    QCOMPARE(dialogs.boxTexts(), QStringList{system.queueAnswer});
    QCOMPARE(dialogs.boxes.first().kind, BoxKind::Error);
    QCOMPARE(system.jobQuestions, 0);

    QTemporaryDir dir;
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QVERIFY(dialog.printChosen(file));
    QCOMPARE(system.queueQuestions, 1);
    QCOMPARE(system.jobQuestions, 0);
    QVERIFY(QFileInfo(file.outputFileName()).size() > 0);
}

// A long export runs away from the window: its progress window shows while the preview's own events
// keep flowing, and its Cancel stops the export without leaving a file.
void TestReportPreview::exportShowsProgressAndCancelStopsIt()
{
    ReportPreviewDialog dialog(m_long, nullptr);
    dialog.resize(800, 600);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));

    // A timer of the window's counts its turns while the progress window is up, and presses Cancel
    // after a few of them, once pages are being written: a frozen window never gets there, and the
    // export runs to its end.
    int ticksWhileShown = 0;
    int pagesSeen = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("workProgress"));
        if (!progress || !progress->isVisible() || pagesSeen >= 0)
            return;
        if (++ticksWhileShown < 5 || progress->value() <= 0)
            return;
        pagesSeen = progress->value();
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        cancel->click();
    });
    ticker.start(20);
    QCOMPARE(dialog.exportPdfTo(path), OutputResult::Cancelled);
    QVERIFY2(pagesSeen > 0 && pagesSeen < 2000, qPrintable(QString::number(pagesSeen)));
    QVERIFY2(ticksWhileShown >= 5, qPrintable(QString::number(ticksWhileShown)));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A name ending in .xlsx or .csv writes the list's rows; what is not a list says so in the status line
// and leaves no file.
void TestReportPreview::exportWritesAListAsTheSpreadsheetItsNameAsksFor()
{
    QTemporaryDir dir;
    {
        ReportPreviewDialog dialog(m_long, nullptr);
        QCOMPARE(dialog.exportTo(dir.filePath("list.xlsx")), OutputResult::Written);
        QCOMPARE(dialog.findChild<QLabel*>("statusLabel")->text(), "Saved " + dir.filePath("list.xlsx"));
        const QJsonArray rows =
            SpreadsheetReadBack::sheetRows(SpreadsheetReadBack::readXlsx(dir.filePath("list.xlsx")), 0);
        QCOMPARE(rows.size(), m_long.table()->rows->rowCount() + 1);
        QCOMPARE(dialog.exportTo(dir.filePath("list.CSV")), OutputResult::Written);
        QCOMPARE(SpreadsheetReadBack::readCsv(dir.filePath("list.CSV")).rows.size(), rows.size());
    }
    ReportPreviewDialog dialog(reportOf(std::make_shared<CountedPages>(3)), nullptr);
    QCOMPARE(dialog.exportTo(dir.filePath("sheets.csv")), OutputResult::Failed);
    QVERIFY2(
        dialog.findChild<QLabel*>("statusLabel")->text().contains("only lists are written as spreadsheets"),
        qPrintable(dialog.findChild<QLabel*>("statusLabel")->text()));
    QVERIFY(!QFileInfo::exists(dir.filePath("sheets.csv")));
}

QTEST_MAIN(TestReportPreview)
#include "TestReportPreview.moc"
