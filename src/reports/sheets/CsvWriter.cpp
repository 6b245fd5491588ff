/*
 * Turns rows of typed values into CSV text in a byte buffer that goes to the ReplacingFile in
 * pieces of about 64 KiB. startSheet writes the heading row once, each writeRow formats its values
 * and ends the row, and finish writes out what is left. Every field passes through addField, which
 * adds the separator and any quoting, and then appendUtf8, which encodes the text straight into
 * the buffer.
 */
#include "reports/sheets/CsvWriter.h"

#include "core/Errors.h"
#include "reports/sheets/ReplacingFile.h"

#include <QDate>
#include <QDateTime>

namespace {

// Once a row end leaves 65536 bytes or more in the buffer, the buffer is written out.
constexpr qsizetype kFlushAt = 1 << 16;

// Floating values get the shortest text that reads back as the same value, so 0.1 stays 0.1; whole
// numbers take QVariant's own text.
QString numberText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

} // namespace

CsvWriter::CsvWriter(ReplacingFile& file) : m_file(file)
{
    // Room for a full buffer plus part of the row that crosses the flush size, so the buffer
    // rarely has to grow.
    m_buffer.reserve(kFlushAt + 4096);
    // Put in before anything else, so the first flush starts the file with it.
    m_buffer.append("\xEF\xBB\xBF");
}

void CsvWriter::startSheet(const QString&, const QStringList& headings)
{
    // The sheet name is not used, and a second sheet throws because the file holds only one table.
    if (m_started)
        throw CorvaneError(
            QStringLiteral("A CSV file holds one table; write the whole roll as an .xlsx workbook."));
    m_started = true;
    for (const QString& heading : headings)
        addField(neutralisedFormula(heading));
    endRow();
}

void CsvWriter::writeRow(std::span<const QVariant> values)
{
    for (const QVariant& value : values) {
        if (!value.isValid() || value.isNull()) {
            addField({});
            continue;
        }
        // Numbers skip neutralisedFormula, so a negative such as -5 is written without an
        // apostrophe.
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            addField(numberText(value));
            break;
        case QMetaType::Bool:
            addField(value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            break;
        case QMetaType::QDate:
            addField(value.toDate().toString(Qt::ISODate));
            break;
        case QMetaType::QDateTime: {
            const QDateTime dateTime = value.toDateTime();
            QString text = dateTime.date().toString(Qt::ISODate);
            // A value at midnight is written as its date alone.
            if (dateTime.time() != QTime(0, 0))
                text += u' ' + dateTime.time().toString(QStringLiteral("HH:mm:ss"));
            addField(text);
            break;
        }
        default:
            // Any other type is written as its text, and text that looks like a formula gets a
            // leading apostrophe.
            addField(neutralisedFormula(value.toString()));
            break;
        }
    }
    endRow();
}

void CsvWriter::finish()
{
    // Only writes out the buffer; the caller commits the file.
    flush();
}

void CsvWriter::addField(const QString& text)
{
    if (!m_firstField)
        m_buffer.append(',');
    m_firstField = false;
    bool quoted = false;
    // A field is quoted only when it holds a comma, a quote, CR or LF; for example He said "hi"
    // becomes "He said ""hi""".
    for (const QChar c : text)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
            quoted = true;
            break;
        }
    if (!quoted) {
        appendUtf8(text);
        return;
    }
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    m_buffer.append('"');
    appendUtf8(doubled);
    m_buffer.append('"');
}

void CsvWriter::appendUtf8(QStringView text)
{
    const qsizetype at = m_buffer.size();
    // Grows the buffer by the encoder's worst case, encodes in place, then cuts the buffer back to
    // where the encoding ended.
    m_buffer.resize(at + m_encoder.requiredSpace(text.size()));
    char* end = m_encoder.appendToBuffer(m_buffer.data() + at, text);
    m_buffer.resize(end - m_buffer.constData());
}

void CsvWriter::endRow()
{
    m_buffer.append("\r\n");
    m_firstField = true;
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void CsvWriter::flush()
{
    m_file.write(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0); // keeps its room
}
