// A fixed window larger than its screen's room is put in a scroll area that fits the room, with every
// control kept where it was inside; one that fits stays as it is.

#include "gui/FitToScreen.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

// Checks that fitToScreen wraps an oversized fixed window in a scroll area and leaves a fitting
// window alone.
class TestFitToScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aWindowTooLargeScrollsInsideTheRoom_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("scrolls");
        // -300 makes the window smaller than the room both ways, and 200 makes it larger both
        // ways.
        QTest::newRow("fits") << -300 << false;
        QTest::newRow("too tall and too wide") << 200 << true;
    }

    void aWindowTooLargeScrollsInsideTheRoom()
    {
        QFETCH(int, extra);
        QFETCH(bool, scrolls);
        // availableGeometry is the primary screen's area left free of panels, the room the window
        // must fit.
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(room.width() + extra, room.height() + extra);
        QWidget window;
        window.setFixedSize(size);
        auto* box = new QLineEdit(&window);
        box->setObjectName(QStringLiteral("box"));
        box->setGeometry(10, 10, 100, 21);
        // A hidden control must be moved too, yet stay hidden.
        auto* hidden = new QLineEdit(&window);
        hidden->hide();
        auto* corner = new QPushButton(QStringLiteral("Close"), &window);
        // The button sits in the bottom-right corner, outside the room when the window is too
        // large.
        corner->setGeometry(size.width() - 90, size.height() - 40, 80, 30);
        // Every control moves, and the tab order (not that of creation) stays.
        QWidget::setTabOrder(box, corner);

        fitToScreen(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* scroller = window.findChild<QScrollArea*>();
        QCOMPARE(scroller != nullptr, scrolls);
        // Controls move under the scroll area's inner widget, or stay on the window when nothing
        // scrolls.
        const QWidget* inside = scrolls ? scroller->widget() : &window;
        for (const QWidget* control : std::initializer_list<const QWidget*>{box, hidden, corner})
            QCOMPARE(control->parentWidget(), inside);
        QCOMPARE(box->nextInFocusChain(), corner);
        // Positions are kept in the new parent, so the inner widget is as large as the old window.
        QCOMPARE(corner->geometry(), QRect(size.width() - 90, size.height() - 40, 80, 30));
        QVERIFY(hidden->isHidden());
        // findChild searches recursively, so the box is still found through the window after the
        // move.
        QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("box")), box);
        if (!scrolls) {
            QCOMPARE(window.size(), size);
            return;
        }
        QVERIFY(window.width() <= room.width() && window.height() <= room.height());
        QVERIFY(window.y() >= room.top());
        // The scroll area takes no focus, so Tab still goes straight from box to corner.
        QCOMPARE(scroller->focusPolicy(), Qt::NoFocus);
        scroller->ensureWidgetVisible(corner);
        // After scrolling to it, part of the corner button must be visible.
        QVERIFY(!corner->visibleRegion().isEmpty());
        QVERIFY(!box->isHidden());
    }
};

QTEST_MAIN(TestFitToScreen)
#include "test_fit_to_screen.moc"
