/*
 * Backs up the configured database without a window. configuredPath reads one text value under
 * CorvaneKey and turns an absence or a wrong type into a RegistryError. backupConfiguredDatabase
 * checks the key, both values and the backup folder, picks a dated name no entry in the folder
 * has, and hands the copy to backupRoll. runScheduledBackup wraps that for the command line,
 * turning the outcome into a line of output and an exit status.
 */
#include "setwarden/ScheduledBackup.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "database/ProcessRunner.h"
#include "database/RollLocation.h"
#include "database/TerminalPassword.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString configuredPath(const RegistryStore& store, const QString& name)
{
    const std::optional<RegistryValue> value = store.value(CorvaneKey, name);
    // A value of any other type is reported as invalid, apart from one that is missing.
    if (value && value->type != RegistryValue::Type::String &&
        value->type != RegistryValue::Type::ExpandString)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    // An empty text is treated as absent, with advice on where to set it.
    if (!value || value->text.isEmpty())
        throw RegistryError(QStringLiteral("The settings in \"%1\" give no %2; set it in Setwarden.")
                                .arg(store.filePath(), name));
    return value->text;
}

} // namespace

QString datedBackupName(const QString& databasePath, const QDateTime& when)
{
    const RollLocation::BackupName name = RollLocation(databasePath).backupName();
    // With a stem "roll", a suffix "dump" and a time of 02:00:00 this gives
    // "roll-yyyy-MM-dd-020000.dump"; an empty suffix leaves no trailing dot.
    return name.stem + when.toString(QStringLiteral("-yyyy-MM-dd-HHmmss")) +
           (name.suffix.isEmpty() ? QString() : QLatin1Char('.') + name.suffix);
}

QString backupConfiguredDatabase(const RegistryStore& store, const QDateTime& when, ProcessRunner& runner,
                                 const PasswordPrompt& prompt)
{
    // The key is checked first, so a missing key is not reported as a missing DataPath.
    if (!store.keyExists(CorvaneKey))
        throw RegistryError(
            QStringLiteral("The settings in \"%1\" have no Corvane key; run corvane-setup first.")
                .arg(store.filePath()));
    const QString database = configuredPath(store, QStringLiteral("DataPath"));
    const QString backups = configuredPath(store, QStringLiteral("Backups"));
    // The folder is not created; the backup stops before any copying.
    if (!QFileInfo(backups).isDir())
        throw SystemError(QStringLiteral("The backup folder \"%1\" does not exist.")
                              .arg(QDir::toNativeSeparators(backups)));

    // Two runs within one second would choose the same name: the later one takes the next number.
    const QString name = datedBackupName(database, when);
    QString target = QDir(backups).filePath(name);
    // Each try is built from the dated name: "x-…-020000.db" becomes "x-…-020000-2.db", then "-3".
    // exists() follows a link, so a dangling link also counts as taken.
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n) {
        const QFileInfo dated(name);
        target = QDir(backups).filePath(QStringLiteral("%1-%2%3").arg(
            dated.completeBaseName(), QString::number(n),
            dated.suffix().isEmpty() ? QString() : QLatin1Char('.') + dated.suffix()));
    }
    backupRoll(database, target, runner, prompt);
    return QDir::toNativeSeparators(target);
}

QString backupConfiguredDatabase(const RegistryStore& store, const QDateTime& when)
{
    SystemProcessRunner runner;
    return backupConfiguredDatabase(store, when, runner);
}

int runScheduledBackup()
{
    // Created outside the try so its advice can still be read in the catch.
    const TerminalPasswordPrompt passwords;
    try {
        SystemProcessRunner runner;
        const QString copy =
            backupConfiguredDatabase(RegistryStore::user(), currentDateTime(), runner, passwords.prompt());
        QTextStream(stdout) << "setwarden: backed up the database to " << copy << '\n';
        return 0;
    } catch (const std::exception& error) {
        QTextStream errors(stderr);
        errors << "setwarden: the backup failed: " << errorText(error) << '\n';
        // Advice from the password prompt is added only when it has something to say.
        if (const QString advice = passwords.advice(); !advice.isEmpty())
            errors << "setwarden: " << advice << '\n';
        return 1;
    }
}
