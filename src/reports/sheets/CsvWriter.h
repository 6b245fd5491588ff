#pragma once

#include "reports/sheets/SheetWriter.h"

#include <QByteArray>
#include <QStringEncoder>

// RFC 4180 text: UTF-8 with a byte-order mark (for spreadsheet programs that guess the encoding
// otherwise), fields separated by commas, rows ended by CR LF, a field quoted when it holds a comma,
// a quote or a line break, quotes doubled. Numbers in plain decimal with a point, dates as
// YYYY-MM-DD (with " hh:mm:ss" when the time of day is not midnight), yes/no as TRUE and FALSE, and
// text that would read as a formula neutralised.
class CsvWriter : public SheetWriter
{
public:
    explicit CsvWriter(ReplacingFile& file);

    void startSheet(const QString& name, const QStringList& headings) override;
    void writeRow(std::span<const QVariant> values) override;
    void finish() override;
    bool holdsSheets() const override { return false; }

private:
    void addField(const QString& text);
    void appendUtf8(QStringView text);
    void endRow();
    void flush();

    ReplacingFile& m_file;
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    bool m_started = false;
    bool m_firstField = true;
};
