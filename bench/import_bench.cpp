// The import of an Access roll, beside the cost of libmdb reading an Access file on its own.
//
// libmdb only reads Access files, so no 100,000-member Access roll can be made here. The import's own
// work (mapping, converting, writing the new roll, the refused-rows file) is measured on a generated
// source of that size held in memory; libmdb's read is measured on the largest sample file and scaled
// to the same number of values. corvane-import-bench ACCESS_FILE [google-benchmark flags]

#include "core/Clock.h"
#include "import/AccessFile.h"
#include "import/IsolatedAccessFile.h"
#include "import/RollImport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <mdbtools.h>

namespace {

// Set once in main from the first argument left after benchmark::Initialize, before any benchmark
// runs. The three read benchmarks all read this path.
QString g_accessFile;

// The six tables of a roll as Access holds them, with rows made up as they are read.
class GeneratedRoll : public TableSource
{
public:
    // The member count sets every table's row count. CorMaster gets all members, Deletions a
    // fifth, NonMembers a tenth and Documents a half, so 100000 members gives 100000, 20000, 10000
    // and 50000 rows.
    GeneratedRoll(int members) : m_members(members) {}

    QStringList tableNames() const override
    {
        return {QStringLiteral("CorMaster"), QStringLiteral("Deletions"), QStringLiteral("NonMembers"),
                QStringLiteral("Documents"), QStringLiteral("noshow"),    QStringLiteral("members")};
    }

    // Any other name, such as noshow or members, gets a table with no columns and no rows. Its
    // next returns false at once, so its null row maker is never called.
    std::unique_ptr<SourceTable> openTable(const QString& name) override
    {
        if (name == u"CorMaster")
            return std::make_unique<Table>(name, memberColumns(), m_members, &GeneratedRoll::memberRow);
        if (name == u"Deletions")
            return std::make_unique<Table>(name, deletionColumns(), m_members / 5,
                                           &GeneratedRoll::deletionRow);
        if (name == u"NonMembers")
            return std::make_unique<Table>(name, nonMemberColumns(), m_members / 10,
                                           &GeneratedRoll::nonMemberRow);
        if (name == u"Documents")
            return std::make_unique<Table>(name, documentColumns(), m_members / 2,
                                           &GeneratedRoll::documentRow);
        return std::make_unique<Table>(name, QList<SourceColumn>{}, 0, nullptr);
    }

    // Counts the values the import will read, for the ns_per_value counter. It uses the same
    // integer divisions as openTable so the two agree, and the qint64 casts keep the products from
    // overflowing int. With 100000 members: 100000*34 + 20000*12 + 10000*8 + 50000*3 = 3,870,000.
    static qint64 values(int members)
    {
        return qint64(members) * memberColumns().size() + qint64(members / 5) * deletionColumns().size() +
               qint64(members / 10) * nonMemberColumns().size() +
               qint64(members / 2) * documentColumns().size();
    }

private:
    using RowMaker = void (*)(int, QList<QVariant>&);

    // Hands rows out one at a time without storing them. The row count is fixed when the table is
    // made, and the maker builds each row as it is asked for.
    class Table : public SourceTable
    {
    public:
        Table(QString name, QList<SourceColumn> columns, int rows, RowMaker make)
            : m_name(std::move(name)), m_columns(std::move(columns)), m_rows(rows), m_make(make)
        {}
        QString name() const override { return m_name; }
        const QList<SourceColumn>& columns() const override { return m_columns; }
        qint64 rowCount() const override { return m_rows; }
        bool next(QList<QVariant>& values) override
        {
            // m_next counts the rows handed out so far. Because it is pre-incremented below, the
            // maker gets row numbers 1 to m_rows, so generated IDs start at 1.
            if (m_next >= m_rows)
                return false;
            // The caller reuses one list across tables of different widths, so it is resized to
            // this table's column count before the maker writes into it by index.
            values.resize(m_columns.size());
            m_make(++m_next, values);
            return true;
        }

    private:
        QString m_name;
        QList<SourceColumn> m_columns;
        int m_rows;
        RowMaker m_make;
        int m_next = 0;
    };

    // A Text column with a maximum length, never a key.
    static SourceColumn text(const char* name, int size)
    {
        return {QString::fromLatin1(name), SourceType::Text, size, false};
    }
    // Size 0 for types that are not text; key marks the table's key column.
    static SourceColumn typed(const char* name, SourceType type, bool key = false)
    {
        return {QString::fromLatin1(name), type, 0, key};
    }

    static QList<SourceColumn> memberColumns()
    {
        return {typed("ID", SourceType::LongInteger, true),
                text("Firstname", 25),
                text("LastName", 25),
                text("Address", 50),
                text("Town", 30),
                text("State", 20),
                text("Zip", 12),
                typed("Joined", SourceType::DateTime),
                text("Company", 10),
                text("Status", 12),
                typed("DOB", SourceType::DateTime),
                typed("JoinCor", SourceType::DateTime),
                typed("Certificate", SourceType::Integer),
                text("MemberNumber", 15),
                text("Relation", 25),
                text("BenLast", 25),
                text("BenFirst", 25),
                text("BenAddress", 30),
                text("BenTown", 30),
                text("BenState", 10),
                text("BenZip", 14),
                typed("CheckAmount", SourceType::Currency),
                typed("CheckNumber", SourceType::LongInteger),
                typed("NoCheck", SourceType::Boolean),
                typed("Cards", SourceType::Boolean),
                typed("Special", SourceType::Boolean),
                typed("Extra", SourceType::Boolean),
                typed("DeptBadge", SourceType::LongInteger),
                typed("NonMember", SourceType::Boolean),
                text("Phone", 14),
                typed("DeptMember", SourceType::Boolean),
                typed("check", SourceType::Boolean),
                text("EmailAddress", 80),
                typed("GeneralNotes", SourceType::Memo)};
    }
    static QList<SourceColumn> deletionColumns()
    {
        return {typed("id", SourceType::LongInteger, true),
                text("firstname", 25),
                text("Lastname", 25),
                text("lastaddress", 50),
                text("LastTown", 30),
                text("laststate", 20),
                text("lastzip", 12),
                typed("datejoin", SourceType::DateTime),
                text("lastcomp", 10),
                typed("joincor", SourceType::DateTime),
                text("Reason", 30),
                typed("DateDeleted", SourceType::DateTime)};
    }
    static QList<SourceColumn> nonMemberColumns()
    {
        return {typed("ID", SourceType::LongInteger, true),
                text("Last", 25),
                text("First", 25),
                text("Address", 30),
                text("Town", 30),
                text("State", 10),
                text("Zip", 15),
                text("Company", 15)};
    }
    static QList<SourceColumn> documentColumns()
    {
        return {typed("DocumentID", SourceType::LongInteger, true), typed("ID", SourceType::LongInteger),
                text("Document_Name", 255)};
    }

    // Midnight on 1950-01-01 plus n days, wrapping every 25000 days so dates stay in a bounded
    // range. For example, n = 25001 gives 1950-01-02.
    static QDateTime day(int n) { return QDateTime(QDate(1950, 1, 1).addDays(n % 25000), QTime(0, 0)); }
    // The stem plus n modulo 997, so names repeat every 997 rows and the roll holds many duplicate
    // names. For example, name("Ann", 1000) is "Ann3".
    static QString name(const char* stem, int n)
    {
        return QString::fromLatin1(stem) + QString::number(n % 997);
    }

    // Each index must match the position of its column in memberColumns; v[0] is the ID, unique
    // per row.
    static void memberRow(int n, QList<QVariant>& v)
    {
        v[0] = n;
        v[1] = name("Ann", n);
        // Multiplying by 7 shifts the last name's 997-row cycle against the first name's, so pairs
        // of names vary.
        v[2] = name("Ames", n * 7);
        v[3] = QString::number(n % 400) + QStringLiteral(" Main Street");
        v[4] = name("Town", n);
        v[5] = QStringLiteral("Pennsylvania");
        // "1" followed by n modulo 10000, zero-padded to four digits; n = 42 gives "10042".
        v[6] = QStringLiteral("1%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
        v[7] = day(n);
        v[8] = QStringLiteral("Co %1").arg(n % 40);
        v[9] = QStringLiteral("Active");
        // DOB and JoinCor use multiples of n, so the three dates of a row differ.
        v[10] = day(n * 3);
        v[11] = day(n * 5);
        v[12] = n % 30000;
        v[13] = QStringLiteral("M-%1").arg(n);
        v[14] = QStringLiteral("Spouse");
        v[15] = name("Bell", n);
        v[16] = name("Bo", n);
        v[17] = QStringLiteral("12 Oak Lane");
        v[18] = name("Town", n + 1);
        v[19] = QStringLiteral("PA");
        v[20] = QStringLiteral("17000");
        v[21] = 25.5;
        v[22] = n;
        v[23] = n % 2 == 0;
        // Cards is true on every third member.
        v[24] = n % 3 == 0;
        v[25] = false;
        v[26] = false;
        v[27] = n;
        v[28] = false;
        v[29] = QStringLiteral("(555) 555-0100");
        v[30] = true;
        v[31] = false;
        v[32] = QStringLiteral("member%1@example.org").arg(n);
        // GeneralNotes is null on nine rows of ten, so the import meets both null and filled memo
        // values.
        v[33] =
            n % 10 == 0 ? QVariant(QStringLiteral("Joined with his brother; pays by check.")) : QVariant();
    }
    // Index order must match deletionColumns.
    static void deletionRow(int n, QList<QVariant>& v)
    {
        v[0] = n;
        v[1] = name("Carl", n);
        v[2] = name("Cole", n);
        v[3] = QStringLiteral("3 Elm Street");
        v[4] = name("Town", n);
        v[5] = QStringLiteral("PA");
        v[6] = QStringLiteral("17001");
        v[7] = day(n);
        v[8] = QStringLiteral("Co 3");
        v[9] = day(n + 9);
        v[10] = QStringLiteral("Moved away");
        // Deletion dates run from 2020-01-01 over a 1500-day cycle, with a time of day that is not
        // midnight, unlike day().
        v[11] = QDateTime(QDate(2020, 1, 1).addDays(n % 1500), QTime(14, 5, 9));
    }
    static void nonMemberRow(int n, QList<QVariant>& v)
    {
        v[0] = n;
        v[1] = name("Dunn", n);
        v[2] = name("Dee", n);
        v[3] = QStringLiteral("4 Pine Road");
        v[4] = name("Town", n);
        v[5] = QStringLiteral("PA");
        v[6] = QStringLiteral("17002");
        v[7] = QStringLiteral("Honorary");
    }
    // Index order must match documentColumns.
    static void documentRow(int n, QList<QVariant>& v)
    {
        v[0] = n;
        // The member ID cycles through odd numbers from 1 to 99999; n = 3 gives 7.
        v[1] = 1 + (n * 2) % 100000;
        v[2] = QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\scan-%1.pdf").arg(n);
    }

    int m_members;
};

// libmdb alone: every table of the file read to its end with every column bound, as mdb-export does.
qint64 readWithLibmdb(const QByteArray& path)
{
    // Opened with no flags, and only table entries are read into the catalog.
    MdbHandle* mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    mdb_read_catalog(mdb, MDB_TABLE);
    qint64 values = 0;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // Skips catalog entries that are not tables, and system tables.
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        MdbTableDef* table = mdb_read_table(entry);
        mdb_read_columns(table);
        mdb_rewind_table(table);
        // Each column gets its own MDB_BIND_SIZE buffer, bound with a 1-based column number, so
        // every fetch copies each column's value out. That copying is the cost being measured.
        std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> lengths(table->num_cols);
        for (unsigned int c = 0; c < table->num_cols; ++c)
            mdb_bind_column(table, int(c) + 1, buffers[c].data(), &lengths[c]);
        // Adds num_cols per fetched row, so the count matches what the typed readers count with
        // row.size().
        while (mdb_fetch_row(table))
            values += table->num_cols;
        // Each table definition is freed before the next table is read; the bound buffers are
        // still alive at that point.
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return values;
}

// The in-process reader: every table read to its end, with one row list reused across tables.
qint64 readWithAccessFile(const QString& path)
{
    AccessFile file(path);
    qint64 values = 0;
    QList<QVariant> row;
    for (const QString& name : file.tableNames()) {
        auto table = file.openTable(name);
        while (table->next(row))
            values += row.size();
    }
    return values;
}

// The same read through the reader process, as the importer reads: every value framed, piped over
// and parsed again.
qint64 readThroughReaderProcess(const QString& path)
{
    // IsolatedAccessFile takes the table list when it is made, so the names come from an
    // in-process AccessFile first. That lookup is inside the timed loop.
    const QStringList tables = AccessFile(path).tableNames();
    IsolatedAccessFile file(path, tables);
    // open comes before any openTable call.
    file.open();
    qint64 values = 0;
    QList<QVariant> row;
    for (const QString& name : tables) {
        auto table = file.openTable(name);
        while (table->next(row))
            values += row.size();
    }
    return values;
}

void LibmdbRead(benchmark::State& state)
{
    // The path is converted once, outside the timed loop.
    const QByteArray path = g_accessFile.toLocal8Bit();
    qint64 values = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(values = readWithLibmdb(path));
    state.counters["values"] = double(values);
    // kIsIterationInvariantRate multiplies the value count by the iterations and divides by the
    // elapsed time; kInvert turns that rate into time per value.
    state.counters["ns_per_value"] = benchmark::Counter(
        double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AccessFileRead(benchmark::State& state)
{
    qint64 values = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(values = readWithAccessFile(g_accessFile));
    state.counters["values"] = double(values);
    state.counters["ns_per_value"] = benchmark::Counter(
        double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ReaderProcessRead(benchmark::State& state)
{
    qint64 values = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(values = readThroughReaderProcess(g_accessFile));
    state.counters["values"] = double(values);
    state.counters["ns_per_value"] = benchmark::Counter(
        double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ImportGeneratedRoll(benchmark::State& state)
{
    // range(0) is the Arg given when this benchmark is registered.
    const int members = int(state.range(0));
    for (auto _ : state) {
        // The temporary directory, generated source and request are built with timing paused, so
        // each timed stretch covers importRoll itself.
        state.PauseTiming();
        QTemporaryDir dir;
        GeneratedRoll source(members);
        ImportRequest request;
        request.sourcePath = QStringLiteral("generated");
        // A fresh directory each iteration means the import always writes a new file rather than
        // over an earlier roll.
        request.targetPath = dir.filePath(QStringLiteral("roll.db"));
        state.ResumeTiming();
        const ImportSummary summary = importRoll(source, request);
        state.PauseTiming();
        // A refused row marks the run as failed instead of reporting the time of an incomplete
        // import.
        if (!summary.complete())
            state.SkipWithError("rows were refused");
        state.ResumeTiming();
    }
    // The value count is computed rather than counted, because importRoll returns only a summary;
    // it depends on values() matching openTable.
    const qint64 values = GeneratedRoll::values(members);
    state.counters["values"] = double(values);
    state.counters["ns_per_value"] = benchmark::Counter(
        double(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char* argv[])
{
    pinLocalTimeZone();
    QCoreApplication application(argc, argv);
    // Initialize removes the benchmark flags it recognises from argv and lowers argc, so argv[1]
    // is the Access file even when flags come first.
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "Usage: corvane-import-bench ACCESS_FILE [benchmark flags]\n");
        return 2;
    }
    g_accessFile = QString::fromLocal8Bit(argv[1]);
    // Unit sets only how times are shown.
    benchmark::RegisterBenchmark("libmdb alone: read every table", LibmdbRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AccessFile: read every table typed", AccessFileRead)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reader process: read every table typed, through the pipe",
                                 ReaderProcessRead)
        ->Unit(benchmark::kMillisecond);
    // Iterations(3) fixes the run count, because each iteration writes a whole 100000-member roll.
    benchmark::RegisterBenchmark("import a generated roll", ImportGeneratedRoll)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    // Runs every registered benchmark that passes any --benchmark_filter given.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
