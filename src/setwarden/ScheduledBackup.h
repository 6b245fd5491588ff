#pragma once

#include <QDateTime>
#include <QString>

class RegistryStore;

// The backup that runs without a window, for cron or a systemd timer: the database that "DataPath"
// names is copied into the "Backups" folder under a name that carries the date and time, through the
// same consistent copy as the window's backup. Returns the path of the copy. Raises an error whose
// message says what is missing or what failed; nothing that exists is ever replaced.
QString backupConfiguredDatabase(const RegistryStore& store, const QDateTime& when);

// "<database name>-yyyy-MM-dd-HHmmss<extension>", e.g. NewCorFile5-2026-03-01-020000.db.
QString datedBackupName(const QString& databasePath, const QDateTime& when);

// What `setwarden --backup` does: reads the user's settings, backs up, and writes the outcome to
// standard output (success) or standard error (failure). Returns the process's exit status.
int runScheduledBackup();
