/*
 * Catches exceptions thrown while any event is delivered, so none leaves the event loop. The
 * message goes to the error dialog when one is set, otherwise to the log, and the event is
 * reported as unhandled.
 */
#include "common/CorvaneApplication.h"

#include "common/Dialogs.h"
#include "common/Errors.h"

#include <QDebug>

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        text = errorText(error);
    } catch (...) {
        text = QStringLiteral("An unknown error has occurred.");
    }
    if (m_dialogs)
        m_dialogs->showErrorReport(text);
    else
        qCritical().noquote() << text;
    return false;
}
