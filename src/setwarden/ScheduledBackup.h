#pragma once

#include <QDateTime>
#include <QString>

#include "database/ServerDatabase.h"

class ProcessRunner;
class RegistryStore;

// The backup that runs without a window, for cron or a systemd timer: the database that "DataPath"
// names is copied into the "Backups" folder under a name that carries the date and time, through the
// same consistent copy as the window's backup. Returns the path of the copy. Raises an error whose
// message says what is missing or what failed; nothing that exists is ever replaced.
// A roll on a server (a postgresql:// "DataPath") is dumped by pg_dump, which the runner starts; a
// password the user's password file lacks is asked through the prompt, when one is given.
QString backupConfiguredDatabase(const RegistryStore& store, const QDateTime& when, ProcessRunner& runner,
                                 const PasswordPrompt& prompt = {});
// The same, with pg_dump started as a program of the system.
QString backupConfiguredDatabase(const RegistryStore& store, const QDateTime& when);

// "<database name>-yyyy-MM-dd-HHmmss<extension>", e.g. NewCorFile5-2026-03-01-020000.db; for a roll on a
// server, the server database's name and ".dump", e.g. roll-2026-03-01-020000.dump.
QString datedBackupName(const QString& databasePath, const QDateTime& when);

// What `setwarden --backup` does: reads the user's settings, backs up, and writes the outcome to
// standard output (success) or standard error (failure). A server's password that the password file
// lacks is asked on the terminal, when the program runs at one. Returns the process's exit status.
int runScheduledBackup();
