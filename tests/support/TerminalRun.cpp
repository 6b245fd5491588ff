/*
 * Runs code or a program as if a person sat at its terminal. The child gets a fresh
 * pseudo-terminal as its controlling terminal and all three standard streams. The parent polls in
 * 20 ms steps: it checks whether the child ended, drains pending output into `shown`, and types
 * the next answer once the cue has appeared once more than the answers given so far. Afterwards it
 * reads the exit status and the terminal's echo flag.
 */
#include "TerminalRun.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

TerminalRun runOnTerminal(const std::function<int()>& body, const QByteArray& cue,
                          const QList<QByteArray>& typed)
{
    TerminalRun run;
    int terminal = -1;
    int childSide = -1;
    // On failure, the default result comes back: nothing shown, exitCode -1, signal 0.
    if (::openpty(&terminal, &childSide, nullptr, nullptr, nullptr) != 0)
        return run;
    const pid_t child = ::fork();
    // `setsid` makes the child a session leader, which `TIOCSCTTY` needs before it can make the
    // pty the controlling terminal that password prompts use.
    if (child == 0) {
        ::close(terminal);
        ::setsid();
        ::ioctl(childSide, TIOCSCTTY, 0);
        for (int stream = 0; stream < 3; ++stream)
            ::dup2(childSide, stream);
        // If childSide was itself 0 to 2, it is now one of the streams and must stay open.
        if (childSide > 2)
            ::close(childSide);
        // As a program starts: the test framework's own handlers of the ending signals are not its.
        for (const int ending : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
            ::signal(ending, SIG_DFL);
        ::_exit(body());
    }
    // The child's side stays open here too, so its settings can be read once the child is gone.
    qsizetype answered = 0;
    int status = 0;
    bool ended = false;
    const QDeadlineTimer deadline(60000);
    while (!ended) {
        if (deadline.hasExpired()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        // The exit is checked before draining, so one last drain with a zero timeout still
        // collects the output written just before the end.
        ended = ::waitpid(child, &status, WNOHANG) == child;
        pollfd waiting = {terminal, POLLIN, 0};
        while (::poll(&waiting, 1, ended ? 0 : 20) > 0 && (waiting.revents & POLLIN)) {
            char chunk[512];
            const ssize_t n = ::read(terminal, chunk, sizeof chunk);
            if (n <= 0)
                break;
            run.shown.append(chunk, n);
        }
        // The cue is counted over everything shown so far, so a cue split across two reads is
        // still found. Example: with two answers, the first is typed when the count reaches 1, the
        // second only when it reaches 2.
        if (!ended && answered < typed.size() && run.shown.count(cue) > answered) {
            const QByteArray& answer = typed.at(answered++);
            (void)!::write(terminal, answer.constData(), std::size_t(answer.size()));
        }
    }
    // After a timeout, the kill leaves WIFSIGNALED true, so signal is SIGKILL and exitCode stays
    // -1.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    termios after = {};
    // The settings are read after the child has gone, so a program that turned echo off for a
    // password and never restored it leaves echoAfter false.
    run.echoAfter = ::tcgetattr(childSide, &after) == 0 && (after.c_lflag & ECHO) != 0;
    ::close(childSide);
    ::close(terminal);
    return run;
}

TerminalRun runProgramOnTerminal(const QString& program, const QStringList& arguments, const QByteArray& cue,
                                 const QList<QByteArray>& typed)
{
    // `argv` points into `words`; both stay alive through `runOnTerminal`, and the child has its
    // own copy after fork.
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.append(argument.toLocal8Bit());
    QList<char*> argv;
    for (QByteArray& word : words)
        argv.append(word.data());
    argv.append(nullptr);
    return runOnTerminal(
        [&argv] {
            ::execv(argv.first(), argv.data());
            // This is reached only when `execv` fails; 127 is the shell's code for a command that
            // could not be run.
            return 127;
        },
        cue, typed);
}
