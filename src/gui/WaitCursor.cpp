/*
 * Sets the application-wide override cursor when constructed and restores it when destroyed, so
 * nested objects stack and unwind in order. The note constructor also shows a frameless label
 * centred on the primary screen. It then pumps events until that label is on screen.
 */
#include "gui/WaitCursor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QWindow>

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::WaitCursor(const QString& note) : WaitCursor()
{
    auto label = std::make_unique<QLabel>(note);
    label->setObjectName(QStringLiteral("waitNote"));
    label->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setMargin(16);
    label->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        label->move(screen->availableGeometry().center() - label->rect().center());
    label->show();
    // The work that follows blocks the event loop: the note has to be on screen before it starts.
    const QDeadlineTimer deadline(500);
    // Waits at most 500 ms for the label's window to be exposed. User input is left out so that no
    // clicks are handled meanwhile, and the 2 ms sleep keeps the loop from spinning.
    while (!deadline.hasExpired() && !(label->windowHandle() && label->windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);
    }
    label->repaint();
    m_note = std::move(label);
}

WaitCursor::~WaitCursor()
{
    m_note.reset();
    QApplication::restoreOverrideCursor();
}
