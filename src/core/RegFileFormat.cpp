#include "core/RegFileFormat.h"

#include "core/Errors.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// Registry type numbers as regedit writes them in "hex(N):".
constexpr int RegSz = 1;
constexpr int RegExpandSz = 2;
constexpr int RegBinary = 3;
constexpr int RegDword = 4;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void fail(const QString& fileName, int line, const QString& problem)
{
    throw RegistryError(QStringLiteral("The settings file \"%1\" is damaged: line %2 %3.")
                            .arg(fileName, QString::number(line), problem));
}

QString quoted(const QString& text)
{
    constexpr int shown = 60;
    return QLatin1Char('"') + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text) +
           QLatin1Char('"');
}

// The line (1-based) of the first byte sequence that is not UTF-8.
int firstBadUtf8Line(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        (void)QString(decoder.decode(lines[i]));
        if (decoder.hasError())
            return i + 1;
    }
    return lines.size();
}

QString decodeText(const QByteArray& bytes, const QString& fileName)
{
    auto encoding = QStringDecoder::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    }
    auto decoder = QStringDecoder(encoding, QStringDecoder::Flag::Stateless);
    const QByteArray body = bytes.mid(skip);
    QString text = decoder.decode(body);
    if (!decoder.hasError())
        return text;
    if (encoding == QStringDecoder::Utf8)
        fail(fileName, firstBadUtf8Line(body), QStringLiteral("is not UTF-8 text"));
    const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
    const int line = int(text.left(bad < 0 ? text.size() : bad).count(QLatin1Char('\n'))) + 1;
    fail(fileName, line, QStringLiteral("is not UTF-16 text"));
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

QString fromUtf16Le(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    if (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

QByteArray toUtf16LeWithNul(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    bytes.append('\0');
    bytes.append('\0');
    return bytes;
}

RegistryValue valueFromBytes(int type, const QByteArray& bytes)
{
    RegistryValue value;
    if ((type == RegSz || type == RegExpandSz) && bytes.size() % 2 == 0) {
        value.type = type == RegSz ? RegistryValue::Type::String : RegistryValue::Type::ExpandString;
        value.text = fromUtf16Le(bytes);
    } else if (type == RegDword && bytes.size() == 4) {
        value.type = RegistryValue::Type::DWord;
        value.dword = quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 |
                      quint32(quint8(bytes[2])) << 16 | quint32(quint8(bytes[3])) << 24;
    } else {
        value.type = RegistryValue::Type::Other;
        value.rawType = type;
        value.raw = bytes;
    }
    return value;
}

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

class Parser
{
public:
    Parser(const QString& text, const QString& fileName)
        : m_lines(text.split(QLatin1Char('\n'))), m_fileName(fileName)
    {
        for (QString& line : m_lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
    }

    RegistryDocument run()
    {
        if (m_lines.isEmpty() || m_lines.first().trimmed() != QLatin1String(RegFileFormat::Header))
            fail(m_fileName, 1,
                 QStringLiteral("should read \"%1\"").arg(QLatin1String(RegFileFormat::Header)));

        for (m_index = 1; m_index < m_lines.size(); ++m_index) {
            const QString line = m_lines[m_index].trimmed();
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
        return std::move(m_document);
    }

private:
    [[noreturn]] void problem(const QString& text) const { fail(m_fileName, m_index + 1, text); }

    void readKey(const QString& line)
    {
        if (!line.endsWith(QLatin1Char(']')))
            problem(QStringLiteral("opens a key with \"[\" but does not close it with \"]\""));
        const QString path = line.mid(1, line.size() - 2);
        if (path.trimmed().isEmpty())
            problem(QStringLiteral("names no key"));
        if (path.startsWith(QLatin1Char('-')))
            problem(QStringLiteral("deletes a key; a settings file can only hold keys and values"));
        m_current = m_document.findKey(path);
        if (!m_current) {
            m_document.keys.append(RegistryKeyEntry{path, {}});
            m_current = &m_document.keys.last();
        }
    }

    void readValue(const QString& line)
    {
        if (!m_current)
            problem(QStringLiteral("holds a value before any key"));
        qsizetype pos = 0;
        QString name;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (const Quoted result = readQuoted(line, pos, name); result != Quoted::Ok) {
            problem(quotedProblem(result, QStringLiteral("a value name")));
        }
        skipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            problem(QStringLiteral("has no \"=\" after the value name"));
        ++pos;
        skipBlanks(line, pos);
        m_current->setValue(name, readData(line, pos, name));
    }

    RegistryValue readData(const QString& line, qsizetype pos, const QString& name)
    {
        const QString shownName = name.isEmpty() ? QStringLiteral("the default value") : quoted(name);
        const QString data = line.mid(pos);
        RegistryValue value;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = pos;
            const QString what = QStringLiteral("a text for %1").arg(shownName);
            if (const Quoted result = readQuoted(line, end, value.text); result != Quoted::Ok)
                problem(quotedProblem(result, what));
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
            if (!ok || digits.size() > 8 || digits.startsWith(QLatin1Char('+')))
                problem(QStringLiteral("has a dword for %1 that is not up to eight hexadecimal digits")
                            .arg(shownName));
            return value;
        }
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            int type = RegBinary;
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
            if (!parseHexBytes(joinContinuedLines(data.mid(colon + 1)), bytes)) {
                m_index = firstLine;
                problem(QStringLiteral("has bytes for %1 that are not two-digit hexadecimal numbers "
                                       "separated by commas")
                            .arg(shownName));
            }
            return valueFromBytes(type, bytes);
        }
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
        const int firstLine = m_index;
        list = list.trimmed();
        while (list.endsWith(QLatin1Char('\\'))) {
            list.chop(1);
            if (++m_index >= m_lines.size()) {
                m_index = firstLine;
                problem(QStringLiteral("continues a list of bytes with \"\\\" but the file ends"));
            }
            list += m_lines[m_index].trimmed();
        }
        return list;
    }

    QStringList m_lines;
    QString m_fileName;
    RegistryDocument m_document;
    RegistryKeyEntry* m_current = nullptr;
    int m_index = 0;
};

QString escaped(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return out;
}

// A plain string goes into double quotes unless it holds a character that the line format cannot
// carry; then it is written as hex(1), which regedit reads back as the same string.
bool fitsInQuotes(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
    }
    return QStringView(text).isValidUtf16();
}

void checkWritable(const QString& text, const QString& what)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(u'\0')))
        throw RegistryError(
            QStringLiteral("The %1 %2 holds a line break or NUL character and cannot be stored.")
                .arg(what, quoted(text)));
}

void appendHex(QByteArray& out, QByteArray line, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        line += QByteArray::number(quint8(bytes[i]), 16).rightJustified(2, '0');
        if (i + 1 < bytes.size()) {
            line += ',';
            if (line.size() >= 76) {
                out += line + "\\\n";
                line = "  ";
            }
        }
    }
    out += line + '\n';
}

} // namespace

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
    if (RegistryNamedValue* existing = findValue(name))
        existing->value = value;
    else
        values.append(RegistryNamedValue{name, value});
}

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

RegistryDocument RegFileFormat::parse(const QByteArray& bytes, const QString& fileName)
{
    return Parser(decodeText(bytes, fileName), fileName).run();
}

QByteArray RegFileFormat::serialize(const RegistryDocument& document)
{
    QByteArray out = QByteArray(Header) + "\n\n";
    for (const RegistryKeyEntry& key : document.keys) {
        checkWritable(key.path, QStringLiteral("key"));
        out += '[' + key.path.toUtf8() + "]\n";
        for (const RegistryNamedValue& entry : key.values) {
            checkWritable(entry.name, QStringLiteral("value name"));
            const QByteArray name =
                entry.name.isEmpty() ? QByteArray("@") : '"' + escaped(entry.name).toUtf8() + '"';
            const RegistryValue& value = entry.value;
            switch (value.type) {
            case RegistryValue::Type::String:
                if (fitsInQuotes(value.text))
                    out += name + "=\"" + escaped(value.text).toUtf8() + "\"\n";
                else
                    appendHex(out, name + "=hex(1):", toUtf16LeWithNul(value.text));
                break;
            case RegistryValue::Type::ExpandString:
                appendHex(out, name + "=hex(2):", toUtf16LeWithNul(value.text));
                break;
            case RegistryValue::Type::DWord:
                out += name + "=dword:" + QByteArray::number(value.dword, 16).rightJustified(8, '0') + '\n';
                break;
            case RegistryValue::Type::Other:
                appendHex(out,
                          value.rawType == RegBinary
                              ? name + "=hex:"
                              : name + "=hex(" + QByteArray::number(value.rawType, 16) + "):",
                          value.raw);
                break;
            }
        }
        out += '\n';
    }
    return out;
}
