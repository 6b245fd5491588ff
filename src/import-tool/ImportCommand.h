#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// Exit codes of corvane-import.
enum ImportExit
{
    ImportComplete = 0,   // every row written, every document found
    ImportIncomplete = 1, // the roll was made, but rows were refused or documents are missing
    ImportFailed = 2,     // nothing was made (a wrong argument, the target exists, not a roll, ...)
};

// corvane-import SOURCE [--database TARGET] [--documents DIR]; arguments without the program name.
// The documents go into the configured documents folder.
// Ctrl+C and a polite kill stop the import without leaving anything behind. Safe to call from a
// signal handler.
void requestImportCancel() noexcept;

int runImportCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
