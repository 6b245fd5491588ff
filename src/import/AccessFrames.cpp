/*
 * Builds and parses the frames that carry an Access file's tables between processes. The payload
 * builders write through Writer, which appends little-endian numbers and texts prefixed by their
 * UTF-8 length. The parsers read back through Reader, which fails on any read past the end and
 * stays failed. Each row value carries a one-byte tag chosen by writeValue and decoded by
 * readValue, and every parser requires the payload to be used up exactly.
 */
#include "import/AccessFrames.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace frames {

namespace {

// These values are part of the wire format: writer and reader must agree on them, and readValue
// refuses any byte outside them.
enum class Tag : quint8
{
    Null = 0,
    Bool = 1,
    Int32 = 2,
    Int64 = 3,
    Double = 4,
    Text = 5,
    DateTime = 6,
    Unconvertible = 7,
};

class Writer
{
public:
    template <typename T> void number(T value)
    {
        // Converting before copying keeps the bytes little-endian on any host: the qint32 1 goes
        // out as 01 00 00 00.
        const T little = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
    }
    void byte(quint8 value) { m_bytes.append(char(value)); }
    void text(const QString& value)
    {
        // The prefix counts UTF-8 bytes, not characters: "é" is one QChar but goes out as the
        // length 2 followed by two bytes.
        const QByteArray utf8 = value.toUtf8();
        number<quint32>(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads a payload front to back; once a read goes past the end every later read fails too.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    template <typename T> bool number(T& value)
    {
        if (!take(sizeof value))
            return false;
        std::memcpy(&value, m_bytes.constData() + m_at - qsizetype(sizeof value), sizeof value);
        value = qFromLittleEndian(value);
        return true;
    }
    bool byte(quint8& value) { return number(value); }
    bool text(QString& value)
    {
        quint32 length = 0;
        // The length is checked against the bytes left before any text is built, so a huge
        // declared length fails instead of reading past the payload.
        if (!number(length) || !take(length))
            return false;
        value = QString::fromUtf8(m_bytes.constData() + m_at - qsizetype(length), qsizetype(length));
        return true;
    }
    bool done() const { return m_ok && m_at == m_bytes.size(); }
    qsizetype left() const { return m_bytes.size() - m_at; }

private:
    // The subtraction is never negative because m_at only grows by counts that fit. Once m_ok is
    // false every later take fails, so callers can chain reads and check once.
    bool take(size_t count)
    {
        if (!m_ok || count > size_t(m_bytes.size() - m_at)) {
            m_ok = false;
            return false;
        }
        m_at += qsizetype(count);
        return true;
    }

    // Only a reference is held, so the payload must outlive the Reader; each parse function keeps
    // it as its own parameter.
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

void writeValue(Writer& out, const QVariant& value)
{
    // This is checked before the type, so a null of any type, such as a null int, is sent as the
    // bare Null tag.
    if (value.isNull()) {
        out.byte(quint8(Tag::Null));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.byte(quint8(Tag::Bool));
        out.byte(value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
        out.byte(quint8(Tag::Int32));
        out.number<qint32>(value.toInt());
        return;
    case QMetaType::LongLong:
        out.byte(quint8(Tag::Int64));
        out.number<qint64>(value.toLongLong());
        return;
    case QMetaType::Double:
        out.byte(quint8(Tag::Double));
        out.number<double>(value.toDouble());
        return;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        out.byte(quint8(Tag::DateTime));
        // A date-time goes as two numbers with no time zone: the Julian day, then milliseconds
        // since midnight. So 2000-01-01 12:00 becomes 2451545 and 43200000.
        out.number<qint64>(date.date().toJulianDay());
        out.number<qint32>(date.time().msecsSinceStartOfDay());
        return;
    }
    default:
        break;
    }
    // Any other type is sent as its toString text, except where isUnconvertible holds; then only
    // the tag goes and the receiver gets an UnconvertibleValue.
    if (isUnconvertible(value)) {
        out.byte(quint8(Tag::Unconvertible));
        return;
    }
    out.byte(quint8(Tag::Text));
    out.text(value.toString());
}

bool readValue(Reader& in, QVariant& value)
{
    quint8 tag = 0;
    if (!in.byte(tag))
        return false;
    switch (Tag(tag)) {
    case Tag::Null:
        value = QVariant();
        return true;
    case Tag::Bool: {
        quint8 flag = 0;
        if (!in.byte(flag) || flag > 1)
            return false;
        value = QVariant(flag == 1);
        return true;
    }
    case Tag::Int32: {
        qint32 number = 0;
        if (!in.number(number))
            return false;
        value = QVariant(int(number));
        return true;
    }
    case Tag::Int64: {
        qint64 number = 0;
        if (!in.number(number))
            return false;
        value = QVariant(qlonglong(number));
        return true;
    }
    case Tag::Double: {
        double number = 0;
        if (!in.number(number))
            return false;
        value = QVariant(number);
        return true;
    }
    case Tag::Text: {
        QString text;
        if (!in.text(text))
            return false;
        value = QVariant(text);
        return true;
    }
    case Tag::DateTime: {
        qint64 day = 0;
        qint32 msecs = 0;
        if (!in.number(day) || !in.number(msecs))
            return false;
        const QDate date = QDate::fromJulianDay(day);
        const QTime time = QTime::fromMSecsSinceStartOfDay(msecs);
        // An out-of-range day or millisecond count gives an invalid Qt value, and that makes the
        // whole row malformed rather than null.
        if (!date.isValid() || !time.isValid())
            return false;
        value = QVariant(QDateTime(date, time));
        return true;
    }
    case Tag::Unconvertible:
        value = QVariant::fromValue(UnconvertibleValue{});
        return true;
    }
    return false;
}

} // namespace

QByteArray frame(Kind kind, const QByteArray& payload)
{
    QByteArray bytes;
    // The kind byte comes first, then the payload size as four little-endian bytes. An empty
    // payload, as for TableEnd, gives five bytes in all.
    bytes.reserve(HeaderSize + payload.size());
    bytes.append(char(kind));
    const quint32 length = qToLittleEndian(quint32(payload.size()));
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(payload);
    return bytes;
}

QByteArray openedPayload(const QString& format, const QStringList& tables)
{
    Writer out;
    out.text(format);
    out.number<quint32>(quint32(tables.size()));
    for (const QString& table : tables)
        out.text(table);
    return out.bytes();
}

QByteArray tablePayload(const QString& name, qint64 rowCount, const QList<SourceColumn>& columns)
{
    Writer out;
    out.text(name);
    out.number<qint64>(rowCount);
    out.number<quint32>(quint32(columns.size()));
    for (const SourceColumn& column : columns) {
        out.text(column.name);
        out.byte(quint8(column.type));
        out.number<qint32>(column.size);
        out.byte(column.autoKey ? 1 : 0);
    }
    return out.bytes();
}

QByteArray rowPayload(const QList<QVariant>& values)
{
    Writer out;
    out.number<quint32>(quint32(values.size()));
    for (const QVariant& value : values)
        writeValue(out, value);
    return out.bytes();
}

QByteArray textPayload(const QString& text)
{
    Writer out;
    out.text(text);
    return out.bytes();
}

std::optional<Opened> parseOpened(const QByteArray& payload)
{
    Reader in(payload);
    Opened opened;
    quint32 count = 0;
    // Each table name needs at least its 4-byte length, so with 40 bytes left at most 10 names can
    // follow; a larger count is refused before the loop.
    if (!in.text(opened.format) || !in.number(count) || count > quint32(in.left() / 4))
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        QString table;
        if (!in.text(table))
            return std::nullopt;
        opened.tables.append(table);
    }
    if (!in.done())
        return std::nullopt;
    return opened;
}

std::optional<TableHeader> parseTable(const QByteArray& payload)
{
    Reader in(payload);
    TableHeader header;
    quint32 count = 0;
    // Each column takes at least 10 bytes: 4 for the name length, 1 for the type, 4 for the size
    // and 1 for the auto-key flag. That bounds count before the loop.
    if (!in.text(header.name) || !in.number(header.rowCount) || !in.number(count) ||
        count > quint32(in.left() / 10))
        return std::nullopt;
    for (quint32 i = 0; i < count; ++i) {
        SourceColumn column;
        quint8 type = 0;
        quint8 autoKey = 0;
        qint32 size = 0;
        if (!in.text(column.name) || !in.byte(type) || !in.number(size) || !in.byte(autoKey) ||
            type > quint8(SourceType::Other) || autoKey > 1)
            return std::nullopt;
        column.type = SourceType(type);
        column.size = size;
        column.autoKey = autoKey == 1;
        header.columns.append(column);
    }
    if (!in.done() || header.rowCount < 0)
        return std::nullopt;
    return header;
}

bool parseRow(const QByteArray& payload, QList<QVariant>& values)
{
    Reader in(payload);
    quint32 count = 0;
    // Each value needs at least its tag byte, so the count cannot exceed the bytes left; this
    // stops resize from growing the list on a bogus count.
    if (!in.number(count) || count > quint32(in.left()))
        return false;
    values.resize(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        if (!readValue(in, values[qsizetype(i)]))
            return false;
    }
    return in.done();
}

std::optional<QString> parseText(const QByteArray& payload)
{
    Reader in(payload);
    QString text;
    if (!in.text(text) || !in.done())
        return std::nullopt;
    return text;
}

} // namespace frames
