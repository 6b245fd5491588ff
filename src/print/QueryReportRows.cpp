#include "print/QueryReportRows.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/ReadingSessions.h"
#include "database/Statements.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <future>
#include <numeric>

namespace {

// Rows read before the later groups are counted: the first page of a grouped list needs no more.
constexpr int kRowsBeforeLaterGroups = 256;

std::function<void()>& beforeRowsHook()
{
    static std::function<void()> hook;
    return hook;
}

QList<int> columnsOf(const Query& query, const QStringList& fields)
{
    QList<int> columns;
    for (const QString& field : fields)
        columns.append(query.fieldIndex(field));
    return columns;
}

class SharedQueryRows : public ReportRows
{
public:
    SharedQueryRows(const Query& query, const QStringList& fields)
        : m_values(query.values()), m_width(query.fieldCount()), m_rows(query.recordCount()),
          m_columns(columnsOf(query, fields))
    {}
    int rowCount() const override { return m_rows; }
    QVariant value(int row, int column) const override
    {
        if (row < 0 || row >= m_rows || column < 0 || column >= m_columns.size() || m_columns.at(column) < 0)
            return {};
        return m_values.at(qsizetype(row) * m_width + m_columns.at(column));
    }

private:
    const QList<QVariant> m_values;
    const int m_width;
    const int m_rows;
    const QList<int> m_columns;
};

class BackgroundRows : public CompactRows
{
public:
    BackgroundRows(BackgroundStatement statement, const QStringList& fields)
        : CompactRows(int(fields.size())), m_statement(std::move(statement)), m_fields(fields)
    {}

    ~BackgroundRows() override
    {
        m_stop = true;
        if (m_job)
            m_job->wait();
    }

    void start()
    {
        std::future<QString> error = m_started.get_future();
        m_job = runOnReadingSession(m_statement.databasePath,
                                    [this](Connection& connection, bool kept) { read(connection, kept); });
        const QString failure = error.get();
        if (!failure.isNull()) {
            m_job->wait();
            throw DatabaseError(failure);
        }
    }

private:
    void read(Connection& connection, bool kept)
    {
        bool told = false;
        const auto tell = [&](const QString& failure) {
            if (!told)
                m_started.set_value(failure);
            told = true;
        };
        QString failure;
        try {
            connection.open();
            const StatementDialect dialect(connection);
            // The reading passes over its pages once: a small cache sorts faster and holds less.
            if (const QString smallCache = dialect.smallPageCache(2000); !smallCache.isEmpty())
                Query(connection, smallCache).execute();
            // One read transaction: the counts and the rows see the same roll.
            try {
                connection.startTransaction(Connection::TransactionUse::Reading);
            } catch (const ConnectionLostError&) {
                // A kept session the server ended while it was idle (stopped, restarted, idle too
                // long) tells so at its first statement; the read goes on over a new one.
                if (!kept)
                    throw;
                connection.startTransaction(Connection::TransactionUse::Reading);
            }
            try {
                // The count is read once the first row is in: the first page needs the rows, not their
                // number, and a count over a large roll takes as long as the first page.
                bool counted = m_statement.countSql.isEmpty();
                const auto countRows = [&] {
                    if (counted)
                        return;
                    counted = true;
                    Query count(connection, m_statement.countSql);
                    count.setBindings(m_statement.bindings);
                    count.open();
                    setExpectedRows(count.value(0, 0).toInt());
                };
                // The first group's size before the first row; on the file the later groups' once a page of
                // rows is in, on a server those of the first page before the rows and the others from them.
                const bool grouped = !m_statement.groupAfterSql.isEmpty();
                const bool groupsFromRows =
                    grouped && dialect.streamedReadHoldsConnection() && !m_statement.groupKeyColumn.isEmpty();
                bool laterGroups = !grouped;
                int rowsInGroups = 0;
                int groupsGiven = 0;
                bool allGroupsGiven = false;
                QVariant lastGroup = QString();
                // The next group's size, false when there is none; the last once none is left.
                const auto countNextGroup = [&] {
                    Query next(connection, m_statement.groupAfterSql);
                    next.setBindings(m_statement.bindings);
                    next.bindText(QStringLiteral("AfterGroup"), lastGroup.toString());
                    next.open();
                    if (next.recordCount() == 0) {
                        addGroupSizes({}, true);
                        setExpectedRows(rowsInGroups);
                        laterGroups = true;
                        allGroupsGiven = true;
                        return false;
                    }
                    lastGroup = next.value(0, 0);
                    const int size = next.value(0, 1).toInt();
                    addGroupSizes({size}, false);
                    rowsInGroups += size;
                    ++groupsGiven;
                    return true;
                };
                bool moreGroups = grouped && countNextGroup();
                while (moreGroups && groupsFromRows && rowsInGroups < kRowsBeforeLaterGroups)
                    moreGroups = countNextGroup();
                if (groupsFromRows)
                    laterGroups = true;
                const auto countLaterGroups = [&] {
                    if (laterGroups)
                        return;
                    laterGroups = true;
                    Query later(connection, m_statement.groupsAfterSql);
                    later.setBindings(m_statement.bindings);
                    later.bindText(QStringLiteral("AfterGroup"), lastGroup.toString());
                    later.open();
                    std::vector<int> sizes;
                    sizes.reserve(size_t(later.recordCount()));
                    for (int row = 0; row < later.recordCount(); ++row)
                        sizes.push_back(later.value(row, 1).toInt());
                    addGroupSizes(sizes, true);
                    setExpectedRows(std::accumulate(sizes.begin(), sizes.end(), rowsInGroups));
                };
                // A server's streamed read holds the connection until its last row: counted first there.
                if (dialect.streamedReadHoldsConnection())
                    countRows();
                if (const std::function<void()>& hook = beforeRowsHook())
                    hook();
                int rowsIn = 0;
                // The groups counted from the rows: one ends where the next one's first row comes.
                int rowsRead = 0;
                int groupsBegun = 0;
                int groupSize = 0;
                QVariant groupKey;
                const auto groupEnded = [&](bool last) {
                    if (groupsBegun > groupsGiven)
                        addGroupSizes({groupSize}, last);
                    else if (last)
                        addGroupSizes({}, true);
                };
                const auto groupRowIn = [&](const QVariant& key) {
                    if (!groupsFromRows)
                        return;
                    ++rowsRead;
                    if (groupsBegun == 0 || key != groupKey) {
                        if (groupsBegun > 0 && !allGroupsGiven)
                            groupEnded(false);
                        ++groupsBegun;
                        groupKey = key;
                        groupSize = 0;
                    }
                    ++groupSize;
                };
                // After each row, and with `ended` at the end of each statement.
                const auto rowIn = [&](bool ended) {
                    tell(QString());
                    countRows();
                    if (++rowsIn >= kRowsBeforeLaterGroups || ended)
                        countLaterGroups();
                };
                QList<StatementPart> parts = m_statement.parts;
                if (!m_statement.sql.isEmpty())
                    parts.prepend({m_statement.sql, m_statement.bindings, m_statement.converter});
                for (const StatementPart& part : parts) {
                    if (!readPart(connection, part, rowIn, groupRowIn))
                        break;
                    rowIn(true);
                }
                if (!m_stop.load())
                    rowIn(true);
                if (groupsFromRows && !m_stop.load() && !allGroupsGiven) {
                    groupEnded(true);
                    setExpectedRows(rowsRead);
                }
            } catch (...) {
                connection.rollback();
                throw;
            }
            connection.rollback();
        } catch (const std::exception& error) {
            failure = errorText(error);
            if (failure.isNull())
                failure = QStringLiteral(""); // a failure, even without a text
        }
        tell(failure);
        finish(failure);
#if defined(__GLIBC__)
        // The reading's garbage stays with this thread's heap otherwise, long after the report has its rows.
        malloc_trim(0);
#endif
    }

    // Appends the rows of one statement, telling each row's group key; false once the reading is to stop.
    template <typename RowIn, typename GroupRowIn>
    bool readPart(Connection& connection, const StatementPart& part, RowIn& rowIn, GroupRowIn& groupRowIn)
    {
        Query statement(connection, part.sql);
        statement.setBindings(part.bindings);
        RowConverter convert;
        qsizetype keyColumn = -1;
        QVariantList values(m_fields.size());
        const auto take = [&](const QVariantList& row) {
            if (!convert) {
                convert = converterFor(part.converter, statement.fieldNames());
                const QStringList& names = statement.fieldNames();
                for (qsizetype i = 0; i < names.size() && !m_statement.groupKeyColumn.isEmpty(); ++i)
                    if (names.at(i).compare(m_statement.groupKeyColumn, Qt::CaseInsensitive) == 0)
                        keyColumn = i;
            }
            if (convert(row, values)) {
                groupRowIn(keyColumn >= 0 ? row.at(keyColumn) : QVariant());
                append(values);
                rowIn(false);
            }
            return !m_stop.load();
        };
        // On a server too the rows arrive one by one as it sends them, so the first page need not
        // wait for the last row.
        statement.forEachRow(take);
        return !m_stop.load();
    }

    RowConverter converterFor(const ConverterMaker& maker, const QStringList& names) const
    {
        if (maker)
            return maker(names, m_fields);
        QList<int> columns;
        for (const QString& field : m_fields) {
            int found = -1;
            for (qsizetype i = 0; i < names.size() && found < 0; ++i)
                if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
                    found = int(i);
            columns.append(found);
        }
        return [columns](const QVariantList& row, QVariantList& values) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                values[i] = columns.at(i) >= 0 ? row.at(columns.at(i)) : QVariant();
            return true;
        };
    }

    const BackgroundStatement m_statement;
    const QStringList m_fields;
    std::atomic<bool> m_stop = false;
    std::promise<QString> m_started;
    std::unique_ptr<ReadingJob> m_job;
};

} // namespace

void setBeforeRowsHook(std::function<void()> hook)
{
    beforeRowsHook() = std::move(hook);
}

std::shared_ptr<const ReportRows> sharedQueryRows(const Query& query, const QStringList& fields)
{
    return std::make_shared<SharedQueryRows>(query, fields);
}

std::shared_ptr<const ReportRows> readInBackground(const BackgroundStatement& statement,
                                                   const QStringList& fields)
{
    auto rows = std::make_shared<BackgroundRows>(statement, fields);
    rows->start();
    return rows;
}

std::shared_ptr<const ReportRows> readQueryInBackground(const Query& query, const QStringList& fields)
{
    return readInBackground(
        {query.connection().databasePath(), query.sql(), query.bindings(), {}, {}, {}, {}, {}, {}}, fields);
}
