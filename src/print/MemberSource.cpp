/*
 * Supplies member rows to reports in two ways. MemberSource reads an open Query by row and field
 * name, and memberRowConverter builds a function that fills one statement row's values for a list
 * of field names. Both first map a field name to a real column, matched case-insensitively in the
 * converter, and otherwise to a negative Computed code. Both then share computedValue, which joins
 * trimmed column texts into names and addresses, and storedValue, which blanks dates of day zero.
 */
#include "print/MemberSource.h"

#include "database/Query.h"

#include <QDateTime>

namespace {

const QDate DayZero(1899, 12, 30);

// Each part is trimmed and blank parts are dropped before joining, so {"Smith", "  ", "Ann "}
// joined with ", " gives "Smith, Ann" and leaves no separator dangling.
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

namespace {

// The computed fields of a member's row, from a reader of its trimmed column texts.
enum Computed
{
    // The codes are negative so that one int can hold either a real column index (0 and up) or a
    // computed field; -1 marks a name that is neither.
    Name = -2,
    FullName = -3,
    AddressBlock = -4,
    AddressLine = -5,
    Unknown = -1,
};

int computedField(const QString& field)
{
    const auto is = [&](const char* name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    return is("Name")           ? Name
           : is("FullName")     ? FullName
           : is("AddressBlock") ? AddressBlock
           : is("AddressLine")  ? AddressLine
                                : Unknown;
}

struct AddressColumns
{
    int first;
    int last;
    int address;
    int town;
    int state;
    int zip;
};

// text maps a column index to its trimmed text, and a negative index (a column the row lacks)
// gives an empty string that joined then drops. For AddressLine, address "1 Main St", town
// "Springfield", state "IL" and an empty zip give "1 Main St, Springfield, IL".
template <typename Text> QVariant computedValue(int computed, const AddressColumns& c, Text text)
{
    const auto townLine = [&] {
        return joined({text(c.town), joined({text(c.state), text(c.zip)}, u" ")}, u", ");
    };
    switch (computed) {
    case Name:
        return joined({text(c.last), text(c.first)}, u", ");
    case FullName:
        return joined({text(c.first), text(c.last)}, u" ");
    case AddressBlock:
        return joined({joined({text(c.first), text(c.last)}, u" "), text(c.address), townLine()}, u"\n");
    case AddressLine:
        return joined({text(c.address), townLine()}, u", ");
    // Unknown (-1), and any other code, gives a null QVariant.
    default:
        return {};
    }
}

QVariant storedValue(const QVariant& v)
{
    // Only the date is compared, so a QDateTime on day zero reads as empty whatever its time of
    // day.
    if ((v.metaType().id() == QMetaType::QDateTime && v.toDateTime().date() == DayZero) ||
        (v.metaType().id() == QMetaType::QDate && v.toDate() == DayZero))
        return {};
    return v;
}

int indexIn(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

// Column indexes are found once, when the converter is made, and the returned function captures
// them by value. It assigns values[i] for each requested field, so values must already hold
// fields.size() entries. It always returns true.
RowConverter memberRowConverter(const QStringList& statementFields, const QStringList& fields)
{
    const AddressColumns address{indexIn(statementFields, QStringLiteral("Firstname")),
                                 indexIn(statementFields, QStringLiteral("LastName")),
                                 indexIn(statementFields, QStringLiteral("Address")),
                                 indexIn(statementFields, QStringLiteral("Town")),
                                 indexIn(statementFields, QStringLiteral("State")),
                                 indexIn(statementFields, QStringLiteral("Zip"))};
    QList<int> columns;
    for (const QString& field : fields) {
        const int column = indexIn(statementFields, field);
        // A field the statement lacks becomes its computed code, or -1 (Unknown) when the name is
        // not a computed one either.
        columns.append(column >= 0 ? column : computedField(field));
    }
    return [address, columns](const QVariantList& row, QVariantList& values) {
        const auto text = [&](int column) {
            return column < 0 ? QString() : displayText(row.at(column)).trimmed();
        };
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int column = columns.at(i);
            values[i] = column >= 0 ? storedValue(row.at(column)) : computedValue(column, address, text);
        }
        return true;
    };
}

QString MemberSource::text(int row, int column) const
{
    return column < 0 ? QString() : displayText(m_query.value(row, column)).trimmed();
}

// m_columns is mutable so this const lookup can keep its result the first time a name is asked
// for, including negative codes and unknown names.
int MemberSource::columnOf(const QString& field) const
{
    const auto found = m_columns.constFind(field);
    if (found != m_columns.constEnd())
        return *found;
    int column = m_query.fieldIndex(field);
    if (column < 0)
        column = computedField(field);
    m_columns.insert(field, column);
    return column;
}

QVariant MemberSource::value(int row, const QString& field) const
{
    // A row outside 0 to rowCount() - 1 gives a null value without touching the query. When the
    // query is not open, rowCount() is 0, so this covers every row.
    if (row < 0 || row >= rowCount())
        return {};
    const int column = columnOf(field);
    if (column >= 0)
        return storedValue(m_query.value(row, column));
    return computedValue(column, {m_first, m_last, m_address, m_town, m_state, m_zip},
                         [&](int c) { return text(row, c); });
}
