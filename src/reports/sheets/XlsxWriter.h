#pragma once

#include "reports/sheets/SheetWriter.h"

#include <QByteArray>
#include <QStringEncoder>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An Excel workbook through libxlsxwriter in its constant-memory mode: each row goes to the sheet's
// temporary file as it is written, so a sheet of a million rows takes no more memory than one of ten.
// Dates are date cells shown as YYYY-MM-DD (with the time of day when it is not midnight), numbers
// are number cells, yes/no are boolean cells, text is text (never a formula).
class XlsxWriter : public SheetWriter
{
public:
    explicit XlsxWriter(ReplacingFile& file);
    ~XlsxWriter() override;

    void startSheet(const QString& name, const QStringList& headings) override;
    void writeRow(std::span<const QVariant> values) override;
    void finish() override;
    bool holdsSheets() const override { return true; }

private:
    void setCellText(const QString& text);
    void check(int error) const;

    ReplacingFile& m_file;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_heading = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    quint32 m_row = 0;
    QByteArray m_utf8; // the text of the cell being written, ended by a NUL
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QStringList m_sheetNames;
    std::vector<quint32> m_rowsPerSheet; // the rows given a cell, which the sheet holds
};
