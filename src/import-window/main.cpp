#include "core/Clock.h"
#include "core/RegistryStore.h"
#include "gui/CorvaneApplication.h"
#include "gui/Look.h"
#include "gui/QtDialogs.h"
#include "import-window/ImportWindow.h"

int main(int argc, char* argv[])
{
    pinLocalTimeZone();
    CorvaneApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("Corvane Import"));
    QtDialogs dialogs(QStringLiteral("Import an Access roll"));
    application.setDialogs(&dialogs);
    Look::applySkin(application, Look::ActiveSkin);

    ImportWindow window(dialogs, RegistryStore::user());
    window.show();
    return application.exec();
}
