// The password typed at a terminal: never shown, and the terminal shows typing again however the
// question ends.

#include "TerminalRun.h"
#include "database/TerminalPassword.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

// Runs readHiddenLine behind a terminal through runOnTerminal. Each row checks what appeared,
// which signal ended the run, and that echo is on again afterwards.
class TestTerminalPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsALineWithoutShowingIt_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<int>("signal");
        // The typed text appears only in the brackets the function writes back. The prompt line
        // ends with "\r\n" although nothing was echoed.
        QTest::newRow("typed") << QByteArray("s3cret word\n") << QByteArray("Password: \r\n[s3cret word]\r\n")
                               << 0;
        QTest::newRow("only Enter") << QByteArray("\n") << QByteArray("Password: \r\n[]\r\n") << 0;
        // Ctrl-D (0x04) on an empty line gives no value, so "nothing" is written.
        QTest::newRow("end of input") << QByteArray("\x04") << QByteArray("Password: \r\nnothing\r\n") << 0;
        QTest::newRow("Ctrl-C") << QByteArray("s3c\x03") << QByteArray("Password: \r\n") << SIGINT;
    }
    void readsALineWithoutShowingIt()
    {
        QFETCH(QByteArray, typed);
        const TerminalRun run = runOnTerminal(
            [] {
                const std::optional<QString> line =
                    readHiddenLine(STDIN_FILENO, STDOUT_FILENO, QStringLiteral("Password: "));
                const QByteArray said = line ? '[' + line->toLocal8Bit() + "]\n" : QByteArray("nothing\n");
                return ::write(STDOUT_FILENO, said.constData(), std::size_t(said.size())) > 0 ? 0 : 1;
            },
            "Password: ", {typed});
        QTEST(run.shown, "shown");
        QTEST(run.signal, "signal");
        QVERIFY(run.echoAfter);
    }

    void nothingIsReadFromWhatIsNoTerminal()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        QCOMPARE(::write(ends[1], "s3cret\n", 7), 7);
        // A pipe is no terminal, so the result is nullopt although a full line waits in it.
        QCOMPARE(readHiddenLine(ends[0], ends[1], QStringLiteral("Password: ")), std::nullopt);
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

QTEST_GUILESS_MAIN(TestTerminalPassword)
#include "test_terminal_password.moc"
