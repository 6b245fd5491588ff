#pragma once

// Spreadsheets written by the programs, read back as a spreadsheet program would read them: CSV by
// RFC 4180, .xlsx through tests/support/xlsx_cells.py (Python's zipfile and XML parser).

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace SpreadsheetReadBack {

struct Csv
{
    bool byteOrderMark = false;
    bool crlfOnly = true; // every line break outside quotes is CR LF
    QList<QStringList> rows;
};

inline Csv readCsv(const QString& path)
{
    QFile file(path);
    Csv csv;
    if (!file.open(QIODevice::ReadOnly))
        return csv;
    QByteArray bytes = file.readAll();
    csv.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    if (csv.byteOrderMark)
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = fieldStarted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\n' || i + 1 >= text.size() || text.at(i + 1) != u'\n')
                csv.crlfOnly = false;
            if (c == u'\r')
                ++i;
            row.append(field);
            csv.rows.append(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        csv.rows.append(row);
    }
    return csv;
}

// {"sheets": [{"name", "rows": [[{"type", "value", "format"} or null, ...]]}]}; an empty object when the
// file cannot be read as a workbook (with the reader's complaint in `error`).
inline QJsonObject readXlsx(const QString& path, QString* error = nullptr)
{
    QProcess reader;
    reader.start(QStringLiteral("python3"), {QStringLiteral(CORVANE_XLSX_READER), path});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(reader.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

inline QJsonArray sheetRows(const QJsonObject& book, int sheet)
{
    return book.value(QStringLiteral("sheets"))
        .toArray()
        .at(sheet)
        .toObject()
        .value(QStringLiteral("rows"))
        .toArray();
}

// A cell's text as it reads: a text as it is, a number in plain decimal, empty for no cell.
inline QString cellText(const QJsonArray& rows, int row, int column)
{
    const QJsonValue cell = rows.at(row).toArray().at(column);
    if (!cell.isObject())
        return {};
    const QJsonValue value = cell.toObject().value(QStringLiteral("value"));
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15)
           : value.isBool() ? (value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                            : value.toString();
}

} // namespace SpreadsheetReadBack
