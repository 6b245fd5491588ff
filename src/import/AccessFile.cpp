/*
 * Reads the tables of an .mdb or .accdb file through libmdb and exposes them as SourceTable
 * readers. The AccessFile constructor opens the file, reads the table catalog and keeps the user
 * table names. openTable finds a catalog entry by name, reads its definition and passes it to an
 * AccessTable, which owns and frees it. AccessTable reads the columns libmdb renders as text from
 * bound buffers, and the fixed-size numbers straight from the page buffer. Each value is therefore
 * copied into a QVariant within next(), before a later fetch writes over it.
 */
#include "import/AccessFile.h"

#include "import/AccessDate.h"
#include "import/ImportError.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <mdbtools.h>

namespace {

// ACE's "Large Number", which this libmdb does not name.
constexpr int LargeNumber = 0x13;

// Every bound text column gets a buffer of this size; a memo longer than it is cut by libmdb, and
// such a value is too long for any column of the roll anyway.
constexpr size_t BindSize = 256 * 1024;

// Maps libmdb column type codes to the importer's types; any code not listed becomes Other.
SourceType sourceTypeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return SourceType::Boolean;
    case MDB_BYTE:
        return SourceType::Byte;
    case MDB_INT:
        return SourceType::Integer;
    case MDB_LONGINT:
        return SourceType::LongInteger;
    case MDB_MONEY:
        return SourceType::Currency;
    case MDB_FLOAT:
        return SourceType::Single;
    case MDB_DOUBLE:
        return SourceType::Double;
    case MDB_DATETIME:
        return SourceType::DateTime;
    case MDB_TEXT:
        return SourceType::Text;
    case MDB_MEMO:
        return SourceType::Memo;
    case MDB_NUMERIC:
        return SourceType::Numeric;
    case MDB_REPID:
        return SourceType::Guid;
    case LargeNumber:
        return SourceType::BigInt;
    case MDB_BINARY:
    case MDB_OLE:
        return SourceType::Binary;
    case MDB_COMPLEX:
        return SourceType::Attachment;
    default:
        return SourceType::Other;
    }
}

// The number of bytes a fixed-size value of the type takes in a row.
int fixedSize(SourceType type)
{
    // Every type not listed, BigInt, Currency, Double and DateTime included, takes 8 bytes.
    switch (type) {
    case SourceType::Byte:
        return 1;
    case SourceType::Integer:
        return 2;
    case SourceType::LongInteger:
    case SourceType::Single:
        return 4;
    default:
        return 8;
    }
}

// Types whose value libmdb gives as text through a bound buffer; the fixed-size numbers are read
// from the row's bytes.
bool readsAsText(SourceType type)
{
    // Boolean is read as text because the file is set to give booleans as numbers, so the buffer
    // starts with '1' for true.
    return type == SourceType::Boolean || type == SourceType::Text || type == SourceType::Memo ||
           type == SourceType::Numeric || type == SourceType::Guid;
}

// memcpy avoids an unaligned read from the page buffer; the value is then converted from
// little-endian to the host's byte order.
template <typename T> T littleEndianAt(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return qFromLittleEndian(value);
}

class AccessTable : public SourceTable
{
public:
    AccessTable(MdbTableDef* table, MdbHandle* mdb, const QString& path)
        : m_table(table), m_mdb(mdb), m_path(path)
    {
        const QString name = QString::fromUtf8(m_table->name);
        // The column array must exist and match num_cols, because g_ptr_array_index below does not
        // check its bounds.
        if (!mdb_read_columns(m_table) || !m_table->columns || m_table->columns->len != m_table->num_cols)
            throw DamagedFileError(
                path, QStringLiteral("the columns of the table \"%1\" cannot be read").arg(name));
        mdb_rewind_table(m_table); // resets the read position; always gives 0
        // Both lists are sized once, before binding. libmdb keeps the pointers to each buffer and
        // to each length, so neither list may be resized afterwards.
        m_buffers.resize(m_table->num_cols);
        m_lengths.assign(m_table->num_cols, 0);
        for (unsigned int i = 0; i < m_table->num_cols; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
            if (!column)
                throw DamagedFileError(
                    path, QStringLiteral("a column of the table \"%1\" cannot be read").arg(name));
            SourceColumn source;
            source.name = QString::fromUtf8(column->name);
            source.type = sourceTypeOf(column->col_type);
            source.size = column->col_size;
            // Jet 4 and ACE keep text sizes in bytes of UTF-16.
            if (source.type == SourceType::Text && m_mdb->f->jet_version != MDB_VER_JET3)
                source.size /= 2;
            source.autoKey = column->is_long_auto != 0;
            m_columns.append(source);
            m_raw.append(column);
            if (readsAsText(source.type)) {
                m_buffers[i] = QByteArray(qsizetype(BindSize), Qt::Uninitialized);
                // libmdb numbers columns from 1, hence i + 1.
                if (mdb_bind_column(m_table, int(i) + 1, m_buffers[i].data(), &m_lengths[i]) < 0)
                    throw DamagedFileError(
                        path, QStringLiteral("the column \"%1\" of the table \"%2\" cannot be read")
                                  .arg(source.name, name));
            }
        }
    }

    ~AccessTable() override { mdb_free_tabledef(m_table); }

    QString name() const override { return QString::fromUtf8(m_table->name); }
    const QList<SourceColumn>& columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_table->num_rows; }

    bool next(QList<QVariant>& values) override
    {
        if (!mdb_fetch_row(m_table))
            return false;
        values.resize(m_columns.size());
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const SourceType type = m_columns.at(i).type;
            if (readsAsText(type)) {
                values[i] = textValue(type, m_buffers.at(i), m_lengths[size_t(i)]);
                continue;
            }
            const MdbColumn* column = m_raw.at(i);
            if (column->cur_value_len <= 0) {
                values[i] = QVariant();
                continue;
            }
            // Types that isConvertible rejects get an UnconvertibleValue marker instead of NULL,
            // so they stay distinct from a missing value.
            if (!isConvertible(type)) {
                values[i] = QVariant::fromValue(UnconvertibleValue{});
                continue;
            }
            // A value must lie within the page it was read from and be as long as its type.
            const int size = fixedSize(type);
            // Example: an Integer, which is 2 bytes, starting at the last byte of the page buffer
            // would read one byte past it, so it throws instead.
            if (column->cur_value_start < 0 || column->cur_value_len < size ||
                size_t(column->cur_value_start) + size_t(size) > sizeof m_mdb->pg_buf)
                throw DamagedFileError(m_path, QStringLiteral("a value of the column \"%1\" of the table "
                                                              "\"%2\" lies outside its page")
                                                   .arg(m_columns.at(i).name, name()));
            const unsigned char* bytes = m_mdb->pg_buf + column->cur_value_start;
            values[i] = fixedValue(type, bytes);
        }
        return true;
    }

private:
    static QVariant textValue(SourceType type, const QByteArray& buffer, int length)
    {
        if (type == SourceType::Boolean)
            return QVariant(buffer.at(0) == '1');
        // libmdb gives an empty text for NULL and for an empty text alike: both become NULL.
        if (length <= 0)
            return QVariant();
        return QVariant(QString::fromUtf8(buffer.constData(), length));
    }

    static QVariant fixedValue(SourceType type, const unsigned char* bytes)
    {
        switch (type) {
        case SourceType::Byte:
            return QVariant(int(bytes[0]));
        case SourceType::Integer:
            return QVariant(int(littleEndianAt<qint16>(bytes)));
        case SourceType::LongInteger:
            return QVariant(int(littleEndianAt<qint32>(bytes)));
        case SourceType::BigInt:
            return QVariant(qlonglong(littleEndianAt<qint64>(bytes)));
        case SourceType::Currency:
            // Currency is stored as a 64-bit integer in ten-thousandths; 123456 becomes 12.3456.
            return QVariant(double(littleEndianAt<qint64>(bytes)) / 10000.0);
        case SourceType::Single:
            // The const_cast only meets libmdb's non-const parameter. The offset is 0 because
            // bytes already points at the value.
            return QVariant(double(mdb_get_single(const_cast<unsigned char*>(bytes), 0)));
        case SourceType::Double:
            return QVariant(mdb_get_double(const_cast<unsigned char*>(bytes), 0));
        case SourceType::DateTime: {
            const QDateTime date = accessDateTime(mdb_get_double(const_cast<unsigned char*>(bytes), 0));
            // Dates outside the years 100 to 9999 become NULL rather than an invalid date.
            return date.isValid() ? QVariant(date) : QVariant();
        }
        default:
            return QVariant();
        }
    }

    MdbTableDef* m_table;
    MdbHandle* m_mdb;
    QString m_path;
    QList<SourceColumn> m_columns;
    QList<MdbColumn*> m_raw;
    QList<QByteArray> m_buffers;
    // A std::vector of int, because mdb_bind_column takes an int pointer for each length.
    std::vector<int> m_lengths;
};

} // namespace

struct AccessFile::Private
{
    MdbHandle* mdb = nullptr;
    QString path;
    QStringList tables;
};

AccessFile::AccessFile(const QString& path) : d(std::make_unique<Private>())
{
    d->path = path;
    const QFileInfo info(path);
    // A missing path gets a plain error, kept apart from an existing file that libmdb cannot open.
    if (!info.isFile())
        throw ImportError(QStringLiteral("The Access file \"%1\" does not exist.").arg(path));
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw NotAccessFileError(path);
    if (!d->mdb->f) {
        // A constructor that throws does not run the destructor, so the handle is closed here
        // before throwing.
        mdb_close(d->mdb);
        d->mdb = nullptr;
        throw NotAccessFileError(path);
    }
    // Must equal the size of the buffers AccessTable allocates, so libmdb writes at most BindSize
    // bytes into each.
    mdb_set_bind_size(d->mdb, BindSize);
    mdb_set_boolean_fmt_numbers(d->mdb);
    // The catalog count must match the array, so the loops below can index the array without a
    // bound check.
    if (!mdb_read_catalog(d->mdb, MDB_TABLE) || !d->mdb->catalog ||
        d->mdb->catalog->len != d->mdb->num_catalog) {
        mdb_close(d->mdb);
        d->mdb = nullptr;
        throw DamagedFileError(path, QStringLiteral("the list of its tables cannot be read"));
    }
    for (unsigned int i = 0; i < d->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        // System tables are left out: tableNames gives only user tables, while openTable searches
        // every table entry.
        if (entry && entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            d->tables.append(QString::fromUtf8(entry->object_name));
    }
}

AccessFile::~AccessFile()
{
    if (d->mdb)
        mdb_close(d->mdb);
}

QString AccessFile::formatName() const
{
    switch (d->mdb->f->jet_version) {
    case MDB_VER_JET3:
        return QStringLiteral("Jet 3");
    case MDB_VER_JET4:
        return QStringLiteral("Jet 4");
    default:
        return QStringLiteral("ACE");
    }
}

QStringList AccessFile::tableNames() const
{
    return d->tables;
}

std::unique_ptr<SourceTable> AccessFile::openTable(const QString& name)
{
    // The first table entry with the name is used, and the names are compared exactly, case
    // included.
    for (unsigned int i = 0; i < d->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (!entry || entry->object_type != MDB_TABLE || QString::fromUtf8(entry->object_name) != name)
            continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (!table)
            throw DamagedFileError(d->path, QStringLiteral("the table \"%1\" cannot be read").arg(name));
        // The table definition is freed with the reader, also when the reader cannot be made.
        try {
            // The AccessTable constructor can throw after the definition was read, and no
            // destructor runs then, so the catch frees the definition.
            return std::make_unique<AccessTable>(table, d->mdb, d->path);
        } catch (...) {
            mdb_free_tabledef(table);
            throw;
        }
    }
    throw ImportError(QStringLiteral("The Access file has no table \"%1\".").arg(name));
}
