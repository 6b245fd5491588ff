// Lists written as spreadsheets, read back as a spreadsheet program reads them.

#include "ReportFixtures.h"
#include "SpreadsheetReadBack.h"

#include "core/Errors.h"
#include "reports/LayoutBuilders.h"
#include "reports/ReportEngine.h"
#include "reports/sheets/SpreadsheetExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace fixtures;
using namespace SpreadsheetReadBack;

namespace {

// A list of one column of each kind the rows bring.
ReportLayout kindsLayout()
{
    using namespace LayoutBuilders;
    // Headings and cells share the left offset i * 40, so each heading sits directly over its own
    // column's cell; Amount, for example, at i = 4, spans 160 to 200 on the landscape Letter page.
    ReportLayout layout = letter("Kinds", QPageLayout::Landscape);
    const char* const fields[] = {"Text", "Zip", "Joined", "Count", "Amount", "Flag"};
    QList<TextCell> headings;
    QList<TextCell> cells;
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromLatin1(fields[i]);
        // The heading's printed text is the field name followed by " Heading", for example "Zip
        // Heading", which the CSV test expects as the sheet's first row.
        const QString heading = "Heading" + name;
        const QString headingText = name + " Heading";
        const QString value = field(name);
        headings.append(cell({.name = heading,
                              .left = i * 40.0,
                              .top = 15,
                              .width = 40,
                              .height = 5,
                              .pixelSize = 12,
                              .bold = true,
                              .text = headingText}));
        cells.append(
            cell({.name = name, .left = i * 40.0, .width = 40, .height = 5, .pixelSize = 11, .text = value}));
    }
    // The layout has just two bands: a page header of height 23 that holds the six headings, and a
    // master data band of height 6 that repeats once for each row.
    layout.bands = {band(BandKind::PageHeader, "PageHeader1", 23, headings),
                    band(BandKind::MasterData, "MasterData1", 6, cells)};
    return layout;
}

// Texts a spreadsheet program would misread, run as a formula, or a writer would mangle.
const QStringList HostileTexts{
    QStringLiteral("=HYPERLINK(\"http://example.invalid\",\"click\")"),
    QStringLiteral("+1+1"),
    QStringLiteral("-2+3"),
    QStringLiteral("@SUM(A1:A9)"),
    QStringLiteral("\tTabbed"),
    QStringLiteral("\rReturned"),
    QStringLiteral("Smith, Jr."),
    QStringLiteral("Say \"cheese\""),
    QStringLiteral("two\nlines"),
    QStringLiteral("two\r\nlines, and a comma"),
    QStringLiteral("תל אביב"),
    QStringLiteral("王小明 🚒"),
    QStringLiteral("<b>&amp;</b> ]]>"),
    QStringLiteral("  padded  "),
    QStringLiteral("bell\x01here"),
    QStringLiteral("1e5"),
    QStringLiteral("_x0041_ is no A"),
    QString(),
};

// Builds one row per hostile text, plus two closing rows. The other values are derived from the
// index i; for i = 5 the date is 2001-02-08, Count 2, Amount 1239.5 and Flag false.
QList<QVariantList> hostileRows()
{
    QList<QVariantList> rows;
    // The null QString at the end of HostileTexts becomes an invalid QVariant, a missing value
    // rather than an empty text.
    for (qsizetype i = 0; i < HostileTexts.size(); ++i)
        rows.append({HostileTexts.at(i).isNull() ? QVariant() : QVariant(HostileTexts.at(i)),
                     QStringLiteral("00517"),
                     QDateTime(QDate(2001, 2, 3 + int(i % 20)), QTime(0, 0), Qt::UTC), int(i) - 3,
                     1234.5 + double(i), i % 2 == 0});
    // A time of day is kept; a day before Excel's calendar stays a date in words.
    rows.append({QStringLiteral("last"), QString(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30), Qt::UTC),
                 qlonglong(9007199254740991), -0.25, false});
    // This row carries a plain QDate instead of a QDateTime, and invalid variants in the last
    // three columns, which the CSV test expects back as empty fields.
    rows.append({QStringLiteral("old"), QString(), QDate(1871, 10, 8), QVariant(), QVariant(), QVariant()});
    return rows;
}

// Wraps the rows in an in-memory source and prepares them with the same fixture settings, Started
// and UnitedStates, that the other tests use.
PreparedReport prepared(const ReportLayout& layout, const QStringList& columns, QList<QVariantList> rows)
{
    MemoryDataSource source(columns, std::move(rows));
    return prepareReport(layout, source, Started, UnitedStates);
}

// The column names follow the same order as the fields in kindsLayout, so each row value lands
// under its own heading.
PreparedReport hostileList()
{
    return prepared(kindsLayout(), {"Text", "Zip", "Joined", "Count", "Amount", "Flag"}, hostileRows());
}

// Rows that stop short: their reading failed after a few.
class FailedReading : public ReportDataSource
{
public:
    // Always reports itself open with a row count of 0, so its data can arrive only through
    // snapshot.
    bool isOpen() const override { return true; }
    void open() override {}
    int rowCount() const override { return 0; }
    QVariant value(int, const QString&) const override { return {}; }
    // Each call builds fresh rows that announce 5000 expected rows, deliver 3, and then finish
    // with an error message, so a reader sees a reading that stopped short and has a reason.
    std::shared_ptr<const ReportRows> snapshot(const QStringList& fields) const override
    {
        auto rows = std::make_shared<CompactRows>(int(fields.size()));
        rows->setExpectedRows(5000);
        for (int i = 0; i < 3; ++i)
            rows->append(QVariantList(fields.size(), QStringLiteral("row")));
        rows->finish(QStringLiteral("database disk image is malformed"));
        return rows;
    }
};

// Lists every file, hidden and system ones included, without . and .., so a temporary file left
// behind by a failed write would be counted.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// QTest runs each private slot as one test case; a slot ending in _data supplies the rows for the
// slot of the same name.
class TestSpreadsheetExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expects a byte order mark, only CRLF line ends, and one heading line followed by one line
    // for each prepared row.
    void csvReadsBackAsWrittenWithFormulasNeutralised()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kinds.csv");
        QCOMPARE(exportSpreadsheet(hostileList(), path), OutputResult::Written);
        const Csv csv = readCsv(path);
        QVERIFY(csv.byteOrderMark);
        QVERIFY(csv.crlfOnly);
        const QList<QVariantList> rows = hostileRows();
        QCOMPARE(csv.rows.size(), rows.size() + 1);
        QCOMPARE(csv.rows.first(), (QStringList{"Text Heading", "Zip Heading", "Joined Heading",
                                                "Count Heading", "Amount Heading", "Flag Heading"}));
        for (qsizetype i = 0; i < HostileTexts.size(); ++i) {
            const QString& text = HostileTexts.at(i);
            // A text that starts with =, +, -, @, a tab or a carriage return is expected back with
            // an apostrophe in front, so "+1+1" reads back as "'+1+1". Texts such as "Smith, Jr.",
            // "1e5" and the null text come back unchanged.
            const bool formula = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
            QCOMPARE(csv.rows.at(i + 1).at(0), formula ? u'\'' + text : text);
            // The ZIP code keeps its leading zero, a date at midnight is written as the date
            // alone, and booleans are written as TRUE or FALSE.
            QCOMPARE(csv.rows.at(i + 1).mid(1),
                     (QStringList{"00517", QDate(2001, 2, 3 + int(i % 20)).toString(Qt::ISODate),
                                  QString::number(i - 3), QString::number(1234.5 + double(i)),
                                  i % 2 == 0 ? "TRUE" : "FALSE"}));
        }
        // The CSV has one more row than hostileRows because of the heading line, so index
        // rows.size() - 1 is the "last" row. Its time of day is kept, and its 16-digit integer is
        // written out in full.
        QCOMPARE(csv.rows.at(rows.size() - 1),
                 (QStringList{"last", "", "2024-02-29 13:45:30", "9007199254740991", "-0.25", "FALSE"}));
        QCOMPARE(csv.rows.last(), (QStringList{"old", "", "1871-10-08", "", "", ""}));
    }

    // Expects exactly one sheet, named after the layout's title, with typed cells instead of text
    // throughout.
    void xlsxReadsBackTypedWithTextsAsTheyAre()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kinds.xlsx");
        QCOMPARE(exportSpreadsheet(hostileList(), path), OutputResult::Written);
        QString error;
        const QJsonObject book = readXlsx(path, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));
        QCOMPARE(book.value("sheets").toArray().size(), 1);
        QCOMPARE(book.value("sheets").toArray().at(0).toObject().value("name").toString(), "Kinds");
        const QJsonArray rows = sheetRows(book, 0);
        QCOMPARE(rows.size(), hostileRows().size() + 1);
        QCOMPARE(cellText(rows, 0, 5), "Flag Heading");
        // Returns the read-back JSON object for one cell, whose "type", "value" and "format" keys
        // the checks below compare.
        const auto cell = [&](int row, int column) { return rows.at(row).toArray().at(column).toObject(); };
        for (qsizetype i = 0; i < HostileTexts.size(); ++i) {
            const int row = int(i) + 1;
            const QString& expected = HostileTexts.at(i);
            // An empty or null text must produce no cell at all; any other text is a cell of type
            // "s" with its exact characters.
            if (expected.isEmpty())
                QVERIFY(!rows.at(row).toArray().at(0).isObject()); // no cell, not an empty text
            else
                QCOMPARE(cell(row, 0).value("type").toString(), "s");
            QCOMPARE(cellText(rows, row, 0), expected);
            // A ZIP code stays text with its leading zero; a date is a number of days shown as a date.
            QCOMPARE(cell(row, 1).value("type").toString(), "s");
            QCOMPARE(cellText(rows, row, 1), "00517");
            QCOMPARE(cell(row, 2).value("type").toString(), "n");
            // A date is a count of days from 1899-12-30; for example, 2001-02-03 gives 36925.
            QCOMPARE(cell(row, 2).value("value").toDouble(),
                     double(QDate(1899, 12, 30).daysTo(QDate(2001, 2, 3 + int(i % 20)))));
            QCOMPARE(cell(row, 2).value("format").toString(), "yyyy-mm-dd");
            QCOMPARE(cell(row, 3).value("value").toDouble(), double(i - 3));
            QCOMPARE(cell(row, 4).value("value").toDouble(), 1234.5 + double(i));
            QCOMPARE(cell(row, 5).value("type").toString(), "b");
            QCOMPARE(cell(row, 5).value("value").toBool(), i % 2 == 0);
        }
        // The sheet's last two rows are "last" and "old". In the "last" row the time adds a
        // fraction of a day: 13:45:30 is 49530 seconds, or 49530 / 86400 ≈ 0.5733.
        const int last = int(rows.size()) - 2;
        QCOMPARE(cell(last, 2).value("format").toString(), "yyyy-mm-dd hh:mm:ss");
        QCOMPARE(cell(last, 2).value("value").toDouble(),
                 QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29)) + (13 * 3600 + 45 * 60 + 30) / 86400.0);
        // The 1871 date falls before the day count's calendar, so it is a text cell holding the
        // ISO date.
        QCOMPARE(cell(last + 1, 2).value("type").toString(), "s");
        QCOMPARE(cellText(rows, last + 1, 2), "1871-10-08");
    }

    // The program's own three reports: the columns they print, with the headings printed over them or
    // the field's name where one heading stands over several cells.
    void theReportsWriteTheColumnsTheyPrint_data()
    {
        // Each row names a fixture layout, the headings its export must carry, and what the
        // fixture's row 0 reads as.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("firstRow");
        QTest::newRow("duplicates") << "duplicates" << QStringList{"Certificate", "First Name", "Last Name"}
                                    << QStringList{"1000", "First0", "Last00000"};
        QTest::newRow("nonmembers") << "nonmembers"
                                    << QStringList{"Last Name", "First Name", "Address", "Town",
                                                   "State",     "ZIP",        "Company"}
                                    << QStringList{"Last00000", "First0", "0 Elm St", "Orwell",
                                                   "PA",        "16848",  "Station 7"};
        QTest::newRow("deleted") << "deleted"
                                 << QStringList{"ID", "First Name", "Last Name", "REASON", "DATE REMOVED"}
                                 << QStringList{"1", "First0", "Last00000", "Moved away", "2023-11-20"};
    }

    // Three fixture rows give four spreadsheet rows once the heading row is added. The CSV check
    // covers the headings and the first row; the XLSX check covers only the headings.
    void theReportsWriteTheColumnsTheyPrint()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, firstRow);
        QList<QVariantList> rows;
        for (int i = 0; i < 3; ++i)
            rows.append(rowFor(layout, i));
        const PreparedReport report = prepared(layoutNamed(layout), columnsFor(layout), rows);
        QTemporaryDir dir;
        QCOMPARE(exportSpreadsheet(report, dir.filePath("list.csv")), OutputResult::Written);
        const Csv csv = readCsv(dir.filePath("list.csv"));
        QCOMPARE(csv.rows.size(), 4);
        QCOMPARE(csv.rows.at(0), headings);
        QCOMPARE(csv.rows.at(1), firstRow);
        QCOMPARE(exportSpreadsheet(report, dir.filePath("list.xlsx")), OutputResult::Written);
        const QJsonArray sheet = sheetRows(readXlsx(dir.filePath("list.xlsx")), 0);
        QCOMPARE(sheet.size(), 4);
        for (int column = 0; column < headings.size(); ++column)
            QCOMPARE(cellText(sheet, 0, column), headings.at(column));
    }

    // Whatever stops a spreadsheet half way, no file of it is left, and a file that was there stays
    // as it was.
    void aWriteThatDoesNotCompleteLeavesNoFile_data()
    {
        // Every failure runs once for csv and once for xlsx. The message is a fragment that must
        // appear inside the caught error's text.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message"); // empty: cancelled
        for (const char* extension : {"csv", "xlsx"}) {
            const auto row = [&](const char* failure, const char* message) {
                QTest::addRow("%s %s", extension, failure) << extension << failure << message;
            };
            row("full disk", "Cannot write ");
            row("cancelled", "");
            row("failed reading", "The list could not be read whole: database disk image is malformed");
            row("labels", "prints labels or cards; only lists are written as spreadsheets.");
            row("folder", "it is not a regular file, and is left as it is.");
            row("pipe", "it is not a regular file, and is left as it is.");
        }
        // libxlsxwriter keeps each sheet in a temporary file and does not see a write to it fail: the
        // workbook then comes out whole but short of rows, which its check finds.
        QTest::newRow("xlsx sheet cut short") << "xlsx"
                                              << "short sheet"
                                              << "a sheet lost rows on the way to the disk";
        // The device case runs for CSV only.
        QTest::newRow("device") << "csv"
                                << "device"
                                << "it is not a regular file, and is left as it is.";
        // A name with any other extension is expected to be refused with its own message.
        QTest::newRow("another kind") << "txt"
                                      << "other"
                                      << "a spreadsheet's name ends in .csv or .xlsx.";
    }

    // Uses 20000 rows so that the output outgrows the file size limits set further down.
    void aWriteThatDoesNotCompleteLeavesNoFile()
    {
        QFETCH(QString, extension);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = dir.filePath("list." + extension);
        QList<QVariantList> many;
        for (int i = 0; i < 20000; ++i)
            many.append(rowFor("nonmembers", i));
        PreparedReport report = prepared(layoutNamed("nonmembers"), columnsFor("nonmembers"), many);
        // These bytes stand for a file already at the path, which must survive unchanged. They are
        // cleared when the path is instead a folder, a pipe or a link to a device, which are
        // checked separately below.
        QByteArray before = "what was there";
        if (failure == u"folder") {
            QVERIFY(QDir(dir.path()).mkdir("list." + extension));
            before.clear();
        } else if (failure == u"pipe") {
            // Creates a named pipe, readable and writable by the owner only, at the target path;
            // mkfifo returns 0 on success.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            before.clear();
        } else if (failure == u"device") {
            QVERIFY(QFile::link("/dev/null", path));
            before.clear();
        } else {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(before);
        }
        // Two cases replace the report: one is prepared from the source that fails, and one uses a
        // layout with places set, which the table expects to be refused as labels.
        if (failure == u"failed reading") {
            FailedReading source;
            report = prepareReport(layoutNamed("nonmembers"), source, Started, UnitedStates);
        } else if (failure == u"labels") {
            ReportLayout labels = layoutNamed("nonmembers");
            labels.places = {QRectF(0, 0, 100, 30)};
            report = prepared(labels, columnsFor("nonmembers"), many);
        }

        // A file system that takes no more than 100 KB of a file stands in for a full disk; 1 MB
        // takes the whole workbook but not the whole sheet.
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit saved = limit;
        // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail with an error instead
        // of ending the test process. Both the limit and the handler are restored after the
        // export, whatever its outcome.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (failure == u"full disk" || failure == u"short sheet") {
            // The "full disk" case allows 100 KB and the "short sheet" case allows 1 MB.
            limit.rlim_cur = failure == u"full disk" ? 100 * 1024 : 1024 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        OutputResult result = OutputResult::Failed;
        QString error;
        try {
            // In the cancelled case the callback allows only the call with done == 0 and refuses
            // the next one; in every other case it always returns true, so the export goes on.
            result = exportSpreadsheet(report, path,
                                       [&](int done, int) { return failure != u"cancelled" || done == 0; });
        } catch (const CorvaneError& e) {
            error = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        // An empty message marks the cancelled row.
        if (message.isEmpty()) {
            QCOMPARE(result, OutputResult::Cancelled);
        } else {
            QVERIFY2(error.contains(message), qPrintable(error));
            QCOMPARE(result, OutputResult::Failed);
        }
        QFileInfo target(path);
        // The link must still point at /dev/null, rather than being replaced by a file.
        if (failure == u"device")
            QVERIFY(target.isSymLink() && target.symLinkTarget() == "/dev/null");
        // For the folder, pipe and device cases the entry must still exist and still not be a
        // regular file; otherwise the old bytes must read back unchanged.
        if (before.isEmpty()) {
            QVERIFY(target.exists() && !target.isFile());
        } else {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), before);
        }
        // A folder is not a file, so filesIn lists nothing for it; in every other case only the
        // target entry may remain.
        QCOMPARE(filesIn(dir.path()).size(), failure == u"folder" ? 0 : 1); // no temporary file left
        // Checks that the export did not turn /dev/null itself into a regular file.
        if (failure == u"device")
            QVERIFY(QFileInfo("/dev/null").exists() && !QFileInfo("/dev/null").isFile());
    }

    // A file made anew gets the permissions of any new file, not those of a temporary one.
    void aNewFileIsReadableAsAnyOther()
    {
        QTemporaryDir dir;
        // Sets the umask to 022 around the export, so that a new file gets group and other read
        // permission, then puts the caller's mask back.
        const mode_t mask = ::umask(022);
        const OutputResult result = exportSpreadsheet(hostileList(), dir.filePath("kinds.csv"));
        ::umask(mask);
        QCOMPARE(result, OutputResult::Written);
        // Only the group-read and other-read bits are compared; the file's other permission bits
        // are not checked.
        QCOMPARE(QFileInfo(dir.filePath("kinds.csv")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::ReadGroup | QFile::ReadOther);
    }
};

// QTEST_MAIN supplies main, which runs every slot; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestSpreadsheetExport)
#include "TestSpreadsheetExport.moc"
