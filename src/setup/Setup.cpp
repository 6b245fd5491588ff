#include "setup/Setup.h"

#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "database/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

DefaultPaths DefaultPaths::forThisUser()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Tavrel Software/Corvane");
    return {QDir::toNativeSeparators(base + QStringLiteral("/Database/NewCorFile5.db")),
            QDir::toNativeSeparators(base + QStringLiteral("/Reports")),
            QDir::toNativeSeparators(base + QStringLiteral("/Backups")),
            QDir::toNativeSeparators(base + QStringLiteral("/Documents"))};
}

SetupResult runSetup(const DefaultPaths& defaults)
{
    SetupResult result;
    RegistryStore& store = RegistryStore::user();
    if (!store.keyExists(CorvaneKey)) {
        store.createKey(CorvaneKey);
        result.actions.append(QStringLiteral("Created the settings key in %1").arg(store.filePath()));
    }

    const std::pair<QString, QString> values[] = {{QStringLiteral("DataPath"), defaults.dataPath},
                                                  {QStringLiteral("Reports"), defaults.reports},
                                                  {QStringLiteral("Backups"), defaults.backups},
                                                  {QStringLiteral("Documents"), defaults.documents}};
    for (const auto& [name, path] : values) {
        if (!store.value(CorvaneKey, name)) {
            store.setString(CorvaneKey, name, path);
            result.actions.append(QStringLiteral("Set %1 to %2").arg(name, path));
        }
    }

    // Only the default places are made here: a path the user configured is theirs to provide.
    for (const QString& folder : {defaults.reports, defaults.backups, defaults.documents,
                                  QFileInfo(defaults.dataPath).absolutePath()}) {
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            result.actions.append(QStringLiteral("Created the folder %1").arg(folder));
    }

    const auto configured = store.value(CorvaneKey, QStringLiteral("DataPath"));
    result.databasePath = configured ? configured->text : defaults.dataPath;
    if (QDir::cleanPath(result.databasePath) == QDir::cleanPath(defaults.dataPath) &&
        !QFileInfo::exists(result.databasePath)) {
        createDatabaseFile(result.databasePath);
        result.databaseCreated = true;
        result.actions.append(QStringLiteral("Created the database %1").arg(result.databasePath));
    }
    return result;
}
