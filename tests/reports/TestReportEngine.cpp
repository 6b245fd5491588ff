/*
 * Runs prepareReport with the three stock layouts, plus two variants built here, over in-memory
 * and threaded sources. It checks the prepared pages item by item: millimetre positions with the
 * 10 mm margin included, fonts, page breaks, where the summary lands, how values are printed, how
 * text is fitted into cells, when the source is opened, and pages produced on demand. Helpers in
 * the anonymous namespace turn items and whole pages into text that QCOMPARE can check, reporting
 * what was there on a mismatch. ValueOnlySource and ArrivingSource give the engine the same rows
 * in forms other than a shared MemoryDataSource. That lets the last test require identical pages
 * from every form.
 */
#include "ReportFixtures.h"

#include "core/Errors.h"
#include "reports/ReportEngine.h"
#include "reports/TextFitter.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <thread>

using namespace fixtures;

namespace {

// Uses the fixed start time and the US locale, so date, time and page texts are fixed strings such
// as "3/5/2024" and "2:07:09 PM".
PreparedReport prepare(const QString& layout, ReportDataSource& source)
{
    return prepareReport(layoutNamed(layout), source, Started, UnitedStates);
}

// The one item on the page printed from the object, or a failure naming what was there instead.
const PreparedItem* onlyItem(const PreparedReport& report, int page, const QString& object)
{
    // itemsOf gives every item printed from that object on the page. Anything but exactly one item
    // logs the page number (counted from 1) and all the page's texts, then returns null.
    const QList<const PreparedItem*> items = report.itemsOf(page, object);
    if (items.size() != 1) {
        qWarning() << "page" << page + 1 << "has" << items.size() << "items of" << object << ":"
                   << report.texts(page);
        return nullptr;
    }
    return items.first();
}

// Returns a count rather than an item, so tests can also require that an object is absent (0) or
// printed once per page.
int countOf(const PreparedReport& report, int page, const QString& object)
{
    return int(report.itemsOf(page, object).size());
}

// Builds strings of the form used in firstPage_data's font column, such as "Arial 13px bold
// centred". Any alignment without the horizontal-centre flag is reported as "left". Line items
// report only "line".
QString describeFont(const PreparedReport& report, const PreparedItem& item)
{
    if (item.kind == PreparedItem::Kind::Line)
        return QStringLiteral("line");
    const ReportFont& font = report.font(item);
    const QString alignment =
        item.textAlignment() & Qt::AlignHCenter ? QStringLiteral("centred") : QStringLiteral("left");
    return QStringLiteral("%1 %2px%3 %4")
        .arg(font.family)
        .arg(font.pixelSize)
        .arg(font.bold ? QStringLiteral(" bold") : QString(), alignment);
}

// Positions are floats built by adding millimetre offsets, so each edge may differ from the
// expected value by up to 0.01 mm.
bool sameRect(const QRectF& a, const QRectF& b)
{
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01 &&
           qAbs(a.height() - b.height()) < 0.01;
}

// Millimetres per pixel at 96 pixels per inch, about 0.2646 mm. It is the expected height of a
// rule, and dividing a width in mm by it gives pixels for font metrics. For example, 5 mm / UnitMm
// is about 18.9 px.
const double UnitMm = 25.4 / 96;

// A source that only offers rows one value at a time, so the report keeps its own compact copy.
class ValueOnlySource : public ReportDataSource
{
public:
    // m_rows is a MemoryDataSource held by value, so the source keeps its own copy of the rows.
    // Unlike ArrivingSource it does not override snapshot, so the engine must use what the base
    // class offers.
    explicit ValueOnlySource(const MemoryDataSource& rows) : m_rows(rows) {}
    bool isOpen() const override { return m_rows.isOpen(); }
    void open() override { m_rows.open(); }
    int rowCount() const override { return m_rows.rowCount(); }
    QVariant value(int row, const QString& field) const override { return m_rows.value(row, field); }

private:
    MemoryDataSource m_rows;
};

// Everything a page shows, item by item, to compare pages exactly.
QStringList describePage(const PreparedReport& report, int page)
{
    // Holding the shared pointer keeps the page alive while its items are read, even if the report
    // drops the page from those it keeps.
    const std::shared_ptr<const PreparedPage> held = report.pageData(page);
    // The first entry records the paper size and orientation, so two pages on different paper
    // never compare equal.
    QStringList items{QStringLiteral("%1x%2 %3")
                          .arg(held->size.width())
                          .arg(held->size.height())
                          .arg(int(held->orientation))};
    // Every field of each item goes into its entry, including the font index and the alignment
    // flags. Pages match only if they are identical in content, place and style.
    for (const PreparedItem& item : held->items)
        items.append(QStringLiteral("%1 %2 %3,%4 %5x%6 f%7 a%8 [%9]")
                         .arg(report.objectName(item))
                         .arg(int(item.kind))
                         .arg(item.x)
                         .arg(item.y)
                         .arg(item.width)
                         .arg(item.height)
                         .arg(item.font)
                         .arg(item.alignment)
                         .arg(item.text));
    return items;
}

// A layout of the tests by name; "grouped duplicates" groups the duplicates list by certificate (a
// header that keeps three rows with it, a footer with the group's count) and "duplicates on sheets"
// prints it into six places a sheet, from the third.
ReportLayout testLayout(const QString& name)
{
    // The header goes in at index 1 and the footer at index 3. The band that was second moves to
    // index 2, so it sits between them.
    if (name == u"grouped duplicates") {
        ReportLayout layout = frxDuplicatesLayout();
        Band header;
        header.kind = BandKind::GroupHeader;
        header.name = QStringLiteral("GroupHeader1");
        header.height = 12;
        header.groupField = QStringLiteral("certificate");
        header.keepWithRows = 3;
        TextCell title;
        title.name = QStringLiteral("GroupTitle");
        title.width = 80;
        title.height = 6;
        title.text = QStringLiteral("Certificate [frxDBDataset1.\"certificate\"]");
        header.cells = {title};
        Band footer;
        footer.kind = BandKind::GroupFooter;
        footer.name = QStringLiteral("GroupFooter1");
        footer.height = 7;
        // The footer cell starts as a copy of the title, keeping its 80 x 6 mm size, and changes
        // only its name and text.
        TextCell count = title;
        count.name = QStringLiteral("GroupCount");
        count.text = QStringLiteral("[COUNT(MasterData1)] in the group");
        footer.cells = {count};
        layout.bands.insert(1, header);
        layout.bands.insert(3, footer);
        return layout;
    }
    if (name == u"duplicates on sheets") {
        ReportLayout layout = frxDuplicatesLayout();
        // Two columns of three 95 x 75 mm places. For example, place 5 is at x = 10 + 100 * 1 =
        // 110 and y = 10 + 80 * 2 = 170.
        for (int place = 0; place < 6; ++place)
            layout.places.append(QRectF(10 + 100 * (place % 2), 10 + 80 * (place / 2), 95, 75));
        // Printing starts at place 2, so the first sheet holds four rows (places 2 to 5) and every
        // later sheet six. The "sheets" rows of pagesOnDemandAreThePagesInTurn_data are built
        // around this: 3 rows leave the first sheet short, 4 fill it.
        layout.firstPlace = 2;
        layout.pageLines = {{QStringLiteral("Cut"), 0, 90, 215.9}};
        layout.emptyNote = QStringLiteral("Nothing to print.");
        return layout;
    }
    // Other names go to layoutNamed, which throws std::invalid_argument for a name it does not
    // know.
    return layoutNamed(name);
}

// Rows that arrive from a thread of their own, a few at a time and without a count, as a report
// reads a long statement; for a grouped layout the group sizes come first, or only the first group's
// and the others after a hundred rows.
class ArrivingRows : public CompactRows
{
public:
    // The base is sized by the number of requested fields, which may include fields the source
    // lacks (index -1).
    ArrivingRows(QList<QVariantList> rows, QList<int> columns, std::vector<int> groupSizes, bool groupsInTurn)
        : CompactRows(int(columns.size()))
    {
        std::vector<int> later;
        // With groupsInTurn and more than one group, only the first group's size is given before
        // any row. The rest are held in later for the thread to add. Otherwise every size is set
        // at once, and with no groups nothing is set.
        if (groupsInTurn && groupSizes.size() > 1) {
            later.assign(groupSizes.begin() + 1, groupSizes.end());
            addGroupSizes({groupSizes.front()}, false);
        } else if (!groupSizes.empty()) {
            setGroupSizes(std::move(groupSizes));
        }
        // rows and columns are moved into the thread, and later is copied. The thread appends
        // every row remapped to the requested fields, while the report may already be reading from
        // this object.
        m_thread = std::thread([this, rows = std::move(rows), columns = std::move(columns), later] {
            for (qsizetype row = 0; row < rows.size(); ++row) {
                QVariantList values;
                for (const int column : columns)
                    values.append(column >= 0 ? rows.at(row).at(column) : QVariant());
                append(values);
                // row == 100 is reached just after the 101st row is appended. For example, the
                // 900-row grouped case has 30 groups; 29 of those sizes arrive here, long after
                // the first page could have been made.
                if (row == 100 && !later.empty())
                    addGroupSizes(later, true);
                // A short pause every 50 rows makes the rows arrive in bursts, so the engine sees
                // both rows present and rows not yet there.
                if (row % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // With 100 rows or fewer, row 100 is never reached, so the held sizes are added once
            // every row is in. finish must come after them.
            if (rows.size() <= 100 && !later.empty())
                addGroupSizes(later, true);
            finish();
        });
    }
    // The thread uses this object, so it must end before any member goes. Joining in the
    // destructor blocks until every row and finish are done.
    ~ArrivingRows() override { m_thread.join(); }

private:
    std::thread m_thread;
};

class ArrivingSource : public ReportDataSource
{
public:
    ArrivingSource(const MemoryDataSource& rows, QString groupField, bool groupsInTurn = false)
        : m_rows(rows), m_group(std::move(groupField)), m_groupsInTurn(groupsInTurn)
    {}
    // Reports itself always open and ignores open. The engine can therefore take the rows only
    // through snapshot or value.
    bool isOpen() const override { return true; }
    void open() override {}
    int rowCount() const override { return m_rows.rowCount(); }
    QVariant value(int row, const QString& field) const override { return m_rows.value(row, field); }
    // Each call copies every row in the source's column order. It then maps each requested field
    // to a column index by case-insensitive name; the last match wins and a missing field gets -1.
    std::shared_ptr<const ReportRows> snapshot(const QStringList& fields) const override
    {
        QList<QVariantList> rows;
        for (int row = 0; row < m_rows.rowCount(); ++row) {
            QVariantList values;
            for (const QString& column : m_rows.columns())
                values.append(m_rows.value(row, column));
            rows.append(values);
        }
        QList<int> columns;
        for (const QString& field : fields) {
            int found = -1;
            for (qsizetype i = 0; i < m_rows.columns().size(); ++i)
                if (m_rows.columns().at(i).compare(field, Qt::CaseInsensitive) == 0)
                    found = int(i);
            columns.append(found);
        }
        // Groups as a count by group would give them: runs of equal keys.
        std::vector<int> sizes;
        // The key is the printed text, trimmed and case-folded, so values that print alike fall
        // into one group. For example, " Abc" and "abc" share a group.
        const auto key = [&](int row) {
            return fieldDisplayText(m_rows.value(row, m_group), UnitedStates).trimmed().toCaseFolded();
        };
        // An empty group field leaves sizes empty, so ArrivingRows sets no group sizes at all.
        for (int row = 0; !m_group.isEmpty() && row < m_rows.rowCount(); ++row) {
            if (row == 0 || key(row) != key(row - 1))
                sizes.push_back(0);
            ++sizes.back();
        }
        // Every call makes a new ArrivingRows, whose thread starts at once, so each preparation
        // gets rows arriving afresh.
        return std::make_shared<ArrivingRows>(rows, columns, sizes, m_groupsInTurn);
    }

private:
    MemoryDataSource m_rows;
    QString m_group;
    bool m_groupsInTurn;
};

} // namespace

// Each check with a _data partner runs once per row that partner adds, with the row's values read
// by QFETCH.
class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void firstPage_data();
    void firstPage();
    void paper_data();
    void paper();
    void pagination_data();
    void pagination();
    void emptySource_data();
    void emptySource();
    void summaryPlacement_data();
    void summaryPlacement();
    void cellValues_data();
    void cellValues();
    void fieldDisplayText_data();
    void fieldDisplayText();
    void footerDateShowsTheWholeYear_data();
    void footerDateShowsTheWholeYear();
    void longValueShrinksAndPrintsWhole();
    void cellHeightDecidesLineCount();
    void fitter_data();
    void fitter();
    void fitterAgreesWithExactMeasurement();
    void closedSourceIsOpenedOpenSourceIsReused_data();
    void closedSourceIsOpenedOpenSourceIsReused();
    void unknownExpressionFailsBeforeTheQueryRuns_data();
    void unknownExpressionFailsBeforeTheQueryRuns();
    void pagesOnDemandAreThePagesInTurn_data();
    void pagesOnDemandAreThePagesInTurn();
};

// One known row per layout; every cell of page 1 at its place: band top + object top + 10 mm margin.
void TestReportEngine::firstPage_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QString>("font");

    const auto row = [](const char* layout, const char* object, const char* text, QRectF rect,
                        const char* font) {
        // Names each row "layout object", for example "deleted Line1", so a failure shows which
        // cell was wrong.
        QTest::addRow("%s %s", layout, object) << layout << object << text << rect << font;
    };
    // Portrait: the footer's top is 279.4 - 10 - 6 = 263.4.
    row("duplicates", "Memo1", "Members with Duplicate Certificate Numbers", {13, 12, 189, 5},
        "Arial 16px bold centred");
    row("duplicates", "Memo2", "Certificate", {17, 27, 25, 5}, "Arial 13px bold centred");
    row("duplicates", "Memo3", "First Name", {67, 27, 25, 5}, "Arial 13px bold centred");
    row("duplicates", "Memo4", "Last Name", {121, 27, 25, 5}, "Arial 13px bold centred");
    // The certificate is given as the number 1042 and prints as plain digits.
    row("duplicates", "frxDBDataset1certificate", "1042", {16, 37, 32, 5}, "Arial 13px bold centred");
    row("duplicates", "frxDBDataset1firstname", "Ann", {53, 37, 53, 5}, "Arial 13px bold centred");
    row("duplicates", "frxDBDataset1lastname", "Baker", {108, 37, 53, 5}, "Arial 13px bold centred");
    row("duplicates", "Date", "3/5/2024", {159, 263.4, 42, 5}, "Arial 16px bold centred");

    // Landscape: the footer's top is 215.9 - 10 - 6 = 199.9.
    row("nonmembers", "Memo1", "NON-MEMBERS (Belong to another Corvane or Honorary)", {15, 18, 253, 5},
        "Arial 16px bold centred");
    row("nonmembers", "Memo2", "Name", {13, 41, 60, 5}, "Arial 12px bold centred");
    row("nonmembers", "Memo3", "Address", {76, 41, 38, 5}, "Arial 12px bold centred");
    row("nonmembers", "Memo4", "Town / State / Zip Code", {118, 41, 38, 5}, "Arial 12px bold centred");
    row("nonmembers", "Memo5", "Company", {197, 41, 38, 5}, "Arial 12px bold centred");
    row("nonmembers", "frxDBDataset1Last", "Carter", {11, 49, 31, 5}, "Arial 11px centred");
    row("nonmembers", "frxDBDataset1First", "Dana", {46, 49, 27, 5}, "Arial 11px centred");
    row("nonmembers", "frxDBDataset1Address", "12 Elm St", {77, 49, 39, 5}, "Arial 11px centred");
    row("nonmembers", "frxDBDataset1Town", "Orwell", {118, 49, 27, 5}, "Arial 11px centred");
    row("nonmembers", "frxDBDataset1State", "PA", {148, 49, 21, 5}, "Arial 11px centred");
    row("nonmembers", "frxDBDataset1Zip", "16848", {172, 49, 13, 5}, "Arial 11px centred");
    row("nonmembers", "frxDBDataset1Company", "Station 7", {191, 49, 49, 5}, "Arial 11px centred");
    row("nonmembers", "Page", "Page 1", {122, 199.9, 21, 5}, "Arial 12px bold centred");
    row("nonmembers", "Date", "3/5/2024", {244, 199.9, 21, 5}, "Arial 12px bold centred");

    row("deleted", "Memo1", "DELETED MEMBERS (Belong to another Corvane or Honorary)", {15, 11, 253, 5},
        "Arial 16px bold centred");
    row("deleted", "Memo2", "ID", {11, 21, 10, 5}, "Arial 13px bold centred");
    row("deleted", "Memo3", "NAME", {39, 21, 76, 5}, "Arial 13px bold centred");
    row("deleted", "Memo4", "REASON", {122, 21, 76, 5}, "Arial 13px bold centred");
    row("deleted", "Memo5", "DATE REMOVED", {204, 21, 63, 5}, "Arial 13px bold centred");
    // The deleted list's data cells are left-aligned, while the other two layouts centre theirs.
    row("deleted", "frxDBDataset1id", "17", {11, 29, 18, 5}, "Arial 13px left");
    row("deleted", "frxDBDataset1firstname", "Ed", {32, 29, 44, 5}, "Arial 13px left");
    row("deleted", "frxDBDataset1Lastname", "Frost", {78, 29, 42, 5}, "Arial 13px left");
    row("deleted", "frxDBDataset1Reason", "Moved away", {122, 29, 82, 5}, "Arial 13px left");
    row("deleted", "frxDBDataset1DateDeleted", "11/20/2023", {212, 29, 51, 5}, "Arial 13px left");
    // The summary follows the one data band: 10 + 17 + 9 = 36.
    row("deleted", "Line1", "", {14, 39, 252, UnitMm}, "line");
    // The total counts the rows printed, here the single row.
    row("deleted", "Memo6", "TOTAL RECORDS: 1", {107, 41, 53, 5}, "Arial 13px bold left");
    row("deleted", "Time", "2:07:09 PM", {11, 199.9, 28, 5}, "Arial 13px bold left");
    row("deleted", "Page", "1", {125, 199.9, 21, 5}, "Arial 13px bold left");
    row("deleted", "Date", "3/5/2024", {248, 199.9, 21, 5}, "Arial 13px bold left");
}

void TestReportEngine::firstPage()
{
    QFETCH(QString, layout);
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(QRectF, rect);
    QFETCH(QString, font);

    // One row per layout, with known values. The deleted row leaves the address columns empty and
    // both join dates null, since that layout prints none of them.
    MemoryDataSource source(columnsFor(layout));
    if (layout == u"duplicates")
        source.addRow({"Ann", "Baker", 1042});
    else if (layout == u"nonmembers")
        source.addRow({5, "Carter", "Dana", "12 Elm St", "Orwell", "PA", "16848", "Station 7"});
    else
        source.addRow({17, "Ed", "Frost", "", "", "", "", QVariant(), "", QVariant(), "Moved away",
                       QDateTime(QDate(2023, 11, 20), QTime(0, 0))});

    const PreparedReport report = prepare(layout, source);
    // One row fits on the first page, so no second page exists.
    QCOMPARE(report.pageCount(), 1);
    const PreparedItem* item = onlyItem(report, 0, object);
    QVERIFY(item);
    QCOMPARE(item->text, text);
    QVERIFY2(
        sameRect(item->rect(), rect),
        qPrintable(
            QStringLiteral("rect %1,%2 %3x%4").arg(item->x).arg(item->y).arg(item->width).arg(item->height)));
    QCOMPARE(describeFont(report, *item), font);

    // Nothing else on the page: one item per object of the bands that printed.
    qsizetype objects = 0;
    // The expected count adds the cells and lines of every band in the layout. With one row, every
    // band prints exactly once, so every object gives exactly one item.
    for (const Band& band : layoutNamed(layout).bands)
        objects += band.cells.size() + band.lines.size();
    QCOMPARE(report.page(0).items.size(), objects);
}

void TestReportEngine::paper_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("landscape");
    // Letter paper in millimetres, 215.9 x 279.4. The landscape layouts swap width and height.
    QTest::newRow("duplicates") << "duplicates" << QSizeF(215.9, 279.4) << false;
    QTest::newRow("nonmembers") << "nonmembers" << QSizeF(279.4, 215.9) << true;
    QTest::newRow("deleted") << "deleted" << QSizeF(279.4, 215.9) << true;
}

void TestReportEngine::paper()
{
    QFETCH(QString, layout);
    QFETCH(QSizeF, size);
    QFETCH(bool, landscape);
    const QPageLayout::Orientation orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;

    MemoryDataSource source = sourceFor(layout, 1);
    const PreparedReport report = prepare(layout, source);
    QCOMPARE(report.page(0).size, size);
    QCOMPARE(report.page(0).orientation, orientation);
    const QPageLayout pageLayout = report.pageLayout(0);
    QCOMPARE(pageLayout.pageSize().id(), QPageSize::Letter);
    QCOMPARE(pageLayout.orientation(), orientation);
    // The page layout has no margins, because item positions already include the 10 mm margin.
    QCOMPARE(pageLayout.margins(), QMarginsF());
}

// Rows per page: (263.4 - 36) / 8, (199.9 - 48) / 9 and (199.9 - 27) / 9, rounded down.
void TestReportEngine::pagination_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("rowsPerPage");
    QTest::addColumn<QString>("titleObject");
    QTest::addColumn<QStringList>("pageNumbers"); // empty: the layout prints none
    QTest::newRow("duplicates") << "duplicates" << 28 << "Memo1" << QStringList();
    // The nonmembers list prints "Page N", the deleted list a bare number, and the duplicates list
    // no page number at all.
    QTest::newRow("nonmembers") << "nonmembers" << 16 << "Memo1" << QStringList{"Page 1", "Page 2", "Page 3"};
    QTest::newRow("deleted") << "deleted" << 19 << "Memo1" << QStringList{"1", "2", "3"};
}

void TestReportEngine::pagination()
{
    QFETCH(QString, layout);
    QFETCH(int, rowsPerPage);
    QFETCH(QString, titleObject);
    QFETCH(QStringList, pageNumbers);

    // Two full pages plus one row give exactly three pages. For duplicates that is 2 * 28 + 1 = 57
    // rows.
    const int rows = 2 * rowsPerPage + 1;
    MemoryDataSource source = sourceFor(layout, rows);
    const PreparedReport report = prepare(layout, source);
    QCOMPARE(report.pageCount(), 3);

    const QString lastName = lastNameObject(layout);
    // The title is the text of the first cell of the first band, the band that repeats at the top
    // of every page.
    const QString title = layoutNamed(layout).bands.first().cells.first().text;
    for (int page = 0; page < 3; ++page) {
        QCOMPARE(onlyItem(report, page, titleObject)->text, title);
        const QList<const PreparedItem*> names = report.itemsOf(page, lastName);
        QCOMPARE(names.size(), page < 2 ? rowsPerPage : 1);
        // Rows in the source's order, continuing across the page break.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(names.at(i)->text, lastNameOfRow(page * rowsPerPage + i));
        // Each page's first row sits directly below the repeated header.
        QCOMPARE(names.first()->y, report.itemsOf(0, lastName).first()->y);

        const PreparedItem* date = onlyItem(report, page, QStringLiteral("Date"));
        QVERIFY(date);
        QCOMPARE(date->text, QStringLiteral("3/5/2024"));
        // The footer's date is at the same height on every page, on the first page as on the
        // others.
        QCOMPARE(date->y, onlyItem(report, 0, QStringLiteral("Date"))->y);
        if (!pageNumbers.isEmpty())
            QCOMPARE(onlyItem(report, page, QStringLiteral("Page"))->text, pageNumbers.at(page));
        if (layout == u"deleted")
            QCOMPARE(onlyItem(report, page, QStringLiteral("Time"))->text, QStringLiteral("2:07:09 PM"));
    }
    // Only the deleted layout has a summary, and it lands on the last page, below that page's
    // single row.
    QCOMPARE(countOf(report, 2, QStringLiteral("Memo6")), layout == u"deleted" ? 1 : 0);

    // A page takes exactly rowsPerPage rows: one page of them leaves the next page without data rows.
    MemoryDataSource full = sourceFor(layout, rowsPerPage);
    // Exactly a page of rows must leave page 0 full. Any later page, such as the deleted list's
    // summary page, has no data rows.
    const PreparedReport onePage = prepare(layout, full);
    QCOMPARE(countOf(onePage, 0, lastName), rowsPerPage);
    for (int page = 1; page < onePage.pageCount(); ++page)
        QCOMPARE(countOf(onePage, page, lastName), 0);
}

void TestReportEngine::emptySource_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("duplicates") << "duplicates";
    QTest::newRow("nonmembers") << "nonmembers";
    QTest::newRow("deleted") << "deleted";
}

void TestReportEngine::emptySource()
{
    QFETCH(QString, layout);
    MemoryDataSource source(columnsFor(layout));
    const PreparedReport report = prepare(layout, source);

    // An empty source still gives one page with the page header and page footer.
    QCOMPARE(report.pageCount(), 1);
    const ReportLayout definition = layoutNamed(layout);
    for (const TextCell& cell : definition.band(BandKind::PageHeader)->cells)
        QCOMPARE(countOf(report, 0, cell.name), 1);
    for (const TextCell& cell : definition.band(BandKind::PageFooter)->cells)
        QCOMPARE(countOf(report, 0, cell.name), 1);
    // No data row is printed.
    QCOMPARE(countOf(report, 0, lastNameObject(layout)), 0);

    if (layout == u"deleted") {
        // Rule and total directly below the header: 10 + 17 + 3 and 10 + 17 + 5.
        const PreparedItem* rule = onlyItem(report, 0, QStringLiteral("Line1"));
        QVERIFY(rule);
        QCOMPARE(rule->kind, PreparedItem::Kind::Line);
        QCOMPARE(rule->y, 30.0f);
        const PreparedItem* total = onlyItem(report, 0, QStringLiteral("Memo6"));
        QVERIFY(total);
        QCOMPARE(total->text, QStringLiteral("TOTAL RECORDS: 0"));
        QCOMPARE(total->y, 32.0f);
    }
}

// The deleted list's summary: below the last row when it fits above the footer, else on a page of its
// own directly below the header. 19 rows fill a page; 12 mm of summary fit after 17 rows (10 + 17 +
// 17 * 9 + 12 = 192 <= 199.9) but not after 18 (201).
void TestReportEngine::summaryPlacement_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<double>("ruleTop");
    // 17 rows end at 10 + 17 + 17 * 9 = 180 mm, so the rule lands at 183.
    QTest::newRow("fits below 17 rows") << 17 << 1 << 10 + 17 + 17 * 9 + 3.0;
    QTest::newRow("new page after 18 rows") << 18 << 2 << 10 + 17 + 3.0;
    // 19 rows fill page 1 exactly, so the summary goes alone to page 2, just below the header.
    QTest::newRow("new page after a full page") << 19 << 2 << 10 + 17 + 3.0;
    // 45 rows are 19 + 19 + 7: the third page holds 7 rows, and the rule sits at 10 + 17 + 63 + 3
    // = 93.
    QTest::newRow("third page, 7 rows") << 45 << 3 << 10 + 17 + 7 * 9 + 3.0;
}

void TestReportEngine::summaryPlacement()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(double, ruleTop);

    MemoryDataSource source = sourceFor(QStringLiteral("deleted"), rows);
    const PreparedReport report = prepare(QStringLiteral("deleted"), source);
    QCOMPARE(report.pageCount(), pages);
    // Pages before the last never show the total.
    const int last = pages - 1;
    for (int page = 0; page < last; ++page)
        QCOMPARE(countOf(report, page, QStringLiteral("Memo6")), 0);
    const PreparedItem* rule = onlyItem(report, last, QStringLiteral("Line1"));
    QVERIFY(rule);
    QCOMPARE(rule->y, float(ruleTop));
    const PreparedItem* total = onlyItem(report, last, QStringLiteral("Memo6"));
    QVERIFY(total);
    QCOMPARE(total->text, QStringLiteral("TOTAL RECORDS: %1").arg(rows));
    // The total text sits 2 mm below the rule.
    QCOMPARE(total->y, float(ruleTop + 2));
    // The summary's page still ends with its footer.
    QCOMPARE(onlyItem(report, last, QStringLiteral("Page"))->text, QString::number(pages));
}

// One value put into one column of an otherwise ordinary row, and what its cell prints.
void TestReportEngine::cellValues_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");

    // A null certificate prints "0", while a null first name (next rows) prints nothing.
    QTest::newRow("duplicates: no certificate prints 0")
        << "duplicates"
        << "certificate" << QVariant() << "frxDBDataset1certificate"
        << "0";
    QTest::newRow("duplicates: certificate 0") << "duplicates"
                                               << "certificate" << QVariant(0) << "frxDBDataset1certificate"
                                               << "0";
    QTest::newRow("duplicates: no first name prints nothing")
        << "duplicates"
        << "firstname" << QVariant() << "frxDBDataset1firstname"
        << "";
    QTest::newRow("duplicates: empty first name")
        << "duplicates"
        << "firstname" << QVariant(QString()) << "frxDBDataset1firstname"
        << "";
    QTest::newRow("nonmembers: no zip") << "nonmembers"
                                        << "zip" << QVariant() << "frxDBDataset1Zip"
                                        << "";
    QTest::newRow("nonmembers: empty company") << "nonmembers"
                                               << "company" << QVariant(QString()) << "frxDBDataset1Company"
                                               << "";
    QTest::newRow("deleted: no reason") << "deleted"
                                        << "reason" << QVariant() << "frxDBDataset1Reason"
                                        << "";
    QTest::newRow("deleted: no date") << "deleted"
                                      << "DateDeleted" << QVariant() << "frxDBDataset1DateDeleted"
                                      << "";
    // A date at midnight prints as the date alone.
    QTest::newRow("deleted: date at midnight")
        << "deleted"
        << "DateDeleted" << QVariant(QDateTime(QDate(2023, 11, 20), QTime(0, 0)))
        << "frxDBDataset1DateDeleted"
        << "11/20/2023";
    QTest::newRow("deleted: date with time of day")
        << "deleted"
        << "DateDeleted" << QVariant(QDateTime(QDate(2023, 11, 20), QTime(9, 30)))
        << "frxDBDataset1DateDeleted"
        << "11/20/2023 9:30:00 AM";
    // Any time other than midnight, even one second past it, adds the time in the locale's format.
    QTest::newRow("deleted: one second past midnight")
        << "deleted"
        << "DateDeleted" << QVariant(QDateTime(QDate(2023, 11, 20), QTime(0, 0, 1)))
        << "frxDBDataset1DateDeleted"
        << "11/20/2023 12:00:01 AM";
    // A 64-bit id prints as plain digits with no grouping.
    QTest::newRow("deleted: 64-bit id") << "deleted"
                                        << "id" << QVariant(qlonglong(4000001)) << "frxDBDataset1id"
                                        << "4000001";
    // 18 mm hold eight digits of 13 px; a longer number shrinks and prints whole.
    QTest::newRow("deleted: id wider than its cell")
        << "deleted"
        << "id" << QVariant(qlonglong(1234567890123)) << "frxDBDataset1id"
        << "1234567890123";
}

void TestReportEngine::cellValues()
{
    QFETCH(QString, layout);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, object);
    QFETCH(QString, expected);

    const QStringList columns = columnsFor(layout);
    QVariantList row = rowFor(layout, 0);
    // The column is found by its name in columnsFor's spelling, for example "DateDeleted". Only
    // that value of row 0 changes.
    row[columns.indexOf(column)] = value;
    MemoryDataSource source(columns, {row});
    const PreparedReport report = prepare(layout, source);
    const PreparedItem* item = onlyItem(report, 0, object);
    QVERIFY(item);
    QCOMPARE(item->text, expected);
}

void TestReportEngine::fieldDisplayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale us = UnitedStates;
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("null") << QVariant() << us << "";
    QTest::newRow("text") << QVariant("Ridge Rd") << us << "Ridge Rd";
    QTest::newRow("int") << QVariant(-42) << us << "-42";
    // No thousands separator, even in the US locale.
    QTest::newRow("large without grouping") << QVariant(qlonglong(1234567)) << us << "1234567";
    QTest::newRow("fraction") << QVariant(2.5) << us << "2.5";
    // A double with no fraction prints without a decimal part.
    QTest::newRow("whole double") << QVariant(3.0) << us << "3";
    // A large double prints as every digit, not in exponent form.
    QTest::newRow("large double in plain decimal") << QVariant(1e20) << us << "100000000000000000000";
    // The decimal separator comes from the locale passed in.
    QTest::newRow("fraction, German") << QVariant(2.5) << german << "2,5";
    QTest::newRow("date, German") << QVariant(QDateTime(QDate(2023, 11, 20), QTime(0, 0))) << german
                                  << "20.11.2023";
    QTest::newRow("date and time, German")
        << QVariant(QDateTime(QDate(2023, 11, 20), QTime(9, 30, 5))) << german << "20.11.2023 09:30:05";
    // A bool prints as "True".
    QTest::newRow("bool") << QVariant(true) << us << "True";
}

void TestReportEngine::fieldDisplayText()
{
    QFETCH(QVariant, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // The scope operator calls the global fieldDisplayText, not this slot of the same name.
    QCOMPARE(::fieldDisplayText(value, locale), expected);
}

// "[Date]" prints the year in four digits and the whole text fits its cell, whatever the locale's
// short format and separator.
void TestReportEngine::footerDateShowsTheWholeYear_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const std::pair<QLocale, const char*> locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/17/2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "17/12/2026"},
        {QLocale(QLocale::German, QLocale::Germany), "17.12.2026"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "17-12-2026"},
    };
    // Three layouts by four locales make twelve rows, each named for example "deleted de_DE".
    for (const char* layout : {"duplicates", "nonmembers", "deleted"})
        for (const auto& [locale, expected] : locales)
            QTest::addRow("%s %s", layout, qPrintable(locale.name())) << layout << locale << expected;
}

void TestReportEngine::footerDateShowsTheWholeYear()
{
    QFETCH(QString, layout);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);

    MemoryDataSource source(columnsFor(layout), {rowFor(layout, 0)});
    // The date printed comes from the start time passed in, so a fixed time gives a fixed expected
    // text.
    const PreparedReport report =
        prepareReport(layoutNamed(layout), source, QDateTime(QDate(2026, 12, 17), QTime(9, 5, 0)), locale);
    const PreparedItem* date = onlyItem(report, 0, QStringLiteral("Date"));
    QVERIFY(date);
    QCOMPARE(date->text, expected);
}

void TestReportEngine::longValueShrinksAndPrintsWhole()
{
    // Far longer than one line of the 82 mm reason cell at 13 px.
    const QString reason =
        QStringLiteral("Moved to another county after selling the family farm on Ridge Road in the spring");
    const QStringList columns = columnsFor(QStringLiteral("deleted"));
    QVariantList row = rowFor(QStringLiteral("deleted"), 0);
    row[columns.indexOf("reason")] = reason;
    MemoryDataSource source(columns, {row});
    const PreparedReport report = prepare(QStringLiteral("deleted"), source);

    const PreparedItem* item = onlyItem(report, 0, QStringLiteral("frxDBDataset1Reason"));
    QVERIFY(item);
    // Too long for one line of 13 px in its 5 mm cell: smaller type, on as many lines as the cell holds
    // at that size, broken after whole words, and all of it; no line wider than the cell.
    const QStringList lines = item->text.split(u'\n');
    QCOMPARE(lines.join(u' '), reason);
    const ReportFont font = report.font(*item);
    QVERIFY2(font.pixelSize < 13 && font.pixelSize >= 7, qPrintable(QString::number(font.pixelSize)));
    const QFontMetricsF metrics(font.toQFont());
    // The usable width in pixels: the reason cell's 82 mm wide, less the padding on both sides,
    // divided by UnitMm.
    const qreal width = (82 - 2 * kCellPaddingX) / UnitMm;
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    // Stacked lines take (lines - 1) line spacings plus one line height. That must fit in the
    // cell's 5 mm, less vertical padding, in pixels.
    QVERIFY((lines.size() - 1) * metrics.lineSpacing() + metrics.height() <=
            (5 - 2 * kCellPaddingY) / UnitMm);
    // One size larger would not have held it.
    const QFontMetricsF larger(ReportFont{font.family, font.pixelSize + 1, font.bold}.toQFont());
    // At one pixel larger the whole reason is wider than the cell on a single line.
    QVERIFY(larger.horizontalAdvance(reason) > width);
    // The cell stays the size the layout gives it.
    QCOMPARE(item->height, 5.0f);
    // The date cell of the same row has the same top as the reason cell.
    QCOMPARE(report.itemsOf(0, QStringLiteral("frxDBDataset1DateDeleted")).first()->y, item->y);
}

void TestReportEngine::cellHeightDecidesLineCount()
{
    // A one-cell layout whose cell is 10 mm high holds two lines of 13 px; the third is cut.
    ReportLayout layout;
    layout.name = QStringLiteral("tall");
    Band master;
    master.kind = BandKind::MasterData;
    master.name = QStringLiteral("MasterData1");
    // The band is 12 mm and the cell 10 mm: the cell's own height, not the band's, decides how
    // many lines are printed.
    master.height = 12;
    TextCell cell;
    cell.name = QStringLiteral("Note");
    cell.width = 20;
    cell.height = 10;
    cell.text = QStringLiteral("[frxDBDataset1.\"note\"]");
    master.cells = {cell};
    layout.bands = {master};

    MemoryDataSource source({"note"}, {{"alpha beta gamma delta epsilon zeta eta theta iota kappa"}});
    const PreparedReport report = prepareReport(layout, source, Started, UnitedStates);
    // The layout has only the one cell, so the page's first text is that cell's.
    const QStringList lines = report.texts(0).first().split(u'\n');
    QCOMPARE(lines.size(), 2);
    // The kept lines are the start of the text.
    QVERIFY(lines.first().startsWith(QStringLiteral("alpha")));
}

// Widths are given as the width of a sample text (in the 13 px font) plus a little.
void TestReportEngine::fitter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fits") << "Alpha Beta"
                          << "Alpha Beta" << 1 << "Alpha Beta";
    // What is cut ends in an ellipsis, the last line kept shortened for it to fit.
    QTest::newRow("cut after a word") << "Alpha Beta Gamma"
                                      << "Alpha Beta" << 1 << "Alpha B\u2026";
    QTest::newRow("wrapped onto a second line") << "Alpha Beta Gamma"
                                                << "Alpha Beta" << 2 << "Alpha Beta\nGamma";
    // The extra blanks at the break are dropped rather than starting the second line.
    QTest::newRow("blanks at the break dropped") << "Alpha   Beta"
                                                 << "Alpha" << 2 << "Alpha\nBeta";
    QTest::newRow("long word broken between characters") << "Supercalifragilistic"
                                                         << "Supercal" << 1 << "Super\u2026";
    QTest::newRow("long word continues on the next line") << "Supercalifragilistic"
                                                          << "Supercalifra" << 2 << "Supercalifra\ngilistic";
    // "\r\n" counts as one break, and it comes out as "\n".
    QTest::newRow("line break kept") << "One\r\nTwo"
                                     << "One Two Three" << 2 << "One\nTwo";
    QTest::newRow("line break, one line") << "One\nTwo"
                                          << "One Two Three" << 1 << "One\u2026";
    // Trailing blank lines and spaces are not counted as cut text, so no ellipsis is added.
    QTest::newRow("blank lines at the end cut nothing") << "One\n\n  "
                                                        << "One Two Three" << 1 << "One";
    // The width of "" plus 0.5 is 0.5 px, so not even one letter fits and only the ellipsis
    // remains.
    QTest::newRow("narrower than a character") << "Wide"
                                               << "" << 1 << "\u2026";
}

void TestReportEngine::fitter()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(int, maxLines);
    QFETCH(QString, expected);

    TextFitter fitter(ReportFont{QStringLiteral("Arial"), 13, false}.toQFont());
    // The extra 0.5 px lets the sample text itself fit despite rounding in the measurement.
    const qreal width = fitter.metrics().horizontalAdvance(widthOf) + 0.5;
    QCOMPARE(fitter.fit(text, width, maxLines), expected);
}

// The fitter settles most texts from cached character widths; its answers must be those of measuring
// every text exactly, also for texts whose width is close to the cell's.
void TestReportEngine::fitterAgreesWithExactMeasurement()
{
    const QFont font = ReportFont{QStringLiteral("Arial"), 13, true}.toQFont();
    const QFontMetricsF exact(font);
    TextFitter fitter(font);
    const QStringList words = {"AVAWAY", "To",  "Ty", "Wolf", "ffi", "Tavrel",
                               "Ostrin", "LLC", "r.", "Yes",  "ij"};

    int checked = 0;
    // Each seed picks seed % 7 + 1 words. For example, seed 2 takes indices 14 % 11, 17 % 11 and
    // 20 % 11 (3, 6, 9), giving "Wolf Ostrin Yes".
    for (int seed = 0; seed < 400; ++seed) {
        QStringList chosen;
        for (int i = 0; i <= seed % 7; ++i)
            chosen.append(words.at((seed * 7 + i * 3) % words.size()));
        // Every third seed joins the words with no space, so the last letter of one word meets the
        // first of the next.
        const QString text = chosen.join(seed % 3 == 0 ? QString() : QStringLiteral(" "));
        const qreal full = exact.horizontalAdvance(text);
        // Widths right around the text's own, and around its prefixes'.
        for (qreal width :
             {full - 0.01, full, full + 0.01, full * 0.5, exact.horizontalAdvance(text.left(3))}) {
            const bool fits = fitter.fits(text, 0, text.size(), width);
            // The exact answer allows the width to fall short of the text's width by up to 1e-6.
            QCOMPARE(fits, full <= width + 1e-6);
            ++checked;
        }
    }
    QVERIFY(checked > 1000);
}

void TestReportEngine::closedSourceIsOpenedOpenSourceIsReused_data()
{
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<int>("opensAfter");
    // A closed source is opened by the engine once.
    QTest::newRow("closed: opened once") << false << 1;
    // A source the test already opened is not opened again, so the count stays at the test's one
    // open.
    QTest::newRow("open: not run again") << true << 1;
}

void TestReportEngine::closedSourceIsOpenedOpenSourceIsReused()
{
    QFETCH(bool, openBefore);
    QFETCH(int, opensAfter);

    MemoryDataSource source = sourceFor(QStringLiteral("nonmembers"), 3);
    if (openBefore)
        source.open();
    const PreparedReport report = prepare(QStringLiteral("nonmembers"), source);
    // openCount counts every open on this source, whether by the test or by the engine.
    QCOMPARE(source.openCount(), opensAfter);
    QVERIFY(source.isOpen());
    // Every row, from the first.
    const QList<const PreparedItem*> names = report.itemsOf(0, QStringLiteral("frxDBDataset1Last"));
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.first()->text, lastNameOfRow(0));
    QCOMPARE(names.last()->text, lastNameOfRow(2));
}

void TestReportEngine::unknownExpressionFailsBeforeTheQueryRuns_data()
{
    QTest::addColumn<QString>("text");
    // Each text names something the engine does not know: an unknown name, another data set, or a
    // count over another band.
    QTest::newRow("unknown name") << "[Pages]";
    QTest::newRow("other data set") << "[frxDBDataset2.\"Last\"]";
    QTest::newRow("count of another band") << "[COUNT(MasterData2,2)]";
}

void TestReportEngine::unknownExpressionFailsBeforeTheQueryRuns()
{
    QFETCH(QString, text);
    ReportLayout layout = frxNonMembersLayout();
    // The expression goes into the first cell of the layout's last band.
    layout.bands.last().cells.first().text = text;
    MemoryDataSource source = sourceFor(QStringLiteral("nonmembers"), 1);
    QVERIFY_THROWS_EXCEPTION(CorvaneError, prepareReport(layout, source, Started, UnitedStates));
    // The source was never opened, so the failure came while the layout was checked, before any
    // rows were read.
    QCOMPARE(source.openCount(), 0);
}

// Pages are made when asked for, in any order, and forgotten past the most recent ones. Whatever the
// order, and whether the rows were shared, copied into the report's compact form or still arriving
// (with every group's size or the first group's alone),
// every page is the page that reading them in turn from a fresh preparation gives; later changes of
// the source do not reach a prepared report.
void TestReportEngine::pagesOnDemandAreThePagesInTurn_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("rows");
    QTest::newRow("duplicates, empty") << "duplicates" << 0;
    // 29 rows are one full page of 28 plus one row on page 2.
    QTest::newRow("duplicates, one page and one row") << "duplicates" << 29;
    // More pages than the report keeps, so going back to earlier pages must build them again.
    QTest::newRow("duplicates, past the pages kept")
        << "duplicates" << 28 * (PreparedReport::kKeptPages + 6) + 5;
    QTest::newRow("nonmembers, three full pages") << "nonmembers" << 16 * 3;
    // Past several chunks of the compact form, which are kept compressed and unpacked when read.
    QTest::newRow("duplicates, past the compressed chunks") << "duplicates" << 4096 * 6 + 5;
    // 18 rows push the summary onto a page of its own.
    QTest::newRow("deleted, summary on its own page") << "deleted" << 18;
    QTest::newRow("deleted, past the pages kept") << "deleted" << 19 * (PreparedReport::kKeptPages + 2) + 17;
    QTest::newRow("grouped, empty") << "grouped duplicates" << 0;
    QTest::newRow("grouped, one row") << "grouped duplicates" << 1;
    // 900 rows in groups of 1, 3, 5, ... make 30 groups, since floor(sqrt(899)) is 29.
    QTest::newRow("grouped, groups across pages") << "grouped duplicates" << 900;
    QTest::newRow("sheets, empty") << "duplicates on sheets" << 0;
    QTest::newRow("sheets, the first sheet not full") << "duplicates on sheets" << 3;
    // 4 rows exactly fill places 2 to 5 of the first sheet.
    QTest::newRow("sheets, the first sheet just full") << "duplicates on sheets" << 4;
    QTest::newRow("sheets, past the pages kept")
        << "duplicates on sheets" << 6 * (PreparedReport::kKeptPages + 3) + 1;
}

void TestReportEngine::pagesOnDemandAreThePagesInTurn()
{
    QFETCH(QString, layout);
    QFETCH(int, rows);

    // Values of every kind the engine prints, spread over the rows.
    const QString columnsOf = layout.endsWith(u"duplicates") || layout.startsWith(u"duplicates")
                                  ? QStringLiteral("duplicates")
                                  : layout;
    // Grouped layouts also get their certificate values set below, so the groups can be predicted.
    const bool grouped = layout.startsWith(u"grouped");
    MemoryDataSource source(columnsFor(columnsOf));
    // Eight kinds of values: null, non-Latin text, bool, fraction, a 64-bit number, a negative
    // number, empty text, and a date with seconds and milliseconds.
    const QVariantList unusual = {QVariant(),
                                  QStringLiteral("Łukasz Żółw"),
                                  QVariant(true),
                                  QVariant(2.5),
                                  QVariant(qlonglong(1) << 40),
                                  QVariant(-7),
                                  QStringLiteral(""),
                                  QDateTime(QDate(1961, 7, 4), QTime(9, 30, 1, 250))};
    for (int row = 0; row < rows; ++row) {
        QVariantList values = rowFor(columnsOf, row);
        // Column 2 is the certificate, set to floor(sqrt(row)). Rows 0, 1 to 3, and 4 to 8 give 0,
        // 1 and 2, so the groups grow by two each time.
        if (grouped) // groups of 1, 3, 5, ... rows
            values[2] = int(std::sqrt(double(row)));
        // Every fifth row from row 1 has every column replaced. In the grouped layout only the odd
        // ones of those rows are replaced.
        if (row % 5 == 1 && !(grouped && row % 2 == 0))
            for (qsizetype column = 0; column < values.size(); ++column)
                values[column] = unusual.at((row + column) % unusual.size());
        source.addRow(values);
    }

    const auto prepare = [&](ReportDataSource& from) {
        return prepareReport(testLayout(layout), from, Started, UnitedStates);
    };
    // The expected pages come from a separate copy, read strictly in order from page 0.
    MemoryDataSource inTurnSource = source;
    const PreparedReport inTurn = prepare(inTurnSource);
    QList<QStringList> expected;
    for (int page = 0; page < inTurn.pageCount(); ++page)
        expected.append(describePage(inTurn, page));

    // shared is opened before preparing. Both ArrivingSources copy it and build their own threaded
    // rows, while copied keeps the rows as they were before the open.
    MemoryDataSource shared = source;
    ValueOnlySource copied(source);
    shared.open();
    ArrivingSource arriving(shared, grouped ? QStringLiteral("certificate") : QString());
    ArrivingSource groupsInTurn(shared, grouped ? QStringLiteral("certificate") : QString(), true);
    // One report per form of rows: the shared open source, value-only reads, rows arriving with
    // all group sizes, and rows arriving with the later sizes held back.
    const PreparedReport reports[] = {prepare(shared), prepare(copied), prepare(arriving),
                                      prepare(groupsInTurn)};
    // Emptying and closing the source after preparing must not change any page of a report already
    // prepared.
    shared.setRows({});
    shared.close();
    // The first page, while the rows (and the later groups) may still be arriving.
    QCOMPARE(describePage(reports[2], 0), expected.at(0));
    QCOMPARE(describePage(reports[3], 0), expected.at(0));
    for (const PreparedReport& report : reports) {
        QCOMPARE(report.pageCount(), expected.size());
        // Pages are read from last to first, the reverse of the order that produced the expected
        // pages.
        for (int page = report.pageCount() - 1; page >= 0; --page)
            QCOMPARE(describePage(report, page), expected.at(page));
        // The first page again, long after it was forgotten.
        QCOMPARE(describePage(report, 0), expected.at(0));
    }
}

QTEST_MAIN(TestReportEngine)
#include "TestReportEngine.moc"
