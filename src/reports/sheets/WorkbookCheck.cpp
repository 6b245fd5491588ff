/*
 * Reads a written .xlsx back as a zip archive and returns the first reason it is not whole, or an
 * empty string when it is. workbookFault finds the end record in the file's last bytes, follows a
 * zip64 locator when there is one, and reads every central directory entry into an Entry.
 * checkEntry then inflates or copies each member, compares its CRC-32 and size with the directory,
 * and counts the </row> ends in its data. Members named xl/worksheets/sheetN.xml must hold the row
 * count the caller gives for sheet N. The file is only read, never written.
 */
#include "reports/sheets/WorkbookCheck.h"

#include <QFile>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEnd = 0x06054b50;
constexpr quint32 kEnd64 = 0x06064b50;
// Members are read and inflated 256 KiB at a time.
constexpr qsizetype kChunk = 1 << 18;

// Reads `size` bytes as an unsigned little-endian number by folding from the last byte down, so
// the bytes 01 02 give 0x0201.
quint64 little(const char* bytes, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// A member as the central directory lists it: compression method, CRC-32, packed and unpacked
// sizes, and the offset of its local header.
struct Entry
{
    QString name;
    int method = 0;
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

// Inflates (or copies) one member, checking its CRC and size; counts the rows of a sheet.
QString checkEntry(QFile& file, const Entry& entry, quint64& rows)
{
    char header[30];
    // The local header is a fixed 30 bytes, followed by the name and the extra field; their
    // lengths sit at offsets 26 and 28, and the data starts after both.
    if (!file.seek(qint64(entry.offset)) || file.read(header, 30) != 30 || little(header, 4) != kLocalHeader)
        return QStringLiteral("the header of %1 is missing").arg(entry.name);
    if (!file.seek(qint64(entry.offset + 30 + little(header + 26, 2) + little(header + 28, 2))))
        return QStringLiteral("%1 is cut short").arg(entry.name);
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data with no zlib header, which is how zip
    // members store it; any other method is treated as stored and copied.
    if (entry.method == Z_DEFLATED && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return QStringLiteral("the workbook could not be read back");
    QByteArray in(kChunk, Qt::Uninitialized);
    QByteArray out(kChunk, Qt::Uninitialized);
    // The starting value for zlib's running CRC-32.
    uLong crc = crc32(0, nullptr, 0);
    quint64 size = 0;
    quint64 left = entry.packed;
    QByteArray tail; // the last bytes of the previous piece, for a row end split between two
    const auto take = [&](const char* data, qsizetype length) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(length));
        size += quint64(length);
        QByteArray piece = tail + QByteArray::fromRawData(data, length);
        rows += quint64(piece.count("</row>"));
        // Keeping 5 bytes, one fewer than "</row>", means a row end split between pieces is
        // counted once and a whole one is never counted twice: "...</ro" followed by "w>..." is
        // counted in the second piece.
        tail = piece.right(5); // a row end begun there is not yet counted
    };
    int status = Z_OK;
    while (left > 0) {
        // Reads no more than the member's packed size, so no bytes of the next member are taken.
        const qint64 got = file.read(in.data(), qint64(std::min<quint64>(left, quint64(kChunk))));
        if (got <= 0)
            break;
        left -= quint64(got);
        if (entry.method != Z_DEFLATED) {
            take(in.constData(), got);
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(got);
        // inflate is called again while it fills the whole output buffer, since more output may be
        // waiting for the same input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(kChunk);
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                break;
            take(out.constData(), kChunk - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0 && status != Z_STREAM_END);
        // Either a stream end or an error stops the reading; the checks after the loop tell which
        // it was.
        if (status != Z_OK)
            break;
    }
    if (entry.method == Z_DEFLATED)
        inflateEnd(&stream);
    // The member fails when its packed bytes ran out early, when a deflated stream did not reach
    // its end, or when the size or CRC differs from the directory's.
    if (left > 0 || (entry.method == Z_DEFLATED && status != Z_STREAM_END) || size != entry.size ||
        crc != entry.crc)
        return QStringLiteral("%1 is damaged").arg(entry.name);
    return {};
}

} // namespace

QString workbookFault(const QString& path, const std::vector<quint32>& rowsPerSheet)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const qint64 fileSize = file.size();
    // At most the last 65558 bytes are searched, or the whole file when it is smaller.
    const qint64 tailSize = std::min<qint64>(fileSize, 65536 + 22);
    if (!file.seek(fileSize - tailSize))
        return QStringLiteral("the workbook is empty");
    const QByteArray tail = file.read(tailSize);
    qsizetype end = -1;
    // The search runs backward from the last place a 22-byte end record fits, so the match nearest
    // the end of the file is taken.
    for (qsizetype i = tail.size() - 22; i >= 0 && end < 0; --i)
        if (little(tail.constData() + i, 4) == kEnd)
            end = i;
    if (end < 0)
        return QStringLiteral("the workbook's directory is missing");
    // The entry count and the directory's offset sit at offsets 10 and 16 in the end record.
    quint64 entries = little(tail.constData() + end + 10, 2);
    quint64 directory = little(tail.constData() + end + 16, 4);
    // A zip64 end record stands before its locator, which stands before the end record.
    if (end >= 20 + 56 && little(tail.constData() + end - 20, 4) == 0x07064b50) {
        const quint64 at = little(tail.constData() + end - 20 + 8, 8);
        char record[56];
        if (!file.seek(qint64(at)) || file.read(record, 56) != 56 || little(record, 4) != kEnd64)
            return QStringLiteral("the workbook's directory is damaged");
        entries = little(record + 32, 8);
        directory = little(record + 48, 8);
    }
    if (!file.seek(qint64(directory)))
        return QStringLiteral("the workbook's directory is damaged");
    std::vector<Entry> members;
    // Entries are read one after another from the directory's start; each is a 46-byte header
    // followed by its name, extra field and comment.
    for (quint64 i = 0; i < entries; ++i) {
        char header[46];
        if (file.read(header, 46) != 46 || little(header, 4) != kCentralHeader)
            return QStringLiteral("the workbook's directory is damaged");
        Entry entry;
        entry.method = int(little(header + 10, 2));
        entry.crc = quint32(little(header + 16, 4));
        entry.packed = little(header + 20, 4);
        entry.size = little(header + 24, 4);
        entry.offset = little(header + 42, 4);
        const int nameLength = int(little(header + 28, 2));
        const int extraLength = int(little(header + 30, 2));
        const int commentLength = int(little(header + 32, 2));
        entry.name = QString::fromUtf8(file.read(nameLength));
        const QByteArray extra = file.read(extraLength);
        file.skip(commentLength);
        // Sizes and offset too large for 32 bits are in the zip64 field, in this order.
        for (qsizetype at = 0; at + 4 <= extra.size();) {
            const quint64 id = little(extra.constData() + at, 2);
            const qsizetype length = qsizetype(little(extra.constData() + at + 2, 2));
            // Only block 1 is read, and a 64-bit value is taken from it only where the 32-bit
            // field holds 0xFFFFFFFF.
            if (id == 1) {
                const char* value = extra.constData() + at + 4;
                if (entry.size == 0xFFFFFFFF) {
                    entry.size = little(value, 8);
                    value += 8;
                }
                if (entry.packed == 0xFFFFFFFF) {
                    entry.packed = little(value, 8);
                    value += 8;
                }
                if (entry.offset == 0xFFFFFFFF)
                    entry.offset = little(value, 8);
            }
            at += 4 + length;
        }
        members.push_back(entry);
    }
    static const QRegularExpression sheetName(QStringLiteral("^xl/worksheets/sheet(\\d+)\\.xml$"));
    for (const Entry& entry : members) {
        // rows starts again at zero for each member, so each sheet is compared with its own count.
        quint64 rows = 0;
        // Every member is checked, not only the sheets, and the first fault ends the check.
        if (const QString fault = checkEntry(file, entry, rows); !fault.isEmpty())
            return fault;
        const QRegularExpressionMatch sheet = sheetName.match(entry.name);
        if (!sheet.hasMatch())
            continue;
        // sheet1.xml is index 0; sheet 0, or a number beyond the counts given, returns the
        // lost-rows message.
        const size_t index = size_t(sheet.captured(1).toInt() - 1);
        if (index >= rowsPerSheet.size() || rows != rowsPerSheet[index])
            return QStringLiteral("a sheet lost rows on the way to the disk");
    }
    return {};
}
