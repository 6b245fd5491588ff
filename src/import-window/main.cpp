/*
 * Starts the import window on its own. It answers a help request before the application object is
 * built, then fixes the time zone and sets the application's names. It also registers the dialogs
 * used for messages and applies the active look. Finally it shows the window over the user
 * settings store and runs the event loop until the window closes.
 */
#include "core/Clock.h"
#include "core/ProgramHelp.h"
#include "core/RegistryStore.h"
#include "gui/CorvaneApplication.h"
#include "gui/Look.h"
#include "gui/QtDialogs.h"
#include "import-window/ImportWindow.h"

int main(int argc, char* argv[])
{
    if (askedForHelp(argc, argv))
        return printHelp(
            "Usage: corvane-import-window\n"
            "Opens the window \"Import an Access roll\", which makes a new Corvane roll from an\n"
            "Access file (.accdb or .mdb) and can make it the roll Corvane opens.\n"
            "Without a window: corvane-import SOURCE [--database TARGET] [--documents DIR].\n"
            "See corvane-import-window(1).\n");
    pinLocalTimeZone();
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Corvane Import"));
    // Lets the desktop match the window to its menu entry.
    application.setDesktopFileName(QStringLiteral("org.corvane.CorvaneImport"));
    // Declared before the window, so the dialogs outlive it; they are registered with the
    // application before the window is made.
    QtDialogs dialogs(QStringLiteral("Import an Access roll"));
    application.setDialogs(&dialogs);
    Look::applySkin(application, Look::ActiveSkin);

    ImportWindow window(dialogs, RegistryStore::user());
    window.show();
    return application.exec();
}
