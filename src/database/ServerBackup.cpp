/*
 * Backs up a roll on a PostgreSQL server by running pg_dump into a temporary file beside the
 * target, then renaming it. serverEnvironment turns the address into libpq's environment
 * variables. backupServerRoll adds a password only when one is needed: first the one remembered
 * for this location, then answers from the prompt. Every failure path throws while the
 * QTemporaryFile still owns the partial file, and its destructor removes that file. The path is
 * the same for every outcome: check the target, dump, retry on a password, report, rename.
 */
#include "database/ServerBackup.h"

#include "core/Errors.h"
#include "database/ServerDatabase.h"
#include "database/ServerLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

namespace {

// The environment variables of libpq for the connection settings an address may carry.
const QHash<QString, QString>& optionVariables()
{
    // Only these options reach pg_dump; any other option in the address is dropped.
    static const QHash<QString, QString> variables = {
        {QStringLiteral("sslmode"), QStringLiteral("PGSSLMODE")},
        {QStringLiteral("sslrootcert"), QStringLiteral("PGSSLROOTCERT")},
        {QStringLiteral("sslcert"), QStringLiteral("PGSSLCERT")},
        {QStringLiteral("sslkey"), QStringLiteral("PGSSLKEY")},
        {QStringLiteral("sslcrl"), QStringLiteral("PGSSLCRL")},
        {QStringLiteral("connect_timeout"), QStringLiteral("PGCONNECT_TIMEOUT")},
        {QStringLiteral("application_name"), QStringLiteral("PGAPPNAME")},
        {QStringLiteral("target_session_attrs"), QStringLiteral("PGTARGETSESSIONATTRS")},
        {QStringLiteral("gssencmode"), QStringLiteral("PGGSSENCMODE")},
        // keepalives and keepalives_idle have no variable; a dump does without them.
    };
    return variables;
}

SystemError targetExists(const QString& target)
{
    return SystemError(
        QStringLiteral("The file \"%1\" already exists.").arg(QDir::toNativeSeparators(target)));
}

} // namespace

QProcessEnvironment serverEnvironment(const QString& address, QProcessEnvironment environment)
{
    const ServerLocation location = parseServerLocation(address);
    // An empty part leaves the given environment's own variable, if it has one, in force.
    if (!location.host.isEmpty())
        environment.insert(QStringLiteral("PGHOST"), location.host);
    if (location.port > 0)
        environment.insert(QStringLiteral("PGPORT"), QString::number(location.port));
    if (!location.user.isEmpty())
        environment.insert(QStringLiteral("PGUSER"), location.user);
    environment.insert(QStringLiteral("PGDATABASE"), location.database);
    for (const QString& option : location.options) {
        const qsizetype equals = option.indexOf(u'=');
        // The text before the first = is the option's name and the rest is its value, as in
        // sslmode=require.
        const QString variable = optionVariables().value(option.left(equals));
        if (!variable.isEmpty())
            environment.insert(variable, option.mid(equals + 1));
    }
    return environment;
}

void backupServerRoll(const QString& address, const QString& targetFile, ProcessRunner& runner,
                      const PasswordPrompt& prompt)
{
    // The address is parsed first, so an unreadable one raises before any file is touched.
    const ServerLocation location = parseServerLocation(address);
    if (targetFile.isEmpty())
        throw SystemError(QStringLiteral("No name was given for the copy."));
    const QFileInfo target(targetFile);
    // isSymLink also catches a dangling link, for which exists() is false.
    if (target.exists() || target.isSymLink())
        throw targetExists(targetFile);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        throw SystemError(
            QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder.path())));

    // pg_dump writes into this file, which is private to its owner, as the dump of a roll should be.
    QTemporaryFile partial(folder.filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    // Opening makes the file under a unique name; it is closed again so that pg_dump can write it
    // by name.
    if (!partial.open())
        throw SystemError(QStringLiteral("Cannot create a file in \"%1\": %2")
                              .arg(QDir::toNativeSeparators(folder.path()), partial.errorString()));
    partial.close();

    QProcessEnvironment environment = serverEnvironment(address, QProcessEnvironment::systemEnvironment());
    const QString passwordVariable = QStringLiteral("PGPASSWORD");
    // A password already given for this location, at a prompt or an earlier dump, spares the user
    // a prompt.
    const std::optional<QString> remembered = rememberedServerPassword(location);
    if (remembered)
        environment.insert(passwordVariable, *remembered);
    const auto dump = [&] {
        return runner.run(QStringLiteral("pg_dump"),
                          {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                           QStringLiteral("--file=") + partial.fileName()},
                          environment);
    };
    ProcessOutcome outcome = dump();
    // Without a prompt, or when the failure is not about a password, the first outcome stands.
    if (prompt && !outcome.succeeded() && serverWantsPassword(outcome.errorOutput)) {
        // The remembered password did not serve, so it is dropped rather than offered again.
        if (remembered)
            forgetServerPassword(location);
        bool refused = false;
        QString tried;
        // Ends when the prompt gives no answer, the dump succeeds, or the failure is no longer a
        // refused password.
        while (const std::optional<QString> typed = prompt(location, refused)) {
            tried = *typed;
            environment.insert(passwordVariable, tried);
            outcome = dump();
            if (outcome.succeeded()) {
                rememberServerPassword(location, tried);
                break;
            }
            if (!serverRefusedPassword(outcome.errorOutput))
                break;
            // The next question then says that the last password was wrong.
            refused = true;
        }
        // Should pg_dump ever repeat the password it was given, the message does not.
        if (!tried.isEmpty())
            outcome.errorOutput.replace(tried, QStringLiteral("(password)"));
    }
    // pg_dump never started, for example because it is not installed, so errorOutput holds the
    // reason it could not start.
    if (!outcome.started)
        throw SystemError(QStringLiteral("Cannot start pg_dump, which backs up a roll on a server: %1. "
                                         "Install PostgreSQL's client programs (Debian package "
                                         "postgresql-client).")
                              .arg(outcome.errorOutput));
    if (!outcome.succeeded()) {
        QString reason = outcome.errorOutput;
        if (reason.isEmpty())
            reason = outcome.crashed ? QStringLiteral("pg_dump stopped unexpectedly.")
                                     : QStringLiteral("pg_dump ended with status %1.").arg(outcome.exitCode);
        // Any message that mentions a password gets a pointer to where pg_dump looks for one.
        if (reason.contains(QLatin1String("password")))
            reason += QStringLiteral(" The password comes from your password file (~/.pgpass, or the file "
                                     "PGPASSFILE names).");
        throw DatabaseError(
            QStringLiteral("Cannot back up the %1: %2").arg(describeServerLocation(location), reason));
    }
    // Qt refuses to replace an existing file, so a file that appeared there since the first check
    // stays as it was.
    QFile made(partial.fileName());
    // The dump is renamed through its own QFile; the QTemporaryFile's later removal then finds
    // nothing at the old name.
    if (!made.rename(targetFile)) {
        if (QFileInfo(targetFile).exists() || QFileInfo(targetFile).isSymLink())
            throw targetExists(targetFile);
        throw SystemError(QStringLiteral("Cannot create \"%1\": %2")
                              .arg(QDir::toNativeSeparators(targetFile), made.errorString()));
    }
}
