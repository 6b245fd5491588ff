/*
 * Prints the usage text and ends when help is asked for; otherwise hands the arguments unchanged
 * to runCorvane, whose result becomes the exit status.
 */
#include "core/ProgramHelp.h"
#include "corvane/RunCorvane.h"

int main(int argc, char* argv[])
{
    if (askedForHelp(argc, argv))
        return printHelp(
            "Usage: corvane\n"
            "Keeps the membership roll of a fire company's mutual-aid association in a window.\n"
            "It takes no options: it opens the database that \"DataPath\" names in the settings\n"
            "($XDG_CONFIG_HOME/Tavrel Software/user.reg); set it with Setwarden. See corvane(1).\n");
    return runCorvane(argc, argv);
}
