#pragma once

#include "core/Dialogs.h"
#include "core/ErrorReport.h"

#include <QObject>
#include <functional>
#include <type_traits>

// Connects a signal to a window's handler so that an error the handler lets out goes to the general
// error report and the program goes on, as for any other event: no exception ever unwinds through
// Qt's signal dispatch. The handler is a member function of the window, or a callable taking either
// the window or nothing; the signal's arguments are not passed on.
template <typename Sender, typename Signal, typename Window, typename Handler>
QMetaObject::Connection connectReported(const Sender* sender, Signal signal, Window* window, Dialogs& dialogs,
                                        Handler handler)
{
    return QObject::connect(sender, signal, window, [window, &dialogs, handler] {
        runReported(dialogs, [&] {
            if constexpr (std::is_invocable_v<Handler, Window*>)
                std::invoke(handler, window);
            else
                handler();
        });
    });
}
