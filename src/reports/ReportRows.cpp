/*
 * Keeps report rows as packed bytes that a reading thread appends and any thread reads.
 * appendLocked encodes each value as a tag byte plus its payload into the current chunk and
 * records where each row starts. Once a chunk holds kRowsPerChunk rows it is compressed, and
 * rowData unpacks compressed chunks on demand into a small cache ordered most recently read first.
 * skipValue and readValue decode exactly the layout appendLocked writes, so the three must change
 * together. One mutex guards the shared state, and a condition variable wakes readers waiting for
 * the row count or for more rows.
 */
#include "reports/ReportRows.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

// The first byte of every stored value; its payload follows, sized by the tag: an Int32 is the
// tag, a byte telling qlonglong from int, then four bytes.
enum Tag : char
{
    Null,
    False,
    True,
    Int8,
    Int32,
    Int64,
    Double,
    ShortLatin1, // at most 255 characters: the length in one byte
    Latin1,
    Utf16,
    LocalDateTime,
    UtcDateTime,
    Other,
};

// Appends the value's raw bytes in the machine's byte order, at any alignment; get copies them
// back out with memcpy, which needs no alignment either.
template <typename T> void put(QByteArray& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads a T at `at` and moves `at` past it, so successive calls walk a row value by value.
template <typename T> T get(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Passes over one value of a row.
void skipValue(const char*& at)
{
    // Each step must match the sizes appendLocked writes: Int8 and Int32 carry a width byte, Int64
    // has none, and a Latin1 length counts bytes while a Utf16 length counts two-byte units.
    switch (*at++) {
    case Int8:
        at += 2;
        break;
    case Int32:
        at += 1 + sizeof(qint32);
        break;
    case Int64:
    case Double:
        at += 8;
        break;
    case ShortLatin1:
        at += 1 + quint8(*at);
        break;
    case Latin1:
        at += get<qint32>(at);
        break;
    case Utf16:
        at += 2 * qsizetype(get<qint32>(at));
        break;
    case LocalDateTime:
    case UtcDateTime:
        at += sizeof(qint64) + sizeof(qint32);
        break;
    case Other:
        at += sizeof(qint32);
        break;
    default: // Null, False, True: the tag alone
        break;
    }
}

// An empty text counts as Latin-1, so it is stored as a ShortLatin1 of length zero in two bytes.
bool isLatin1(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

void CompactRows::setExpectedRows(int count)
{
    {
        std::lock_guard lock(m_mutex);
        m_expected = count;
    }
    m_arrived.notify_all();
}

void CompactRows::addGroupSizes(const std::vector<int>& sizes, bool last)
{
    {
        std::lock_guard lock(m_mutex);
        m_groupSizes.insert(m_groupSizes.end(), sizes.begin(), sizes.end());
        m_hasGroups = true;
        m_allGroups = last;
    }
    m_arrived.notify_all();
}

bool CompactRows::hasGroupSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_hasGroups;
}

// Copies only the sizes past those the caller already holds, so the same vector can be passed each
// time; a finished reading also answers that every group is known.
bool CompactRows::groupSizesSoFar(std::vector<int>& sizes) const
{
    std::lock_guard lock(m_mutex);
    if (sizes.size() < m_groupSizes.size())
        sizes.insert(sizes.end(), m_groupSizes.begin() + qsizetype(sizes.size()), m_groupSizes.end());
    return m_allGroups || m_finished;
}

void CompactRows::append(const QVariantList& values)
{
    bool full = false;
    {
        std::lock_guard lock(m_mutex);
        appendLocked(values);
        // The row just added fills the chunk when the count reaches a multiple of kRowsPerChunk;
        // for example, the 4096th row fills chunk 0.
        full = m_rows % kRowsPerChunk == 0;
    }
    if (full)
        compressFullChunk();
}

// Only the appending thread changes a chunk, so it reads the full chunk's bytes without the lock and
// holds the lock only to put the compressed bytes in their place.
void CompactRows::compressFullChunk()
{
    // m_chunks holds pointers, so this chunk keeps its address even when the vector grows.
    const Chunk& full = *m_chunks.back();
    // Level 1 favours speed over size.
    QByteArray packed = qCompress(full.bytes, 1);
    packed.squeeze(); // made in room for the chunk as it was
    std::lock_guard lock(m_mutex);
    Chunk& chunk = *m_chunks.back();
    // The rows as they were stay among the unpacked ones, last, where a reader close behind the
    // reading (a spreadsheet's export) finds them without unpacking them again.
    if (m_unpacked.size() == kUnpackedChunks)
        m_unpacked.pop_back();
    // The cache entry takes the plain bytes and row starts by move, leaving the chunk only the
    // compressed bytes; every compressed chunk holds exactly kRowsPerChunk rows, which rowData
    // relies on.
    m_unpacked.push_back({m_chunks.size() - 1, std::move(chunk.bytes), std::move(chunk.rowStarts)});
    chunk.bytes = std::move(packed);
    chunk.compressed = true;
    chunk.rowStarts = {};
}

void CompactRows::appendLocked(const QVariantList& values)
{
    // A new chunk starts at every multiple of kRowsPerChunk, including the very first row.
    if (m_rows % kRowsPerChunk == 0) {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_chunks.back()->rowStarts.reserve(kRowsPerChunk);
    }
    Chunk& chunk = *m_chunks.back();
    QByteArray& bytes = chunk.bytes;
    chunk.rowStarts.push_back(quint32(bytes.size()));
    for (int column = 0; column < m_columns; ++column) {
        // Missing trailing values are stored as null and values past m_columns are dropped, so
        // every row has exactly m_columns values, which walking a row with skipValue needs.
        const QVariant value = column < values.size() ? values.at(column) : QVariant();
        if (!value.isValid() || value.isNull()) {
            bytes.append(char(Null));
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            bytes.append(char(value.toBool() ? True : False));
            break;
        case QMetaType::Int:
        case QMetaType::LongLong: {
            // Kept at their type, in the fewest bytes the value needs.
            const bool wide = value.typeId() == QMetaType::LongLong;
            const qint64 number = value.toLongLong();
            // The width byte keeps the original type: 5 from a qlonglong comes back as a qlonglong
            // in three bytes, and 300 from an int as an int in six.
            if (number >= -128 && number <= 127) {
                bytes.append(char(Int8));
                bytes.append(char(wide ? 1 : 0));
                bytes.append(char(qint8(number)));
            } else if (number >= INT32_MIN && number <= INT32_MAX) {
                bytes.append(char(Int32));
                bytes.append(char(wide ? 1 : 0));
                put<qint32>(bytes, qint32(number));
            } else {
                // Only a qlonglong can fall outside the 32-bit range, so Int64 needs no width
                // byte.
                bytes.append(char(Int64));
                put<qint64>(bytes, number);
            }
            break;
        }
        case QMetaType::Double:
            bytes.append(char(Double));
            put<double>(bytes, value.toDouble());
            break;
        case QMetaType::QString: {
            const QString text = value.toString();
            const bool narrow = isLatin1(text);
            // "Zürich" is all Latin-1 and short, so it takes 1 + 1 + 6 = 8 bytes; a 300-character
            // Latin-1 text uses a four-byte length instead.
            if (narrow && text.size() <= 255) {
                bytes.append(char(ShortLatin1));
                bytes.append(char(quint8(text.size())));
            } else {
                bytes.append(char(narrow ? Latin1 : Utf16));
                put<qint32>(bytes, qint32(text.size()));
            }
            if (narrow)
                bytes.append(text.toLatin1());
            else
                bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dateTime = value.toDateTime();
            // Only valid local or UTC times are packed as a Julian day plus milliseconds; other
            // time specs and invalid values fall through and are kept whole in m_others.
            if ((dateTime.timeSpec() == Qt::LocalTime || dateTime.timeSpec() == Qt::UTC) &&
                dateTime.isValid()) {
                bytes.append(char(dateTime.timeSpec() == Qt::UTC ? UtcDateTime : LocalDateTime));
                put<qint64>(bytes, dateTime.date().toJulianDay());
                put<qint32>(bytes, dateTime.time().msecsSinceStartOfDay());
                break;
            }
            [[fallthrough]];
        }
        default:
            bytes.append(char(Other));
            // The value is referred to by its index in m_others, which only grows, so stored
            // indices stay valid.
            put<qint32>(bytes, qint32(m_others.size()));
            m_others.append(value);
            break;
        }
    }
    ++m_rows;
    // waitForRows callers are woken in batches of 64 rows rather than on each row; finish wakes
    // them for the remainder.
    if (m_rows % 64 == 0)
        m_arrived.notify_all();
}

void CompactRows::finish(const QString& error)
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_error = error;
        // The last chunk is not full, so it is never compressed; squeezing drops its spare
        // capacity.
        if (!m_chunks.empty())
            m_chunks.back()->bytes.squeeze();
    }
    m_arrived.notify_all();
}

bool CompactRows::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

QString CompactRows::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

std::optional<QString> CompactRows::readingFailure() const
{
    std::lock_guard lock(m_mutex);
    // A null error means the reading ended normally; an empty but non-null one is still a failure
    // and gets the general message.
    if (!m_finished || m_error.isNull())
        return std::nullopt;
    return m_error.isEmpty() ? QStringLiteral("The roll could not be read to the end.") : m_error;
}

int CompactRows::arrivedRows() const
{
    std::lock_guard lock(m_mutex);
    return m_rows;
}

bool CompactRows::rowCountKnown() const
{
    std::lock_guard lock(m_mutex);
    return m_expected >= 0 || m_finished;
}

int CompactRows::rowCount() const
{
    std::unique_lock lock(m_mutex);
    // Blocks until setExpectedRows or finish; with no expected count, the rows that arrived before
    // finish are the count.
    m_arrived.wait(lock, [&] { return m_expected >= 0 || m_finished; });
    return m_expected >= 0 ? m_expected : m_rows;
}

void CompactRows::waitForRows(int count) const
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait(lock, [&] { return m_finished || m_rows >= count; });
}

const char* CompactRows::rowData(int row) const
{
    const size_t index = size_t(row / kRowsPerChunk);
    const size_t inChunk = size_t(row % kRowsPerChunk);
    const Chunk& chunk = *m_chunks.at(index);
    // Only a chunk that has not been filled stays plain, and it is read in place through its
    // recorded row starts.
    if (!chunk.compressed)
        return chunk.bytes.constData() + chunk.rowStarts.at(inChunk);
    auto found = std::find_if(m_unpacked.begin(), m_unpacked.end(),
                              [&](const Unpacked& unpacked) { return unpacked.chunk == index; });
    if (found == m_unpacked.end()) {
        // A miss evicts the entry read longest ago, at the back, before the new one is unpacked
        // and put at the front.
        if (m_unpacked.size() == kUnpackedChunks)
            m_unpacked.pop_back();
        Unpacked unpacked{index, qUncompress(chunk.bytes), {}};
        unpacked.rowStarts.reserve(kRowsPerChunk);
        const char* at = unpacked.bytes.constData();
        // A compressed chunk's row starts were dropped, so they are found again by walking all
        // kRowsPerChunk rows value by value.
        for (int r = 0; r < kRowsPerChunk; ++r) {
            unpacked.rowStarts.push_back(quint32(at - unpacked.bytes.constData()));
            for (int c = 0; c < m_columns; ++c)
                skipValue(at);
        }
        m_unpacked.insert(m_unpacked.begin(), std::move(unpacked));
        found = m_unpacked.begin();
    } else if (found != m_unpacked.begin()) {
        // A hit moves its entry to the front and keeps the others in order, so eviction always
        // drops the one read longest ago.
        std::rotate(m_unpacked.begin(), found, found + 1);
        found = m_unpacked.begin();
    }
    return found->bytes.constData() + found->rowStarts.at(inChunk);
}

QVariant CompactRows::value(int row, int column) const
{
    std::lock_guard lock(m_mutex);
    // Out-of-range rows and columns return a null QVariant without touching the chunks, which also
    // covers rows that have not arrived yet.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    const char* at = rowData(row);
    for (int c = 0; c < column; ++c)
        skipValue(at);
    return readValue(at);
}

void ReportRows::rowValues(int row, QVariantList& values) const
{
    // One value() call per column; CompactRows overrides this to take the lock and find the row
    // only once.
    for (qsizetype column = 0; column < values.size(); ++column)
        values[column] = value(row, int(column));
}

void CompactRows::rowValues(int row, QVariantList& values) const
{
    std::lock_guard lock(m_mutex);
    // Values are read in order through one pointer, so each column costs one decode instead of a
    // walk from the row's start; columns past m_columns and absent rows come back null.
    const bool present = row >= 0 && row < m_rows;
    const char* at = present ? rowData(row) : nullptr;
    for (qsizetype column = 0; column < values.size(); ++column)
        values[column] = present && column < m_columns ? readValue(at) : QVariant();
}

QVariant CompactRows::readValue(const char*& at) const
{
    const char tag = *at++;
    switch (tag) {
    case Null:
        return {};
    case False:
    case True:
        return QVariant(tag == True);
    case Int8:
    case Int32: {
        const bool wide = *at++ != 0;
        // Int8 goes through qint8, so a stored byte of -1 comes back as -1, not 255.
        const qint64 number = tag == Int8 ? qint64(qint8(*at++)) : qint64(get<qint32>(at));
        return wide ? QVariant(qlonglong(number)) : QVariant(int(number));
    }
    case Int64:
        return QVariant(qlonglong(get<qint64>(at)));
    case Double:
        return QVariant(get<double>(at));
    case ShortLatin1:
    case Latin1:
    case Utf16: {
        const qint32 length = tag == ShortLatin1 ? qint32(quint8(*at++)) : get<qint32>(at);
        const char* text = at;
        at += tag == Utf16 ? 2 * qsizetype(length) : length;
        if (tag != Utf16)
            return QVariant(QString::fromLatin1(text, length));
        // The UTF-16 units are copied straight into an uninitialised QString of the right length.
        QString wide(length, Qt::Uninitialized);
        std::memcpy(wide.data(), text, 2 * size_t(length));
        return QVariant(wide);
    }
    case LocalDateTime:
    case UtcDateTime: {
        const qint64 day = get<qint64>(at);
        const qint32 msecs = get<qint32>(at);
        return QVariant(QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs),
                                  tag == UtcDateTime ? Qt::UTC : Qt::LocalTime));
    }
    default:
        // Only Other reaches here; its payload is the index into m_others.
        return m_others.at(get<qint32>(at));
    }
}
