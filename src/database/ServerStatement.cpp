#include "database/ServerStatement.h"

#include "core/Errors.h"
#include "database/LibPq.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "database/ServerDatabase.h"
#include "database/Statements.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// SQLite's words for the refusals the schema's checks make, so messages read the same on both engines.
QString engineMessage(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    static const QRegularExpression check(QStringLiteral("violates check constraint \"([^\"]+)\""));
    if (const QRegularExpressionMatch match = check.match(text); match.hasMatch())
        return QStringLiteral("CHECK constraint failed: %1").arg(match.captured(1));
    static const QRegularExpression notNull(
        QStringLiteral("null value in column \"([^\"]+)\" of relation \"([^\"]+)\""));
    if (const QRegularExpressionMatch match = notNull.match(text); match.hasMatch())
        return QStringLiteral("NOT NULL constraint failed: %1.%2").arg(match.captured(2), match.captured(1));
    if (text.isEmpty())
        return error.driverText().trimmed();
    // The server's first line without its severity, as SQLite words an error: "members are kept".
    static const QRegularExpression severity(QStringLiteral("^(?:ERROR|FATAL):\\s+"));
    return text.section(u'\n', 0, 0).remove(severity).trimmed();
}

// The parameter names of a statement in the order they stand, as ":Name".
QStringList parameterNames(const QString& statement)
{
    static const QRegularExpression parameter(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    QStringList names;
    bool inString = false;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        if (statement.at(i) == u'\'')
            inString = !inString;
        if (inString || statement.at(i) != u':')
            continue;
        const QRegularExpressionMatch match = parameter.match(statement, i, QRegularExpression::NormalMatch,
                                                              QRegularExpression::AnchorAtOffsetMatchOption);
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    return names;
}

// Where the name stands in the statement as a whole word, ignoring case; -1 when nowhere.
qsizetype wordIn(const QString& statement, const QString& name)
{
    const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype at = statement.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = statement.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || !isWord(statement.at(at - 1))) &&
            (end == statement.size() || !isWord(statement.at(end))))
            return at;
    }
    return -1;
}

// The server folds unquoted names to lower case. Like SQLite, give a column the spelling the statement
// uses for it (an alias such as YearJoin, or a column it names), and for "select *" the spelling of
// the schema's table it reads from (Deletions.Lastname, CorMaster.LastName), so the windows and grids
// read the same on either engine.
QString spelledName(const QString& folded, const QString& statement)
{
    // Folded table name -> folded column name -> the column as the schema spells it.
    static const QHash<QString, QHash<QString, QString>> schemaNames = [] {
        QHash<QString, QHash<QString, QString>> names;
        static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"),
                                              QRegularExpression::MultilineOption);
        static const QRegularExpression column(QStringLiteral("^\\s+\"?([A-Za-z_]\\w*)\"? "),
                                               QRegularExpression::MultilineOption);
        const QString schema = schemaSql();
        auto tables = table.globalMatch(schema);
        while (tables.hasNext()) {
            const QRegularExpressionMatch match = tables.next();
            const qsizetype end = schema.indexOf(QLatin1String(");"), match.capturedEnd());
            QHash<QString, QString>& columns = names[match.captured(1).toLower()];
            auto matches = column.globalMatch(schema.mid(match.capturedEnd(), end - match.capturedEnd()));
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                columns.insert(name.toLower(), name);
            }
        }
        return names;
    }();
    if (const qsizetype at = wordIn(statement, folded); at >= 0)
        return statement.mid(at, folded.size());
    static const QRegularExpression source(QStringLiteral("\\b(?:from|join)\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    auto tables = source.globalMatch(statement);
    while (tables.hasNext()) {
        const QHash<QString, QString> columns = schemaNames.value(tables.next().captured(1).toLower());
        if (const auto found = columns.constFind(folded); found != columns.cend())
            return *found;
    }
    return folded;
}

// Dates go to the server as the text the SQLite file stores, so the server takes the date and time as
// they are, with no time zone between.
QVariant boundValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        if (!moment.date().isValid())
            return QVariant(QMetaType::fromType<QString>()); // no date: NULL, as on SQLite
        return QVariant(storedDateText(moment.date(), moment.time()));
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return QVariant(storedDateText(date));
    }
    default:
        return value;
    }
}

QVariant readValue(const QVariant& value)
{
    if (value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        // The driver reads the UTC instant into local time; its UTC fields are the stored ones.
        const QDateTime utc = value.toDateTime().toUTC();
        return QVariant(storedDateTime(utc.date(), utc.time()));
    }
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return QVariant(int(number));
        return value;
    }
    default:
        return value;
    }
}

} // namespace

namespace {

// "select count(*) from CorMaster where Cards <> 0": one row of counts, maxima or minima read from the
// roll's tables alone, with no parameters.
bool aggregateOverTheRoll(const QString& text)
{
    static const QRegularExpression aggregate(QStringLiteral("^\\s*select\\s+(?:count|max|min)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(QStringLiteral("\\b(?:from|join)\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QStringList rollTables = {QStringLiteral("cormaster"),  QStringLiteral("deletions"),
                                           QStringLiteral("nonmembers"), QStringLiteral("documents"),
                                           QStringLiteral("noshow"),     QStringLiteral("members")};
    if (!aggregate.match(text).hasMatch() || text.contains(u':') ||
        text.contains(QLatin1String("group by"), Qt::CaseInsensitive))
        return false;
    bool any = false;
    for (auto tables = source.globalMatch(text); tables.hasNext();) {
        if (!rollTables.contains(tables.next().captured(1).toLower()))
            return false;
        any = true;
    }
    return any;
}

} // namespace

std::optional<RollMarker> readRollMarker(QSqlDatabase& database)
{
    QSqlQuery query(database);
    if (!query.exec(
            QStringLiteral("select to_regclass('roll_changes') is not null, "
                           "coalesce(pg_sequence_last_value(to_regclass('roll_changes')), 0), "
                           "coalesce(nullif(current_setting('corvane.own_changes', true), '')::bigint, 0), "
                           "exists (select from pg_locks where locktype = 'relation' and relation = "
                           "to_regclass('roll_changes') "
                           "and mode = 'RowExclusiveLock' and pid <> pg_backend_pid())")) ||
        !query.next())
        return std::nullopt;
    RollMarker marker;
    marker.present = query.value(0).toBool();
    marker.all = query.value(1).toLongLong();
    marker.others = marker.all - query.value(2).toLongLong();
    marker.othersWriting = query.value(3).toBool();
    return marker;
}

namespace {

// The statement with the key its insert gave out read back in the same round trip: "returning" the
// table's identity column. (lastval() would name the roll's change marker, moved on by the insert's
// trigger.) The statement as it is when it inserts into no table with an identity column.
QString returningTheKey(const QString& text)
{
    // Folded table name -> its identity column, from the server's schema.
    static const QHash<QString, QString> identities = [] {
        QHash<QString, QString> names;
        static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+) \\(([^;]*)\\);"),
                                              QRegularExpression::MultilineOption);
        static const QRegularExpression identity(
            QStringLiteral("^\\s+(\\w+) \\w+ GENERATED BY DEFAULT AS IDENTITY"),
            QRegularExpression::MultilineOption);
        for (auto tables = table.globalMatch(serverSchemaSql()); tables.hasNext();) {
            const QRegularExpressionMatch match = tables.next();
            if (const QRegularExpressionMatch column = identity.match(match.captured(2)); column.hasMatch())
                names.insert(match.captured(1).toLower(), column.captured(1));
        }
        return names;
    }();
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = insert.match(text);
    if (!match.hasMatch() || text.contains(QLatin1String("returning"), Qt::CaseInsensitive))
        return text;
    const QString column = identities.value(match.captured(1).toLower());
    if (column.isEmpty())
        return text;
    QString returning = text.trimmed();
    if (returning.endsWith(u';'))
        returning.chop(1);
    return returning + QStringLiteral(" returning ") + column;
}

} // namespace

struct ServerStatementCache::Statement
{
    Statement(QSqlDatabase& database, const QString& statement, bool countsKept = false)
        : dialect(statementFor(SqlDialect::PostgreSql, statement, countsKept)),
          text(returningTheKey(dialect)), parameters(parameterNames(text)), insert(text != dialect),
          query(database)
    {
        query.setForwardOnly(true);
    }

    const QString dialect; // the server's form of the statement
    const QString text;    // the server's form, returning the key an insert gives out
    const QStringList parameters;
    const bool insert; // returns its key
    QSqlQuery query;
    bool prepared = false;
    bool running = false;
    // An aggregate over the roll's tables, its last answer and the marker it was read at.
    const bool keepsAnswer = aggregateOverTheRoll(text);
    // (A change rolled back leaves the marker moved on, and this session's own count back where it was.)
    std::optional<std::pair<qint64, qint64>> answeredAt;
    ServerStatementResult answer;
    // The columns as the driver names them, and as the statement spells them.
    QStringList foldedNames;
    QStringList fieldNames;
};

ServerStatementCache::ServerStatementCache() = default;
ServerStatementCache::~ServerStatementCache() = default;

std::shared_ptr<ServerStatementCache::Statement> ServerStatementCache::statement(QSqlDatabase& database,
                                                                                 const QString& text)
{
    if (const auto found = m_statements.constFind(text); found != m_statements.cend())
        return *found;
    // The roll's statements are a fixed set of texts; a program that makes many more starts afresh.
    constexpr qsizetype Kept = 256;
    if (m_statements.size() >= Kept)
        clear();
    return *m_statements.insert(text, std::make_shared<Statement>(database, text, m_rollCounts));
}

void ServerStatementCache::setRollCounts(bool kept)
{
    if (kept != m_rollCounts)
        clear();
    m_rollCounts = kept;
}

void ServerStatementCache::forget(const QString& text, bool inTransaction)
{
    if (inTransaction) {
        if (const auto found = m_statements.constFind(text); found != m_statements.cend())
            m_failedInTransaction.append(*found);
    }
    m_statements.remove(text);
}

void ServerStatementCache::clear()
{
    m_statements.clear();
    m_failedInTransaction.clear();
}

namespace {

PGconn* libpqConnection(QSqlDatabase& database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// A statement whose rows are handed on as they come (a report's reader) is judged by how soon its first
// rows come. The server's planner counts sorting every member under the roll's collation as cheaper
// than reading them in an index's order, and then the first row waits for the whole sort; told to
// avoid sorting, it reads in an index's order wherever one gives the order asked for (and still sorts
// where none does). For that statement only.
// A reader that stops early (a preview closed before its report's last row came) has the server stop
// sending: letting the statement go would otherwise read, and throw away, every row still to come. The
// statement then fails on the server; inside the caller's transaction it runs under a savepoint, so the
// transaction goes on.
class StreamedRead
{
public:
    StreamedRead(QSqlDatabase& database, bool streamed, bool inTransaction)
        : m_database(database), m_streamed(streamed), m_inTransaction(inTransaction)
    {
        if (!m_streamed)
            return;
        QSqlQuery(m_database)
            .exec(m_inTransaction ? QStringLiteral("savepoint streamed_read; set enable_sort = off")
                                  : QStringLiteral("set enable_sort = off"));
    }
    ~StreamedRead()
    {
        if (!m_streamed)
            return;
        QString end;
        if (m_inTransaction && m_stopped)
            end = QStringLiteral("rollback to savepoint streamed_read; ");
        if (m_inTransaction)
            end += QStringLiteral("release savepoint streamed_read; ");
        QSqlQuery(m_database).exec(end + QStringLiteral("reset enable_sort"));
    }
    StreamedRead(const StreamedRead&) = delete;
    StreamedRead& operator=(const StreamedRead&) = delete;

    void stop()
    {
        m_stopped = true;
        PGconn* connection = libpqConnection(m_database);
        if (connection)
            cancelServerStatement(connection);
    }

private:
    QSqlDatabase& m_database;
    const bool m_streamed;
    const bool m_inTransaction;
    bool m_stopped = false;
};

ServerStatementResult runStatement(QSqlDatabase& database, ServerStatementCache::Statement& statement,
                                   const QList<std::pair<QString, QVariant>>& bindings, bool keepRows,
                                   const ServerRowSink* sink, bool inTransaction)
{
    StreamedRead streamed(database, sink != nullptr, inTransaction);
    QSqlQuery& query = statement.query;
    // The server prepares only reading and changing statements; one without parameters (such as a
    // "drop index") runs as it is, in one round trip as well.
    if (statement.parameters.isEmpty()) {
        if (!query.exec(statement.text))
            throw DatabaseError(engineMessage(query.lastError()));
    } else {
        if (!statement.prepared) {
            if (!query.prepare(statement.text))
                throw DatabaseError(engineMessage(query.lastError()));
            statement.prepared = true;
        }
        for (const QString& name : statement.parameters) {
            const auto bound = std::find_if(bindings.cbegin(), bindings.cend(), [&name](const auto& binding) {
                return binding.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (bound == bindings.cend())
                throw DatabaseError(QStringLiteral("No value was given for the parameter :%1.").arg(name));
            query.bindValue(u':' + name, boundValue(bound->second));
        }
        if (!query.exec())
            throw DatabaseError(engineMessage(query.lastError()));
    }

    ServerStatementResult result;
    result.rowsAffected = query.numRowsAffected();
    result.isSelect = query.isSelect() && !statement.insert;
    if (statement.insert) {
        // The key the insert gave out (the last, for an insert of several rows); a row for each row
        // inserted, as the driver knows the count only once they are read.
        result.rowsAffected = 0;
        while (query.next()) {
            result.lastInsertId = query.value(0).toLongLong();
            ++result.rowsAffected;
        }
    }
    if ((keepRows || sink) && result.isSelect) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        QStringList folded;
        folded.reserve(columns);
        for (int column = 0; column < columns; ++column)
            folded.append(record.fieldName(column));
        if (folded != statement.foldedNames) {
            statement.fieldNames.clear();
            for (const QString& name : std::as_const(folded))
                statement.fieldNames.append(spelledName(name, statement.text));
            statement.foldedNames = folded;
        }
        result.fieldNames = statement.fieldNames;
        QVariantList row(columns);
        while (query.next()) {
            if (!sink) {
                for (int column = 0; column < columns; ++column)
                    result.values.append(readValue(query.value(column)));
                continue;
            }
            for (int column = 0; column < columns; ++column)
                row[column] = readValue(query.value(column));
            if (!(*sink)(result.fieldNames, row)) {
                streamed.stop();
                break;
            }
        }
    }
    // The result is let go; a prepared statement stays prepared on the server.
    query.finish();
    return result;
}

} // namespace

ServerStatementResult runServerStatement(QSqlDatabase& database, const QString& statement,
                                         const QList<std::pair<QString, QVariant>>& bindings, bool keepRows,
                                         const ServerRowSink* sink, ServerStatementCache* cache,
                                         bool inTransaction)
{
    if (!cache) {
        ServerStatementCache::Statement once(database, statement);
        return runStatement(database, once, bindings, keepRows, sink, inTransaction);
    }
    const std::shared_ptr<ServerStatementCache::Statement> kept = cache->statement(database, statement);
    if (kept->running) {
        // The same text again while its rows are being read (from the reader of those rows).
        ServerStatementCache::Statement once(database, statement);
        return runStatement(database, once, bindings, keepRows, sink, inTransaction);
    }
    try {
        kept->running = true;
        std::optional<std::pair<qint64, qint64>> unchangedAt;
        if (kept->keepsAnswer && keepRows && !sink) {
            if (const std::optional<RollMarker> marker = readRollMarker(database);
                marker && marker->present && !marker->othersWriting)
                unchangedAt = std::pair(marker->all, marker->others);
            if (unchangedAt && kept->answeredAt == unchangedAt) {
                kept->running = false;
                return kept->answer;
            }
        }
        ServerStatementResult result = runStatement(database, *kept, bindings, keepRows, sink, inTransaction);
        kept->answeredAt = unchangedAt;
        if (unchangedAt)
            kept->answer = result;
        kept->running = false;
        return result;
    } catch (...) {
        kept->running = false;
        // A statement that failed is prepared afresh next time.
        cache->forget(statement, inTransaction);
        throw;
    }
}
