#pragma once

// Ends a start-up probe once a list that shows lines has been painted: writes "painted <microseconds
// since the epoch>" to stderr (the whole-process timer reads it) and quits the event loop. On an X
// server the moment is taken once the server has answered a request sent after the window's picture,
// so the picture has been drawn on the screen (a large window's picture takes the server a while).

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

class QuitOnFilledPaint : public QObject
{
public:
    explicit QuitOnFilledPaint(QAbstractItemView* view) : QObject(view), m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0) {
            m_done = true;
            // Stamped on the next turn of the event loop: after the view's own handler has painted the
            // lines and the window has been handed to the screen.
            QTimer::singleShot(0, qApp, [] {
                if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
                    xcb_connection_t* connection = x11->connection();
                    std::free(
                        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                }
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                fprintf(stderr, "painted %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_view;
    bool m_done = false;
};
