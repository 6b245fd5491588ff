#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Connection;

// A statement object of the data module: its text is replaced before each use, its parameters are
// bound by name with a typed value, then it is opened (rows) or executed (a change).
// An open query holds its rows, so it can be read again from the first row without running the
// statement again; it holds no lock on the database file while it is open. Statements run on the
// connection's own SQLite handle, which keeps reading a large roll close to the engine's own speed.
// Field names are matched without regard to case. Date columns read as QDateTime, yes/no columns as
// bool, NULL as a null QVariant.
// A stored date is a calendar date and a time of day as written, in no time zone: it reads as a
// QDateTime in UTC whose date() and time() are the stored fields (storedDateTime), so a day on which
// local clocks skip midnight is still a valid value. Read it by date() and time(); never convert it.
// Dates bind by their own date() and time() fields, without any conversion either.
class Query
{
public:
    explicit Query(Connection& connection, const QString& sql = QString());

    // Replaces the whole statement text; closes the query and forgets the bound values.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    // Parameter names without the colon: "Param1".
    void bindText(const QString& name, const QString& value);
    void bindInteger(const QString& name, qint32 value);
    void bindDateTime(const QString& name, const QDateTime& value);
    // A calendar date, stored as that day at midnight.
    void bindDate(const QString& name, const QDate& value);
    void bindBoolean(const QString& name, bool value);

    void open();
    void execute();
    // Runs the statement and hands each row to `row` as it is stepped, keeping none; the field names
    // are known by then. `row` returns false to stop early. The query stays closed.
    void forEachRow(const std::function<bool(const QVariantList&)>& row);
    // The statement's bound values, to run the same statement elsewhere.
    const QList<std::pair<QString, QVariant>>& bindings() const { return m_bindings; }
    void setBindings(const QList<std::pair<QString, QVariant>>& bindings) { m_bindings = bindings; }
    Connection& connection() const { return m_connection; }
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return m_columnCount ? int(m_values.size() / m_columnCount) : 0; }
    int fieldCount() const { return int(m_columnCount); }
    const QStringList& fieldNames() const { return m_fieldNames; }
    int fieldIndex(const QString& name) const;

    // The current row: after open() the first one; eof() once next() went past the last.
    void first() { m_row = 0; }
    void next() { ++m_row; }
    bool eof() const { return m_row >= recordCount(); }
    int currentRow() const { return m_row; }

    // Values of the current row; an unknown field name raises DatabaseError.
    QVariant field(const QString& name) const;
    // The value as text: NULL gives an empty text.
    QString fieldText(const QString& name) const;

    const QVariant& value(int row, int column) const
    {
        return m_values.at(qsizetype(row) * m_columnCount + column);
    }
    QVariant value(int row, const QString& name) const;
    // Every value, row after row: shared, so a copy is cheap and stays as it is when the query changes.
    const QList<QVariant>& values() const { return m_values; }

    qint64 lastInsertId() const { return m_lastInsertId; }
    int rowsAffected() const { return m_rowsAffected; }

private:
    void run(bool keepRows, const std::function<bool(const QVariantList&)>* sink = nullptr);

    Connection& m_connection;
    QString m_sql;
    QList<std::pair<QString, QVariant>> m_bindings;
    bool m_open = false;
    QStringList m_fieldNames;
    QList<QVariant> m_values;
    qsizetype m_columnCount = 0;
    int m_row = 0;
    qint64 m_lastInsertId = 0;
    int m_rowsAffected = 0;
};

// Text of a value as the boxes show it: NULL gives an empty text, a date its stored form.
QString displayText(const QVariant& value);

// A stored date as Query reads it: the given fields, in no time zone.
QDateTime storedDateTime(const QDate& date, const QTime& time = QTime(0, 0));
// The stored text of a date and time of day: "2024-04-26T00:00:00.000".
QString storedDateText(const QDate& date, const QTime& time = QTime(0, 0));
