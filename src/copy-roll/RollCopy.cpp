/*
 * Copies a roll table by table, in the order rollTables() gives. Row counts for every table are
 * read from the source before the target is opened, and are used only for progress lines. While
 * the rows stream across, the highest key seen is tracked, and each table's next key is set to at
 * least the source's. After finish() the target is released and, if it asked for it, the new roll
 * is compacted. A failed compaction only produces a progress line.
 */
#include "copy-roll/RollCopy.h"

#include "core/Errors.h"
#include "database/RollCopyEnds.h"
#include "database/RollTables.h"
#include "database/ServerMaintenance.h"

#include <memory>

namespace {

// A progress line is sent after every 20000 rows copied into one table.
constexpr qint64 ProgressEvery = 20000;

} // namespace

void copyRoll(const QString& from, const QString& to, const std::function<void(const QString&)>& progress,
              const PasswordPrompt& prompt)
{
    if (from.trimmed().isEmpty() || to.trimmed().isEmpty())
        throw SystemError(QStringLiteral("Name the roll to copy and the new roll."));
    RollCopySource source(from, prompt);
    QList<qint64> counts;
    for (const RollTable& table : rollTables())
        counts.append(source.rowCount(table));

    std::unique_ptr<RollCopyTarget> target = openRollCopyTarget(to, prompt);

    for (qsizetype i = 0; i < rollTables().size(); ++i) {
        const RollTable& table = rollTables().at(i);
        progress(QStringLiteral("%1: copying %2 rows").arg(table.name).arg(counts.at(i)));
        qint64 copied = 0;
        qint64 lastKey = 0;
        // The header callback finds the key column by a case-insensitive name match. If no column
        // matches, it stays -1 and only the source's own last key is used.
        int keyColumn = -1;
        source.forEachRow(
            table,
            [&](const QStringList& columns) {
                target->beginTable(table, columns);
                for (int column = 0; column < columns.size(); ++column) {
                    if (columns.at(column).compare(table.key, Qt::CaseInsensitive) == 0)
                        keyColumn = column;
                }
            },
            [&](const QVariantList& values) {
                target->insert(values);
                if (keyColumn >= 0)
                    lastKey = std::max(lastKey, values.at(keyColumn).toLongLong());
                if (++copied % ProgressEvery == 0)
                    progress(
                        QStringLiteral("%1: %2 of %3 rows").arg(table.name).arg(copied).arg(counts.at(i)));
            });
        target->setLastKeyGiven(table, std::max(lastKey, source.lastKeyGiven(table)));
        progress(QStringLiteral("%1: %2 rows copied").arg(table.name).arg(copied));
    }
    target->finish();
    const bool analyse = target->wantsAnalysis();
    // The target is destroyed before compaction runs on the same roll.
    target.reset();
    if (analyse) {
        // The copy is made; only the analysis can fail.
        progress(QStringLiteral("analysing the new roll"));
        try {
            RollMaintenance(prompt).compact(to);
        } catch (const CorvaneError& error) {
            progress(
                QStringLiteral("the new roll could not be analysed (the server's autovacuum will do it): ") +
                error.message());
        }
    }
}
