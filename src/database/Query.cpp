#include "database/Query.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/ServerStatement.h"
#include "database/SqliteFile.h"

#include <QStringDecoder>

#include <sqlite3.h>

namespace {

// A stored text as it is: QString::fromUtf8 takes a leading U+FEFF for a byte-order mark and drops it,
// where it is a character of the text (pasted in with it) that a save must keep.
QString storedText(const char* text, int length)
{
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(text, length));
    }
    return QString::fromUtf8(text, length);
}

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

// Stored dates are ISO text as Qt binds a QDateTime ("2024-03-03T14:05:09.000"); a date alone, a
// blank for the "T", and times without seconds or milliseconds are read too. A zone suffix ("Z",
// "+02:00") is passed over: the fields are taken as written, never moved to or from local time.
QDateTime parseStoredDate(const char* text, int length)
{
    const auto digits = [text, length](int from, int count) {
        if (from + count > length)
            return -1;
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto at = [text, length](int i, char c) { return i < length && text[i] == c; };
    if (length < 10 || !at(4, '-') || !at(7, '-'))
        return {};
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int end = 10;
    if (length > 10 && (at(10, 'T') || at(10, ' ')) && at(13, ':')) {
        hour = digits(11, 2);
        minute = digits(14, 2);
        end = 16;
        if (at(16, ':')) {
            second = digits(17, 2);
            end = 19;
            if (at(19, '.')) {
                int i = 20;
                int scale = 100;
                for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
                    millisecond += (text[i] - '0') * scale;
                if (i == 20)
                    return {};
                end = i;
            }
        }
    }
    const bool zoneSuffix = end == length || (at(end, 'Z') && end + 1 == length) ||
                            ((at(end, '+') || at(end, '-')) && length - end >= 3 && digits(end + 1, 2) >= 0);
    const QTime time(hour, minute, second, millisecond);
    if (!zoneSuffix || !date.isValid() || !time.isValid())
        return {};
    return storedDateTime(date, time);
}

QVariant columnValue(sqlite3_stmt* statement, int column, ColumnKind kind)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const sqlite3_int64 number = sqlite3_column_int64(statement, column);
        if (kind == ColumnKind::Boolean)
            return QVariant(number != 0);
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return QVariant(int(number));
        return QVariant(qlonglong(number));
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int length = sqlite3_column_bytes(statement, column);
        if (kind == ColumnKind::DateTime) {
            const QDateTime date = parseStoredDate(text, length);
            if (date.isValid())
                return QVariant(date);
        }
        return QVariant(storedText(text, length));
    }
    }
}

// Binds as Qt's SQLite driver does, so rows written through either read back the same:
// dates as ISO text with milliseconds (a date alone at midnight), Booleans as 0 and 1.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Int:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.date().isValid())
            return sqlite3_bind_null(statement, index);
        const QByteArray text = storedDateText(date.date(), date.time()).toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return sqlite3_bind_null(statement, index);
        const QByteArray text = storedDateText(date, QTime(0, 0)).toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// A statement that reads and changes nothing: what the message of a lost connection says depends on it.
bool onlyReads(const QString& sql)
{
    const QString text = sql.trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QString verb = text.left(end).toLower();
    return verb == u"select" || verb == u"values" || verb == u"pragma" || verb == u"explain";
}

// Finalizes the statement however the run ends.
struct StatementGuard
{
    sqlite3_stmt* statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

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
    close();
    m_connection.reopenIfLost();
    if (!m_connection.isOpen())
        throw m_connection.notOpenError();
    if (m_connection.isServer()) {
        QSqlDatabase database = m_connection.database();
        ServerStatementResult result;
        const ServerRowSink rows = [this, sink](const QStringList& names, const QVariantList& row) {
            if (m_fieldNames.isEmpty())
                m_fieldNames = names;
            return (*sink)(row);
        };
        try {
            result = runServerStatement(database, m_sql, m_bindings, keepRows, sink ? &rows : nullptr,
                                        &m_connection.serverStatements(), m_connection.inTransaction());
        } catch (const DatabaseError& error) {
            m_connection.checkServerConnection(error.message(), !onlyReads(m_sql));
            // The server's lock_timeout (see Connection::startTransaction) ran out.
            if (error.message().contains(QLatin1String("due to lock timeout")))
                throw LockWaitError();
            throw;
        }
        m_fieldNames = std::move(result.fieldNames);
        m_columnCount = sink ? 0 : m_fieldNames.size();
        m_values = std::move(result.values);
        m_rowsAffected = result.rowsAffected;
        if (!result.isSelect)
            m_connection.countServerChanges(result.rowsAffected);
        m_lastInsertId = result.lastInsertId;
        m_open = keepRows;
        m_row = 0;
        return;
    }
    sqlite3* db = m_connection.handle();
    if (!db)
        throw DatabaseError(QStringLiteral("The database connection has no SQLite engine behind it."));
    const auto engineError = [db] { return DatabaseError(engineFailureText(db)); };

    StatementGuard guard;
    const QByteArray sql = m_sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &guard.statement, nullptr) != SQLITE_OK)
        throw engineError();
    sqlite3_stmt* statement = guard.statement;
    if (!statement)
        throw DatabaseError(QStringLiteral("The statement is empty."));

    QList<bool> bound(sqlite3_bind_parameter_count(statement) + 1, false);
    for (const auto& [name, value] : m_bindings) {
        const int index =
            sqlite3_bind_parameter_index(statement, (QLatin1Char(':') + name).toUtf8().constData());
        if (index == 0)
            continue;
        if (bindValue(statement, index, value) != SQLITE_OK)
            throw engineError();
        bound[index] = true;
    }
    for (int index = 1; index < bound.size(); ++index) {
        if (!bound.at(index))
            throw DatabaseError(QStringLiteral("No value was given for the parameter %1.")
                                    .arg(QString::fromUtf8(sqlite3_bind_parameter_name(statement, index))));
    }

    const int columns = keepRows || sink ? sqlite3_column_count(statement) : 0;
    QList<ColumnKind> kinds(columns, ColumnKind::AsStored);
    for (int column = 0; column < columns; ++column) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement, column));
        m_fieldNames.append(name);
        kinds[column] = kindOfDeclaredType(sqlite3_column_decltype(statement, column));
    }
    m_columnCount = columns;

    const bool writes = !sqlite3_stmt_readonly(statement);
    const qint64 changesBefore = sqlite3_total_changes64(db);
    int rc;
    if (sink) {
        QVariantList row(columns);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column)
                row[column] = columnValue(statement, column, kinds[column]);
            if (!(*sink)(row)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        m_columnCount = 0;
    } else {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column)
                m_values.append(columnValue(statement, column, kinds[column]));
        }
    }
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_BUSY) {
            close();
            throw LockWaitError();
        }
        const DatabaseError error = engineError();
        close();
        throw error;
    }
    m_rowsAffected = sqlite3_changes(db);
    if (writes)
        m_connection.countChangesByTriggers(sqlite3_total_changes64(db) - changesBefore - m_rowsAffected);
    m_lastInsertId = sqlite3_last_insert_rowid(db);
    m_open = keepRows;
    m_row = 0;
}

int Query::fieldIndex(const QString& name) const
{
    for (int column = 0; column < m_fieldNames.size(); ++column) {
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
    return date.toString(Qt::ISODate) + QLatin1Char('T') +
           (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss.zzz"));
}
