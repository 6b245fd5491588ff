#pragma once

#include "reports/ReportRows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class Query;

// The rows of an open query as a report keeps them: its values shared, so the query may change or
// close afterwards without changing the report.
std::shared_ptr<const ReportRows> sharedQueryRows(const Query& query, const QStringList& fields);

// Turns one row of a statement into the values of a report's fields; false leaves the row out.
using RowConverter = std::function<bool(const QVariantList& row, QVariantList& values)>;
// Makes the converter once the statement's field names are known.
using ConverterMaker =
    std::function<RowConverter(const QStringList& statementFields, const QStringList& fields)>;

// One more statement whose rows follow those of the statement before it.
struct StatementPart
{
    QString sql;
    QList<std::pair<QString, QVariant>> bindings;
    ConverterMaker converter;
};

// A statement to read for a report on a thread of its own.
struct BackgroundStatement
{
    QString databasePath;
    QString sql;
    QList<std::pair<QString, QVariant>> bindings;
    // Run in the same read transaction, with the same bindings (each may be empty): the number of
    // rows, once the first row is in; for rows in groups, the key and number of rows of the first group
    // after the key bound as AfterGroup (the first of all after ''), and of every group after it, in
    // their order.
    QString countSql;
    QString groupAfterSql;
    QString groupsAfterSql;
    // Empty: each field is the statement's column of that name.
    ConverterMaker converter;
    // Read after the statement (which may be empty), in turn, in the same read transaction.
    QList<StatementPart> parts;
    // The statement's column holding each row's group key, as groupAfterSql gives it. On a server the
    // groups beyond the first page's are counted from the rows as they arrive (a streamed read holds
    // its connection, and a count of every group reads the whole roll before the first row).
    QString groupKeyColumn;
};

// Reads the statement over a connection of its own to the same roll (on a server roll the session kept
// between reads, see ReadingSessions.h), in one read transaction, into compact rows that a report reads
// as they arrive. Returns once the group sizes asked for are known (for rows in groups) and the
// statement has started (its first row is in, or it has none); the number of rows follows the first
// row. An error of the statements before then is thrown here. The reading stops when the rows are let
// go.
std::shared_ptr<const ReportRows> readInBackground(const BackgroundStatement& statement,
                                                   const QStringList& fields);

// For tests: called on the reading thread once the counts read before the rows are in, before the
// rows are read; empty for none.
void setBeforeRowsHook(std::function<void()> hook);

// A closed query's statement (with its bound values) read so; the rows arrive without a count, so a
// report shows its first pages before the last row is read.
std::shared_ptr<const ReportRows> readQueryInBackground(const Query& query, const QStringList& fields);
