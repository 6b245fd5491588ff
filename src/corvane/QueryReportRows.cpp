/*
 * Turns a query into rows a report reads, in two ways. SharedQueryRows keeps the open query's
 * values as one flat list and maps each report column to a query field once. BackgroundRows copies
 * the path, statement and bindings. Its start runs a thread that counts the rows in the same read
 * transaction and hands back the count or an error through a promise. The thread then keeps
 * appending rows to its CompactRows base. The destructor raises a stop flag that the row loop
 * checks, then joins the thread.
 */
#include "corvane/QueryReportRows.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"

#include <QRegularExpression>

#include <future>
#include <thread>

namespace {

// The statement that counts a statement's rows. The order does not change the count, and walking an
// index in order to count would visit every row of the table: a plain trailing ORDER BY (names only,
// no parentheses or quotes that could belong to something else) is left out.
QString countStatement(const QString& sql)
{
    // Example: "select * from T order by Last, First" is counted as "select count(*) from (select
    // * from T) as counted". An order by with a function call keeps its clause, since parentheses
    // fall outside the class.
    static const QRegularExpression trailingOrder(QStringLiteral(R"re(\s+order\s+by\s+[\w\s,."\[\]]+$)re"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString rows = sql.trimmed();
    rows.remove(trailingOrder);
    // The server wants a name for the subquery; SQLite takes one as well.
    return QStringLiteral("select count(*) from (%1) as counted").arg(rows);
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
        // Values are stored row after row: with a width of 5, row 2 and a column mapped to field 3
        // read entry 13.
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
    BackgroundRows(const Query& query, const QStringList& fields)
        : CompactRows(int(fields.size())), m_path(query.connection().databasePath()), m_sql(query.sql()),
          m_fields(fields), m_bindings(query.bindings())
    {}

    ~BackgroundRows() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    void start()
    {
        std::promise<QString> counted;
        std::future<QString> error = counted.get_future();
        // The promise moves into the thread; start blocks on its future until the count is known
        // or the read has failed.
        m_thread = std::thread([this, promise = std::move(counted)]() mutable { read(promise); });
        const QString failure = error.get();
        // A null text means the count arrived; any other text is a failure, so the thread is
        // joined before the error is thrown.
        if (!failure.isNull()) {
            m_thread.join();
            throw DatabaseError(failure);
        }
    }

private:
    void read(std::promise<QString>& counted)
    {
        bool countKnown = false;
        QString failure;
        try {
            Connection connection;
            connection.setDatabasePath(m_path);
            connection.open();
            // One read transaction: the count and the rows see the same roll.
            connection.startTransaction();
            try {
                Query count(connection, countStatement(m_sql));
                Query statement(connection, m_sql);
                count.setBindings(m_bindings);
                statement.setBindings(m_bindings);
                count.open();
                // The count is set before the promise is fulfilled, so the expected number of rows
                // is in place when start returns.
                setExpectedRows(count.value(0, 0).toInt());
                countKnown = true;
                counted.set_value(QString());

                QList<int> columns;
                QVariantList values(m_fields.size());
                statement.forEachRow([&](const QVariantList& row) {
                    // Field positions are looked up once, at the first row; the one values list is
                    // overwritten in full for every row.
                    if (columns.isEmpty() && !m_fields.isEmpty())
                        for (const QString& field : m_fields)
                            columns.append(statement.fieldIndex(field));
                    for (qsizetype i = 0; i < columns.size(); ++i)
                        values[i] = columns.at(i) >= 0 ? row.at(columns.at(i)) : QVariant();
                    append(values);
                    // Returning false ends the walk once the destructor has raised the stop flag.
                    return !m_stop.load();
                });
            } catch (...) {
                connection.rollback();
                throw;
            }
            connection.rollback();
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        // A null error text is replaced by an empty one, so that start, which tests for null,
        // still throws.
        if (!countKnown)
            counted.set_value(failure.isNull() ? QStringLiteral("") : failure);
        finish(failure);
    }

    const QString m_path;
    const QString m_sql;
    const QStringList m_fields;
    const QList<std::pair<QString, QVariant>> m_bindings;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

std::shared_ptr<const ReportRows> sharedQueryRows(const Query& query, const QStringList& fields)
{
    return std::make_shared<SharedQueryRows>(query, fields);
}

std::shared_ptr<const ReportRows> readQueryInBackground(const Query& query, const QStringList& fields)
{
    auto rows = std::make_shared<BackgroundRows>(query, fields);
    rows->start();
    return rows;
}
