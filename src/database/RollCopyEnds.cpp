/*
 * Provides both ends of a roll copy. RollCopySource reads a file or server roll inside one reading
 * transaction. openRollCopyTarget picks a FileTarget or a ServerTarget by the location, and both
 * write every date with writtenValue. A target is fed table by table: beginTable, then insert for
 * each row in the order of its columns, then setLastKeyGiven; finish() keeps the copy. A
 * FileTarget writes a hidden partial file beside the target and renames it only in finish(). A
 * ServerTarget writes in one transaction that its destructor rolls back.
 */
#include "database/RollCopyEnds.h"

#include "core/Errors.h"
#include "database/MemberFind.h"
#include "database/Query.h"
#include "database/RowInserter.h"
#include "database/Schema.h"
#include "database/ServerLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

namespace {

// The database's own message comes first, and the driver's message is used only when that one is
// empty.
QString sqlError(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.driverText().trimmed() : text;
}

// A column name as both engines read it when it is quoted: the server folds unquoted names to lower case.
QString quotedColumn(const QString& name)
{
    // For example, Name becomes "name", which both engines then read the same way.
    return u'"' + name.toLower() + u'"';
}

// A date as both engines take it in a statement: the stored text, with no time zone.
QVariant writtenValue(const QVariant& value)
{
    // Only a non-null QDateTime is turned into text; a null date and every other type pass through
    // unchanged.
    if (value.typeId() == QMetaType::QDateTime && !value.isNull()) {
        const QDateTime date = value.toDateTime();
        return storedDateText(date.date(), date.time());
    }
    return value;
}

class FileTarget : public RollCopyTarget
{
public:
    explicit FileTarget(const QString& path) : m_path(path)
    {
        const QFileInfo file(path);
        // Any existing path is refused except an empty regular file, so a folder or a non-empty
        // file of that name stops the copy before anything is written.
        if (file.exists() && !(file.isFile() && file.size() == 0))
            throw SystemError(
                QStringLiteral("\"%1\" exists already: the copy goes into a new (or empty) file "
                               "and never overwrites one.")
                    .arg(QDir::toNativeSeparators(path)));
        if (!file.absoluteDir().exists())
            throw SystemError(QStringLiteral("The folder \"%1\" does not exist.")
                                  .arg(QDir::toNativeSeparators(file.absolutePath())));
        // For a target roll.db and process 4120, this gives .roll.db.4120.copying in the same
        // folder, so two programs copying to the same name do not share a partial file.
        m_partial = file.absoluteDir().filePath(
            QStringLiteral(".%1.%2.copying").arg(file.fileName()).arg(QCoreApplication::applicationPid()));
        createDatabaseFile(m_partial);
        m_connection.setDatabasePath(m_partial);
        m_connection.open();
        m_connection.startTransaction();
        // The member-find triggers stay off during the copy, and finish() fills that data for the
        // whole roll in one go.
        stopMemberFindTriggers(m_connection);
    }
    ~FileTarget() override
    {
        // An empty m_partial means finish() succeeded, so there is nothing to roll back or delete.
        if (m_partial.isEmpty())
            return;
        // The inserter is released while the connection is still open, then the partial file and
        // its -journal companion are removed.
        m_inserter.reset();
        m_connection.rollback();
        m_connection.close();
        QFile::remove(m_partial);
        QFile::remove(m_partial + QStringLiteral("-journal"));
    }

    void beginTable(const RollTable& table, const QStringList& columns) override
    {
        // The previous table's inserter goes before the next one is made, and m_table is kept for
        // the text of refusals.
        m_inserter.reset();
        m_table = table.name;
        m_inserter = std::make_unique<RowInserter>(m_connection, table.name, columns);
    }
    void insert(const QVariantList& values) override
    {
        QVariantList written;
        written.reserve(values.size());
        for (const QVariant& value : values)
            written.append(writtenValue(value));
        // The inserter returns a refusal text when the row is not taken, and that text is thrown
        // with the table's name.
        if (const std::optional<QString> refused = m_inserter->insert(written))
            throw DatabaseError(
                QStringLiteral("The new roll refused a row of %1: %2").arg(m_table, *refused));
    }
    void setLastKeyGiven(const RollTable& table, qint64 key) override
    {
        // A key of 0 or below, as for a table that never gave one, leaves the next key as the new
        // file has it.
        if (key > 0)
            keepNextKeyPast(m_connection, table.name, key);
    }
    bool wantsAnalysis() const override { return false; }
    void finish() override
    {
        // The order matters: the inserter goes, the member-find data is filled, the transaction
        // commits and the connection closes, all before the file is renamed, so the roll is
        // complete when it gets its name.
        m_inserter.reset();
        fillMemberFindOfWholeRoll(m_connection);
        m_connection.commit();
        m_connection.close();
        // An empty file stood in the target's place: it holds nothing to lose.
        const QFileInfo target(m_path);
        // Only an empty regular file is removed, the only kind the constructor accepted at the
        // target.
        if (target.exists() && target.isFile() && target.size() == 0)
            QFile::remove(m_path);
        // Qt never replaces a file that appeared meanwhile.
        if (!QFile::rename(m_partial, m_path))
            throw SystemError(
                QStringLiteral("Cannot create \"%1\": a file of that name appeared meanwhile, or "
                               "the folder cannot be written.")
                    .arg(QDir::toNativeSeparators(m_path)));
        // Clearing the partial path tells the destructor that the copy was kept.
        m_partial.clear();
    }

private:
    QString m_path;
    QString m_partial;
    QString m_table;
    Connection m_connection;
    std::unique_ptr<RowInserter> m_inserter;
};

class ServerTarget : public RollCopyTarget
{
public:
    ServerTarget(const QString& address, const PasswordPrompt& prompt)
    {
        m_connection.setDatabasePath(address);
        m_connection.setPasswordPrompt(prompt);
        m_connection.open();
        QSqlDatabase database = m_connection.database();
        // The transaction starts before the schema is made, and PostgreSQL's table changes are
        // transactional, so a copy that fails also leaves no tables behind.
        m_connection.startTransaction();
        createServerSchema(database, true);
    }
    // A copy that never reached finish() leaves nothing on the server.
    ~ServerTarget() override { m_connection.rollback(); }

    void beginTable(const RollTable& table, const QStringList& columns) override
    {
        // For columns Id and Name of table t, this prepares: insert into t ("id","name") values
        // (?,?).
        QStringList names;
        QStringList places;
        for (const QString& column : columns) {
            names.append(quotedColumn(column));
            places.append(QStringLiteral("?"));
        }
        m_table = table.name;
        m_key = table.key;
        m_columns = columns;
        // A fresh query per table replaces the previous table's prepared insert.
        m_insert = QSqlQuery(m_connection.database());
        if (!m_insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table.name, names.join(u','), places.join(u','))))
            throw DatabaseError(sqlError(m_insert.lastError()));
    }
    void insert(const QVariantList& values) override
    {
        // A NUL is checked before binding, so the row is named in an error instead of being stored
        // cut short.
        refuseNul(values);
        // Values are bound by position, so they must come in the order of the columns given to
        // beginTable.
        for (int column = 0; column < values.size(); ++column)
            m_insert.bindValue(column, writtenValue(values.at(column)));
        if (!m_insert.exec())
            throw DatabaseError(QStringLiteral("The new roll refused a row of %1: %2")
                                    .arg(m_table, sqlError(m_insert.lastError())));
    }
    void setLastKeyGiven(const RollTable& table, qint64 key) override
    {
        if (key <= 0)
            return;
        QSqlQuery next(m_connection.database());
        // With is_called true, the next key the sequence gives is key + 1: after a last key of 250
        // the next row gets 251. The names are lower-cased because the server stored the unquoted
        // names that way.
        next.prepare(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), ?, true)"));
        next.addBindValue(table.name.toLower());
        next.addBindValue(table.key.toLower());
        next.addBindValue(key);
        if (!next.exec())
            throw DatabaseError(sqlError(next.lastError()));
    }
    // A table filled at once has no statistics and no visibility map until the server's autovacuum comes
    // by: until then counts read every row.
    bool wantsAnalysis() const override { return true; }
    void finish() override
    {
        // The prepared insert is dropped before the final statements run on the connection.
        m_insert = QSqlQuery();
        QSqlDatabase database = m_connection.database();
        addServerRollCounts(database);
        // The planner's figures for the new rows, for the first finds and lists (autovacuum comes later).
        QSqlQuery analyze(database);
        if (!analyze.exec(QStringLiteral("ANALYZE")))
            throw DatabaseError(sqlError(analyze.lastError()));
        m_connection.commit();
    }

private:
    // The server keeps no NUL in a text, and the driver would cut the text short at one: the row is
    // named without its data, which may be anyone's.
    void refuseNul(const QVariantList& values) const
    {
        // The first text value holding a NUL throws. The row is named by the key column, found
        // case-insensitively among the columns: with key Id at column 0 holding 17, the text reads
        // "the row with Id 17". Without a key column it reads "a row".
        for (qsizetype column = 0; column < values.size(); ++column) {
            const QVariant& value = values.at(column);
            if (value.typeId() != QMetaType::QString || !value.toString().contains(QChar(0)))
                continue;
            const qsizetype key = m_columns.indexOf(m_key, Qt::CaseInsensitive);
            const QString row =
                key < 0 ? QStringLiteral("a row")
                        : QStringLiteral("the row with %1 %2").arg(m_key, values.value(key).toString());
            throw DatabaseError(
                QStringLiteral("The roll cannot be copied to the server: in %1, %2 holds a NUL character "
                               "in its column %3, which a server roll cannot keep. Correct that text in "
                               "the source and copy again.")
                    .arg(m_table, row, m_columns.value(column)));
        }
    }

    Connection m_connection;
    QSqlQuery m_insert;
    QString m_table;
    QString m_key;
    QStringList m_columns;
};

} // namespace

RollCopySource::RollCopySource(const QString& location, const PasswordPrompt& prompt)
{
    m_connection.setDatabasePath(location);
    m_connection.setPasswordPrompt(prompt);
    m_connection.open();
    // One consistent state of the roll, however long the copy takes.
    m_connection.startTransaction(Connection::TransactionUse::Reading);
}

RollCopySource::~RollCopySource()
{
    // The transaction only read, so rolling it back loses nothing.
    m_connection.rollback();
}

qint64 RollCopySource::rowCount(const RollTable& table)
{
    Query count(m_connection, QStringLiteral("select count(*) as n from %1").arg(table.name));
    try {
        // Any failure of the count is reported as a missing table, with the engine's message
        // added.
        count.open();
    } catch (const DatabaseError& error) {
        throw DatabaseError(QStringLiteral("The source is not a Corvane roll: it has no table %1 (%2).")
                                .arg(table.name, error.message()));
    }
    return count.field(QStringLiteral("n")).toLongLong();
}

qint64 RollCopySource::lastKeyGiven(const RollTable& table)
{
    // On the server the sequence behind the key column is asked for its last value. A null, as for
    // a sequence never used, reads as 0.
    if (m_connection.isServer()) {
        QSqlQuery last(m_connection.database());
        last.prepare(QStringLiteral("select pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)"));
        last.addBindValue(table.name.toLower());
        last.addBindValue(table.key.toLower());
        if (!last.exec() || !last.next())
            throw DatabaseError(sqlError(last.lastError()));
        return last.value(0).toLongLong();
    }
    // lower() on both sides lets a name stored in another case still match. A table with no row
    // here has never given a key, so 0 is returned.
    Query last(m_connection, QStringLiteral("select seq from sqlite_sequence where lower(name) = lower(:t)"));
    last.bindText(QStringLiteral("t"), table.name);
    last.open();
    return last.eof() ? 0 : last.field(QStringLiteral("seq")).toLongLong();
}

void RollCopySource::forEachRow(const RollTable& table, const std::function<void(const QStringList&)>& begin,
                                const std::function<void(const QVariantList&)>& row)
{
    if (!m_connection.isServer()) {
        Query rows(m_connection, QStringLiteral("select * from %1 order by %2").arg(table.name, table.key));
        bool begun = false;
        rows.forEachRow([&](const QVariantList& values) {
            // begin gets the column names just before the first row. An empty table still gets it
            // after the loop, so the target prepares that table even with no rows.
            if (!begun)
                begin(rows.fieldNames());
            begun = true;
            row(values);
            return true;
        });
        if (!begun)
            begin(rows.fieldNames());
        return;
    }
    // The driver reads a text as UTF-8 that drops a leading U+FEFF: texts come as their bytes instead.
    const QSqlRecord columns = m_connection.database().record(table.name.toLower());
    QStringList selected;
    QList<bool> texts;
    for (int column = 0; column < columns.count(); ++column) {
        const QString name = quotedColumn(columns.fieldName(column));
        const bool text = columns.field(column).metaType().id() == QMetaType::QString;
        // For a text column name, this selects convert_to("name", 'UTF8') as "name", so the column
        // keeps its name while it arrives as bytes.
        selected.append(text ? QStringLiteral("convert_to(%1, 'UTF8') as %1").arg(name) : name);
        texts.append(text);
    }
    QSqlQuery rows(m_connection.database());
    rows.setForwardOnly(true);
    // The rows are read once, forward only, and numbers come as doubles.
    rows.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (columns.isEmpty() ||
        !rows.exec(
            QStringLiteral("select %1 from %2 order by %3").arg(selected.join(u','), table.name, table.key)))
        throw DatabaseError(columns.isEmpty() ? QStringLiteral("The source has no table %1.").arg(table.name)
                                              : sqlError(rows.lastError()));
    const QSqlRecord record = rows.record();
    QStringList names;
    for (int column = 0; column < record.count(); ++column)
        names.append(record.fieldName(column));
    begin(names);
    // One list is reused for every row, with each column overwritten, so a row callback that keeps
    // values must copy them.
    QVariantList values(record.count());
    while (rows.next()) {
        for (int column = 0; column < record.count(); ++column) {
            const QVariant value = rows.value(column);
            if (value.isNull()) {
                values[column] = QVariant();
            } else if (texts.value(column)) {
                // A new decoder for each value, with ConvertInitialBom, keeps a leading U+FEFF as
                // a character instead of skipping it.
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
                values[column] = QString(utf8.decode(value.toByteArray()));
            } else if (value.typeId() == QMetaType::QDateTime) {
                // The driver gives the instant in local time; the session's UTC fields are the stored
                // ones.
                const QDateTime utc = value.toDateTime().toUTC();
                // The date is handed on as the stored UTC fields, not as local time.
                values[column] = storedDateTime(utc.date(), utc.time());
            } else {
                values[column] = value;
            }
        }
        row(values);
    }
    // A failure while fetching only shows once the loop ends, and rows already passed to row stay
    // passed.
    if (rows.lastError().isValid())
        throw DatabaseError(sqlError(rows.lastError()));
}

std::unique_ptr<RollCopyTarget> openRollCopyTarget(const QString& location, const PasswordPrompt& prompt)
{
    // The location alone decides the engine: a server location gets a ServerTarget, and anything
    // else is taken as a file path.
    if (isServerLocation(location))
        return std::make_unique<ServerTarget>(location, prompt);
    return std::make_unique<FileTarget>(location);
}
