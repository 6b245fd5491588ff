// The roll window as it stands on screen in the program's look: fonts, line spacing, label room, the
// documents grid's row marker, and values echoed into messages.

#include "AccessibleWalk.h"
#include "corvane/uDeletedMembers.h"
#include "corvane/uNonMembers.h"
#include "corvane/uPrintReports.h"
#include "gui/CurrentRowHeader.h"
#include "gui/Look.h"
#include "test_mainform_fixture.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>

#include <cmath>

namespace {

// Gives the relative luminance of a colour on a 0 to 1 scale by turning each channel into linear
// light and weighting green most and blue least, so white gives 1 and black 0.
double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        // Small channel values are scaled in a straight line and larger ones through the power
        // curve; for example 255 becomes 1.0 and 0 stays 0.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// The contrast of the text drawn in a part of a widget against its background: the background is the
// colour most of the part has, the text the colour that differs most from it in luminance.
double textContrast(QWidget& widget, const QRect& part)
{
    // Only the requested rectangle is painted into the image, so the count covers that part and
    // nothing around it.
    const QImage image = widget.grab(part).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent pixel colour becomes the background; on a tie the hash's iteration order
    // decides which colour wins.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Starting at 1 means a part filled with a single colour, and so holding no text, reports a
    // contrast of 1 and fails the 4.5 check.
    double contrast = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const double a = luminance(background);
        const double b = luminance(it.key());
        // Ratio of the lighter colour to the darker one, each plus 0.05; white text on black gives
        // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio possible.
        contrast = std::max(contrast, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    return contrast;
}

// Builds a palette with near-black window, base and button colours and light text; any role not
// set here keeps the default palette's colour.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    return dark;
}

} // namespace

class TestMainFormLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The skin is applied once, before any test builds a window, because the fonts, spacing and
    // sizes checked below depend on it.
    void initTestCase() { Look::applySkin(*qApp, Look::ActiveSkin); }

    void namesSelectedItemsAreBold()
    {
        Roll roll;
        roll.start();
        // Both radio buttons must report a bold font, whichever of them is the checked one.
        for (const char* name : {"RGNamesOff", "RGNamesOn"})
            QVERIFY2(roll.widget<QRadioButton>(name)->fontInfo().bold(), name);
    }

    void theWindowOpensOnTheMemberList()
    {
        Roll roll;
        roll.start();
        roll.window->activateWindow();
        // Focus is only settled once the window has become active, so the test waits for that
        // before comparing.
        QVERIFY(QTest::qWaitForWindowActive(roll.window.get()));
        QCOMPARE(QApplication::focusWidget(), roll.list());
    }

    void listLinesAreThirteenPixelsApart()
    {
        Roll roll;
        // Three members are added so that rows 0 and 1 both exist and the spacing between them can
        // be measured.
        for (const char* last : {"Adams", "Baker", "Clark"})
            roll.addMember({{QStringLiteral("LastName"), QString::fromLatin1(last)}});
        roll.start();
        const QAbstractItemModel* model = roll.list()->model();
        // The gap between the tops of two neighbouring rows is the row pitch, which counts any
        // spacing as well as the text height.
        QCOMPARE(roll.list()->visualRect(model->index(1, 0)).top() -
                     roll.list()->visualRect(model->index(0, 0)).top(),
                 13);
    }

    void joinedOfdLabelSpansItsRoomAndShowsItsCaption()
    {
        Roll roll;
        roll.start();
        const auto labels = roll.window->findChildren<QLabel*>();
        const auto joined = std::find_if(labels.begin(), labels.end(),
                                         [](const QLabel* label) { return label->text() == "Joined OFD:"; });
        QVERIFY(joined != labels.end());
        // A left edge of 483 and a right edge of 555 give the label exactly 72 pixels of room.
        QCOMPARE((*joined)->x(), 483);
        QCOMPARE((*joined)->x() + (*joined)->width(), 555);
        // The caption's drawn width must fit inside the label's contents rectangle, so the text is
        // never clipped.
        QVERIFY((*joined)->fontMetrics().horizontalAdvance((*joined)->text()) <=
                (*joined)->contentsRect().width());
    }

    void theDocumentsGridMarksItsCurrentRow()
    {
        Roll roll;
        const int id = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Adams")}});
        for (const char* name : {"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"})
            roll.addDocument(id, QString::fromLatin1(name));
        roll.start();
        // If the vertical header is not a CurrentRowHeader, qobject_cast yields null and the
        // QVERIFY below ends the test.
        auto* marker = qobject_cast<CurrentRowHeader*>(roll.grid()->verticalHeader());
        QVERIFY(marker);
        QVERIFY(marker->isVisible() || !roll.grid()->isVisible());
        // Before any member is picked, the header marks no row, which it reports as -1.
        QCOMPARE(marker->markedRow(), -1);
        roll.pick(id);
        QCOMPARE(marker->markedRow(), 0);
        // The click targets the centre of row 2 in column 1, which moves the current row to 2.
        const QModelIndex third = roll.grid()->model()->index(2, 1);
        QTest::mouseClick(roll.grid()->viewport(), Qt::LeftButton, {},
                          roll.grid()->visualRect(third).center());
        QCOMPARE(marker->markedRow(), 2);
        // Up arrow moves the current row from 2 to 1, and the marker has to follow key moves as
        // well as clicks.
        QTest::keyClick(roll.grid(), Qt::Key_Up);
        QCOMPARE(marker->markedRow(), 1);
    }

    void aLongCheckNumberIsCutInTheMessage()
    {
        Roll roll;
        roll.start();
        roll.click("BtnAdd");
        // A check number of 10000 nines cannot be saved, so Save produces exactly one error
        // report.
        roll.box("sEdtCheckNumber")->setText(QString(10000, u'9'));
        roll.click("BtnSave");
        QCOMPARE(roll.dialogs.errorReports.size(), 1);
        const QString report = roll.dialogs.errorReports.first();
        // On failure, only the first 200 characters of the report are printed so the test log
        // stays readable.
        QVERIFY2(report.size() < 100, qPrintable(report.left(200)));
        // The echoed value is cut to 40 nines followed by a single ellipsis character, U+2026.
        QVERIFY(report.contains(QString(40, u'9') + QChar(0x2026)));
    }

    // On a dark desktop every box, list, grid, title row and the status bar still shows its text.
    void everyTextIsReadableOnADarkPalette()
    {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkPalette());
        // The scope guard puts the old palette back even when a QVERIFY returns early, so later
        // tests keep the normal colours.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        Roll roll;
        const int id = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hartmann")}});
        roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Ivers")}});
        roll.addDocument(id, QStringLiteral("/docs/card.pdf"));
        roll.start();
        roll.pick(id);

        // Each rectangle is inset by 3 pixels on every side to leave out frame edges, which are
        // neither background nor text.
        const auto inside = [](QWidget* widget) { return widget->rect().adjusted(3, 3, -3, -3); };
        QTableView* grid = roll.grid();
        QHeaderView* titles = grid->horizontalHeader();
        // A line not selected: the selection has colours of its own.
        const QRect otherLine = roll.list()->visualRect(roll.list()->model()->index(1, 0));
        // Row 0, column 2 of the documents grid shows the single document that was added.
        const QRect firstDocument = grid->visualRect(grid->model()->index(0, 2));
        auto* status = roll.widget<QStatusBar>("StatusBar");
        const std::pair<QString, double> parts[] = {
            {QStringLiteral("edit box"),
             textContrast(*roll.box("sedtLastName"), inside(roll.box("sedtLastName")))},
            {QStringLiteral("member list"), textContrast(*roll.list()->viewport(), otherLine)},
            {QStringLiteral("documents grid"), textContrast(*grid->viewport(), firstDocument)},
            {QStringLiteral("grid titles"), textContrast(*titles, inside(titles))},
            {QStringLiteral("status bar"), textContrast(*status, inside(status))},
        };
        for (const auto& [part, contrast] : parts)
            QVERIFY2(contrast >= 4.5, qPrintable(part + QStringLiteral(": contrast %1").arg(contrast)));
        // CORVANE_SCREENSHOT names a file to keep a picture of the window in, to look at.
        if (const QString shot = qEnvironmentVariable("CORVANE_SCREENSHOT"); !shot.isEmpty())
            roll.window->grab().save(shot);
    }

    // A locale whose own short date has month names: the boxes, the print window's picker and the
    // status bar's clock still show their dates one way.
    void aScreenShowsItsDatesOneWay()
    {
        const QLocale before;
        // The C locale is set before the window is built, so every date box and label takes it as
        // the default.
        QLocale::setDefault(QLocale::c());
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        Roll roll;
        const int id = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hartmann")},
                                       {QStringLiteral("DOB"), QDateTime(QDate(1961, 6, 4), QTime())}});
        roll.start();
        roll.pick(id);
        // Calling the timer handler directly fills the status panel's date and time without
        // waiting for the timer.
        roll.window->OnTimer();
        QCOMPARE(roll.box("sedtDOB")->text(), QStringLiteral("06/04/1961"));
        QVERIFY2(
            roll.widget<QLabel>("StatusPanel1")->text().startsWith(QStringLiteral("Date/Time: 03/03/2024 ")),
            qPrintable(roll.widget<QLabel>("StatusPanel1")->text()));
        TfrmPrintReports print(*roll.dm, roll.dialogs);
        // OnCreate is what fills the date picker, so its text is only read after that call.
        print.OnCreate();
        QCOMPARE(print.findChild<QDateEdit*>(QStringLiteral("PrintDate"))->text(),
                 QStringLiteral("03/03/2024"));
    }

    // A screen reader finds a name for every control of every window of the roll, the labels naming
    // their boxes, and the lines of the lists.
    void everyControlHasANameAReaderCanSay()
    {
        Roll roll;
        const int id = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hartmann")},
                                       {QStringLiteral("Firstname"), QStringLiteral("Hans")}});
        roll.insert(QStringLiteral("NonMembers"), {{QStringLiteral("Last"), QStringLiteral("Berg")}});
        roll.start();
        // Joining the names of unnamed controls yields an empty string only when every control has
        // a name.
        QCOMPARE(unnamedControls(*roll.window).join(u','), QString());
        // The lines a screen reader gets must match the lines the list shows, here the id followed
        // by last and first name.
        QCOMPARE(accessibleLines(*roll.list()), roll.lines());
        QCOMPARE(accessibleLines(*roll.list()), QStringList{QStringLiteral("%1 Hartmann Hans").arg(id)});

        // Each entry pairs a widget's object name with the accessible name its label must give it.
        const std::pair<const char*, QString> named[] = {
            {"sedtLastName", QStringLiteral("Last Name:")},
            {"sEdtJoinedOFD", QStringLiteral("Date Joined Corvane:")},
            {"sEdtJoinCor", QStringLiteral("Joined OFD:")},
            {"sedtBenTelephone", QStringLiteral("Telephone:")},
            {"sDeleteReason", QStringLiteral("Reason For Deletion:")},
            {"edtCardCount", QStringLiteral("Number of Names Checked")},
            {"rDBDocumentGrid", QStringLiteral("Documents")},
        };
        for (const auto& [name, label] : named)
            QCOMPARE(QAccessible::queryAccessibleInterface(roll.widget(name))->text(QAccessible::Name),
                     label);

        TfrmNonMembers nonMembers(*roll.dm, roll.dialogs);
        nonMembers.oncreate();
        TfrmDeletions deletions(*roll.dm, roll.dialogs);
        deletions.onCreate();
        TfrmPrintReports print(*roll.dm, roll.dialogs);
        for (QDialog* window : std::initializer_list<QDialog*>{&nonMembers, &deletions, &print}) {
            window->show();
            // Controls are walked only after the dialog is exposed, so each one has been shown
            // before it is checked.
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(unnamedControls(*window).join(u','), QString());
        }
        auto* nonMemberList = nonMembers.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"));
        // The non-member line is expected as the id and the last name, ending in a trailing space.
        QCOMPARE(accessibleLines(*nonMemberList), QStringList{QStringLiteral("1 Berg ")});
    }
};

QTEST_MAIN(TestMainFormLook)
#include "test_mainform_look.moc"
