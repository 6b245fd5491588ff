#include "common/CorvaneApplication.h"
#include "common/ErrorReport.h"
#include "common/Look.h"
#include "common/QtDialogs.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"

#include <QFont>

int main(int argc, char* argv[])
{
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Corvane"));
    QtDialogs dialogs(QStringLiteral("Tavrel Software Corvane"));
    application.setDialogs(&dialogs);

    TDM DM(dialogs);
    Look::applySkin(application, DM.skin);
    runReported(dialogs, [&] { DM.OnCreate(); });

    TfrmMainForm frmMainForm(DM, dialogs);
    runReported(dialogs, [&] { frmMainForm.OnCreate(); });
    frmMainForm.show();
    return application.exec();
}
