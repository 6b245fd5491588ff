#pragma once

#include "import/TableSource.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// The framed format in which the Access reader process hands a file's tables to the importer over a
// pipe. Each frame is a kind byte, the payload's length (4 bytes, little-endian) and the payload.
// Numbers are little-endian, texts are a 4-byte length and UTF-8. The reader of frames trusts
// nothing: every length is checked against what is left, and a frame that does not parse is an error.
namespace frames {

enum class Kind : quint8
{
    Opened = 1, // format name, then the user tables' names
    Table = 2,  // name, row count, columns (name, type, size, auto key)
    Row = 3,    // one value per column of the table
    TableEnd = 4,
    Failed = 5,    // what went wrong, in plain words; the reader stops after it
    NotAccess = 6, // the file is not an Access database at all
    Finished = 7,  // every wanted table has been sent
};

// The largest payload a frame may have: a row of many long memos fits.
constexpr quint32 MaxPayload = 96u * 1024u * 1024u;
constexpr int HeaderSize = 5;

QByteArray frame(Kind kind, const QByteArray& payload);

QByteArray openedPayload(const QString& format, const QStringList& tables);
QByteArray tablePayload(const QString& name, qint64 rowCount, const QList<SourceColumn>& columns);
QByteArray rowPayload(const QList<QVariant>& values);
QByteArray textPayload(const QString& text);

// The parsed forms; nothing when the payload is malformed.
struct Opened
{
    QString format;
    QStringList tables;
};
struct TableHeader
{
    QString name;
    qint64 rowCount = 0;
    QList<SourceColumn> columns;
};
std::optional<Opened> parseOpened(const QByteArray& payload);
std::optional<TableHeader> parseTable(const QByteArray& payload);
// Fills values (resized to the row's count) and gives false when the payload is malformed.
bool parseRow(const QByteArray& payload, QList<QVariant>& values);
std::optional<QString> parseText(const QByteArray& payload);

} // namespace frames
