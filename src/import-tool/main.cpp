/*
 * Sets up the command-line import: fixes the time zone, sets the application's names and routes
 * SIGINT and SIGTERM to the cancel flag. It then runs the command on the arguments that follow the
 * program name.
 */
#include "core/Clock.h"
#include "import-tool/ImportCommand.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char* argv[])
{
    pinLocalTimeZone();
    QCoreApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("Tavrel Software"));
    application.setApplicationName(QStringLiteral("corvane-import"));
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { requestImportCancel(); });
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runImportCommand(application.arguments().mid(1), out, err);
}
