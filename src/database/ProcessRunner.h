#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How a program that another program started ended.
struct ProcessOutcome
{
    bool started = false; // false: the program could not be started (not installed, ...)
    int exitCode = -1;    // meaningful when it started and did not crash
    bool crashed = false;
    QString errorOutput; // what it wrote to standard error

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// Runs another program to its end. The one door to outside programs of the database layer, so tests
// see every call: the program, its arguments and its environment.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessOutcome run(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment) = 0;
};

// Starts the program with QProcess (found on PATH), with no input, and waits for it however long it
// takes.
class SystemProcessRunner : public ProcessRunner
{
public:
    ProcessOutcome run(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) override;
};
