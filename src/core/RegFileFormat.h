#pragma once

#include "core/RegistryValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringConverter>

// The text format of a regedit export ("Windows Registry Editor Version 5.00"), as a list of keys in
// file order, each with its values in file order. Key and value names compare without regard to case,
// as the registry does. A key that appears in several sections of the file holds the values of all of
// them; a value named twice holds what the later line says, as when regedit imports the file.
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

// A settings file as it was read: its bytes, the keys and values they hold, and the lines each key
// and value stands on. A change rewrites only the lines of the one value it sets (or adds a line to
// its key, or a section at the end), in the file's own encoding and line ends, and keeps every other
// byte as it was: comments, the spelling of types and numbers, and the values of other programs.
class RegistryFile
{
public:
    // Reads UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order mark, with LF or
    // CRLF line ends. Raises RegistryError naming fileName and the line when the text is not a
    // regedit export, or when a key or value name holds a character no name can hold.
    static RegistryFile parse(QByteArray bytes, const QString& fileName);
    // What a new file starts with: the header and a blank line, UTF-8, LF.
    static RegistryFile empty(const QString& fileName);

    const RegistryDocument& document() const { return m_document; }
    const QByteArray& bytes() const { return m_bytes; }

    // Each gives false when the file already is as asked, and leaves it alone then.
    // The key (a full section path) must exist. The value replaces the last line that names it in
    // the key, whatever its type; a new value goes after the last value of the key's last section.
    bool setValue(const QString& section, const QString& name, const RegistryValue& value);
    // A new key becomes a section at the end of the file.
    bool addKey(const QString& section);
    // Removes the sections of the key and of all its subkeys.
    bool removeKeyTree(const QString& section);

private:
    friend class RegFileParser;

    struct Line
    {
        QString text;    // without its line end
        qsizetype start; // byte offsets: the text is [start, end), its line end [end, next)
        qsizetype end;
        qsizetype next;
        QString lineEnd; // "\n", "\r\n", or empty on a last line without one
    };
    struct SectionPlace
    {
        QString path;
        int header; // line of "[path]"
        int last;   // last line of its last value, or the header
    };
    struct ValuePlace
    {
        int section; // index into m_sections
        QString name;
        int first; // a value of wrapped bytes runs over several lines
        int last;
    };

    RegistryFile() = default;
    QString lineEndAfter(int line) const;
    // Replaces bytes [from, to) with text in the file's encoding and reads the result again.
    void splice(qsizetype from, qsizetype to, const QString& text);

    QString m_fileName;
    QByteArray m_bytes;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    QString m_lineEnd = QStringLiteral("\n"); // the file's: that of its first line
    QList<Line> m_lines;
    QList<SectionPlace> m_sections;
    QList<ValuePlace> m_values;
    RegistryDocument m_document;
};

namespace RegFileFormat {

inline constexpr char Header[] = "Windows Registry Editor Version 5.00";

// The keys and values of a settings file; see RegistryFile::parse.
RegistryDocument parse(const QByteArray& bytes, const QString& fileName);

} // namespace RegFileFormat
