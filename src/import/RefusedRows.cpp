/*
 * Writes refused rows as CSV into a staged file and moves that file beside the roll at the end.
 * add opens the file at the first refused row, writes a heading whenever the table changes and one
 * line per row through csvLine and csvField, and commit renames the finished file to a free name
 * next to the roll.
 */
#include "import/RefusedRows.h"

#include "import/ImportError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QByteArray csvField(const QString& text)
{
    QString field = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe is added before quoting, so =1,2 becomes '=1,2 and then, since it holds a
    // comma, is quoted whole.
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled: a"b is written as "a""b".
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field.toUtf8();
}

namespace {

QByteArray csvLine(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += ',';
        line += csvField(fields.at(i));
    }
    return line + "\r\n";
}

QString freeName(const QString& rollPath)
{
    const QFileInfo roll(rollPath);
    const QString base = roll.dir().filePath(roll.completeBaseName() + QStringLiteral("-refused"));
    QString path = base + QStringLiteral(".csv");
    // For roll /x/club.db the first name tried is /x/club-refused.csv, then /x/club-refused-2.csv,
    // then -3 and so on, until one does not exist.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1-%2.csv").arg(base).arg(n);
    return path;
}

} // namespace

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::Double:
        // Fifteen significant digits, so 0.1 is written as 0.1 rather than with binary rounding
        // showing.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

RefusedRows::RefusedRows(const QString& rollPath, const QString& stagedPath)
    : m_rollPath(rollPath), m_path(freeName(rollPath)), m_stagedPath(stagedPath)
{}

RefusedRows::~RefusedRows() = default;

void RefusedRows::add(const QString& table, const QList<SourceColumn>& columns, const QList<QVariant>& values,
                      const QString& reason)
{
    // The file is created only at the first refused row, so an import with none leaves no file and
    // commit does nothing.
    if (!m_file) {
        m_file = std::make_unique<QFile>(m_stagedPath);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ImportError(QStringLiteral("The refused-rows file \"%1\" cannot be written: %2")
                                  .arg(m_stagedPath, m_file->errorString()));
        m_file->write("\xEF\xBB\xBF"); // lets spreadsheet programs see UTF-8
    }
    // Rows arrive table by table, so comparing with the last table gives one heading per table.
    if (table != m_lastTable) {
        QStringList heading{QStringLiteral("Table"), QStringLiteral("Reason")};
        for (const SourceColumn& column : columns)
            heading.append(column.name);
        m_file->write(csvLine(heading));
        m_lastTable = table;
    }
    QStringList fields{table, reason};
    for (const QVariant& value : values)
        fields.append(valueText(value));
    m_file->write(csvLine(fields));
    ++m_count;
}

void RefusedRows::commit()
{
    if (!m_file)
        return;
    const bool written = m_file->flush() && m_file->error() == QFileDevice::NoError;
    m_file->close();
    // The name was chosen at construction; if it has been taken since, a new free name is chosen,
    // because QFile::rename does not overwrite an existing file.
    if (QFileInfo::exists(m_path))
        m_path = freeName(m_rollPath);
    if (!written || !QFile::rename(m_stagedPath, m_path))
        throw ImportError(QStringLiteral("The refused-rows file \"%1\" cannot be written.").arg(m_path));
}
