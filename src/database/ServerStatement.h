#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

// One statement of the roll run on a PostgreSQL server through Qt's driver, with the same meaning as
// on the SQLite file: the statement texts are written once, in the SQLite form, and the few
// differences of the server's dialect are made here and nowhere else.
struct ServerStatementResult
{
    QStringList fieldNames;
    QList<QVariant> values; // row after row
    qint64 lastInsertId = 0;
    int rowsAffected = 0;
};

using ServerRowSink = std::function<bool(const QStringList& fieldNames, const QVariantList& row)>;

// The statement text as the server reads it: the bracket quoting that SQLite needs for the Left
// function ([left](zip, 2)) becomes a plain call, and a unary plus before a column ("select
// +LastName", ", +Zip as Key") is dropped, and each ORDER BY puts NULL where SQLite does: first when
// ascending, last when descending.
QString serverDialect(const QString& statement);

// Runs the statement with its parameters bound by name (":Param1" bound as "Param1"); with a sink,
// hands it the field names and each row as it is read, keeping none, until it returns false. Every
// parameter the statement names must be bound. Dates read as QDateTime, yes/no as bool, NULL as a null
// QVariant; a refused value raises DatabaseError with the sentence SQLite gives for it ("CHECK constraint
// failed: <name of the check>").
ServerStatementResult runServerStatement(QSqlDatabase& database, const QString& statement,
                                         const QList<std::pair<QString, QVariant>>& bindings, bool keepRows,
                                         const ServerRowSink* sink = nullptr);
