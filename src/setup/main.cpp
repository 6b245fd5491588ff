/*
 * Runs corvane-setup from the command line. It answers --help with the usage text, removes
 * --start, and runs runSetupCommand with a password prompt on the terminal. When --start was given
 * and the arguments were understood, it then replaces this process with the corvane program,
 * whatever the setup's outcome.
 */
#include "database/TerminalPassword.h"
#include "setup/Setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const char* const Usage =
    "Usage: corvane-setup [--demo] [--database postgresql://[user@]host[:port]/dbname] [--start]\n"
    "Creates the Corvane settings, folders and an empty database where they are missing;\n"
    "--demo fills a newly created database with a small sample roll;\n"
    "--database makes the roll's tables in an empty database on a PostgreSQL server, or joins the\n"
    "  roll a database holds (refusing one that holds part of a roll), and sets DataPath to that\n"
    "  address; the password comes from\n"
    "  ~/.pgpass (or the file PGPASSFILE names), or is asked for on the terminal, never from\n"
    "  the address;\n"
    "--start then starts Corvane, even when the setup failed (the menu entry uses it).\n";

// Replaces this process with the corvane program installed beside this one.
int startCorvane(QTextStream& err)
{
    // The program is looked up in the folder of this executable, not on the search path.
    const QByteArray program =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/corvane"));
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    ::execv(program.constData(), arguments);
    // execv returns only when it fails, so reaching this line means the start failed and errno
    // tells why.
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
    // mid(1) drops the program's own name.
    QStringList arguments = application.arguments().mid(1);
    // --help anywhere wins over every other argument, even ones that would not be understood.
    if (arguments.contains(QStringLiteral("--help"))) {
        out << Usage;
        return 0;
    }
    // Every --start is removed, because runSetupCommand refuses arguments it does not know.
    const bool start = arguments.removeAll(QStringLiteral("--start")) > 0;
    const TerminalPasswordPrompt passwords;
    const int status = runSetupCommand(arguments, out, err, passwords.prompt());
    // The password advice is added only when the setup failed.
    if (const QString advice = passwords.advice(); status != 0 && !advice.isEmpty())
        err << "corvane-setup: " << advice << '\n';
    // Started from the menu, Corvane opens even when the setup failed: its own start-up tells the user
    // what is wrong, where the reason on standard error would go unseen.
    if (!start || status == 2)
        return status;
    // Both streams are flushed first, because execv replaces the process and any buffered text
    // would be lost.
    out.flush();
    err.flush();
    return startCorvane(err);
}
