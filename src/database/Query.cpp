#include "database/Query.h"

#include "common/Errors.h"
#include "database/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace {

enum class ColumnKind
{
    AsStored,
    DateTime,
    Boolean,
};

ColumnKind kindOfDeclaredType(const char* declaredType)
{
    if (!declaredType)
        return ColumnKind::AsStored;
    const QByteArray type = QByteArray(declaredType).toUpper();
    if (type.contains("DATE") || type.contains("TIME"))
        return ColumnKind::DateTime;
    if (type.contains("BOOL") || type == "BIT")
        return ColumnKind::Boolean;
    return ColumnKind::AsStored;
}

sqlite3_stmt* statementHandle(const QSqlQuery& query)
{
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(h.constData());
    return nullptr;
}

QDateTime parseStoredDate(const QString& text)
{
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    return value;
}

QVariant convert(const QVariant& stored, ColumnKind kind)
{
    if (stored.isNull())
        return QVariant();
    switch (kind) {
    case ColumnKind::DateTime:
        if (stored.typeId() == QMetaType::QString) {
            const QDateTime date = parseStoredDate(stored.toString());
            return date.isValid() ? QVariant(date) : stored;
        }
        return stored;
    case ColumnKind::Boolean:
        return QVariant(stored.toBool());
    case ColumnKind::AsStored:
        if (stored.typeId() == QMetaType::LongLong) {
            const qlonglong number = stored.toLongLong();
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                return QVariant(int(number));
        }
        return stored;
    }
    return stored;
}

QString errorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

} // namespace

Query::Query(Connection& connection, const QString& sql) : m_connection(connection), m_sql(sql) {}

void Query::setSql(const QString& sql)
{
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

void Query::close()
{
    m_open = false;
    m_values.clear();
    m_fieldNames.clear();
    m_fieldByLowerName.clear();
    m_columnCount = 0;
    m_row = 0;
}

void Query::run(bool keepRows)
{
    close();
    if (!m_connection.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));

    QSqlQuery query(m_connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(m_sql))
        throw DatabaseError(errorText(query.lastError()));
    for (const auto& [name, value] : m_bindings)
        query.bindValue(QLatin1Char(':') + name, value);
    if (!query.exec())
        throw DatabaseError(errorText(query.lastError()));

    m_rowsAffected = query.numRowsAffected();
    m_lastInsertId = query.lastInsertId().toLongLong();
    if (!keepRows) {
        query.finish();
        return;
    }

    const QSqlRecord record = query.record();
    m_columnCount = record.count();
    QList<ColumnKind> kinds(m_columnCount, ColumnKind::AsStored);
    sqlite3_stmt* statement = statementHandle(query);
    for (int column = 0; column < m_columnCount; ++column) {
        const QString name = record.fieldName(column);
        m_fieldNames.append(name);
        m_fieldByLowerName.insert(name.toLower(), column);
        if (statement)
            kinds[column] = kindOfDeclaredType(sqlite3_column_decltype(statement, column));
    }
    while (query.next()) {
        for (int column = 0; column < m_columnCount; ++column)
            m_values.append(convert(query.value(column), kinds[column]));
    }
    if (query.lastError().isValid())
        throw DatabaseError(errorText(query.lastError()));
    query.finish();
    m_open = true;
    m_row = 0;
}

int Query::fieldIndex(const QString& name) const
{
    return m_fieldByLowerName.value(name.toLower(), -1);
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
    return value.toString();
}
