// corvane-startup-probe: the roll program started as `corvane` starts it (application, skin, data
// module, main window shown), ending at the first paint of the member list with lines; the settings
// are the ones under XDG_CONFIG_HOME, as for the program.
// corvane-startup-probe --settings DATABASE writes those settings (the roll's path, a documents
// folder beside the settings) and ends; bench/startup does that once, before any run is timed.

#include "FirstFilledPaint.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "corvane/RunCorvane.h"
#include "corvane/uMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--settings") == 0) {
        QCoreApplication application(argc, argv);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        RegistryStore& store = RegistryStore::user();
        store.createKey(CorvaneKey);
        store.setString(CorvaneKey, QStringLiteral("DataPath"), QString::fromLocal8Bit(argv[2]));
        store.setString(CorvaneKey, QStringLiteral("Documents"),
                        QDir(config).filePath(QStringLiteral("documents")));
        return 0;
    }
    if (argc != 1)
        return 2;
    return runCorvane(argc, argv, [](TfrmMainForm& window) {
        new QuitOnFilledPaint(window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers")));
    });
}
