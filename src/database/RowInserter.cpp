#include "database/RowInserter.h"

#include "core/Errors.h"
#include "database/Connection.h"

#include <QDateTime>

#include <sqlite3.h>

namespace {

QString quoted(const QString& name)
{
    // Doubles each embedded quote, so a"b becomes "a""b" and the name is read as one identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

int bindOne(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    // Any type not named below is bound as its toString() text in UTF-8.
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans are stored as the integers 1 and 0, matching Query.
        return sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // An invalid date has no text form, so it is stored as NULL.
        if (!date.isValid())
            return sqlite3_bind_null(statement, index);
        const QByteArray text = date.toString(Qt::ISODateWithMs).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local QByteArray is gone once
        // this returns.
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

sqlite3* openHandle(Connection& connection)
{
    // A closed connection is asked for no handle at all.
    sqlite3* db = connection.isOpen() ? connection.handle() : nullptr;
    if (!db)
        throw DatabaseError(QStringLiteral("The database is not open."));
    return db;
}

} // namespace

RowInserter::RowInserter(Connection& connection, const QString& table, const QStringList& columns)
    : m_connection(connection)
{
    sqlite3* db = openHandle(connection);
    QStringList names;
    QStringList places;
    for (const QString& column : columns) {
        names.append(quoted(column));
        places.append(QStringLiteral("?"));
    }
    // Every value is a ? placeholder, bound by position in insert(), so no value is ever spliced
    // into the SQL.
    const QByteArray sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(table), names.join(QLatin1Char(',')), places.join(QLatin1Char(',')))
            .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

RowInserter::~RowInserter()
{
    sqlite3_finalize(m_statement);
}

std::optional<QString> RowInserter::insert(const QList<QVariant>& values)
{
    // Reset and clear leave the statement as freshly prepared, so a row shorter than the columns
    // gets NULL for the rest.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    const int count = sqlite3_bind_parameter_count(m_statement);
    // Values past the placeholder count are ignored.
    for (int i = 0; i < count && i < values.size(); ++i) {
        if (bindOne(m_statement, i + 1, values.at(i)) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(m_connection.handle()));
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    // Extended result codes carry the primary code in the low byte; SQLITE_CONSTRAINT_UNIQUE, for
    // example, masks to SQLITE_CONSTRAINT.
    const int primary = rc & 0xff;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(m_connection.handle()));
    // The message is read before this reset, and the reset readies the statement for the next row.
    sqlite3_reset(m_statement);
    // A refused row leaves the transaction going; anything else (a full disk, I/O) is not the row's fault.
    if (primary != SQLITE_CONSTRAINT && primary != SQLITE_MISMATCH && primary != SQLITE_TOOBIG)
        throw DatabaseError(reason);
    // Constraint, type-mismatch and too-big failures are the row's own, so the caller gets the
    // reason and may go on.
    return reason;
}

QList<TableColumn> tableColumns(Connection& connection, const QString& table)
{
    sqlite3* db = openHandle(connection);
    sqlite3_stmt* statement = nullptr;
    QList<TableColumn> columns;
    // notnull is quoted because NOTNULL is an SQL keyword in SQLite.
    if (sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)", -1, &statement,
                           nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // A table that does not exist yields no rows, so the result is an empty list rather than an
    // error.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto text = [statement](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
        };
        columns.append(
            {text(0), text(1), sqlite3_column_int(statement, 2) != 0, sqlite3_column_int(statement, 3) != 0});
    }
    sqlite3_finalize(statement);
    return columns;
}

void keepNextKeyPast(Connection& connection, const QString& table, qint64 key)
{
    sqlite3* db = openHandle(connection);
    const QByteArray name = table.toUtf8();
    // The UPDATE only ever raises seq: with seq 10, a key of 7 changes nothing and a key of 15
    // sets 15. The INSERT adds a row only when the table has none yet.
    const char* statements[] = {
        "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2",
        "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
        "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)",
    };
    for (const char* sql : statements) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, key);
        const int rc = sqlite3_step(statement);
        // The statement is finalised before the result is checked, so a failure leaks nothing.
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}
