/*
 * Entry point of the utility. "--backup" and "--help" run without a display under a
 * QCoreApplication; any other start opens the settings window under a CorvaneApplication. The exit
 * status is runScheduledBackup's for a backup, 0 for help, 2 for a misused option, and otherwise
 * the event loop's.
 */
#include "core/Clock.h"
#include "core/ErrorReport.h"
#include "gui/CorvaneApplication.h"
#include "gui/Look.h"
#include "gui/QtDialogs.h"
#include "setwarden/Pictures.h"
#include "setwarden/ScheduledBackup.h"
#include "setwarden/uMainForm.h"

#include <QCoreApplication>

#include <cstdio>
#include <string_view>

int main(int argc, char* argv[])
{
    pinLocalTimeZone();
    // The command-line uses run without a window, so they need no display.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--backup" || first == "--help") {
        QCoreApplication application(argc, argv);
        // "--backup" followed by anything more falls through to the usage text and status 2.
        if (first == "--backup" && argc == 2)
            return runScheduledBackup();
        // Help goes to standard output; after a misused "--backup" the same text goes to standard
        // error.
        std::fputs("Usage: setwarden [--backup]\n"
                   "Without an argument, opens the settings window. --backup copies the configured database\n"
                   "into the configured backup folder under a dated name, without a window.\n",
                   first == "--help" ? stdout : stderr);
        return first == "--help" ? 0 : 2;
    }
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Setwarden"));
    // Setting the icon on the application gives it to windows that set none of their own.
    application.setWindowIcon(SetwardenPictures::windowIcon());
    QtDialogs dialogs(QStringLiteral("Tavrel Software Registry Update Utility"));
    application.setDialogs(&dialogs);
    Look::applySkin(application, Look::ActiveSkin);

    TfrmMain frmMain(dialogs);
    // Boxes raised while the paths are read come before the window.
    runReported(dialogs, [&] { frmMain.OnCreate(); });
    frmMain.show();
    return application.exec();
}
