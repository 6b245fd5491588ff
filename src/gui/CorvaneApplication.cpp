/*
 * Wraps Qt's event delivery so that an exception from any handler becomes an error report instead
 * of ending the program; before setDialogs is called, it becomes a critical log line.
 */
#include "gui/CorvaneApplication.h"

#include "core/Dialogs.h"
#include "core/Errors.h"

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
