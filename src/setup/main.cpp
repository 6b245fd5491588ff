#include "core/Errors.h"
#include "setup/DemoData.h"
#include "setup/Setup.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = application.arguments().mid(1);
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
