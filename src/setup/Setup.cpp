/*
 * Creates what Corvane needs to start for the current user: the settings key with its path values,
 * the default folders, and either a local database file or a roll on a PostgreSQL server.
 * runSetupCommand reads the arguments and checks any server address first, then calls
 * runServerSetup or runSetup. Both of those call makeMissingSettings, which adds only values and
 * folders that are absent, and then settle DataPath. Each step records what it did in
 * SetupResult.actions, which the command prints, and a non-empty problem turns into exit status 1.
 * The sample roll is written only when the result says the database was just created.
 */
#include "setup/Setup.h"

#include "core/Errors.h"
#include "core/RegistryStore.h"
#include "core/RegistryValue.h"
#include "core/uLib.h"
#include "database/RollLocation.h"
#include "database/Schema.h"
#include "database/ServerDatabase.h"
#include "database/ServerLocation.h"
#include "setup/DemoData.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// The text Corvane reads from a value (up to a NUL, as the registry routines read it); nullopt for a
// value that holds no text.
std::optional<QString> textOf(const std::optional<RegistryValue>& value)
{
    if (!value)
        return std::nullopt;
    QString text;
    // The Other branch covers a value the store did not classify whose raw type is still a string
    // type; its bytes are decoded as UTF-16LE.
    if (value->type == RegistryValue::Type::String || value->type == RegistryValue::Type::ExpandString)
        text = value->text;
    else if (value->type == RegistryValue::Type::Other &&
             (value->rawType == RegType::Sz || value->rawType == RegType::ExpandSz))
        text = fromUtf16Le(value->raw);
    else
        return std::nullopt;
    // indexOf gives -1 when no NUL is present, and left(-1) returns the whole string, so "abc"
    // stays "abc" while "abc\0xyz" becomes "abc".
    return text.left(text.indexOf(QChar(u'\0')));
}

} // namespace

DefaultPaths DefaultPaths::forThisUser()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Tavrel Software/Corvane");
    // The four paths come in the order dataPath, reports, backups, documents, matching the field
    // order of DefaultPaths, and separators are made native only after joining.
    return {QDir::toNativeSeparators(base + QStringLiteral("/Database/NewCorFile5.db")),
            QDir::toNativeSeparators(base + QStringLiteral("/Reports")),
            QDir::toNativeSeparators(base + QStringLiteral("/Backups")),
            QDir::toNativeSeparators(base + QStringLiteral("/Documents"))};
}

namespace {

// The settings key and the values and folders that are missing, as the defaults give them; the database
// is left to the caller. DataPath is set only when withDataPath says so.
void makeMissingSettings(const DefaultPaths& defaults, bool withDataPath, SetupResult& result)
{
    RegistryStore& store = RegistryStore::user();
    if (!store.keyExists(CorvaneKey)) {
        store.createKey(CorvaneKey);
        result.actions.append(QStringLiteral("Created the settings key in %1").arg(store.filePath()));
    }
    QList<std::pair<QString, QString>> values = {{QStringLiteral("Reports"), defaults.reports},
                                                 {QStringLiteral("Backups"), defaults.backups},
                                                 {QStringLiteral("Documents"), defaults.documents}};
    // Prepending lists the DataPath action before the folder values in the output.
    if (withDataPath)
        values.prepend({QStringLiteral("DataPath"), defaults.dataPath});
    for (const auto& [name, path] : values) {
        // A value of any type counts as present and is left alone, even one textOf cannot read;
        // only an absent value is written.
        if (!store.value(CorvaneKey, name)) {
            store.setString(CorvaneKey, name, path);
            result.actions.append(QStringLiteral("Set %1 to %2").arg(name, path));
        }
    }
    // Only the default places are made here: a path the user configured is theirs to provide. A desk on
    // a server roll keeps no database file, and gets no folder for one.
    QStringList folders = {defaults.reports, defaults.backups, defaults.documents};
    // DataPath is read back after the loop, so this is the configured value, which need not be the
    // default. The default database folder is still made whenever that value names a file, and a
    // non-text value reads as an empty string here.
    if (withDataPath &&
        RollLocation(textOf(store.value(CorvaneKey, QStringLiteral("DataPath"))).value_or(QString()))
            .livesInAFile())
        folders.append(QFileInfo(defaults.dataPath).absolutePath());
    for (const QString& folder : folders) {
        // A folder is reported only when mkpath succeeds; a failed mkpath adds no action and
        // raises nothing.
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            result.actions.append(QStringLiteral("Created the folder %1").arg(folder));
    }
}

} // namespace

SetupResult runServerSetup(const DefaultPaths& defaults, const QString& address, const PasswordPrompt& prompt)
{
    // parseServerLocation can raise DatabaseError, and it runs before any setting is touched, so a
    // bad address changes nothing.
    const ServerLocation location = parseServerLocation(address);
    SetupResult result;
    // The roll is made or joined before any setting is written, so an exception from here leaves
    // the settings as they were.
    if (makeOrJoinServerRoll(location, prompt) == ServerRollSetUp::Joined) {
        // A roll another desk made: this desk joins it as it stands.
        result.actions.append(QStringLiteral("The %1 holds a roll already: this desk joins it")
                                  .arg(describeServerLocation(location)));
    } else {
        result.actions.append(
            QStringLiteral("Created the roll's tables in the %1").arg(describeServerLocation(location)));
        result.databaseCreated = true;
    }
    result.databasePath = address.trimmed();

    // DataPath is not defaulted here because it is overwritten just below, and a server roll gets
    // no database folder.
    makeMissingSettings(defaults, false, result);
    RegistryStore& store = RegistryStore::user();
    // The earlier value is read only to report it, in the form shownServerAddress gives.
    const std::optional<QString> before = textOf(store.value(CorvaneKey, QStringLiteral("DataPath")));
    // Unlike the other values, DataPath is replaced even when it is already present.
    store.setString(CorvaneKey, QStringLiteral("DataPath"), result.databasePath);
    result.actions.append(before && !before->isEmpty()
                              ? QStringLiteral("Set DataPath to %1 (it was %2)")
                                    .arg(result.databasePath, shownServerAddress(*before))
                              : QStringLiteral("Set DataPath to %1").arg(result.databasePath));
    return result;
}

SetupResult runSetup(const DefaultPaths& defaults)
{
    SetupResult result;
    RegistryStore& store = RegistryStore::user();
    // The settings come first, so a missing DataPath already holds the default when it is read
    // below.
    makeMissingSettings(defaults, true, result);

    const std::optional<QString> configured = textOf(store.value(CorvaneKey, QStringLiteral("DataPath")));
    const bool isText = configured.has_value();
    result.databasePath = configured.value_or(QString());
    const QString remedy =
        QStringLiteral("Point DataPath at the roll's database file with Setwarden, or remove the DataPath "
                       "value from %1 and run corvane-setup again to make a new empty database at %2.")
            .arg(QDir::toNativeSeparators(store.filePath()), defaults.dataPath);
    // The branches are tried in order: non-text, empty, missing default file, server address, then
    // a named path that is not a regular file. A configured file that exists matches none of them
    // and leaves both problem and databaseCreated unset.
    if (!isText) {
        result.problem = QStringLiteral("The DataPath value of the settings is not a text, so it names no "
                                        "database. ") +
                         remedy;
    } else if (result.databasePath.isEmpty()) {
        result.problem = QStringLiteral("The DataPath value of the settings is empty, so it names no "
                                        "database. ") +
                         remedy;
    } else if (QDir::cleanPath(result.databasePath) == QDir::cleanPath(defaults.dataPath) &&
               !QFileInfo::exists(result.databasePath)) {
        // Only the default place is ever created; cleanPath makes "a//b/./x.db" match "a/b/x.db".
        // A missing file at any other path falls to the last branch and becomes a problem.
        createDatabaseFile(result.databasePath);
        result.databaseCreated = true;
        result.actions.append(QStringLiteral("Created the database %1").arg(result.databasePath));
    } else if (!RollLocation(result.databasePath).livesInAFile()) {
        // A roll on a server: the address must be one Corvane can use; the server is not asked here.
        try {
            // check raises DatabaseError for an address that cannot be used; catching it turns the
            // error into the result's problem instead of letting it escape.
            RollLocation(result.databasePath).check();
        } catch (const DatabaseError& error) {
            result.problem = error.message();
        }
    } else if (!QFileInfo(result.databasePath).isFile()) {
        // A database the user named is theirs to provide: nothing is made in its place.
        const QString what = QFileInfo::exists(result.databasePath) ? QStringLiteral("is not a file")
                                                                    : QStringLiteral("does not exist");
        result.problem =
            QStringLiteral("The database \"%1\" that DataPath names %2. ").arg(result.databasePath, what) +
            remedy;
    }
    return result;
}

int runSetupCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                    const PasswordPrompt& prompt)
{
    bool demo = false;
    std::optional<QString> address;
    bool understood = true;
    // The loop stops at the first argument it does not understand. That includes an unknown flag,
    // "--database" as the last argument, and a second address in either form, so
    // ["--database","x","--database=y"] is refused.
    for (qsizetype i = 0; i < arguments.size() && understood; ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--demo"))
            demo = true;
        else if (argument == QLatin1String("--database") && i + 1 < arguments.size() && !address)
            address = arguments.at(++i);
        else if (argument.startsWith(QLatin1String("--database=")) && !address)
            address = argument.mid(11);
        else
            understood = false;
    }
    if (!understood) {
        err << "Usage: corvane-setup [--demo] [--database postgresql://[user@]host[:port]/dbname]\n"
               "Creates the Corvane settings, folders and an empty database where they are missing;\n"
               "--demo fills a newly created database with a small sample roll;\n"
               "--database makes the roll in an empty database on a PostgreSQL server, or joins the\n"
               "roll a database holds, and points DataPath at it.\n";
        // Status 2 marks arguments that were not understood and sets them apart from a failed
        // setup (1); main does not start Corvane on 2.
        return 2;
    }
    if (address) {
        try {
            // The address is parsed before any setup runs, so a malformed one gives status 2 and
            // changes nothing.
            parseServerLocation(*address);
        } catch (const DatabaseError& error) {
            err << "corvane-setup: " << error.message() << '\n';
            return 2;
        }
    }
    try {
        const DefaultPaths defaults = DefaultPaths::forThisUser();
        // Any exception from either setup, DatabaseError included, reaches the catch below and
        // gives status 1.
        const SetupResult result = address ? runServerSetup(defaults, *address, prompt) : runSetup(defaults);
        for (const QString& action : result.actions)
            out << action << '\n';
        // The actions are already printed, so a partial setup is still reported before the
        // problem.
        if (!result.problem.isEmpty()) {
            err << "corvane-setup: " << result.problem << '\n';
            return 1;
        }
        // The sample is considered only after a setup without a problem.
        if (demo) {
            if (result.databaseCreated) {
                fillDemoData(result.databasePath, defaults.documents);
                out << "Filled the new database with a sample roll\n";
            } else {
                // The roll there is someone's: the sample never goes into it. A setup of its own, in
                // folders of its own, shows the sample beside it.
                out << "The database " << result.databasePath
                    << " exists already; the sample roll goes only into a new one. To try the sample "
                       "without touching it, give it folders of its own:\n"
                       "  XDG_CONFIG_HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d) scripts/run --demo\n";
            }
        }
        // No actions means every key, value, folder and database was already in place.
        if (result.actions.isEmpty())
            out << "Corvane is set up already: " << result.databasePath << '\n';
    } catch (const std::exception& error) {
        err << "corvane-setup: " << errorText(error) << '\n';
        return 1;
    }
    return 0;
}
