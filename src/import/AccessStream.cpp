/*
 * Runs the reader side of the pipe. It opens the Access file and sends an Opened frame listing
 * every user table. Then, for each wanted table present, it sends Table, its Row frames and
 * TableEnd, and finally Finished. An ImportError ends the stream with one NotAccess or Failed
 * frame in place of Finished.
 */
#include "import/AccessStream.h"

#include "import/AccessFile.h"
#include "import/AccessFrames.h"
#include "import/ImportError.h"

#include <algorithm>

namespace {

// A table that gives far more rows than its definition counts is read in a loop.
qint64 rowLimit(qint64 counted)
{
    // Example: a table counting 1000 rows may give up to 104000. A negative count is taken as 0,
    // which allows 100000.
    return std::max<qint64>(counted, 0) * 4 + 100000;
}

} // namespace

void streamAccessFile(const QString& path, const QStringList& wanted,
                      const std::function<void(const QByteArray&)>& write)
{
    using frames::Kind;
    try {
        AccessFile file(path);
        const QStringList tables = file.tableNames();
        write(frames::frame(Kind::Opened, frames::openedPayload(file.formatName(), tables)));
        for (const QString& name : wanted) {
            // The match ignores case, but the table is opened and reported under the file's own
            // spelling.
            const auto found = std::find_if(tables.begin(), tables.end(), [&name](const QString& table) {
                return table.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (found == tables.end())
                continue;
            std::unique_ptr<SourceTable> table = file.openTable(*found);
            write(frames::frame(Kind::Table,
                                frames::tablePayload(table->name(), table->rowCount(), table->columns())));
            const qint64 limit = rowLimit(table->rowCount());
            QList<QVariant> row;
            for (qint64 read = 0; table->next(row); ++read) {
                // Exactly limit rows are written; the next row that next produces throws.
                if (read >= limit)
                    throw DamagedFileError(
                        path, QStringLiteral("the table \"%1\" gives more rows than it holds").arg(*found));
                write(frames::frame(Kind::Row, frames::rowPayload(row)));
            }
            write(frames::frame(Kind::TableEnd, {}));
        }
        write(frames::frame(Kind::Finished, {}));
    } catch (const NotAccessFileError&) {
        write(frames::frame(Kind::NotAccess, {}));
    } catch (const DamagedFileError& error) {
        write(frames::frame(Kind::Failed, frames::textPayload(error.detail())));
    } catch (const ImportError& error) {
        write(frames::frame(Kind::Failed, frames::textPayload(error.message())));
    }
}
