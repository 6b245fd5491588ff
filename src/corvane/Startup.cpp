#include "corvane/Startup.h"

#include "core/ErrorReport.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"

std::unique_ptr<TfrmMainForm> startCorvane(TDM& dm, Dialogs& dialogs)
{
    runReported(dialogs, [&] { dm.OnCreate(); });
    auto frmMainForm = std::make_unique<TfrmMainForm>(dm, dialogs);
    runReported(dialogs, [&] { frmMainForm->OnCreate(); });
    return frmMainForm;
}
