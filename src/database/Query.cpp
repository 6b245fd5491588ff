/*
 * Query keeps bound values as name and value pairs until a run. Each open, execute or forEachRow
 * closes the query, reopens a lost connection, and hands the text and bindings to the connection's
 * engine. The engine's result fills the field names, one flat list of values and its column count.
 * A value is found at row times column count plus column, and names are matched without regard to
 * case. The free functions give a stored date as text, or as a UTC QDateTime, without converting
 * its fields.
 */
#include "database/Query.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/RollEngine.h"

Query::Query(Connection& connection, const QString& sql) : m_connection(connection), m_sql(sql) {}

void Query::setSql(const QString& sql)
{
    // Closing first drops rows read under the old text, so none is read as if it came from the new
    // statement.
    close();
    m_sql = sql;
    m_bindings.clear();
}

void Query::bindText(const QString& name, const QString& value)
{
    // A null QString would be stored as NULL; an empty box is an empty text.
    m_bindings.append({name, value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value)});
}

void Query::bindInteger(const QString& name, qint32 value)
{
    m_bindings.append({name, QVariant(value)});
}

void Query::bindDateTime(const QString& name, const QDateTime& value)
{
    m_bindings.append({name, QVariant(value)});
}

void Query::bindDate(const QString& name, const QDate& value)
{
    m_bindings.append({name, QVariant(value)});
}

void Query::bindBoolean(const QString& name, bool value)
{
    m_bindings.append({name, QVariant(value)});
}

void Query::open()
{
    run(true);
}

void Query::execute()
{
    run(false);
}

void Query::forEachRow(const std::function<bool(const QVariantList&)>& row)
{
    run(false, &row);
}

void Query::close()
{
    m_open = false;
    m_values.clear();
    m_fieldNames.clear();
    m_columnCount = 0;
    m_row = 0;
}

void Query::run(bool keepRows, const std::function<bool(const QVariantList&)>* sink)
{
    // Clearing before the run, and again when the engine throws, leaves no rows of an earlier run
    // behind after a failure.
    close();
    m_connection.reopenIfLost();
    if (!m_connection.isOpen())
        throw m_connection.notOpenError();
    // The field names are known by the first row, so that the sink may read them.
    const StatementRowSink rows = [this, sink](const QStringList& names, const QVariantList& row) {
        if (m_fieldNames.isEmpty())
            m_fieldNames = names;
        return (*sink)(row);
    };
    StatementRun result;
    try {
        result = m_connection.engine().run(m_sql, m_bindings, keepRows, sink ? &rows : nullptr);
    } catch (...) {
        close();
        throw;
    }
    m_fieldNames = std::move(result.fieldNames);
    m_columnCount = result.columnCount;
    m_values = std::move(result.values);
    m_rowsAffected = result.rowsAffected;
    m_lastInsertId = result.lastInsertId;
    // Only open() keeps rows. After execute or forEachRow the query stays closed, though
    // rowsAffected and lastInsertId can still be read.
    m_open = keepRows;
    m_row = 0;
}

int Query::fieldIndex(const QString& name) const
{
    for (int column = 0; column < m_fieldNames.size(); ++column) {
        // Scans in column order, so when two columns share a name the first wins; -1 reports none.
        if (m_fieldNames.at(column).compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QVariant Query::value(int row, const QString& name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return value(row, column);
}

QVariant Query::field(const QString& name) const
{
    if (!m_open)
        throw DatabaseError(QStringLiteral("Cannot read the field '%1': the query is not open.").arg(name));
    if (eof())
        throw DatabaseError(QStringLiteral("Cannot read the field '%1': there is no current row.").arg(name));
    return value(m_row, name);
}

QString Query::fieldText(const QString& name) const
{
    return displayText(field(name));
}

QString displayText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    // A date shows in its stored form rather than a locale format or a time-zone conversion.
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return storedDateText(date.date(), date.time());
    }
    return value.toString();
}

QDateTime storedDateTime(const QDate& date, const QTime& time)
{
    // UTC has no gaps and no repeated hours: every calendar date and time of day is one valid value.
    return QDateTime(date, time, Qt::UTC);
}

QString storedDateText(const QDate& date, const QTime& time)
{
    // An invalid time counts as midnight: 2024-04-26 with no valid time gives
    // 2024-04-26T00:00:00.000.
    return date.toString(Qt::ISODate) + QLatin1Char('T') +
           (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss.zzz"));
}
