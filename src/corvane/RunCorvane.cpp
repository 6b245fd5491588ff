/*
 * Builds the application, its dialogs and the data module, starts the main window and runs the
 * event loop until it ends. The time zone is pinned before the application object exists. The
 * dialogs are registered with the application before the data module is built, and the skin is
 * applied before the main window is created.
 */
#include "corvane/RunCorvane.h"

#include "core/Clock.h"
#include "corvane/Startup.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"
#include "gui/CorvaneApplication.h"
#include "gui/ImageLists.h"
#include "gui/Look.h"
#include "gui/QtDialogs.h"

int runCorvane(int& argc, char** argv, const std::function<void(TfrmMainForm&)>& shown)
{
    pinLocalTimeZone();
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Corvane"));
    // Lets the desktop match the window to its menu entry and icon.
    application.setDesktopFileName(QStringLiteral("org.corvane.Corvane"));
    application.setWindowIcon(ImageLists::programIcon());
    QtDialogs dialogs(QStringLiteral("Tavrel Software Corvane"));
    application.setDialogs(&dialogs);

    TDM DM(dialogs);
    Look::applySkin(application, DM.skin);
    const auto frmMainForm = startCorvane(DM, dialogs);
    frmMainForm->show();
    if (shown)
        shown(*frmMainForm);
    return application.exec();
}
