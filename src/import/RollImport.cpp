/*
 * Builds a new roll from a table source. importRoll checks the request, records which roll tables
 * the source holds, clears dead imports and stages a new database file, then reads each roll table
 * row by row inside one transaction. Each row's values go through the column mapping from mapTable
 * and through convert; rows that conversion or the database refuses go to RefusedRows, and
 * document paths go through DocumentCopier. Only after the commit are the copies and the
 * refused-rows file moved into place, and the roll goes last, while ImportStaging and Leftovers
 * clean up after any earlier exit.
 */
#include "import/RollImport.h"

#include "database/Connection.h"
#include "database/MemberFind.h"
#include "database/RowInserter.h"
#include "database/Schema.h"
#include "import/DocumentCopier.h"
#include "import/ImportError.h"
#include "import/ImportStaging.h"
#include "import/RefusedRows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace {

// Progress is reported, and cancellation checked, after every 500 rows read: at rows 500, 1000,
// 1500 and so on.
constexpr int ProgressEvery = 500;

enum class TargetKind
{
    Integer,
    Boolean,
    DateTime,
    Number,
    Text,
};

// The tests run in this order and the first match decides: BOOLEAN gives Boolean, DATETIME or
// TIMESTAMP gives DateTime, INTEGER gives Integer and VARCHAR(25) gives Text, while anything else,
// REAL or an empty type alike, gives Number.
TargetKind targetKindOf(const QString& declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(u"BOOL"))
        return TargetKind::Boolean;
    if (type.contains(u"DATE") || type.contains(u"TIME"))
        return TargetKind::DateTime;
    if (type.contains(u"INT"))
        return TargetKind::Integer;
    if (type.contains(u"CHAR") || type.contains(u"TEXT"))
        return TargetKind::Text;
    return TargetKind::Number;
}

// A source value in the form its roll column holds, or the reason it cannot be.
struct Converted
{
    QVariant value;
    QString refusal;
};

Converted convert(const QVariant& value, TargetKind kind, const QString& column)
{
    // The roll's yes/no columns are never empty and start at no, as Access's are.
    if (value.isNull())
        return {kind == TargetKind::Boolean ? QVariant(false) : value, {}};
    const int type = value.typeId();
    // Builds the reason written to the refused-rows file; for column Age and value 4.5 it reads:
    // Age: "4.5" is not a whole number.
    const auto refuse = [&](const QString& what) {
        return Converted{{}, QStringLiteral("%1: \"%2\" is not %3").arg(column, valueText(value), what)};
    };
    switch (kind) {
    case TargetKind::Integer: {
        if (type == QMetaType::Int || type == QMetaType::LongLong)
            return {value, {}};
        // A yes/no value put into a whole-number column uses the same -1 and 0 as the Boolean case
        // below.
        if (type == QMetaType::Bool)
            return {QVariant(value.toBool() ? -1 : 0), {}};
        bool ok = false;
        const double number =
            type == QMetaType::Double ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
        // Only finite whole values smaller than 9.0e15 in size pass: the text "42.0" and the
        // double 42.0 both become 42, while "4.5", "abc" or an infinity are refused. Text is
        // trimmed before it is parsed.
        if ((type == QMetaType::Double || ok) && std::isfinite(number) && number == std::trunc(number) &&
            std::fabs(number) < 9.0e15)
            return {QVariant(qlonglong(number)), {}};
        return refuse(QStringLiteral("a whole number"));
    }
    case TargetKind::Boolean: {
        // Access keeps yes as -1; any number but 0 is yes.
        if (type == QMetaType::Bool)
            return {value, {}};
        // Numbers are compared with zero, so 2 and -0.5 are both yes.
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)
            return {QVariant(value.toDouble() != 0.0), {}};
        const QString text = value.toString().trimmed().toLower();
        if (text == u"yes" || text == u"true" || text == u"-1" || text == u"1")
            return {QVariant(true), {}};
        if (text == u"no" || text == u"false" || text == u"0")
            return {QVariant(false), {}};
        return refuse(QStringLiteral("yes or no"));
    }
    case TargetKind::DateTime: {
        if (type == QMetaType::QDateTime)
            return {value, {}};
        // Only trimmed ISO 8601 text is taken; any other form is refused as not a date.
        const QDateTime date = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        if (date.isValid())
            return {QVariant(date), {}};
        return refuse(QStringLiteral("a date"));
    }
    case TargetKind::Number: {
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)
            return {value, {}};
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return {QVariant(number), {}};
        return refuse(QStringLiteral("a number"));
    }
    case TargetKind::Text:
        if (type == QMetaType::QString)
            return {value, {}};
        // Any other type becomes its valueText form, so a yes/no value is stored as Yes or No; a
        // Text column never refuses a row.
        return {QVariant(valueText(value)), {}};
    }
    // Reached only for a kind outside the five enumerators; the value is passed on unchanged.
    return {value, {}};
}

// How one source table goes into its roll table.
struct TableMapping
{
    QStringList targetColumns; // in the order of sourceIndexes
    QList<int> sourceIndexes;
    QList<TargetKind> kinds;
    int keyIndex = -1;      // into targetColumns: the table's auto key
    int documentIndex = -1; // into targetColumns: Documents.Document_Name
};

// Each source column takes the first target column of the same name, ignoring case, that is not
// yet taken; a second source column with that name then finds the only such target taken and is
// listed as skipped. Target columns that no source column matched are listed as absent.
TableMapping mapTable(Connection& connection, const QString& table, const QList<SourceColumn>& source,
                      TableReport& report)
{
    const QList<TableColumn> target = tableColumns(connection, table);
    TableMapping mapping;
    QList<bool> used(target.size(), false);
    for (int s = 0; s < source.size(); ++s) {
        int match = -1;
        for (int t = 0; t < target.size(); ++t) {
            if (!used[t] && target[t].name.compare(source[s].name, Qt::CaseInsensitive) == 0) {
                match = t;
                break;
            }
        }
        if (match < 0) {
            report.skippedColumns.append(source[s].name);
            continue;
        }
        used[match] = true;
        // keyIndex and documentIndex are read before the append, so they are positions in
        // targetColumns and in the value list given to the inserter.
        if (target[match].primaryKey)
            mapping.keyIndex = int(mapping.targetColumns.size());
        // Only the Documents table's Document_Name column, compared by its exact target name, is
        // treated as a document path.
        if (table == u"Documents" && target[match].name == u"Document_Name")
            mapping.documentIndex = int(mapping.targetColumns.size());
        mapping.targetColumns.append(target[match].name);
        mapping.sourceIndexes.append(s);
        mapping.kinds.append(targetKindOf(target[match].declaredType));
    }
    for (int t = 0; t < target.size(); ++t) {
        if (!used[t])
            report.absentColumns.append(target[t].name);
    }
    return mapping;
}

// The roll's checks are named for the person reading them ("LastName is longer than 25 characters");
// the engine's own words in front of the name add nothing.
QString readableReason(QString reason)
{
    // Only this exact prefix is cut; any other reason is returned unchanged.
    const QString check = QStringLiteral("CHECK constraint failed: ");
    if (reason.startsWith(check))
        reason.remove(0, check.size());
    return reason;
}

// Returns the source's own spelling of the first name equal to table, ignoring case, or an empty
// string, which callers treat as absent.
QString findSourceTable(const QStringList& names, const QString& table)
{
    for (const QString& name : names) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// The document copies of an unfinished import, removed on the way out (also those already moved
// into the documents folder); the staging folder goes with its own object.
struct Leftovers
{
    DocumentCopier* documents = nullptr;
    bool finished = false;

    ~Leftovers()
    {
        // importRoll sets finished only after the roll has been renamed into place, so any
        // exception or failed rename removes the copies.
        if (!finished && documents)
            documents->removeCopies();
    }
};

// One entry per column: the first unconvertible value adds an entry with a count of 1, and each
// later one raises that count.
void countUnconverted(TableReport& entry, const QString& column, const QString& typeName)
{
    for (TableReport::Unconverted& unconverted : entry.unconverted) {
        if (unconverted.column == column) {
            ++unconverted.values;
            return;
        }
    }
    entry.unconverted.append({column, typeName, 1});
}

} // namespace

const QStringList& rollTableNames()
{
    // This order is the order in which the tables are imported and reported.
    static const QStringList names{QStringLiteral("CorMaster"),  QStringLiteral("Deletions"),
                                   QStringLiteral("NonMembers"), QStringLiteral("Documents"),
                                   QStringLiteral("noshow"),     QStringLiteral("members")};
    return names;
}

QString defaultTargetFor(const QString& sourcePath)
{
    const QFileInfo source(sourcePath);
    // completeBaseName drops only the last suffix: /x/club.old.mdb gives /x/club.old.db.
    return source.dir().filePath(source.completeBaseName() + QStringLiteral(".db"));
}

qint64 ImportSummary::refusedCount() const
{
    qint64 refused = 0;
    for (const TableReport& table : tables)
        refused += table.refused;
    return refused;
}

qint64 ImportSummary::unconvertedCount() const
{
    qint64 values = 0;
    for (const TableReport& table : tables) {
        for (const TableReport::Unconverted& column : table.unconverted)
            values += column.values;
    }
    return values;
}

qint64 ImportSummary::missingCount() const
{
    qint64 missing = 0;
    // Counts both the rows that had no column to go into and those the source counted but never
    // delivered.
    for (const TableReport& table : tables)
        missing += table.missing + table.unread;
    return missing;
}

QString ImportSummary::text() const
{
    QStringList lines;
    if (!removedLeftovers.isEmpty())
        lines.append(QStringLiteral("Removed what an import that did not finish had left: %1.")
                         .arg(removedLeftovers.join(QStringLiteral(", "))));
    lines.append(QStringLiteral("Imported \"%1\" into the new roll \"%2\".").arg(sourcePath, targetPath));
    for (const TableReport& table : tables) {
        // An empty sourceName means the source has no such table, so that table gets this single
        // line.
        if (table.sourceName.isEmpty()) {
            lines.append(QStringLiteral("%1: not in the Access file; left empty.").arg(table.table));
            continue;
        }
        const QString unread =
            table.unread > 0 ? QStringLiteral(" %1 of the %2 rows the Access file counts could not be read.")
                                   .arg(table.unread)
                                   .arg(table.expected)
                             : QString();
        // A table whose rows had no matching column gets this line in place of the read, written
        // and refused counts.
        if (table.missing > 0) {
            lines.append(QStringLiteral("%1: %2 rows missing: none of the columns of \"%3\" (%4) is one "
                                        "of the roll's, so its rows could not be placed.")
                             .arg(table.table)
                             .arg(table.missing)
                             .arg(table.sourceName, table.skippedColumns.join(QStringLiteral(", "))) +
                         unread);
            continue;
        }
        QString line = QStringLiteral("%1: %2 read, %3 written, %4 refused.")
                           .arg(table.table)
                           .arg(table.read)
                           .arg(table.written)
                           .arg(table.refused) +
                       unread;
        if (!table.skippedColumns.isEmpty())
            line +=
                QStringLiteral(" Columns skipped: %1.").arg(table.skippedColumns.join(QStringLiteral(", ")));
        if (!table.absentColumns.isEmpty())
            line += QStringLiteral(" Not in the Access file, left at their defaults: %1.")
                        .arg(table.absentColumns.join(QStringLiteral(", ")));
        for (const TableReport::Unconverted& unconverted : table.unconverted)
            line += QStringLiteral(" %1 (%2) cannot be converted: %3 values left empty, their rows kept.")
                        .arg(unconverted.column, unconverted.typeName)
                        .arg(unconverted.values);
        lines.append(line);
    }
    if (!skippedTables.isEmpty())
        lines.append(QStringLiteral("Tables skipped (not part of the roll): %1.")
                         .arg(skippedTables.join(QStringLiteral(", "))));
    if (documentsRequested) {
        lines.append(QStringLiteral("Documents: %1 copied, %2 missing.")
                         .arg(documentsCopied)
                         .arg(missingDocuments.size()));
        for (const QString& missing : missingDocuments)
            lines.append(QStringLiteral("  missing (the row keeps its old path): %1").arg(missing));
    } else {
        lines.append(QStringLiteral(
            "Documents: not copied (no documents folder given); the rows keep their old paths."));
    }
    if (!refusedRowsFile.isEmpty())
        lines.append(QStringLiteral("Refused rows, with the reasons: %1").arg(refusedRowsFile));
    return lines.join(QLatin1Char('\n'));
}

ImportSummary importRoll(TableSource& source, const ImportRequest& request, const ImportObserver& observer)
{
    const auto isCancelled = [&observer] { return observer.cancelled && observer.cancelled(); };
    const auto report = [&observer](const TableReport& table) {
        if (observer.progress)
            observer.progress(table);
    };

    // The path is made absolute first, so the existence check, removeDeadImports and the staging
    // folder all work in the same folder.
    const QString target = QFileInfo(request.targetPath).absoluteFilePath();
    if (request.targetPath.isEmpty())
        throw ImportError(QStringLiteral("No file was named for the new roll."));
    if (QFileInfo::exists(target))
        throw ImportError(
            QStringLiteral("The file \"%1\" exists already. The import makes a new roll and never "
                           "writes into an existing file: name a new one.")
                .arg(request.targetPath));

    ImportSummary summary;
    summary.documentsRequested = !request.documentsSource.isEmpty();
    std::optional<DocumentCopier> documents;
    // Both documents folders are checked before anything is created, so a bad request leaves
    // nothing on disk.
    if (summary.documentsRequested) {
        if (!QFileInfo(request.documentsSource).isDir())
            throw ImportError(
                QStringLiteral("The documents folder \"%1\" does not exist.").arg(request.documentsSource));
        if (request.documentsTarget.isEmpty())
            throw ImportError(
                QStringLiteral("No documents folder is configured to copy the documents into."));
    }

    summary.sourcePath = request.sourcePath;
    summary.targetPath = request.targetPath;
    const QStringList sourceTables = source.tableNames();
    bool anyRollTable = false;
    // One report per roll table, in rollTableNames order, whether or not the source has it; source
    // tables matching none of them are listed as skipped.
    for (const QString& table : rollTableNames()) {
        TableReport entry;
        entry.table = table;
        entry.sourceName = findSourceTable(sourceTables, table);
        anyRollTable = anyRollTable || !entry.sourceName.isEmpty();
        summary.tables.append(entry);
    }
    for (const QString& name : sourceTables) {
        if (findSourceTable(rollTableNames(), name).isEmpty())
            summary.skippedTables.append(name);
    }
    // A source holding none of the roll tables is refused before any file is made.
    if (!anyRollTable)
        throw ImportError(
            QStringLiteral("\"%1\" holds none of the roll's tables (%2): it is not a Corvane roll.")
                .arg(request.sourcePath, rollTableNames().join(QStringLiteral(", "))));

    // Dead imports are cleared before this process makes its own staging folder; its pid is alive,
    // so removeDeadImports would leave that folder alone anyway.
    summary.removedLeftovers = removeDeadImports(target);
    if (!summary.removedLeftovers.isEmpty() && observer.notice)
        observer.notice(QStringLiteral("Removed what an import that did not finish had left: %1.")
                            .arg(summary.removedLeftovers.join(QStringLiteral(", "))));

    // From here on, leaving by an exception destroys staging, which removes the folder and the
    // half-built roll inside it.
    ImportStaging staging(target);
    if (summary.documentsRequested)
        documents.emplace(request.documentsSource, request.documentsTarget, staging.documentsFolder());
    // Declared after documents, so Leftovers is destroyed first, while the copier it points to
    // still exists.
    Leftovers leftovers;
    leftovers.documents = documents ? &*documents : nullptr;
    createDatabaseFile(staging.rollPath());

    RefusedRows refused(target, staging.refusedRowsPath());
    {
        Connection connection;
        connection.setDatabasePath(staging.rollPath());
        connection.open();
        // All tables go in under one transaction; the catch below rolls it back before the
        // exception leaves this block.
        connection.startTransaction();
        try {
            // Called before any row is inserted, and fillMemberFindOfWholeRoll is called once
            // after the last table, both inside the same transaction.
            stopMemberFindTriggers(connection);
            for (TableReport& entry : summary.tables) {
                if (entry.sourceName.isEmpty())
                    continue;
                // Tables are opened one at a time in rollTableNames order, and each is read to its
                // end before the next one is opened.
                std::unique_ptr<SourceTable> table = source.openTable(entry.sourceName);
                entry.expected = table->rowCount();
                const QList<SourceColumn>& columns = table->columns();
                const TableMapping mapping = mapTable(connection, entry.table, columns, entry);
                report(entry);
                QList<QVariant> row;
                if (mapping.targetColumns.isEmpty()) {
                    // No column to put them in: the rows are counted as missing, never passed over.
                    while (table->next(row)) {
                        ++entry.read;
                        ++entry.missing;
                        if (entry.read % ProgressEvery == 0) {
                            report(entry);
                            if (isCancelled())
                                throw ImportCancelled();
                        }
                    }
                    // The source's own row count minus the rows delivered, never below zero: an
                    // expected count of 1200 and 1150 rows read give 50 unread.
                    entry.unread = std::max<qint64>(0, entry.expected - entry.read);
                    report(entry);
                    continue;
                }
                RowInserter inserter(connection, entry.table, mapping.targetColumns);
                // One value slot per mapped column, reused for every row; each slot is written
                // again for each row.
                QList<QVariant> values(mapping.targetColumns.size());
                std::optional<qint64> highestKey;
                while (table->next(row)) {
                    ++entry.read;
                    QString refusal;
                    for (qsizetype i = 0; i < values.size(); ++i) {
                        const qsizetype from = mapping.sourceIndexes.at(i);
                        // An unconvertible value does not refuse the row; it is counted per column
                        // for the summary.
                        if (isUnconvertible(row.at(from))) {
                            // Left as an empty value would be: NULL, or no for a yes/no column.
                            countUnconverted(entry, columns.at(from).name,
                                             sourceTypeName(columns.at(from).type));
                            values[i] =
                                convert(QVariant(), mapping.kinds.at(i), mapping.targetColumns.at(i)).value;
                            continue;
                        }
                        Converted converted =
                            convert(row.at(from), mapping.kinds.at(i), mapping.targetColumns.at(i));
                        // Only the first refusing column's reason is kept, but every column is
                        // still converted.
                        if (!converted.refusal.isEmpty() && refusal.isEmpty())
                            refusal = converted.refusal;
                        values[i] = std::move(converted.value);
                    }
                    // The highest key is taken over every row read, refused rows included, because
                    // it is read before the insert.
                    if (mapping.keyIndex >= 0 && !values.at(mapping.keyIndex).isNull()) {
                        const qint64 key = values.at(mapping.keyIndex).toLongLong();
                        highestKey = highestKey ? std::max(*highestKey, key) : key;
                    }
                    // The copy count taken before this row lets a copy made for it be undone if
                    // the insert then refuses the row.
                    const int copiesBefore = documents ? documents->copiedCount() : 0;
                    // A row already refused during conversion gets no copy; when copy gives no
                    // result, the row keeps its stored path and that path is listed as missing.
                    if (refusal.isEmpty() && mapping.documentIndex >= 0 && documents &&
                        !values.at(mapping.documentIndex).isNull()) {
                        const QVariant& stored = values.at(mapping.documentIndex);
                        const std::optional<QString> copied = documents->copy(stored.toString());
                        if (copied)
                            values[mapping.documentIndex] = *copied;
                        else
                            summary.missingDocuments.append(stored.toString());
                    }
                    if (refusal.isEmpty()) {
                        if (const std::optional<QString> reason = inserter.insert(values))
                            refusal = readableReason(*reason);
                    }
                    if (refusal.isEmpty()) {
                        ++entry.written;
                    } else {
                        // A copy made for a row the roll refused would belong to no row.
                        if (documents && documents->copiedCount() > copiesBefore)
                            documents->undoLastCopy();
                        ++entry.refused;
                        // The refused-rows file receives the row as read from the source, not the
                        // converted values.
                        refused.add(entry.table, columns, row, refusal);
                    }
                    if (entry.read % ProgressEvery == 0) {
                        report(entry);
                        if (isCancelled())
                            throw ImportCancelled();
                    }
                }
                entry.unread = std::max<qint64>(0, entry.expected - entry.read);
                // A refused row's key is never given out again: its documents still name it.
                if (highestKey)
                    keepNextKeyPast(connection, entry.table, *highestKey);
                report(entry);
                if (isCancelled())
                    throw ImportCancelled();
            }
            fillMemberFindOfWholeRoll(connection);
            connection.commit();
        } catch (...) {
            connection.rollback();
            throw;
        }
    }

    // Into place: the copies and the refused rows first, listed so that the next import can take
    // them back should this one be killed before the roll is in place; the roll last.
    summary.documentsCopied = documents ? documents->copiedCount() : 0;
    QStringList moved = documents ? documents->finalPaths() : QStringList();
    if (refused.count() > 0)
        moved.append(refused.path());
    // The list is written before anything moves: if the process is killed between here and the
    // roll's rename, removeDeadImports finds roll.db still in the folder and deletes the listed
    // files.
    staging.listMovedFiles(moved);
    if (documents)
        documents->moveIntoPlace();
    // commit may pick a new free name if the planned one has been taken, so refusedRowsFile is
    // read after it to hold the final name.
    refused.commit();
    if (refused.count() > 0)
        summary.refusedRowsFile = refused.path();
    // The roll goes last; if its rename fails, the refused-rows file already moved is removed, and
    // Leftovers removes the copies on the way out.
    if (!QFile::rename(staging.rollPath(), target)) {
        if (refused.count() > 0)
            QFile::remove(refused.path());
        throw ImportError(QStringLiteral("The new roll cannot be saved as \"%1\".").arg(request.targetPath));
    }
    leftovers.finished = true;
    return summary;
}
