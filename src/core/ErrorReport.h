#pragma once

#include "core/Dialogs.h"
#include "core/Errors.h"

#include <exception>

// Runs one piece of work the way the application runs a handler: an error that the work lets out
// goes to the general error report, and the program goes on. Returns false when it reported one.
template <typename Work> bool runReported(Dialogs& dialogs, Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        dialogs.showErrorReport(errorText(error));
    } catch (...) {
        dialogs.showErrorReport(QStringLiteral("An unknown error has occurred."));
    }
    return false;
}
