// The window programs answer --help on the terminal and open nothing, with or without a display.

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

class TestProgramHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpIsPrintedWithoutAWindow_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("usage");
        // The long and the short option of the main program, and the long option of the import
        // window, must each print a usage line that names the program and ends in a newline.
        QTest::newRow("corvane") << CORVANE_PROGRAM << "--help"
                                 << "Usage: corvane\n";
        QTest::newRow("corvane -h") << CORVANE_PROGRAM << "-h"
                                    << "Usage: corvane\n";
        QTest::newRow("import window") << IMPORT_WINDOW_PROGRAM << "--help"
                                       << "Usage: corvane-import-window\n";
    }

    void helpIsPrintedWithoutAWindow()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, usage);
        // Starts from the tester's own environment and takes away only what could give the child
        // process a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display at all: a program that tried to open a window would fail.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Points the configuration directory at a path that does not exist, so nothing the machine
        // keeps there can change the output.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent/config"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {option});
        // waitForFinished returns false both on a 20 s timeout and when the program cannot start.
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Only the start of the output is checked, so anything may follow the usage line; on
        // failure the whole output is shown.
        QVERIFY2(out.startsWith(usage), qPrintable(out));
    }
};

// Runs with no GUI application object, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestProgramHelp)
#include "test_program_help.moc"
