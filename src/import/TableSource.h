#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The kinds of column an Access table holds, as the import needs to tell them apart.
enum class SourceType
{
    Boolean, // yes/no: read as bool, never NULL
    Byte,    // 8-bit unsigned integer
    Integer, // 16-bit integer
    LongInteger,
    Currency, // read as double (four decimal places)
    Single,
    Double,
    DateTime,   // read as QDateTime, time of day kept
    Text,       // up to 255 characters
    Memo,       // long text
    Numeric,    // decimal: read as its text
    Guid,       // replication id: read as text "{...}"
    BigInt,     // "Large Number": 64-bit integer
    Binary,     // binary and OLE objects: not converted
    Attachment, // attachments and multi-valued fields: not converted
    Other,      // kinds the reader does not know: not converted
};

QString sourceTypeName(SourceType type);

struct SourceColumn
{
    QString name;
    SourceType type = SourceType::Other;
    int size = 0;         // characters for text, bytes otherwise
    bool autoKey = false; // an AutoNumber column
};

// A value the file holds but the reader cannot convert (OLE objects, attachments, ...): the import
// counts these and never takes them for NULL.
struct UnconvertibleValue
{
    bool operator==(const UnconvertibleValue&) const = default;
};
Q_DECLARE_METATYPE(UnconvertibleValue)

inline bool isUnconvertible(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<UnconvertibleValue>();
}

// The column types whose values come as UnconvertibleValue.
inline bool isConvertible(SourceType type)
{
    return type != SourceType::Binary && type != SourceType::Attachment && type != SourceType::Other;
}

// The rows of one table, read front to back.
class SourceTable
{
public:
    virtual ~SourceTable() = default;
    virtual QString name() const = 0;
    virtual const QList<SourceColumn>& columns() const = 0;
    // The number of rows the table says it holds.
    virtual qint64 rowCount() const = 0;
    // Fills values (one per column: NULL as a null QVariant) and gives false after the last row.
    virtual bool next(QList<QVariant>& values) = 0;
};

// A file (or a stand-in for one) of named tables.
class TableSource
{
public:
    virtual ~TableSource() = default;
    // The user tables, in the file's order.
    virtual QStringList tableNames() const = 0;
    // Raises CorvaneError for a name the source does not hold.
    virtual std::unique_ptr<SourceTable> openTable(const QString& name) = 0;
};
