#include "core/Errors.h"
#include "setup/DemoData.h"
#include "setup/Setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

int runSetupCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const bool demo = arguments.contains(QStringLiteral("--demo"));
    for (const QString& argument : arguments) {
        if (argument != QLatin1String("--demo")) {
            err << "Usage: corvane-setup [--demo]\n"
                   "Creates the Corvane settings, folders and an empty database where they are missing;\n"
                   "--demo fills a newly created database with a small sample roll.\n";
            return 2;
        }
    }
    try {
        const DefaultPaths defaults = DefaultPaths::forThisUser();
        const SetupResult result = runSetup(defaults);
        for (const QString& action : result.actions)
            out << action << '\n';
        if (demo) {
            if (result.databaseCreated) {
                fillDemoData(result.databasePath, defaults.documents);
                out << "Filled the new database with a sample roll\n";
            } else {
                out << "The database exists already; the sample roll goes only into a new one\n";
            }
        }
        if (result.actions.isEmpty())
            out << "Corvane is set up already: " << result.databasePath << '\n';
    } catch (const std::exception& error) {
        err << "corvane-setup: " << errorText(error) << '\n';
        return 1;
    }
    return 0;
}

const char* const Usage =
    "Usage: corvane-setup [--demo] [--start]\n"
    "Creates the Corvane settings, folders and an empty database where they are missing;\n"
    "--demo fills a newly created database with a small sample roll;\n"
    "--start then starts Corvane, even when the setup failed (the menu entry uses it).\n";

// Replaces this process with the corvane program installed beside this one.
int startCorvane(QTextStream& err)
{
    const QByteArray program =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/corvane"));
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    ::execv(program.constData(), arguments);
    err << "corvane-setup: cannot start " << QFile::decodeName(program) << ": "
        << QString::fromLocal8Bit(std::strerror(errno)) << '\n';
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help"))) {
        out << Usage;
        return 0;
    }
    const bool start = arguments.removeAll(QStringLiteral("--start")) > 0;
    const int status = runSetupCommand(arguments, out, err);
    // Started from the menu, Corvane opens even when the setup failed: its own start-up tells the user
    // what is wrong, where the reason on standard error would go unseen.
    if (!start || status == 2)
        return status;
    out.flush();
    err.flush();
    return startCorvane(err);
}
