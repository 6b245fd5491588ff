#include "database/SqliteEngine.h"

#include "core/Errors.h"
#include "database/Query.h"
#include "database/SqlFunctions.h"
#include "database/SqliteFile.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringDecoder>
#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace {

constexpr int BusyTimeoutMs = Connection::BusyTimeoutMs;

QString sqlErrorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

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

// Finalizes the statement however the run ends.
struct StatementGuard
{
    sqlite3_stmt* statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

} // namespace

void SqliteEngine::open()
{
    const QFileInfo file(m_connection.m_path);
    if (m_connection.m_path.isEmpty() || !file.exists())
        throw DatabaseError(
            QStringLiteral(
                "Cannot open the database \"%1\": the file does not exist. Set \"Database Path\" in "
                "Setwarden to the roll's file, or make a new empty roll with corvane-setup.")
                .arg(m_connection.m_path));
    if (!file.isFile())
        throw DatabaseError(
            QStringLiteral("Cannot open the database \"%1\": it is not a file.").arg(m_connection.m_path));

    QSqlDatabase db = m_connection.database();
    // Opened for reading and writing, never created.
    db.setDatabaseName(SqliteFile::uri(m_connection.m_path, SqliteFile::Mode::ReadWrite));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const QString reason = sqlErrorText(db.lastError());
        throw DatabaseError(
            QStringLiteral("Cannot open the database \"%1\": %2").arg(m_connection.m_path, reason));
    }
    // The same wait as the driver's busy timeout, told to the observer when it starts.
    sqlite3_busy_handler(m_connection.handle(), &SqliteEngine::waitForLock, this);
    registerSqlFunctions(m_connection.handle());
    m_changesByTriggers = 0;
    // A page cache big enough for a large roll keeps re-listing it from going back to the file for
    // every row that the list's index points at. Every commit reaches the disk before it is reported,
    // and with no transaction open the file alone is the whole database (a copy of it needs no journal
    // beside it). One statement text, so a file locked by another program is waited for once.
    if (sqlite3_exec(m_connection.handle(),
                     "PRAGMA cache_size = -65536; PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_errcode(m_connection.handle()) & 0xff;
        const QString reason = engineFailureText(m_connection.handle());
        m_connection.close();
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            throw DatabaseError(reason);
        const QString wayOut =
            code == SQLITE_BUSY
                ? QStringLiteral(" Another program is using it (a backup, Setwarden's Compact and "
                                 "Repair, or a long change at another desk): wait until it is "
                                 "done or close it, then try again.")
                : QString();
        throw DatabaseError(QStringLiteral("Cannot open the database \"%1\": %2.%3")
                                .arg(m_connection.m_path, reason, wayOut));
    }
}

int SqliteEngine::waitForLock(void* engine, int attempts)
{
    auto* self = static_cast<SqliteEngine*>(engine);
    if (attempts == 0) {
        self->m_lockWait.start();
        if (self->m_connection.m_lockWaitObserver)
            self->m_connection.m_lockWaitObserver();
    }
    if (self->m_lockWait.elapsed() >= BusyTimeoutMs)
        return 0;
    sqlite3_sleep(std::min(1 + attempts, 25));
    return 1;
}

StatementRun SqliteEngine::run(const QString& sqlText, const QList<std::pair<QString, QVariant>>& bindings,
                               bool keepRows, const StatementRowSink* sink)
{
    StatementRun result;
    sqlite3* db = m_connection.handle();
    if (!db)
        throw DatabaseError(QStringLiteral("The database connection has no SQLite engine behind it."));
    const auto engineError = [db] { return DatabaseError(engineFailureText(db)); };

    StatementGuard guard;
    const QByteArray sql = sqlText.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &guard.statement, nullptr) != SQLITE_OK)
        throw engineError();
    sqlite3_stmt* statement = guard.statement;
    if (!statement)
        throw DatabaseError(QStringLiteral("The statement is empty."));

    QList<bool> bound(sqlite3_bind_parameter_count(statement) + 1, false);
    for (const auto& [name, value] : bindings) {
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
        result.fieldNames.append(name);
        kinds[column] = kindOfDeclaredType(sqlite3_column_decltype(statement, column));
    }
    result.columnCount = columns;

    const bool writes = !sqlite3_stmt_readonly(statement);
    const qint64 changesBefore = sqlite3_total_changes64(db);
    int rc;
    if (sink) {
        QVariantList row(columns);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column)
                row[column] = columnValue(statement, column, kinds[column]);
            if (!(*sink)(result.fieldNames, row)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        result.columnCount = 0;
    } else {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column)
                result.values.append(columnValue(statement, column, kinds[column]));
        }
    }
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_BUSY)
            throw LockWaitError();
        throw engineError();
    }
    result.rowsAffected = sqlite3_changes(db);
    if (writes)
        m_changesByTriggers +=
            std::max<qint64>(sqlite3_total_changes64(db) - changesBefore - result.rowsAffected, 0);
    result.lastInsertId = sqlite3_last_insert_rowid(db);
    return result;
}

void SqliteEngine::startTransaction(Connection::TransactionUse use)
{
    // A deferred transaction on the file that reads first and writes second is refused at once when
    // another program took the write lock in between ("database is locked", no wait): taken up front,
    // the lock is waited for like any other.
    sqlite3* db = m_connection.handle();
    if (use == Connection::TransactionUse::Writing) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if ((sqlite3_errcode(db) & 0xff) == SQLITE_BUSY)
                throw LockWaitError();
            throw DatabaseError(QStringLiteral("Cannot start a transaction: %1").arg(engineFailureText(db)));
        }
    } else {
        // A read transaction on the file sees one state of the roll from its first statement to its end.
        QSqlDatabase database = m_connection.database();
        if (!database.transaction())
            throw DatabaseError(
                QStringLiteral("Cannot start a transaction: %1").arg(sqlErrorText(database.lastError())));
    }
    m_connection.m_inTransaction = true;
    m_connection.m_transactionUse = use;
}

qint64 SqliteEngine::dataVersion() const
{
    sqlite3* db = m_connection.handle();
    sqlite3_stmt* statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK)
        throw m_connection.notOpenError();
    const qint64 version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return version;
}

qint64 SqliteEngine::totalChanges() const
{
    sqlite3* db = m_connection.handle();
    return db ? sqlite3_total_changes64(db) - m_changesByTriggers : 0;
}

void SqliteEngine::readEachPageOnce()
{
    run(QStringLiteral("PRAGMA cache_size = -256"), {}, false, nullptr);
}
