#include "reports/sheets/XlsxWriter.h"

#include "core/Errors.h"
#include "reports/sheets/ReplacingFile.h"
#include "reports/sheets/WorkbookCheck.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

namespace {

// Excel's limits: characters in a cell, rows in a sheet (the heading row among them).
constexpr qsizetype kMaxCellText = 32767;
constexpr quint32 kMaxRows = LXW_ROW_MAX;

// A sheet's name as Excel takes it: at most 31 characters, none of []:*?/\, not blank, and unique
// within the workbook without regard to case.
QString sheetName(const QString& wanted, const QStringList& taken)
{
    QString name = wanted;
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    name = name.trimmed();
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    name.truncate(LXW_SHEETNAME_MAX);
    QString unique = name;
    for (int n = 2; taken.contains(unique, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = name.left(LXW_SHEETNAME_MAX - suffix.size()) + suffix;
    }
    return unique;
}

} // namespace

XlsxWriter::XlsxWriter(ReplacingFile& file) : m_file(file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE; // a sheet of a million wide rows may pass 4 GB unpacked
    const QByteArray path = QFile::encodeName(file.temporaryPath());
    m_workbook = workbook_new_opt(path.constData(), &options);
    if (!m_workbook)
        m_file.fail(QStringLiteral("the workbook could not be started"));
    m_heading = workbook_add_format(m_workbook);
    format_set_bold(m_heading);
    m_date = workbook_add_format(m_workbook);
    format_set_num_format(m_date, "yyyy-mm-dd");
    m_dateTime = workbook_add_format(m_workbook);
    format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
}

XlsxWriter::~XlsxWriter()
{
    // A workbook not finished is closed all the same, to free it; its file is removed with the
    // temporary file.
    if (m_workbook)
        workbook_close(m_workbook);
}

void XlsxWriter::startSheet(const QString& name, const QStringList& headings)
{
    const QString unique = sheetName(name, m_sheetNames);
    m_sheetNames.append(unique);
    m_sheet = workbook_add_worksheet(m_workbook, unique.toUtf8().constData());
    if (!m_sheet)
        m_file.fail(QStringLiteral("the sheet \"%1\" could not be added").arg(unique));
    m_row = 0;
    m_rowsPerSheet.push_back(headings.isEmpty() ? 0 : 1);
    worksheet_freeze_panes(m_sheet, 1, 0);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i),
                                   std::max<double>(10, headings.at(i).size() + 2), nullptr));
        setCellText(headings.at(i));
        worksheet_write_string(m_sheet, 0, lxw_col_t(i), m_utf8.constData(), m_heading);
    }
    m_row = 1;
}

void XlsxWriter::writeRow(std::span<const QVariant> values)
{
    if (m_row >= kMaxRows)
        throw CorvaneError(QStringLiteral("Cannot write %1: a sheet of a workbook holds at most %2 rows; "
                                          "write this list as a CSV file.")
                               .arg(m_file.target())
                               .arg(kMaxRows - 1));
    lxw_col_t column = 0;
    bool anyCell = false;
    for (const QVariant& value : values) {
        if (value.isValid() && !value.isNull()) {
            anyCell = true;
            switch (value.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                check(worksheet_write_number(m_sheet, m_row, column, value.toDouble(), nullptr));
                break;
            case QMetaType::Bool:
                check(worksheet_write_boolean(m_sheet, m_row, column, value.toBool() ? 1 : 0, nullptr));
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const bool withTime =
                    value.metaType().id() == QMetaType::QDateTime && value.toDateTime().time() != QTime(0, 0);
                const QDate date =
                    value.metaType().id() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
                const QTime time = withTime ? value.toDateTime().time() : QTime(0, 0);
                // Excel counts days from 1900; an earlier date is kept as its text.
                if (date.year() < 1900 || date.year() > 9999) {
                    setCellText(date.toString(Qt::ISODate));
                    check(worksheet_write_string(m_sheet, m_row, column, m_utf8.constData(), nullptr));
                    break;
                }
                lxw_datetime cell{date.year(), date.month(),  date.day(),
                                  time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
                check(
                    worksheet_write_datetime(m_sheet, m_row, column, &cell, withTime ? m_dateTime : m_date));
                break;
            }
            default:
                setCellText(value.toString());
                check(worksheet_write_string(m_sheet, m_row, column, m_utf8.constData(), nullptr));
                break;
            }
        }
        ++column;
    }
    if (anyCell)
        ++m_rowsPerSheet.back();
    ++m_row;
}

void XlsxWriter::finish()
{
    lxw_workbook* workbook = std::exchange(m_workbook, nullptr);
    errno = 0;
    const lxw_error error = workbook_close(workbook);
    // A failed write of the file is told in the system's words ("No space left on device").
    const int system = errno;
    if (error != LXW_NO_ERROR)
        m_file.fail(system ? QString::fromLocal8Bit(std::strerror(system))
                           : QString::fromUtf8(lxw_strerror(error)));
    if (const QString fault = workbookFault(m_file.temporaryPath(), m_rowsPerSheet); !fault.isEmpty())
        m_file.fail(fault);
}

// Puts the cell's text into m_utf8. libxlsxwriter writes a control character as Excel's escape
// "_xHHHH_", which a spreadsheet program turns back into the character, but leaves a text that holds
// such an escape as it is: its underscore is escaped ("_x005F_"), or the text would change when read.
// The two non-characters XML cannot carry become U+FFFD, and a text beyond Excel's limit is cut with
// an ellipsis.
void XlsxWriter::setCellText(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    bool plain = text.size() <= kMaxCellText;
    for (const QChar c : text)
        if (c == u'_' || c.unicode() >= 0xFFFE)
            plain = false;
    QString cell;
    if (!plain) {
        cell = text;
        cell.replace(escapeLike, QStringLiteral("_x005F_"));
        for (QChar& c : cell)
            if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                c = QChar(QChar::ReplacementCharacter);
        if (cell.size() > kMaxCellText) {
            cell.truncate(kMaxCellText - 1);
            if (cell.back().isHighSurrogate())
                cell.chop(1);
            cell += QChar(0x2026);
        }
    }
    const QStringView view = plain ? QStringView(text) : QStringView(cell);
    // Into the one buffer, which grows to the longest text and is not given back.
    m_utf8.resize(m_encoder.requiredSpace(view.size()) + 1);
    char* end = m_encoder.appendToBuffer(m_utf8.data(), view);
    *end = '\0';
}

void XlsxWriter::check(int error) const
{
    if (error != LXW_NO_ERROR)
        m_file.fail(QString::fromUtf8(lxw_strerror(lxw_error(error))));
}
