// The roll window on a 1920 x 1080 screen scaled to 150 %, where it is taller than the screen: it
// opens inside the screen's room, title bar included, and every control can be scrolled to.
// Run on a virtual X screen of that size (see CMakeLists.txt); CORVANE_SCREENSHOT names a file to
// keep a picture of the screen in.

#include "test_mainform_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

class TestMainFormScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowFitsAScaledScreen()
    {
        QCOMPARE(qEnvironmentVariable("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(room.height() < 793, "the screen is not small enough to show anything");

        Roll roll;
        roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Hartmann")}});
        roll.start();
        QTest::qWait(200);
        QVERIFY2(room.contains(roll.window->frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 in room %5x%6")
                                .arg(roll.window->frameGeometry().x())
                                .arg(roll.window->frameGeometry().y())
                                .arg(roll.window->frameGeometry().width())
                                .arg(roll.window->frameGeometry().height())
                                .arg(room.width())
                                .arg(room.height())));

        auto* scroller = roll.window->findChild<QScrollArea*>();
        QVERIFY(scroller);
        QCOMPARE(scroller->widget()->size(), QSize(1092, 793));
        // The last row of buttons and the status bar can be scrolled into view.
        for (const char* name : {"BtnClose", "StatusBar"}) {
            QWidget* control = roll.widget(name);
            scroller->ensureWidgetVisible(control);
            QVERIFY2(!control->visibleRegion().isEmpty(), name);
        }
        QVERIFY(scroller->verticalScrollBar()->value() > 0);

        if (const QString shot = qEnvironmentVariable("CORVANE_SCREENSHOT"); !shot.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    }
};

QTEST_MAIN(TestMainFormScreen)
#include "test_mainform_screen.moc"
