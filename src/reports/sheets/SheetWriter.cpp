/*
 * Picks the spreadsheet format from a file name, makes the writer for that format, and turns
 * formula-like text into plain text for both writers.
 */
#include "reports/sheets/SheetWriter.h"

#include "reports/sheets/CsvWriter.h"
#include "reports/sheets/XlsxWriter.h"

std::optional<SheetFormat> sheetFormatFor(const QString& path)
{
    // The match ignores case, so report.CSV gives Csv.
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return SheetFormat::Csv;
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return SheetFormat::Xlsx;
    return std::nullopt;
}

std::unique_ptr<SheetWriter> makeSheetWriter(SheetFormat format, ReplacingFile& file)
{
    if (format == SheetFormat::Csv)
        return std::make_unique<CsvWriter>(file);
    // Any format other than Csv gets the workbook writer.
    return std::make_unique<XlsxWriter>(file);
}

QString neutralisedFormula(const QString& text)
{
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        // For example, =SUM(A1) becomes '=SUM(A1); empty text is returned as it is.
        return u'\'' + text;
    default:
        return text;
    }
}
