#pragma once

#include <QString>

class Dialogs;
class RegistryStore;

// The settings key both programs read, relative to HKEY_CURRENT_USER.
inline const QString CorvaneKey = QStringLiteral("Software\\Tavrel Software\\Corvane");

// Reads one string value of a key. A missing key shows "Key not found! Call SUPPORT!" and gives
// "N/A"; a missing value gives an empty text; a value of another type raises
// RegistryError "Invalid data type for '<name>'". Expandable strings come back unexpanded.
QString ReadRegString(Dialogs& dialogs, const QString& keyPath, const QString& valueName);
QString ReadRegString(Dialogs& dialogs, RegistryStore& store, const QString& keyPath,
                      const QString& valueName);

// Writes one plain string value of an existing key. A missing key shows the same box, writes nothing
// and gives false; a failed write raises RegistryError "Failed to set data for '<name>'".
bool WriteRegString(Dialogs& dialogs, const QString& keyPath, const QString& valueName, const QString& text);
bool WriteRegString(Dialogs& dialogs, RegistryStore& store, const QString& keyPath, const QString& valueName,
                    const QString& text);

// True for "0" and for a run of ASCII digits that does not start with "0"; no bound on its length.
bool IsWholeNumber(const QString& text);

// The four-part file version embedded into the running program file, "major.minor.release.build".
// Raises SystemError when the program file carries no version.
QString GetAppVersion();
// The same, read from any program file.
QString ReadFileVersion(const QString& programFilePath);

// The four configured paths, loaded once at start-up.
struct TPermissions
{
    QString DataPath;
    QString Reports;
    QString Backups;
    QString Documents;
};
