#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a run on a terminal of its own showed and how it ended.
struct TerminalRun
{
    QByteArray shown;       // everything the terminal showed, as a person would have seen it
    int exitCode = -1;      // when it exited
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool echoAfter = false; // the terminal shows what is typed again after the run
};

// Runs `body` in a child process whose controlling terminal is a new pseudo-terminal (standard input,
// output and error all on it); the child exits with what `body` returns. Each time the terminal shows
// `cue` once more, the next of `typed` is typed at it, as it is: end an answer with "\n" for Enter.
// Gives up (ending the child) after a minute.
TerminalRun runOnTerminal(const std::function<int()>& body, const QByteArray& cue,
                          const QList<QByteArray>& typed);

// The same for a program with its arguments.
TerminalRun runProgramOnTerminal(const QString& program, const QStringList& arguments, const QByteArray& cue,
                                 const QList<QByteArray>& typed);
