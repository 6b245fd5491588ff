#include "corvane/Startup.h"

#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"

std::unique_ptr<TfrmMainForm> startCorvane(TDM& dm, Dialogs& dialogs)
{
    const bool dataReady = runReported(dialogs, [&] { dm.OnCreate(); });
    auto frmMainForm = std::make_unique<TfrmMainForm>(dm, dialogs);
    runReported(dialogs, [&] {
        try {
            frmMainForm->OnCreate();
        } catch (const DatabaseError&) {
            // The data module has reported why the database cannot be used (not open, or not a roll);
            // the window's first list would only report it again.
            if (dataReady)
                throw;
        }
    });
    return frmMainForm;
}
