#pragma once

#include "import/TableSource.h"

#include <QString>
#include <QStringList>
#include <functional>

struct ImportRequest
{
    QString sourcePath;      // named in the summary
    QString targetPath;      // the new roll; must not exist
    QString documentsSource; // the old documents folder; empty: the rows keep their old paths
    QString documentsTarget; // the configured documents folder the copies go to
};

// What became of one table of the roll.
struct TableReport
{
    QString table;       // the roll's name
    QString sourceName;  // the name in the Access file; empty when the file has no such table
    qint64 expected = 0; // the rows the source table says it holds
    qint64 read = 0;
    qint64 written = 0;
    qint64 refused = 0;
    qint64 missing = 0;         // rows read but not brought over: none of the table's columns is the roll's
    qint64 unread = 0;          // rows the source counts but did not give (a damaged page ends a table early)
    QStringList skippedColumns; // in the source, not in the roll
    QStringList absentColumns;  // in the roll, not in the source: left at their defaults

    // A column of a type the reader cannot convert: its values were left empty, their rows kept.
    struct Unconverted
    {
        QString column;
        QString typeName;
        qint64 values = 0;
    };
    QList<Unconverted> unconverted;
};

struct ImportSummary
{
    QString sourcePath;
    QString targetPath;
    QList<TableReport> tables;
    QStringList skippedTables; // in the source, not in the roll
    bool documentsRequested = false;
    int documentsCopied = 0;
    QStringList missingDocuments; // the paths as the rows hold them
    QString refusedRowsFile;      // empty when no row was refused
    QStringList removedLeftovers; // what imports that were killed had left beside the target

    qint64 refusedCount() const;
    qint64 missingCount() const;
    qint64 unconvertedCount() const;
    // Nothing refused, missing or left unconverted, no document missing.
    bool complete() const
    {
        return refusedCount() == 0 && missingCount() == 0 && unconvertedCount() == 0 &&
               missingDocuments.isEmpty();
    }
    // The summary as the person reads it, table by table.
    QString text() const;
};

struct ImportObserver
{
    // Called when a table starts, every few hundred rows and when it ends.
    std::function<void(const TableReport&)> progress;
    // Asked as often: true stops the import, which then leaves nothing behind.
    std::function<bool()> cancelled;
    // A sentence for the person while the import runs (what an earlier import left was removed).
    std::function<void(const QString&)> notice;
};

// The six tables of the roll, in the order they are copied.
const QStringList& rollTableNames();

// The roll file an import makes when none is named: beside the source, with the source's name and ".db".
QString defaultTargetFor(const QString& sourcePath);

// Makes a new roll at request.targetPath from the current schema and copies the roll's tables of the
// source into it, keys and all. The roll, the refused-rows file and the document copies are made in a
// hidden staging folder beside the target (ImportStaging) and moved into place when complete; an
// error, a cancel or a kill leaves neither of them (a kill's staging folder is removed by the next
// import into the same folder). Raises ImportError (ImportCancelled for a cancel) before anything is made
// when the target exists or the source holds none of the roll's tables.
ImportSummary importRoll(TableSource& source, const ImportRequest& request,
                         const ImportObserver& observer = {});
