#include "core/Clock.h"
#include "core/ErrorReport.h"
#include "gui/CorvaneApplication.h"
#include "gui/Look.h"
#include "gui/QtDialogs.h"
#include "setwarden/Pictures.h"
#include "setwarden/uMainForm.h"

int main(int argc, char* argv[])
{
    pinLocalTimeZone();
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Setwarden"));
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
