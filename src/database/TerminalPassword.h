#pragma once

#include "database/ServerDatabase.h"

#include <QString>

#include <memory>
#include <optional>

// Writes the prompt to the terminal `output` and reads one line typed on the terminal `input` without
// showing it (both descriptors of the same terminal). The echo comes back however the reading ends,
// also when an interrupt (Ctrl-C) or a hang-up ends the program while it waits. nullopt at the end of
// the input with nothing typed, or when `input` is not a terminal.
std::optional<QString> readHiddenLine(int input, int output, const QString& prompt);

// The password prompt of the command-line programs, as psql has it: when a server asks for a password
// that the user's password file lacks and standard input is a terminal, "Password for user NAME: " is
// asked on the terminal, once for each roll (a wrong answer ends the attempt). Without a terminal
// nothing is asked, and advice() then says where passwords go.
class TerminalPasswordPrompt
{
public:
    TerminalPasswordPrompt();

    // For Connection::setPasswordPrompt and the other doors to a server roll. Copies share this
    // prompt's memory of the rolls asked for.
    PasswordPrompt prompt() const;

    // After a failure: when a server asked for a password that could not be asked for here, the
    // sentence that says where it goes; empty otherwise.
    QString advice() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
