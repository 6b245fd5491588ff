// A list box paints its lines from the layouts it keeps exactly as Qt's item delegate paints them,
// and never paints a kept text after the line, its width, its font or its style sheet changed.

#include "gui/ListBox.h"
#include "gui/Look.h"

#include <QApplication>
#include <QListView>
#include <QProxyStyle>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QtTest>

#include <functional>

namespace {

// Qt's own painting of the same lines, at the same height.
class QtDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width stays Qt's own but the height is fixed at 13 pixels, the same value the tests pass
    // to setLineHeight, so rows sit at the same places under both delegates and the two grabs can
    // be compared pixel by pixel.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 13);
    }
};

// A style whose selection highlights a line's text alone, not the whole line.
class TextHighlightStyle : public QProxyStyle
{
public:
    // Built on Fusion, so only the one hint below differs from a known style and every other hint,
    // metric and primitive passes through the proxy unchanged.
    TextHighlightStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        // Answering 0 to SH_ItemView_ShowDecorationSelected limits a selected item's highlight to
        // its text area instead of the full row; every other hint goes to the base style.
        return hint == SH_ItemView_ShowDecorationSelected
                   ? 0
                   : QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The lines differ in length and script: the third is long enough to be elided in the 217-pixel
// view, and others carry accented, non-Latin and right-to-left characters, so elision, font
// fallback and text direction all take part in the comparison.
const QStringList Lines = {
    QStringLiteral("1285 Allen Andrew2027"),
    QStringLiteral("True - 17 Ōtsuka Zoë1999"),
    QStringLiteral("4711 Vandenberghe-Montgomery Maximiliana Alexandra2019"),
    QStringLiteral("88 O'Neil Jo"),
    QStringLiteral("3 Ångström Björk-Þórsdóttir Åsa2001"),
    QStringLiteral("902 שמעון Levi1988"),
};

// A list box of the program's size and font on the lines: the first line current, the third (elided)
// and the fifth selected.
struct Box
{
    // The model must be set before the selection model is used, because setModel gives the view a
    // new selection model and any selection made earlier would be lost.
    Box()
    {
        view.setModel(&model);
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        view.setFont(font);
        // At 13 pixels a line, all six lines take 78 pixels and fit in 120, while the width is
        // narrow enough to elide the long third line.
        view.resize(217, 120);
        view.setUniformItemSizes(true);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        // Rows are zero-based: 2 and 4 are the third and fifth lines.
        for (int row : {2, 4})
            view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
        // NoUpdate moves the current index to the first line without touching the selection, so
        // row 0 is current but unselected.
        view.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
        view.show();
        // Inside a constructor QVERIFY only returns from the constructor, but the failure is still
        // recorded against the running test.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // The view as Qt's delegate paints it, then as the list box's does.
    std::pair<QImage, QImage> paintings()
    {
        // The view does not own a delegate given to setItemDelegate, so the local QtDelegate may
        // end with this function; the view's own delegate must be put back before that happens, or
        // the view would keep pointing at a destroyed delegate.
        QAbstractItemDelegate* lines = view.itemDelegate();
        QtDelegate qt;
        view.setItemDelegate(&qt);
        // grab renders the widget at once, so each image shows the delegate installed at that
        // moment.
        const QImage expected = view.grab().toImage();
        view.setItemDelegate(lines);
        return {expected, view.grab().toImage()};
    }

    QStringListModel model{Lines};
    QListView view;
};

} // namespace

class TestLineDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Look::substituteMissingFonts(); }
    // Each row sets the application-wide style sheet; clearing it after every test keeps one row's
    // sheet from reaching the next.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void linesArePaintedAsQtPaintsThem_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("textHighlight");
        const QString program = Look::styleSheet(Look::ActiveSkin);
        QTest::newRow("Qt's look, focused") << QString() << true << true << false;
        QTest::newRow("Qt's look, not focused") << QString() << false << true << false;
        QTest::newRow("the program's look, focused") << program << true << true << false;
        QTest::newRow("the program's look, disabled") << program << false << false << false;
        QTest::newRow("a selection that highlights the text alone") << QString() << false << true << true;
    }

    void linesArePaintedAsQtPaintsThem()
    {
        QFETCH(QString, styleSheet);
        QFETCH(bool, focused);
        QFETCH(bool, enabled);
        QFETCH(bool, textHighlight);
        qApp->setStyleSheet(styleSheet);
        // Declared before the Box so that it is destroyed after it: locals end in reverse order,
        // so the view that may use this style goes first.
        TextHighlightStyle style;
        Box box;
        if (textHighlight)
            box.view.setStyle(&style);
        setLineHeight(box.view, 13);
        box.view.setEnabled(enabled);
        // Window activation and focus decide which palette colours selected lines are drawn with,
        // so each branch asserts the state it set up before anything is painted.
        if (focused) {
            box.view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box.view));
            box.view.setFocus();
            QVERIFY(box.view.hasFocus());
        } else {
            // With NoFocus the view cannot take focus back when the window is activated.
            box.view.setFocusPolicy(Qt::NoFocus);
            box.view.clearFocus();
            QVERIFY(!box.view.hasFocus());
        }
        // Twice: the first paint lays the lines out, the second paints what it kept.
        for (int paint = 0; paint < 2; ++paint) {
            const auto [expected, painted] = box.paintings();
            // QImage comparison covers size, format and every pixel, so a single differing pixel
            // fails the row.
            QCOMPARE(painted, expected);
        }
    }

    void aKeptLineFollowsEveryChange_data()
    {
        QTest::addColumn<std::function<void(Box&)>>("change");
        QTest::newRow("its text") << std::function<void(Box&)>([](Box& box) {
            box.model.setData(box.model.index(0, 0), QStringLiteral("1285 Allen Bartholomew2027"));
        });
        // At 150 pixels the third line is still elided but at another point; at 400 it fits whole,
        // so a kept elided text would show a wrong ending in either case.
        QTest::newRow("the width: elided differently")
            << std::function<void(Box&)>([](Box& box) { box.view.resize(150, 120); });
        QTest::newRow("the width: no longer elided")
            << std::function<void(Box&)>([](Box& box) { box.view.resize(400, 120); });
        QTest::newRow("the font") << std::function<void(Box&)>([](Box& box) {
            QFont font = box.view.font();
            font.setPixelSize(10);
            box.view.setFont(font);
        });
        QTest::newRow("the font's weight") << std::function<void(Box&)>([](Box& box) {
            QFont font = box.view.font();
            font.setBold(true);
            box.view.setFont(font);
        });
        // The added rule shifts where the text starts through padding and border, without touching
        // the view's font or size.
        QTest::newRow("the application's style sheet") << std::function<void(Box&)>([](Box&) {
            qApp->setStyleSheet(Look::styleSheet(Look::ActiveSkin) +
                                QStringLiteral("QListView::item { padding-left: 9px; border: 0px; }"));
        });
    }

    void aKeptLineFollowsEveryChange()
    {
        QFETCH(std::function<void(Box&)>, change);
        qApp->setStyleSheet(Look::styleSheet(Look::ActiveSkin));
        Box box;
        setLineHeight(box.view, 13);
        // This first call also lets the list box lay out and keep its lines before the change.
        const QImage before = box.paintings().first;
        change(box);
        // This makes sure the change alters Qt's own painting, so the final comparison cannot pass
        // just because nothing moved.
        QVERIFY(box.paintings().first != before);
        const auto [expected, painted] = box.paintings();
        QCOMPARE(painted, expected);
    }
};

QTEST_MAIN(TestLineDelegate)
#include "test_line_delegate.moc"
