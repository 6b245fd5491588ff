#include "database/IndexBuild.h"

#include "database/SqlFunctions.h"
#include "database/SqliteFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>

namespace {

// The wait for another program's lock, as the program's connection waits.
constexpr int BusyTimeoutMs = 5000;
// The engine's steps between two looks at the progress: well under a millisecond of work.
constexpr int StepsPerLook = 4096;
// The commit writes what the small page cache still holds and waits for the disk: counted as a
// sixteenth of the whole (it took under a tenth with the window connection's large cache).
constexpr qint64 CommitShareDivisor = 16;

QString failure()
{
    return QStringLiteral("Cannot add the indexes to the database");
}

struct Build
{
    explicit Build(const IndexBuildProgress& toldTo) : progress(toldTo) {}

    const IndexBuildProgress& progress;
    qint64 total = 0;
    // The estimated steps of the statements before the running one, and the running one's.
    qint64 before = 0;
    qint64 estimate = 0;
    qint64 counted = 0;
    bool stopped = false;
    QElapsedTimer lockWait;

    bool tell(qint64 done)
    {
        if (!stopped && !progress(done, total))
            stopped = true;
        return !stopped;
    }
};

int onSteps(void* context)
{
    auto* build = static_cast<Build*>(context);
    build->counted += StepsPerLook;
    // A statement reaches its share when it ends (past its loops it takes a few dozen steps more).
    return build->tell(build->before + std::min(build->counted, std::max<qint64>(build->estimate - 1, 0)))
               ? 0
               : 1;
}

int onBusy(void* context, int attempts)
{
    auto* build = static_cast<Build*>(context);
    if (attempts == 0)
        build->lockWait.start();
    if (!build->tell(build->before) || build->lockWait.elapsed() >= BusyTimeoutMs)
        return 0;
    sqlite3_sleep(std::min(1 + attempts, 25));
    return 1;
}

class Statement
{
public:
    Statement(SqliteFile& file, const QString& sql)
    {
        if (sqlite3_prepare_v2(file.handle(), sql.toUtf8().constData(), -1, &m_statement, nullptr) !=
            SQLITE_OK)
            throw file.lastError(failure());
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* operator*() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

qint64 rowsOf(SqliteFile& file, const QString& table)
{
    const Statement count(file, QStringLiteral("select count(*) from \"%1\"").arg(table));
    if (sqlite3_step(*count) != SQLITE_ROW)
        throw file.lastError(failure());
    return sqlite3_column_int64(*count, 0);
}

// The steps the statement's program takes for each row of its table: the loop that reads the table
// into the sorter, and the one that writes the sorted keys into the index. A partial index skips part
// of the first loop's steps for rows it leaves out, and all of the second's: an estimate from above.
qint64 stepsPerRow(SqliteFile& file, const QString& statement)
{
    const Statement program(file, QStringLiteral("explain ") + statement);
    qint64 steps = 0;
    while (sqlite3_step(*program) == SQLITE_ROW) {
        const auto opcode = QLatin1String(reinterpret_cast<const char*>(sqlite3_column_text(*program, 1)));
        const qint64 address = sqlite3_column_int64(*program, 0);
        const qint64 loopEnd = sqlite3_column_int64(*program, 3);
        if (opcode == QLatin1String("Rewind") || opcode == QLatin1String("SorterSort"))
            steps += loopEnd - 1 - address;
    }
    return steps;
}

// The table an index is made on, an insert reads from or an update changes.
QString tableOf(const QString& statement)
{
    static const QRegularExpression on(
        QStringLiteral(R"re(\sON\s+"?(\w+)"?\s*\(|\sFROM\s+"?(\w+)"?|^\s*UPDATE\s+"?(\w+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = on.match(statement);
    for (int group = 1; group <= 3; ++group) {
        if (!match.captured(group).isEmpty())
            return match.captured(group);
    }
    return {};
}

bool startsWith(const QString& statement, const char* words)
{
    return statement.trimmed().startsWith(QLatin1String(words), Qt::CaseInsensitive);
}

// Work over a table's rows, estimated from its statement's program.
bool estimated(const QString& statement)
{
    return startsWith(statement, "CREATE INDEX") || startsWith(statement, "INSERT INTO") ||
           startsWith(statement, "UPDATE");
}

// Tables and triggers made or dropped: done first, so that the statements over their rows can be
// estimated.
bool schemaOnly(const QString& statement)
{
    return !estimated(statement) && !startsWith(statement, "DROP INDEX");
}

IndexBuildResult buildOnConnectionOfItsOwn(const QString& path, const QStringList& statements,
                                           const IndexBuildProgress& progress)
{
    SqliteFile file(path, SqliteFile::Mode::ReadWrite, BusyTimeoutMs);
    registerSqlFunctions(file.handle());
    Build build(progress);
    sqlite3_busy_handler(file.handle(), &onBusy, &build);
    // Each index is a read of the whole table, sorted and written once: a small page cache recycles the
    // pages read instead of allocating one for each, the sort spills to temporary files in pieces, and
    // helper threads sort those pieces while the table is read (a million members: about 10 s instead
    // of 16 with one thread, and 28 s through the window connection's large cache).
    file.execute("PRAGMA cache_size = -2000; PRAGMA threads = 4");
    if (sqlite3_exec(file.handle(), "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (build.stopped)
            return IndexBuildResult::Stopped;
        throw file.lastError(failure());
    }
    try {
        for (const QString& statement : statements) {
            if (schemaOnly(statement) && sqlite3_exec(file.handle(), statement.toUtf8().constData(), nullptr,
                                                      nullptr, nullptr) != SQLITE_OK)
                throw file.lastError(failure());
        }
        QStringList ifMissing;
        QList<qint64> estimates;
        QHash<QString, qint64> rows;
        for (const QString& statement : statements) {
            if (schemaOnly(statement))
                continue;
            if (!estimated(statement)) {
                // Dropping an index frees its pages: a step or two of the engine's, counted as one.
                estimates.append(1);
                ifMissing.append(statement);
                build.total += 1;
                continue;
            }
            // An insert or update of a table's rows (the members' words to find them by) is estimated as an
            // index.
            QString sql = statement;
            sql.replace(QRegularExpression(QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(IF\s+NOT\s+EXISTS\s+)?)"),
                                           QRegularExpression::CaseInsensitiveOption),
                        QStringLiteral("CREATE INDEX IF NOT EXISTS "));
            const QString table = tableOf(sql);
            if (!rows.contains(table))
                rows.insert(table, rowsOf(file, table));
            estimates.append(rows.value(table) * stepsPerRow(file, sql));
            ifMissing.append(sql);
            build.total += estimates.last();
        }
        const qint64 building = build.total;
        build.total += building / CommitShareDivisor + 1;
        sqlite3_progress_handler(file.handle(), StepsPerLook, &onSteps, &build);
        for (qsizetype i = 0; i < ifMissing.size(); ++i) {
            build.estimate = estimates.at(i);
            build.counted = 0;
            if (sqlite3_exec(file.handle(), ifMissing.at(i).toUtf8().constData(), nullptr, nullptr,
                             nullptr) != SQLITE_OK) {
                if (build.stopped)
                    break;
                throw file.lastError(failure());
            }
            build.before += build.estimate;
            // (An index that was there already took no work.)
            if (build.estimate > 0 && !build.tell(build.before))
                break;
        }
        sqlite3_progress_handler(file.handle(), 0, nullptr, nullptr);
        // A commit that waits for another program's readers can be stopped as well.
        const bool committed =
            !build.stopped && sqlite3_exec(file.handle(), "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (build.stopped) {
            sqlite3_exec(file.handle(), "rollback", nullptr, nullptr, nullptr);
            return IndexBuildResult::Stopped;
        }
        if (!committed)
            throw file.lastError(failure());
    } catch (...) {
        sqlite3_progress_handler(file.handle(), 0, nullptr, nullptr);
        if (!sqlite3_get_autocommit(file.handle()))
            sqlite3_exec(file.handle(), "rollback", nullptr, nullptr, nullptr);
        throw;
    }
    build.tell(build.total);
    return IndexBuildResult::Built;
}

} // namespace

IndexBuildResult buildIndexes(const QString& path, const QStringList& statements,
                              const IndexBuildProgress& progress)
{
    try {
        return buildOnConnectionOfItsOwn(path, statements, progress);
    } catch (const SqliteFileError& error) {
        switch (error.code() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return IndexBuildResult::Locked;
        case SQLITE_READONLY:
            return IndexBuildResult::ReadOnly;
        default:
            throw;
        }
    }
}
