#pragma once

#include "core/RegistryValue.h"

#include <QString>
#include <functional>
#include <optional>

class RegistryFile;

// The HKEY_CURRENT_USER tree of the settings, kept off Windows in one file in the text format of a
// regedit export. Key paths are relative to HKEY_CURRENT_USER ("Software\Tavrel Software\Corvane").
// Every call reads the file afresh; every write replaces it atomically under a lock, changing only the
// lines it has to. A file that
// cannot be read or parsed raises RegistryError naming the file (and the line).
class RegistryStore
{
public:
    explicit RegistryStore(QString filePath);

    // $XDG_CONFIG_HOME/Tavrel Software/user.reg (or the platform's per-user config folder).
    static QString defaultFilePath();
    // The store every part of the programs uses.
    static RegistryStore& user();

    const QString& filePath() const { return m_filePath; }

    bool keyExists(const QString& keyPath) const;
    std::optional<RegistryValue> value(const QString& keyPath, const QString& name) const;

    // These raise RegistryError when the key does not exist; none of them creates a key.
    void setString(const QString& keyPath, const QString& name, const QString& text);
    void setExpandString(const QString& keyPath, const QString& name, const QString& text);
    void setDWord(const QString& keyPath, const QString& name, quint32 value);
    void setValue(const QString& keyPath, const QString& name, const RegistryValue& value);

    // Creates the key (and its parents' sections are not required); an existing key is left as it is.
    void createKey(const QString& keyPath);
    // Removes the key with all its subkeys; a missing key is left alone.
    void deleteKey(const QString& keyPath);

private:
    RegistryFile readFile() const;
    // Runs change on the file read under the lock and writes it back when change says it changed it.
    void update(const std::function<bool(RegistryFile&)>& change, bool mayCreateFolder);

    QString m_filePath;
};
