#include "common/CorvaneApplication.h"
#include "common/ErrorReport.h"
#include "common/Look.h"
#include "common/QtDialogs.h"
#include "setwarden/uMainForm.h"

int main(int argc, char* argv[])
{
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Setwarden"));
    QtDialogs dialogs(QStringLiteral("Tavrel Software Registry Update Utility"));
    application.setDialogs(&dialogs);
    Look::applySkin(application, Look::ActiveSkin);

    TfrmMain frmMain(dialogs);
    runReported(dialogs, [&] { frmMain.OnCreate(); });
    frmMain.show();
    return application.exec();
}
