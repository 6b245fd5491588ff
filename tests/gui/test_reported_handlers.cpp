// The application as the programs build it: an error that a handler lets out reaches the error report
// exactly once, and the program goes on with the next event.

#include "ScriptedDialogs.h"
#include "core/Errors.h"
#include "gui/ConnectReported.h"
#include "gui/CorvaneApplication.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

class Window : public QWidget
{
public:
    explicit Window(Dialogs& dialogs)
    {
        failing->setObjectName(QStringLiteral("failing"));
        working->setObjectName(QStringLiteral("working"));
        connectReported(failing, &QPushButton::clicked, this, dialogs, &Window::failingClick);
        connectReported(working, &QPushButton::clicked, this, dialogs, [this] { ++workingClicks; });
    }

    void failingClick()
    {
        ++failingClicks;
        throw DatabaseError(QStringLiteral("The database is not open."));
    }

    QPushButton* failing = new QPushButton(QStringLiteral("Fail"), this);
    QPushButton* working = new QPushButton(QStringLiteral("Work"), this);
    int failingClicks = 0;
    int workingClicks = 0;

protected:
    // An event handler of the window's own that fails, outside any signal.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F5)
            throw ConversionError(QStringLiteral("'x' is not a valid integer value"));
        QWidget::keyPressEvent(event);
    }
};

int failures = 0;

void check(bool condition, const char* what)
{
    if (!condition) {
        ++failures;
        qWarning("FAIL: %s", what);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    CorvaneApplication application(argc, argv);
    ScriptedDialogs dialogs;
    application.setDialogs(&dialogs);
    Window window(dialogs);
    window.show();

    // Everything runs inside the application's own event loop, as in the programs.
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(window.failing, Qt::LeftButton);
        check(window.failingClicks == 1, "the failing handler ran once");
        check(dialogs.errorReports == QStringList{QStringLiteral("The database is not open.")},
              "a failing click handler gives exactly one error report with its text");

        QTest::mouseClick(window.working, Qt::LeftButton);
        QTest::mouseClick(window.failing, Qt::LeftButton);
        check(window.workingClicks == 1 && window.failingClicks == 2, "the window goes on handling clicks");
        check(dialogs.errorReports.size() == 2, "each failing click is reported once");

        // A click from code, with no event around it for the application to catch.
        try {
            window.failing->click();
            check(dialogs.errorReports.size() == 3, "a click from code is reported once as well");
        } catch (...) {
            check(false, "no error unwinds through the signal to the code that clicked");
        }

        window.setFocus();
        QTest::keyClick(&window, Qt::Key_F5);
        check(dialogs.errorReports.size() == 4 &&
                  dialogs.errorReports.last() == QStringLiteral("'x' is not a valid integer value"),
              "an event handler's error reaches the report once");
        check(dialogs.boxes.isEmpty(), "no other box is shown");
        QTimer::singleShot(0, &application, [&] { QCoreApplication::exit(failures == 0 ? 0 : 1); });
    });
    const int code = application.exec();
    check(code == 0, "the event loop ran on to the end");
    if (failures == 0)
        qInfo("PASS: reported handlers");
    return failures == 0 ? 0 : 1;
}
