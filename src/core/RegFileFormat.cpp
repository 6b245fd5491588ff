/*
 * Reads a regedit export into a RegistryDocument and records, for each line, its byte offsets and
 * line end, and for each section and value, the lines it covers. RegFileParser first splits the
 * bytes in the detected encoding and checks the header. It then walks the lines, adding keys and
 * values to the document as it goes. RegistryFile's edits change only the affected bytes through
 * splice, or remove ranges directly, and then parse the whole result again, so the recorded lines,
 * sections and values always match the bytes. Written values take regedit's forms: quoted text,
 * "dword:", and hex lists wrapped with backslashes.
 */
#include "core/RegFileFormat.h"

#include "core/Errors.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

namespace {

// Key and value names match without regard to case, so "Foo" finds a key stored as "FOO".
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every parse failure becomes a RegistryError carrying the 1-based line number; callers pass a
// 0-based index plus one.
[[noreturn]] void fail(const QString& fileName, int line, const QString& problem)
{
    throw RegistryError(QStringLiteral("The settings file \"%1\" is damaged: line %2 %3.")
                            .arg(fileName, QString::number(line), problem));
}

QString quoted(const QString& text)
{
    // A text longer than 60 characters is cut to its first 60 and followed by "...", so a long
    // line does not flood the message.
    constexpr int shown = 60;
    return QLatin1Char('"') + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text) +
           QLatin1Char('"');
}

// A name that holds one of these cannot be written back on a line of its own, or in UTF-8.
bool nameCanBeStored(const QString& name)
{
    // isValidUtf16 rejects a lone high or low surrogate, which has no UTF-8 form.
    return !name.contains(QChar(u'\0')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QLatin1Char('\n')) && QStringView(name).isValidUtf16();
}

QString badNameProblem(const QString& what)
{
    return QStringLiteral("has %1 that holds a NUL character, a carriage return or half of a UTF-16 "
                          "surrogate pair, which no name can hold")
        .arg(what);
}

enum class Quoted
{
    Ok,
    NotClosed,
    LoneBackslash,
};

// Reads a double-quoted text with backslash escapes starting at pos (on the opening quote); leaves
// pos after the closing quote.
Quoted readQuoted(const QString& line, qsizetype& pos, QString& out)
{
    out.clear();
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return Quoted::Ok;
        if (c == QLatin1Char('\\')) {
            if (pos >= line.size())
                return Quoted::NotClosed;
            const QChar next = line[pos++];
            if (next != QLatin1Char('\\') && next != QLatin1Char('"'))
                return Quoted::LoneBackslash;
            out.append(next);
        } else {
            out.append(c);
        }
    }
    return Quoted::NotClosed;
}

QString quotedProblem(Quoted result, const QString& what)
{
    if (result == Quoted::NotClosed)
        return QStringLiteral("has %1 without its closing double quote").arg(what);
    return QStringLiteral("has %1 with a single backslash (a backslash is written \\\\ and a double "
                          "quote \\\" inside double quotes)")
        .arg(what);
}

void skipBlanks(const QString& line, qsizetype& pos)
{
    while (pos < line.size() && (line[pos] == QLatin1Char(' ') || line[pos] == QLatin1Char('\t')))
        ++pos;
}

bool isBlankFrom(const QString& line, qsizetype pos)
{
    return line.mid(pos).trimmed().isEmpty();
}

RegistryValue valueFromBytes(int type, const QByteArray& bytes)
{
    RegistryValue value;
    // String types need whole UTF-16 units, so an odd byte count falls through to Other and keeps
    // the raw bytes. One trailing NUL is dropped, matching the NUL that toUtf16LeWithNul adds on
    // writing.
    if ((type == RegType::Sz || type == RegType::ExpandSz) && bytes.size() % 2 == 0) {
        value.type = type == RegType::Sz ? RegistryValue::Type::String : RegistryValue::Type::ExpandString;
        value.text = fromUtf16Le(bytes);
        if (value.text.endsWith(QChar(u'\0')))
            value.text.chop(1);
    } else if (type == RegType::DWord && bytes.size() == 4) {
        value.type = RegistryValue::Type::DWord;
        value.dword = qFromLittleEndian<quint32>(bytes.constData());
    } else {
        value.type = RegistryValue::Type::Other;
        value.rawType = type;
        value.raw = bytes;
    }
    return value;
}

// A blank list gives zero bytes, as for "hex:" with nothing after it. Each comma-separated part
// must be one or two hex digits: "0a, ff" gives two bytes, while "100" fails on its length, and a
// trailing comma leaves an empty part that toUInt rejects.
bool parseHexBytes(const QString& list, QByteArray& out)
{
    out.clear();
    if (list.trimmed().isEmpty())
        return true;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString digits = part.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 2 || byte > 0xFF)
            return false;
        out.append(char(byte));
    }
    return true;
}

QString escaped(const QString& text)
{
    QString out = text;
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return out;
}

// A plain string goes into double quotes unless it holds a character that the line format cannot
// carry; then it is written as hex(1), which regedit reads back as the same string.
bool fitsInQuotes(const QString& text)
{
    for (const QChar c : text) {
        // A control character other than tab, such as a line break, cannot stand inside a quoted
        // line.
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
    }
    return QStringView(text).isValidUtf16();
}

void checkWritable(const QString& name, const QString& what)
{
    if (!nameCanBeStored(name))
        throw RegistryError(QStringLiteral("The %1 %2 holds a line break, a NUL character or half of a "
                                           "UTF-16 surrogate pair and cannot be stored.")
                                .arg(what, quoted(name)));
}

// regedit's wrapping: a line of bytes ends with a backslash once it is 76 characters long.
QByteArray hexLines(QByteArray line, const QByteArray& bytes)
{
    // The line starts out holding the prefix, such as "@=hex:", so the 76-character limit counts
    // the prefix too.
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        line += QByteArray::number(quint8(bytes[i]), 16).rightJustified(2, '0');
        // Only a byte with another after it gets a comma and a possible break, so no line ends in
        // a dangling backslash. A continuation line starts with two spaces.
        if (i + 1 < bytes.size()) {
            line += ',';
            if (line.size() >= 76) {
                out += line + "\\\n";
                line = "  ";
            }
        }
    }
    return out + line;
}

// The line (or wrapped lines) of one value as regedit writes it, joined by lineEnd, without a line
// end after the last.
QString valueLines(const QString& name, const RegistryValue& value, const QString& lineEnd)
{
    // The default value, with an empty name, is written "@=".
    const QByteArray start = name.isEmpty() ? QByteArray("@=") : '"' + escaped(name).toUtf8() + "\"=";
    QByteArray lines;
    switch (value.type) {
    case RegistryValue::Type::String:
        if (fitsInQuotes(value.text))
            lines = start + '"' + escaped(value.text).toUtf8() + '"';
        else
            lines = hexLines(start + "hex(1):", toUtf16LeWithNul(value.text));
        break;
    case RegistryValue::Type::ExpandString:
        lines = hexLines(start + "hex(2):", toUtf16LeWithNul(value.text));
        break;
    case RegistryValue::Type::DWord:
        // The number is padded to eight lowercase hex digits, e.g. 255 becomes dword:000000ff.
        lines = start + "dword:" + QByteArray::number(value.dword, 16).rightJustified(8, '0');
        break;
    case RegistryValue::Type::Other:
        // Binary is written "hex:". Any other type is written "hex(N):" with N in hex, so a type
        // of 16 gives "hex(10):".
        lines = hexLines(value.rawType == RegType::Binary
                             ? start + "hex:"
                             : start + "hex(" + QByteArray::number(value.rawType, 16) + "):",
                         value.raw);
        break;
    }
    // hexLines breaks with "\n"; these breaks are swapped for the given line end, so a CRLF file
    // stays CRLF.
    return QString::fromUtf8(lines).replace(QLatin1Char('\n'), lineEnd);
}

} // namespace

// Splits the bytes into lines, keeping where each stands, and reads the keys and values of the lines.
class RegFileParser
{
public:
    // The parser fills the file's private members through the reference, so the file must outlive
    // run.
    RegFileParser(RegistryFile& file) : m_file(file) {}

    void run()
    {
        splitLines();
        const QList<RegistryFile::Line>& lines = m_file.m_lines;
        if (lines.isEmpty() || lines.first().text.trimmed() != QLatin1String(RegFileFormat::Header))
            fail(m_file.m_fileName, 1,
                 QStringLiteral("should read \"%1\"").arg(QLatin1String(RegFileFormat::Header)));

        // m_index is a member because readData advances it over continuation lines, which this
        // loop then skips.
        for (m_index = 1; m_index < lines.size(); ++m_index) {
            const QString line = lines[m_index].text.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('[')))
                readKey(line);
            else if (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@')))
                readValue(line);
            else
                problem(
                    QStringLiteral("is neither a key in square brackets nor a value: %1").arg(quoted(line)));
        }
    }

private:
    [[noreturn]] void problem(const QString& text) const { fail(m_file.m_fileName, m_index + 1, text); }

    void splitLines()
    {
        const QByteArray& bytes = m_file.m_bytes;
        qsizetype start = 0;
        int unit = 1;
        // A UTF-8 mark is skipped; a UTF-16 mark sets the encoding and two-byte units. Any other
        // start is read as UTF-8, one byte per unit. The first line's start lies after any mark,
        // so the mark never enters a line's text.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            start = 3;
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            m_file.m_encoding = bytes[0] == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
            unit = 2;
            start = 2;
        }
        const bool bigEndian = m_file.m_encoding == QStringConverter::Utf16BE;
        // Reads one code unit at a byte offset: a single byte, or 16 bits in the file's byte
        // order.
        const auto unitAt = [&](qsizetype at) -> char16_t {
            const char* p = bytes.constData() + at;
            if (unit == 1)
                return quint8(*p);
            return bigEndian ? qFromBigEndian<char16_t>(p) : qFromLittleEndian<char16_t>(p);
        };
        const char16_t newline = u'\n';
        const char16_t carriageReturn = u'\r';
        // A trailing odd byte in UTF-16 is left out of the search limit, so unitAt never reads
        // half a unit. For example, 11 bytes after a 2-byte mark gives a limit of 10. That odd
        // byte still joins the last line, and decode then rejects it.
        const qsizetype size = bytes.size() - (bytes.size() - start) % unit;

        m_file.m_lines.clear();
        m_file.m_lineEnd.clear();
        // A file ending in a line end stops with start at the end, so no empty last line is added.
        while (start < bytes.size()) {
            qsizetype end = start;
            while (end < size && unitAt(end) != newline)
                end += unit;
            // next defaults to just past the newline unit, capped at the file end.
            RegistryFile::Line line{QString(), start, end, std::min(end + unit, bytes.size()), QString()};
            if (end < size) {
                line.lineEnd = QStringLiteral("\n");
                // A carriage return before the newline moves from the text into the line end.
                if (end - start >= unit && unitAt(end - unit) == carriageReturn) {
                    line.end -= unit;
                    line.lineEnd = QStringLiteral("\r\n");
                }
                // The first line end found becomes the file's, used for any lines added later.
                if (m_file.m_lineEnd.isEmpty())
                    m_file.m_lineEnd = line.lineEnd;
            } else {
                // A last line without a newline runs to the end of the bytes and keeps an empty
                // lineEnd.
                line.end = line.next = bytes.size();
            }
            line.text = decode(QByteArrayView(bytes).sliced(line.start, line.end - line.start),
                               int(m_file.m_lines.size()) + 1);
            m_file.m_lines.append(line);
            start = line.next;
        }
        // A file with no line end at all gets "\n".
        if (m_file.m_lineEnd.isEmpty())
            m_file.m_lineEnd = QStringLiteral("\n");
    }

    QString decode(QByteArrayView bytes, int lineNumber) const
    {
        auto decoder = QStringDecoder(m_file.m_encoding, QStringDecoder::Flag::Stateless |
                                                             QStringDecoder::Flag::ConvertInitialBom);
        const bool utf16 = m_file.m_encoding != QStringConverter::Utf8;
        QString text = decoder.decode(bytes);
        // A UTF-16 slice of odd length is refused even when the decoder reports no error.
        if (decoder.hasError() || (utf16 && bytes.size() % 2 != 0))
            fail(m_file.m_fileName, lineNumber,
                 utf16 ? QStringLiteral("is not UTF-16 text") : QStringLiteral("is not UTF-8 text"));
        return text;
    }

    // The line is already trimmed; the path between the brackets is not. "[-path]" is regedit's
    // form for deleting a key and is refused here. A path seen before reuses its document entry,
    // so repeated sections merge their values, but each section is still recorded on its own with
    // header and last set to this line.
    void readKey(const QString& line)
    {
        if (!line.endsWith(QLatin1Char(']')))
            problem(QStringLiteral("opens a key with \"[\" but does not close it with \"]\""));
        const QString path = line.mid(1, line.size() - 2);
        if (path.trimmed().isEmpty())
            problem(QStringLiteral("names no key"));
        if (path.startsWith(QLatin1Char('-')))
            problem(QStringLiteral("deletes a key; a settings file can only hold keys and values"));
        if (!nameCanBeStored(path))
            problem(badNameProblem(QStringLiteral("a key name")));
        m_file.m_sections.append({path, m_index, m_index});
        RegistryDocument& document = m_file.m_document;
        m_current = document.findKey(path);
        if (!m_current) {
            document.keys.append(RegistryKeyEntry{path, {}});
            m_current = &document.keys.last();
        }
    }

    void readValue(const QString& line)
    {
        if (!m_current)
            problem(QStringLiteral("holds a value before any key"));
        qsizetype pos = 0;
        QString name;
        // "@" names the default value, which has an empty name. A quoted name is read with its
        // escapes undone before it is checked.
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (const Quoted result = readQuoted(line, pos, name); result != Quoted::Ok) {
            problem(quotedProblem(result, QStringLiteral("a value name")));
        }
        if (!nameCanBeStored(name))
            problem(badNameProblem(QStringLiteral("a value name")));
        skipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            problem(QStringLiteral("has no \"=\" after the value name"));
        ++pos;
        skipBlanks(line, pos);
        // The first line is saved before readData, because a wrapped hex list moves m_index to its
        // last line. The value then spans first to m_index, and the section's last line moves
        // there.
        const int first = m_index;
        m_current->setValue(name, readData(line, pos, name));
        // The value belongs to the most recently opened section, which is the last one in
        // m_sections.
        const int section = int(m_file.m_sections.size()) - 1;
        m_file.m_values.append({section, name, first, m_index});
        m_file.m_sections[section].last = m_index;
    }

    RegistryValue readData(const QString& line, qsizetype pos, const QString& name)
    {
        // pos points just past "=" and any blanks.
        const QString shownName = name.isEmpty() ? QStringLiteral("the default value") : quoted(name);
        const QString data = line.mid(pos);
        RegistryValue value;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = pos;
            const QString what = QStringLiteral("a text for %1").arg(shownName);
            if (const Quoted result = readQuoted(line, end, value.text); result != Quoted::Ok)
                problem(quotedProblem(result, what));
            // Only blanks may follow the closing quote of a text.
            if (!isBlankFrom(line, end))
                problem(QStringLiteral("has more after the closing double quote of %1").arg(what));
            value.type = RegistryValue::Type::String;
            return value;
        }
        if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            bool ok = false;
            value.type = RegistryValue::Type::DWord;
            value.dword = digits.toUInt(&ok, 16);
            // toUInt would accept a leading "+", so it is refused here. "dword:0000ffff" gives
            // 65535, while an empty "dword:" fails.
            if (!ok || digits.size() > 8 || digits.startsWith(QLatin1Char('+')))
                problem(QStringLiteral("has a dword for %1 that is not up to eight hexadecimal digits")
                            .arg(shownName));
            return value;
        }
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            int type = RegType::Binary;
            // Without a colon, kind is empty and fails the checks below. "hex(N)" needs at least
            // one digit between the parentheses, which is why the size must exceed 5; N is read in
            // hex, and a negative N is refused.
            qsizetype colon = data.indexOf(QLatin1Char(':'));
            const QString kind = data.left(colon < 0 ? 0 : colon);
            if (kind.compare(QLatin1String("hex"), Qt::CaseInsensitive) != 0) {
                bool ok = false;
                if (kind.size() > 5 && kind[3] == QLatin1Char('(') && kind.endsWith(QLatin1Char(')')))
                    type = kind.mid(4, kind.size() - 5).toInt(&ok, 16);
                if (!ok || type < 0)
                    problem(QStringLiteral("has a value for %1 that starts with \"hex\" but is neither "
                                           "\"hex:\" nor \"hex(N):\"")
                                .arg(shownName));
            }
            const int firstLine = m_index;
            QByteArray bytes;
            // On bad bytes, m_index goes back so the message names the value's first line, not a
            // continuation line.
            if (!parseHexBytes(joinContinuedLines(data.mid(colon + 1)), bytes)) {
                m_index = firstLine;
                problem(QStringLiteral("has bytes for %1 that are not two-digit hexadecimal numbers "
                                       "separated by commas")
                            .arg(shownName));
            }
            // valueFromBytes settles the stored type from the declared type and the byte count.
            return valueFromBytes(type, bytes);
        }
        // "-" is regedit's form for deleting a value.
        if (data.trimmed() == QLatin1String("-"))
            problem(
                QStringLiteral("deletes %1; a settings file can only hold keys and values").arg(shownName));
        problem(QStringLiteral("has a value for %1 that is neither a text in double quotes, "
                               "\"dword:\" nor \"hex:\"")
                    .arg(shownName));
    }

    // regedit wraps long byte lists, ending every line but the last with a backslash.
    QString joinContinuedLines(QString list)
    {
        // Each trailing backslash is dropped and the next line's trimmed text appended, advancing
        // m_index. If the file ends first, the error names the value's first line.
        const int firstLine = m_index;
        list = list.trimmed();
        while (list.endsWith(QLatin1Char('\\'))) {
            list.chop(1);
            if (++m_index >= m_file.m_lines.size()) {
                m_index = firstLine;
                problem(QStringLiteral("continues a list of bytes with \"\\\" but the file ends"));
            }
            list += m_file.m_lines[m_index].text.trimmed();
        }
        return list;
    }

    RegistryFile& m_file;
    // The key of the latest section; it is null until the first section, so a value before any key
    // fails.
    RegistryKeyEntry* m_current = nullptr;
    // A 0-based line index; problem adds one for the message.
    int m_index = 0;
};

// A linear search that returns the first case-insensitive match. Because setValue replaces in
// place, a key never holds two names differing only in case.
RegistryNamedValue* RegistryKeyEntry::findValue(const QString& name)
{
    for (RegistryNamedValue& entry : values) {
        if (sameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

const RegistryNamedValue* RegistryKeyEntry::findValue(const QString& name) const
{
    return const_cast<RegistryKeyEntry*>(this)->findValue(name);
}

void RegistryKeyEntry::setValue(const QString& name, const RegistryValue& value)
{
    // An existing entry keeps its stored spelling; only its value changes.
    if (RegistryNamedValue* existing = findValue(name))
        existing->value = value;
    else
        values.append(RegistryNamedValue{name, value});
}

// A linear search over keys in file order; the first case-insensitive match wins.
RegistryKeyEntry* RegistryDocument::findKey(const QString& path)
{
    for (RegistryKeyEntry& key : keys) {
        if (sameName(key.path, path))
            return &key;
    }
    return nullptr;
}

const RegistryKeyEntry* RegistryDocument::findKey(const QString& path) const
{
    return const_cast<RegistryDocument*>(this)->findKey(path);
}

RegistryFile RegistryFile::parse(QByteArray bytes, const QString& fileName)
{
    RegistryFile file;
    file.m_fileName = fileName;
    file.m_bytes = std::move(bytes);
    RegFileParser(file).run();
    return file;
}

RegistryFile RegistryFile::empty(const QString& fileName)
{
    // The header and "\n\n" parse as UTF-8 with LF as the file's line end.
    return parse(QByteArray(RegFileFormat::Header) + "\n\n", fileName);
}

QString RegistryFile::lineEndAfter(int line) const
{
    // A last line without a line end takes the file's line end.
    return m_lines[line].lineEnd.isEmpty() ? m_lineEnd : m_lines[line].lineEnd;
}

void RegistryFile::splice(qsizetype from, qsizetype to, const QString& text)
{
    // The flags leave out WriteBom, so no byte-order mark is put inside the file.
    auto encoder = QStringEncoder(m_encoding, QStringEncoder::Flag::Stateless);
    QByteArray bytes = m_bytes;
    // The whole file is parsed again, so every offset stays in step with the bytes. If the result
    // fails to parse, the throw comes before the assignment and *this is left unchanged.
    bytes.replace(from, to - from, QByteArray(encoder.encode(text)));
    *this = parse(std::move(bytes), m_fileName);
}

bool RegistryFile::setValue(const QString& section, const QString& name, const RegistryValue& value)
{
    const RegistryKeyEntry* key = m_document.findKey(section);
    Q_ASSERT(key);
    // An equal value returns false without touching the bytes.
    if (const RegistryNamedValue* existing = key->findValue(name); existing && existing->value == value)
        return false;
    checkWritable(name, QStringLiteral("value name"));

    // The search runs backwards, so the last line naming the value is rewritten, matching
    // regedit's rule that the later line wins. The replaced range runs from the text of the first
    // line to the end of the text of the last, which keeps the final line end.
    for (auto place = m_values.crbegin(); place != m_values.crend(); ++place) {
        if (sameName(m_sections[place->section].path, section) && sameName(place->name, name)) {
            // The name keeps the spelling of its line.
            splice(m_lines[place->first].start, m_lines[place->last].end,
                   valueLines(place->name, value, lineEndAfter(place->last)));
            return true;
        }
    }
    for (auto place = m_sections.crbegin(); place != m_sections.crend(); ++place) {
        if (sameName(place->path, section)) {
            const Line& after = m_lines[place->last];
            // If the section's last line ends the file without a line end, one is put before the
            // new value. Otherwise the value goes after that line's end and takes the same line
            // end itself.
            if (after.lineEnd.isEmpty())
                splice(after.next, after.next, m_lineEnd + valueLines(name, value, m_lineEnd));
            else
                splice(after.next, after.next, valueLines(name, value, after.lineEnd) + after.lineEnd);
            return true;
        }
    }
    return false;
}

bool RegistryFile::addKey(const QString& section)
{
    if (m_document.findKey(section))
        return false;
    checkWritable(section, QStringLiteral("key"));
    QString text;
    const Line& last = m_lines.last();
    // Puts a line end on an unterminated last line, then a blank line if the last line is not
    // blank. A file ending "\"a\"=\"b\"\n" thus gets "\n[Key]\n\n".
    if (last.lineEnd.isEmpty())
        text += m_lineEnd;
    // A blank line before each key, as regedit writes them.
    if (!last.text.trimmed().isEmpty())
        text += m_lineEnd;
    text += QLatin1Char('[') + section + QLatin1Char(']') + m_lineEnd + m_lineEnd;
    splice(m_bytes.size(), m_bytes.size(), text);
    return true;
}

bool RegistryFile::removeKeyTree(const QString& section)
{
    // Matches the key and any path starting with section plus "\", ignoring case, so "A\B" takes
    // "A\B\C" but not "A\BC".
    const QString subkeyPrefix = section + QLatin1Char('\\');
    QByteArray bytes = m_bytes;
    bool removed = false;
    // Sections are removed back to front, so removing a later byte range never shifts the offsets
    // of an earlier one still to be removed.
    for (auto place = m_sections.crbegin(); place != m_sections.crend(); ++place) {
        if (!sameName(place->path, section) && !place->path.startsWith(subkeyPrefix, Qt::CaseInsensitive))
            continue;
        // The blank lines after the section go with it; a comment stays, as it may be about what follows.
        int last = place->last;
        while (last + 1 < m_lines.size() && m_lines[last + 1].text.trimmed().isEmpty())
            ++last;
        bytes.remove(m_lines[place->header].start, m_lines[last].next - m_lines[place->header].start);
        removed = true;
    }
    // The file is parsed once after all removals; with nothing matched, it is left as it was.
    if (removed)
        *this = parse(std::move(bytes), m_fileName);
    return removed;
}

RegistryDocument RegFileFormat::parse(const QByteArray& bytes, const QString& fileName)
{
    // Gives only the keys and values, dropping the line positions.
    return RegistryFile::parse(bytes, fileName).document();
}
