// corvane-copy-roll: moves a roll between a SQLite file and a PostgreSQL server, in either direction.

#include "copy-roll/RollCopy.h"
#include "core/Errors.h"
#include "database/TerminalPassword.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Printed to stdout for --help and to stderr for wrong arguments.
const char* const Usage =
    "Usage: corvane-copy-roll FROM TO\n"
    "Copies a whole Corvane roll into a new one. FROM and TO are each a database file or the address of\n"
    "a database on a PostgreSQL server, postgresql://[user@]host[:port]/dbname. Keys are kept and each\n"
    "table goes on with the next key; TO is written in one transaction and must be a new (or empty) file,\n"
    "or a server database that holds none of the roll's tables. Passwords come from ~/.pgpass (or the\n"
    "file PGPASSFILE names); one it lacks is asked for on the terminal, for each side's user.\n"
    "Exit status: 0 copied, 1 failed (nothing written), 2 wrong arguments.\n";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-copy-roll"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // mid(1) drops the program name, leaving only the user's arguments.
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << Usage;
        return 0;
    }
    // Exactly two arguments are taken, and neither may start with a dash, so any unknown option is
    // refused with status 2.
    if (arguments.size() != 2 || arguments.at(0).startsWith(u'-') || arguments.at(1).startsWith(u'-')) {
        err << Usage;
        return 2;
    }
    // Names that match after trimming are refused as the same roll. Different spellings of one
    // database are not caught here.
    if (arguments.at(0).trimmed() == arguments.at(1).trimmed()) {
        err << "corvane-copy-roll: FROM and TO name the same roll.\n";
        return 2;
    }
    // The prompt outlives copyRoll, so after a failure it can still say what to do about
    // passwords.
    const TerminalPasswordPrompt passwords;
    try {
        copyRoll(
            arguments.at(0), arguments.at(1),
            [&err](const QString& line) { err << "corvane-copy-roll: " << line << Qt::endl; },
            passwords.prompt());
    } catch (const std::exception& error) {
        err << "corvane-copy-roll: " << errorText(error) << Qt::endl;
        if (const QString advice = passwords.advice(); !advice.isEmpty())
            err << "corvane-copy-roll: " << advice << Qt::endl;
        return 1;
    }
    // Success goes to stderr with the progress lines, so stdout is written only for --help.
    err << "corvane-copy-roll: the roll was copied to " << arguments.at(1) << Qt::endl;
    return 0;
}
