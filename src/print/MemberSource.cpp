#include "print/MemberSource.h"

#include "database/Query.h"

#include <QDateTime>

namespace {

const QDate DayZero(1899, 12, 30);

QString joined(const QStringList& parts, QStringView separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept.append(part.trimmed());
    return kept.join(separator);
}

} // namespace

MemberSource::MemberSource(const Query& query)
    : m_query(query), m_first(query.fieldIndex(QStringLiteral("Firstname"))),
      m_last(query.fieldIndex(QStringLiteral("LastName"))),
      m_address(query.fieldIndex(QStringLiteral("Address"))),
      m_town(query.fieldIndex(QStringLiteral("Town"))), m_state(query.fieldIndex(QStringLiteral("State"))),
      m_zip(query.fieldIndex(QStringLiteral("Zip")))
{}

int MemberSource::rowCount() const
{
    return m_query.isOpen() ? m_query.recordCount() : 0;
}

QString MemberSource::text(int row, int column) const
{
    return column < 0 ? QString() : displayText(m_query.value(row, column)).trimmed();
}

QString MemberSource::townLine(int row) const
{
    return joined({text(row, m_town), joined({text(row, m_state), text(row, m_zip)}, u" ")}, u", ");
}

int MemberSource::columnOf(const QString& field) const
{
    const auto found = m_columns.constFind(field);
    if (found != m_columns.constEnd())
        return *found;
    int column = m_query.fieldIndex(field);
    if (column < 0) {
        const auto is = [&](const char* name) {
            return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        column = is("Name")           ? Name
                 : is("FullName")     ? FullName
                 : is("AddressBlock") ? AddressBlock
                 : is("AddressLine")  ? AddressLine
                                      : Unknown;
    }
    m_columns.insert(field, column);
    return column;
}

QVariant MemberSource::value(int row, const QString& field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const int column = columnOf(field);
    if (column >= 0) {
        const QVariant& v = m_query.value(row, column);
        if ((v.metaType().id() == QMetaType::QDateTime && v.toDateTime().date() == DayZero) ||
            (v.metaType().id() == QMetaType::QDate && v.toDate() == DayZero))
            return {};
        return v;
    }
    switch (column) {
    case Name:
        return joined({text(row, m_last), text(row, m_first)}, u", ");
    case FullName:
        return joined({text(row, m_first), text(row, m_last)}, u" ");
    case AddressBlock:
        return joined(
            {joined({text(row, m_first), text(row, m_last)}, u" "), text(row, m_address), townLine(row)},
            u"\n");
    case AddressLine:
        return joined({text(row, m_address), townLine(row)}, u", ");
    default:
        return {};
    }
}
