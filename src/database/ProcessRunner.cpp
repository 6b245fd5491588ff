/*
 * Runs the program with the given environment, with standard input and output on the null device,
 * and keeps only what it wrote to standard error.
 */
#include "database/ProcessRunner.h"

#include <QProcess>

ProcessOutcome SystemProcessRunner::run(const QString& program, const QStringList& arguments,
                                        const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    ProcessOutcome outcome;
    // A program that never starts leaves started false and carries the reason Qt gives in
    // errorOutput.
    if (!process.waitForStarted(-1)) {
        outcome.errorOutput = process.errorString();
        return outcome;
    }
    outcome.started = true;
    process.waitForFinished(-1);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    outcome.errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return outcome;
}
