/*
 * Checks report output from the outside: a PreparedReport built from fixture layouts and in-memory
 * rows is written to PDF by writePdf or exportPdf, or painted onto a QImage by paintReportPage.
 * Written PDFs are read back through the poppler tools pdfinfo and pdftotext, run by runTool, and
 * tests that need those tools skip when they are absent. Painted pages are probed with anyDark,
 * which turns millimetre rectangles into pixels at the image's resolution. Other cases cover
 * progress callbacks, cancelling, unwritable or non-regular targets and a nearly full tmpfs. In
 * each of those, a failed or stopped export must leave no partial or temporary file and must keep
 * any older file unchanged.
 */
#include "ReportFixtures.h"

#include "reports/ReportEngine.h"
#include "reports/ReportPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QRegularExpression>
#include <QScopeGuard>

#include <sys/stat.h>

#include <thread>

using namespace fixtures;

namespace {

// Runs a poppler tool; an empty result means it failed.
QString runTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // Waits up to 60 seconds. A timeout or a non-zero exit code gives the empty string, so a
    // caller's contains() check fails and prints empty text.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool isDark(QRgb pixel)
{
    // qGray gives 0 to 255, so an anti-aliased edge pixel lighter than mid-grey counts as
    // background.
    return qGray(pixel) < 128;
}

// Whether any pixel of the image inside the rectangle (in millimetres) is dark.
bool anyDark(const QImage& image, const QRectF& mm, qreal dpi)
{
    // Pixels per millimetre. At 96 dpi this is 96 / 25.4 ≈ 3.78, so a 1 mm box at x = 100 mm spans
    // 377.95 to 381.73 and rounds out to pixels 377 to 381.
    const qreal scale = dpi / 25.4;
    // toAlignedRect rounds outward, so a 0.4 mm band still covers at least one pixel row. The
    // intersection with image.rect() keeps pixel() inside the image when a box reaches past the
    // page.
    const QRect pixels = QRectF(mm.topLeft() * scale, mm.size() * scale).toAlignedRect() & image.rect();
    // The bounds are inclusive because bottom() and right() are the last row and column. An empty
    // intersection has bottom below top, so the loops never run and the result is false.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (isDark(image.pixel(x, y)))
                return true;
    return false;
}

} // namespace

// A Qt Test class: each private slot is a test, and a slot ending in _data supplies rows that
// QFETCH reads in the slot of the same name.
class TestReportOutput : public QObject
{
    Q_OBJECT

private slots:
    void pdfHoldsThePagesAndTheirText_data();
    void pdfHoldsThePagesAndTheirText();
    void pdfToAnUnwritablePathFails();
    void pdfExportReportsProgressAndCanBeCancelled();
    void paintingPlacesItemsByTheDeviceResolution_data();
    void paintingPlacesItemsByTheDeviceResolution();
    void exportOnAnotherThreadWritesTheSameText();
    void exportStoppedLeavesNoFile_data();
    void exportStoppedLeavesNoFile();
    void exportOnAFullDiskFailsAndLeavesNoFile_data();
    void exportOnAFullDiskFailsAndLeavesNoFile();
    void exportWritesOnlyARegularFile_data();
    void exportWritesOnlyARegularFile();
    void aRightToLeftWordKeepsTheLinesOrder();
};

void TestReportOutput::pdfHoldsThePagesAndTheirText_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<QString>("lastPageText");
    // The last row of each list, 2 pages long.
    QTest::newRow("duplicates") << "duplicates" << 30 << "612 x 792" << lastNameOfRow(29);
    QTest::newRow("nonmembers") << "nonmembers" << 17 << "792 x 612"
                                << "Page 2";
    QTest::newRow("deleted") << "deleted" << 20 << "792 x 612"
                             << "TOTAL RECORDS: 20";
}

void TestReportOutput::pdfHoldsThePagesAndTheirText()
{
    QFETCH(QString, layout);
    QFETCH(int, rows);
    QFETCH(QString, pageSize);
    QFETCH(QString, lastPageText);

    // Both tools are looked up on PATH, and the test skips rather than fails where poppler-utils
    // are missing.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("poppler-utils (pdftotext, pdfinfo) not installed");

    MemoryDataSource source = sourceFor(layout, rows);
    const PreparedReport report = prepareReport(layoutNamed(layout), source, Started, UnitedStates);
    // Every row's pageSize and lastPageText assume exactly two pages, so this is checked first.
    QCOMPARE(report.pageCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(writePdf(report, path));

    // With -f 1 -l 2, pdfinfo prints a size line for each of pages 1 and 2.
    const QString info = runTool(pdfinfo, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("2"), path});
    // The spacing must match pdfinfo's aligned output exactly for contains() to find it.
    QVERIFY2(info.contains(QStringLiteral("Pages:           2")), qPrintable(info));
    for (const char* page : {"Page    1 size:  ", "Page    2 size:  "})
        QVERIFY2(info.contains(QLatin1String(page) + pageSize), qPrintable(info));

    // A trailing "-" sends pdftotext's text to standard output for runTool. Each page is extracted
    // alone so that any text can be tied to its page.
    const QString first = runTool(pdftotext, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), path, QStringLiteral("-")});
    const QString second =
        runTool(pdftotext, {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                            QStringLiteral("2"), path, QStringLiteral("-")});
    // The first cell of the first band is taken as the title, which must repeat on both pages.
    const QString title = layoutNamed(layout).bands.first().cells.first().text;
    QVERIFY2(first.contains(title) && first.contains(lastNameOfRow(0)) &&
                 first.contains(QStringLiteral("3/5/2024")),
             qPrintable(first));
    QVERIFY2(second.contains(title) && second.contains(lastPageText), qPrintable(second));
    // The first row appears only on page 1, which shows the rows were split across the pages
    // rather than repeated.
    QVERIFY2(!second.contains(lastNameOfRow(0)), qPrintable(second));
}

void TestReportOutput::pdfToAnUnwritablePathFails()
{
    MemoryDataSource source = sourceFor(QStringLiteral("duplicates"), 1);
    const PreparedReport report = prepareReport(frxDuplicatesLayout(), source, Started, UnitedStates);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no such folder/list.pdf"));
    // The parent folder does not exist, so the write must fail and leave nothing at the path.
    QVERIFY(!writePdf(report, path));
    QVERIFY(!QFileInfo::exists(path));
}

void TestReportOutput::pdfExportReportsProgressAndCanBeCancelled()
{
    MemoryDataSource source = sourceFor(QStringLiteral("duplicates"), 60);
    const PreparedReport report = prepareReport(frxDuplicatesLayout(), source, Started, UnitedStates);
    QCOMPARE(report.pageCount(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QList<int> seen;
    // Each call is recorded as done * 10 + total, so page 2 of 3 is recorded as 23. This works
    // while both numbers stay below 10.
    QVERIFY(writePdf(report, path, [&](int done, int total) {
        seen.append(done * 10 + total);
        return true;
    }));
    // writePdf makes one call per page, after that page, and no call with done 0.
    QCOMPARE(seen, (QList<int>{13, 23, 33}));
    QVERIFY(QFileInfo(path).size() > 0);

    seen.clear();
    // Returning false cancels. done < 2 lets page 1 through and stops at page 2, so seen is {1, 2}
    // and the write reports failure.
    QVERIFY(!writePdf(report, path, [&](int done, int) {
        seen.append(done);
        return done < 2;
    }));
    QCOMPARE(seen, (QList<int>{1, 2}));
    // The cancelled write removes the path, including the complete file that the first write had
    // left there.
    QVERIFY(!QFileInfo::exists(path));
}

// The deleted list without rows: its rule at 30 mm from the top, header cells ending at 26 mm.
void TestReportOutput::paintingPlacesItemsByTheDeviceResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("300 dpi") << 300;
}

void TestReportOutput::paintingPlacesItemsByTheDeviceResolution()
{
    QFETCH(int, dpi);
    // The source has columns but no rows, so the page holds only the header, the rule, the total
    // and the page number.
    MemoryDataSource source(columnsFor(QStringLiteral("deleted")));
    const PreparedReport report = prepareReport(frxDeletedLayout(), source, Started, UnitedStates);

    const QSizeF size = report.page(0).size;
    // The page size is in millimetres, so width / 25.4 * dpi gives pixels; for example, 254 mm at
    // 300 dpi is 3000 pixels.
    QImage image(qRound(size.width() / 25.4 * dpi), qRound(size.height() / 25.4 * dpi), QImage::Format_RGB32);
    // At 96 dpi this is about 3780 dots per metre, so the painter's device reports the same
    // resolution that anyDark uses for its checks.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    {
        // The painter is scoped to this block so that it ends before the image is read.
        QPainter painter(&image);
        paintReportPage(painter, report, 0);
    }

    // The rule: 252 mm long from 14 mm, at 30 mm.
    QVERIFY(anyDark(image, QRectF(100, 29.9, 1, 0.4), dpi));
    QVERIFY(anyDark(image, QRectF(262, 29.9, 1, 0.4), dpi));
    // The rule spans 14 + 252 = 266 mm, so nothing may be dark from 268 mm on.
    QVERIFY(!anyDark(image, QRectF(268, 29, 5, 2), dpi));
    // Nothing between the header and the rule, nor between the rule and the total.
    QVERIFY(!anyDark(image, QRectF(10, 27, 259, 2.5), dpi));
    // This box starts just below the sampled rule band and ends at 31.8 mm, before the total's box
    // at 32 mm.
    QVERIFY(!anyDark(image, QRectF(10, 30.6, 259, 1.2), dpi));
    // Text inside its cells: the title, the total, the page number.
    QVERIFY(anyDark(image, QRectF(15, 11, 253, 5), dpi));
    QVERIFY(anyDark(image, QRectF(107, 32, 53, 5), dpi));
    QVERIFY(anyDark(image, QRectF(125, 199.9, 21, 5), dpi));
    // The body, from 50 to 190 mm, must stay blank because the source has no rows.
    QVERIFY(!anyDark(image, QRectF(10, 50, 259, 140), dpi));
}

// The export run away from the window's thread, as the preview runs it, writes what the plain writing
// writes, page by page, and reports every page to its progress.
void TestReportOutput::exportOnAnotherThreadWritesTheSameText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("poppler-utils (pdftotext) not installed");
    // 50 rows give three pages, which is checked next, so progress has several pages to report.
    MemoryDataSource source = sourceFor(QStringLiteral("deleted"), 50);
    const PreparedReport report = prepareReport(frxDeletedLayout(), source, Started, UnitedStates);
    QCOMPARE(report.pageCount(), 3);

    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString exported = dir.filePath(QStringLiteral("exported.pdf"));
    // A reference PDF written on this thread, whose text is compared later.
    QVERIFY(writePdf(report, plain));
    OutputResult result = OutputResult::Failed;
    QList<int> reported;
    // Only the worker writes result and reported. join() orders those writes before the reads
    // below.
    std::thread worker([&] {
        result = exportPdf(report, exported, [&](int done, int total) {
            reported.append(done * 10 + total);
            return true;
        });
    });
    worker.join();
    QCOMPARE(result, OutputResult::Written);
    // Unlike writePdf, exportPdf reports once with done 0 before any page, which is recorded as 3,
    // and then 13, 23 and 33.
    QCOMPARE(reported, (QList<int>{3, 13, 23, 33}));
    const QString expected = runTool(pdftotext, {plain, QStringLiteral("-")});
    QVERIFY(expected.contains(QStringLiteral("TOTAL RECORDS: 50")));
    // The PDFs are compared as extracted text, not as bytes.
    QCOMPARE(runTool(pdftotext, {exported, QStringLiteral("-")}), expected);
}

// Stopped before or between pages: no file where the PDF was to go, no temporary file beside it, and
// a file that was there before stays as it was.
void TestReportOutput::exportStoppedLeavesNoFile_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("fileBefore");
    QTest::newRow("before the first page") << 0 << false;
    QTest::newRow("after the first page") << 1 << false;
    QTest::newRow("over an older file") << 2 << true;
}

void TestReportOutput::exportStoppedLeavesNoFile()
{
    QFETCH(int, stopAfter);
    QFETCH(bool, fileBefore);
    MemoryDataSource source = sourceFor(QStringLiteral("nonmembers"), 16 * 4);
    const PreparedReport report = prepareReport(frxNonMembersLayout(), source, Started, UnitedStates);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    if (fileBefore) {
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
    }

    // The check is done < stopAfter. With 0, the first call (done 0) returns false and stops
    // before any page. With 1, page 1 is written and its call stops the export.
    const OutputResult result = exportPdf(report, path, [&](int done, int) { return done < stopAfter; });
    QCOMPARE(result, OutputResult::Cancelled);
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would still be caught.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, fileBefore ? QStringList{QStringLiteral("list.pdf")} : QStringList());
    if (fileBefore) {
        QFile older(path);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    }
}

// File systems too small for the PDF, full at every 4 KB short of its size: the last write cut short
// goes unseen by the save file's own check. The export fails with the reason and leaves neither a cut
// file nor its temporary file, and an older file stays as it was.
void TestReportOutput::exportOnAFullDiskFailsAndLeavesNoFile_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("one page") << 1;
    QTest::newRow("three pages") << 16 * 3;
}

void TestReportOutput::exportOnAFullDiskFailsAndLeavesNoFile()
{
    QFETCH(int, rows);
    MemoryDataSource source = sourceFor(QStringLiteral("nonmembers"), rows);
    const PreparedReport report = prepareReport(frxNonMembersLayout(), source, Started, UnitedStates);
    QTemporaryDir dir;
    QVERIFY(writePdf(report, dir.filePath(QStringLiteral("whole.pdf"))));
    // The size of a complete export sets the largest file system that is tried.
    const qint64 whole = QFileInfo(dir.filePath(QStringLiteral("whole.pdf"))).size();
    const QString small = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(small));
    // Sizes go 4, 8, 12 KB and so on, all below the PDF's size. For a 10000-byte PDF that is 4 and
    // 8 KB, because 12 * 1024 = 12288 is not below 10000.
    for (int kilobytes = 4; kilobytes * 1024 < whole; kilobytes += 4) {
        // Every second size (8, 16, and so on) starts with an older file in place.
        const bool fileBefore = kilobytes % 8 == 0;
        QProcess mount;
        // Mounting tmpfs needs root or an allowed mount, so the whole test skips on the first
        // refusal.
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), small});
        if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            QSKIP("cannot mount a small file system here (not root, or no mount allowed)");
        // Unmounts at the end of each pass, including when a QVERIFY returns early, so the folder
        // is free for the next mount.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {small}); });
        // Context for failure messages, naming the size that failed.
        const QString at = QStringLiteral("%1 KB of %2 bytes").arg(kilobytes).arg(whole);

        const QString path = QDir(small).filePath(QStringLiteral("list.pdf"));
        if (fileBefore) {
            QFile older(path);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("older");
        }
        QString why;
        // The progress callback is empty. why receives the reason for the failure, which must name
        // the file.
        QVERIFY2(exportPdf(report, path, {}, &why) == OutputResult::Failed, qPrintable(at));
        QVERIFY2(why.contains(QStringLiteral("list.pdf")), qPrintable(at + u' ' + why));
        const QStringList left = QDir(small).entryList(QDir::Files | QDir::Hidden);
        // Neither a cut-short list.pdf nor a temporary file may remain; only the older file may,
        // with its content unchanged.
        QVERIFY2(left == (fileBefore ? QStringList{QStringLiteral("list.pdf")} : QStringList()),
                 qPrintable(at + u' ' + left.join(u',')));
        if (fileBefore) {
            QFile older(path);
            QVERIFY(older.open(QIODevice::ReadOnly));
            QCOMPARE(older.readAll(), QByteArray("older"));
        }
    }
}

// A folder, a named pipe or a device named as the output is refused and kept as it is.
void TestReportOutput::exportWritesOnlyARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("device");
}

void TestReportOutput::exportWritesOnlyARegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("target"));
    if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    else
        path = QStringLiteral("/dev/null");
    struct stat before = {};
    // stat() is taken before and after the export; the same mode and inode show the target was
    // neither replaced nor changed in kind.
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &before), 0);

    MemoryDataSource source = sourceFor(QStringLiteral("duplicates"), 1);
    const PreparedReport report = prepareReport(frxDuplicatesLayout(), source, Started, UnitedStates);
    QString why;
    QCOMPARE(exportPdf(report, path, {}, &why), OutputResult::Failed);
    QVERIFY2(why.startsWith(path), qPrintable(why));
    struct stat after = {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    // The temporary folder must hold no regular or hidden file after the refused export.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// An address line whose town is in Hebrew on a left-to-right label: the town stays first, then the
// state and the ZIP, as the words' places in the PDF show.
void TestReportOutput::aRightToLeftWordKeepsTheLinesOrder()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("poppler-utils (pdftotext) not installed");
    // A one-band layout built by hand: a single 90 x 20 cell in a master-data band, reading the
    // AddressBlock field.
    ReportLayout layout;
    layout.name = QStringLiteral("Label");
    TextCell address;
    address.name = QStringLiteral("AddressBlock");
    address.width = 90;
    address.height = 20;
    address.text = QStringLiteral("[frxDBDataset1.\"AddressBlock\"]");
    Band master;
    master.kind = BandKind::MasterData;
    master.name = QStringLiteral("MasterData1");
    master.height = 20;
    master.cells = {address};
    layout.bands = {master};
    MemoryDataSource source({QStringLiteral("AddressBlock")});
    // The row has three lines: a name, a street, and a town in Hebrew letters followed by NY and a
    // ZIP.
    source.addRow(
        {QStringLiteral("Dana Levi\n12 Herzl St\n\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1, NY 61000")});
    const PreparedReport report = prepareReport(layout, source, Started, UnitedStates);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.pdf"));
    QVERIFY(writePdf(report, path));

    // With -bbox, pdftotext prints each word as markup with its box, where xMin is the word's left
    // edge.
    const QString boxes = runTool(pdftotext, {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Captures xMin and the word's text; [^>]* skips the remaining attributes.
    static const QRegularExpression word(QStringLiteral(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    QMap<QString, double> left;
    for (const auto& match : word.globalMatch(boxes))
        left.insert(match.captured(2), match.captured(1).toDouble());
    const auto hebrew = std::find_if(left.keyBegin(), left.keyEnd(), [](const QString& text) {
        // U+05D0 to U+05EA is the range of Hebrew letters, so this finds the first word that
        // starts with one.
        return !text.isEmpty() && text.front().unicode() >= 0x05D0 && text.front().unicode() <= 0x05EA;
    });
    QVERIFY2(hebrew != left.keyEnd() && left.contains(QStringLiteral("NY")) &&
                 left.contains(QStringLiteral("61000")),
             qPrintable(boxes));
    // Left edges must rise from the Hebrew town to NY and then to the ZIP, so the right-to-left
    // word did not reorder the line.
    QVERIFY2(left.value(*hebrew) < left.value(QStringLiteral("NY")), qPrintable(boxes));
    QVERIFY2(left.value(QStringLiteral("NY")) < left.value(QStringLiteral("61000")), qPrintable(boxes));
}

// QTEST_MAIN supplies main(). The moc include is needed because this .cpp declares a Q_OBJECT
// class.
QTEST_MAIN(TestReportOutput)
#include "TestReportOutput.moc"
