#include "print/QueryReportRows.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <future>
#include <thread>

namespace {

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
        if (m_thread.joinable())
            m_thread.join();
    }

    void start()
    {
        std::promise<QString> started;
        std::future<QString> error = started.get_future();
        m_thread = std::thread([this, promise = std::move(started)]() mutable { read(promise); });
        const QString failure = error.get();
        if (!failure.isNull()) {
            m_thread.join();
            throw DatabaseError(failure);
        }
    }

private:
    void read(std::promise<QString>& started)
    {
        bool told = false;
        const auto tell = [&](const QString& failure) {
            if (!told)
                started.set_value(failure);
            told = true;
        };
        QString failure;
        try {
            Connection connection;
            connection.setDatabasePath(m_statement.databasePath);
            connection.open();
            // The reading passes over its pages once: a small cache sorts faster and holds less.
            if (!connection.isServer())
                Query(connection, QStringLiteral("PRAGMA cache_size = -2000")).execute();
            // One read transaction: the counts and the rows see the same roll.
            connection.startTransaction(Connection::TransactionUse::Reading);
            try {
                if (!m_statement.countSql.isEmpty()) {
                    Query count(connection, m_statement.countSql);
                    count.setBindings(m_statement.bindings);
                    count.open();
                    setExpectedRows(count.value(0, 0).toInt());
                }
                if (!m_statement.groupSizesSql.isEmpty()) {
                    Query groups(connection, m_statement.groupSizesSql);
                    groups.setBindings(m_statement.bindings);
                    groups.open();
                    std::vector<int> sizes;
                    sizes.reserve(size_t(groups.recordCount()));
                    for (int row = 0; row < groups.recordCount(); ++row)
                        sizes.push_back(groups.value(row, 0).toInt());
                    setGroupSizes(std::move(sizes));
                }
                Query statement(connection, m_statement.sql);
                statement.setBindings(m_statement.bindings);
                RowConverter convert;
                QVariantList values(m_fields.size());
                const auto take = [&](const QVariantList& row) {
                    if (!convert)
                        convert = converterFor(statement.fieldNames());
                    convert(row, values);
                    append(values);
                    tell(QString());
                    return !m_stop.load();
                };
                // On a server too the rows arrive one by one as it sends them, so the first page
                // need not wait for the last row.
                statement.forEachRow(take);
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

    RowConverter converterFor(const QStringList& names) const
    {
        if (m_statement.converter)
            return m_statement.converter(names, m_fields);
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
        };
    }

    const BackgroundStatement m_statement;
    const QStringList m_fields;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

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
    return readInBackground({query.connection().databasePath(), query.sql(), query.bindings(), {}, {}, {}},
                            fields);
}
