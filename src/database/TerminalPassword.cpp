#include "database/TerminalPassword.h"

#include <QMutex>
#include <QSet>
#include <QStringList>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals that end a program at a terminal by default; while the echo is off each puts the
// terminal back before the program ends.
constexpr std::array<int, 4> EndingSignals = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// What a signal handler needs to put the terminal back: plain data, set before the handlers are
// installed and left alone while they are.
int hiddenTerminal = -1;
int promptOutput = -1;
termios shownSettings;
std::array<struct sigaction, EndingSignals.size()> earlierActions;

extern "C" void restoreEchoAndEnd(int signal)
{
    ::tcsetattr(hiddenTerminal, TCSANOW, &shownSettings);
    (void)!::write(promptOutput, "\n", 1);
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        if (EndingSignals[i] == signal)
            ::sigaction(signal, &earlierActions[i], nullptr);
    }
    // Blocked while this handler runs: delivered with the earlier action as soon as it returns.
    ::raise(signal);
}

// Echo off for as long as it lives, and back on however it ends.
class HiddenEcho
{
public:
    HiddenEcho(int input, int output, const termios& settings)
    {
        hiddenTerminal = input;
        promptOutput = output;
        shownSettings = settings;
        struct sigaction restoring = {};
        restoring.sa_handler = restoreEchoAndEnd;
        sigemptyset(&restoring.sa_mask);
        for (std::size_t i = 0; i < EndingSignals.size(); ++i)
            ::sigaction(EndingSignals[i], &restoring, &earlierActions[i]);
        termios hidden = settings;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(input, TCSAFLUSH, &hidden);
    }
    ~HiddenEcho()
    {
        ::tcsetattr(hiddenTerminal, TCSANOW, &shownSettings);
        for (std::size_t i = 0; i < EndingSignals.size(); ++i)
            ::sigaction(EndingSignals[i], &earlierActions[i], nullptr);
        hiddenTerminal = -1;
    }
    HiddenEcho(const HiddenEcho&) = delete;
    HiddenEcho& operator=(const HiddenEcho&) = delete;
};

void writeAll(int output, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(output, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

// The user the server is asked for when the address names none: libpq's choice.
QString userOf(const ServerLocation& location)
{
    if (!location.user.isEmpty())
        return location.user;
    if (const QString fromEnvironment = qEnvironmentVariable("PGUSER"); !fromEnvironment.isEmpty())
        return fromEnvironment;
    passwd entry = {};
    passwd* found = nullptr;
    std::array<char, 4096> buffer = {};
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

// On the program's terminal when standard input is one: /dev/tty, or standard input and error.
std::optional<QString> askOnTerminal(const QString& prompt)
{
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const std::optional<QString> answer = terminal >= 0 ? readHiddenLine(terminal, terminal, prompt)
                                                        : readHiddenLine(STDIN_FILENO, STDERR_FILENO, prompt);
    if (terminal >= 0)
        ::close(terminal);
    return answer;
}

} // namespace

std::optional<QString> readHiddenLine(int input, int output, const QString& prompt)
{
    termios settings = {};
    if (::tcgetattr(input, &settings) != 0)
        return std::nullopt;
    std::array<char, 1024> typed = {};
    std::size_t length = 0;
    bool ended = false;
    {
        const HiddenEcho hidden(input, output, settings);
        writeAll(output, prompt.toLocal8Bit());
        for (;;) {
            char c = 0;
            const ssize_t n = ::read(input, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = length == 0;
                break;
            }
            if (c == '\n')
                break;
            // What goes past the buffer is read and dropped, so it never reaches the next reader.
            if (c != '\r' && length < typed.size())
                typed[length++] = c;
        }
    }
    // The Enter typed was not shown either.
    writeAll(output, QByteArrayLiteral("\n"));
    std::optional<QString> answer;
    if (!ended)
        answer = QString::fromLocal8Bit(typed.data(), qsizetype(length));
    ::explicit_bzero(typed.data(), typed.size());
    return answer;
}

struct TerminalPasswordPrompt::State
{
    QMutex mutex;
    QSet<QString> asked;
    bool askedWithoutTerminal = false;
};

TerminalPasswordPrompt::TerminalPasswordPrompt() : m_state(std::make_shared<State>()) {}

PasswordPrompt TerminalPasswordPrompt::prompt() const
{
    return [state = m_state](const ServerLocation& location, bool) -> std::optional<QString> {
        const QMutexLocker lock(&state->mutex);
        if (::isatty(STDIN_FILENO) == 0) {
            state->askedWithoutTerminal = true;
            return std::nullopt;
        }
        const QString user = userOf(location);
        const QString roll =
            QStringList{location.host, QString::number(location.port), location.database, user}.join(u'\n');
        if (state->asked.contains(roll))
            return std::nullopt;
        state->asked.insert(roll);
        return askOnTerminal(QStringLiteral("Password for user %1: ").arg(user));
    };
}

QString TerminalPasswordPrompt::advice() const
{
    const QMutexLocker lock(&m_state->mutex);
    if (!m_state->askedWithoutTerminal)
        return QString();
    return QStringLiteral("The server asks for a password: put it in your password file (~/.pgpass, or the "
                          "file PGPASSFILE names), or run the program at a terminal to type it.");
}
