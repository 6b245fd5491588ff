#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <span>

class ReplacingFile;

enum class SheetFormat
{
    Csv,
    Xlsx,
};

// The spreadsheet format a file name asks for by its extension (.csv, .xlsx, in any case); none for
// any other name.
std::optional<SheetFormat> sheetFormatFor(const QString& path);

// Writes rows of typed values as a spreadsheet, sheet by sheet and row by row, holding no more than a
// row. Values come as a report's rows give them: text, whole and decimal numbers, yes/no, dates
// (QDate, or QDateTime whose date and time of day are the value), or null for an empty cell.
// Failures throw CorvaneError.
class SheetWriter
{
public:
    virtual ~SheetWriter() = default;
    // Starts a sheet with its heading row. A format of one sheet takes only one.
    virtual void startSheet(const QString& name, const QStringList& headings) = 0;
    virtual void writeRow(std::span<const QVariant> values) = 0;
    // Completes the content in the file; the caller then commits the file.
    virtual void finish() = 0;
    // Whether the format holds more than one sheet.
    virtual bool holdsSheets() const = 0;
};

// A writer of the format into `file`'s temporary file.
std::unique_ptr<SheetWriter> makeSheetWriter(SheetFormat format, ReplacingFile& file);

// A text cell that a spreadsheet program would take as a formula (it starts with = + - @, a tab or a
// carriage return) gets a leading apostrophe, so it shows as the text it is.
QString neutralisedFormula(const QString& text);
