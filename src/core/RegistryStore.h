#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct RegistryDocument;

// One value under a key of the per-user settings tree.
struct RegistryValue
{
    enum class Type
    {
        String,       // REG_SZ
        ExpandString, // REG_EXPAND_SZ, kept unexpanded
        DWord,        // REG_DWORD
        Other,        // any other type (binary, multi-string, qword, ...)
    };
    Type type = Type::String;
    QString text; // String and ExpandString, without the terminating NUL
    quint32 dword = 0;
    QByteArray raw;  // Other: the bytes as stored
    int rawType = 0; // Other: the regedit type number of hex(N)
};

// The HKEY_CURRENT_USER tree of the settings, kept off Windows in one file in the text format of a
// regedit export. Key paths are relative to HKEY_CURRENT_USER ("Software\Tavrel Software\Corvane").
// Every call reads the file afresh; every write replaces it atomically under a lock. A file that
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
    RegistryDocument readDocument() const;
    // Runs change on the tree read under the lock and writes the tree back when change says it changed it.
    void update(const std::function<bool(RegistryDocument&)>& change, bool mayCreateFolder);

    QString m_filePath;
};
