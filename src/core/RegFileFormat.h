#pragma once

#include "core/RegistryStore.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The text format of a regedit export ("Windows Registry Editor Version 5.00"), as a list of keys in
// file order, each with its values in file order. Key and value names compare without regard to case,
// as the registry does.
struct RegistryNamedValue
{
    QString name; // empty for the default value, written "@"
    RegistryValue value;
};

struct RegistryKeyEntry
{
    QString path; // full path as in the section header, e.g. "HKEY_CURRENT_USER\Software\..."
    QList<RegistryNamedValue> values;

    RegistryNamedValue* findValue(const QString& name);
    const RegistryNamedValue* findValue(const QString& name) const;
    // Replaces a value of the same name in its place (keeping the stored spelling), else appends it.
    void setValue(const QString& name, const RegistryValue& value);
};

struct RegistryDocument
{
    QList<RegistryKeyEntry> keys;

    RegistryKeyEntry* findKey(const QString& path);
    const RegistryKeyEntry* findKey(const QString& path) const;
};

namespace RegFileFormat {

inline constexpr char Header[] = "Windows Registry Editor Version 5.00";

// Reads UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order mark, with LF or CRLF
// line ends. Raises RegistryError naming fileName and the line when the text is not a regedit export.
RegistryDocument parse(const QByteArray& bytes, const QString& fileName);

// UTF-8 without byte-order mark, LF line ends, a blank line before each key as regedit writes it.
QByteArray serialize(const RegistryDocument& document);

} // namespace RegFileFormat
