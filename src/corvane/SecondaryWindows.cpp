#include "corvane/SecondaryWindows.h"

#include "core/ErrorReport.h"
#include "corvane/uDeletedMembers.h"
#include "corvane/uNonMembers.h"
#include "corvane/uPrintReports.h"

namespace {

// The window lives on this function's stack, so it is destroyed when its modal run ends, and also
// when anything in between fails.
template <typename Window>
void showModal(TDM& dm, Dialogs& dialogs, QWidget* owner, void (Window::*creationHandler)())
{
    Window window(dm, dialogs, owner);
    runReported(dialogs, [&] { (window.*creationHandler)(); });
    window.exec();
}

} // namespace

void openNonMembersWindow(TDM& dm, Dialogs& dialogs, QWidget* owner)
{
    showModal<TfrmNonMembers>(dm, dialogs, owner, &TfrmNonMembers::oncreate);
}

void openDeletedMembersWindow(TDM& dm, Dialogs& dialogs, QWidget* owner)
{
    showModal<TfrmDeletions>(dm, dialogs, owner, &TfrmDeletions::onCreate);
}

void openPrintReportsWindow(TDM& dm, Dialogs& dialogs, QWidget* owner)
{
    showModal<TfrmPrintReports>(dm, dialogs, owner, &TfrmPrintReports::OnCreate);
}
