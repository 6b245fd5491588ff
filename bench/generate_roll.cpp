// corvane-generate-roll FILE [MEMBERS]: writes a new database with a generated roll.

#include "RollGenerator.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QTextStream err(stderr);
    // Qt puts the program name first in the argument list, so two or three entries mean FILE with
    // an optional MEMBERS. Exit status 2 marks a usage error and 1 marks a failed generation.
    if (arguments.size() < 2 || arguments.size() > 3) {
        err << "Usage: corvane-generate-roll FILE [MEMBERS]   (an existing FILE is replaced)\n";
        return 2;
    }
    // Without MEMBERS, size keeps RollSize's own default member count.
    RollSize size;
    if (arguments.size() == 3) {
        bool ok = false;
        size.members = arguments.at(2).toInt(&ok);
        // toInt fails on text that is not a number or does not fit an int. Text such as "0" or
        // "-5" parses but is still refused here.
        if (!ok || size.members < 1) {
            err << "MEMBERS must be a whole number above 0\n";
            return 2;
        }
    }
    try {
        generateRoll(arguments.at(1), size);
    } catch (const std::exception& error) {
        err << "corvane-generate-roll: " << errorText(error) << '\n';
        return 1;
    }
    return 0;
}
