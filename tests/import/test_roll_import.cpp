// The import of an Access roll into a new roll, fed by a table source held in memory.
#include "DocumentedRoll.h"
#include "FakeSource.h"
#include "TestEnvironment.h"
#include "database/Connection.h"
#include "database/MemberFind.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "import/DocumentCopier.h"
#include "import/ImportError.h"
#include "import/RefusedRows.h"
#include "import/RollImport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A source column with length 0; autoKey marks the column that holds the table's own key.
SourceColumn column(const char* name, SourceType type, bool autoKey = false)
{
    return {QString::fromUtf8(name), type, 0, autoKey};
}

// A CorMaster as Access holds it, with names in other cases than the roll's.
QList<SourceColumn> memberColumns()
{
    // The order matters: member() gives values in this order, and the tests change a row by index
    // (0 id, 2 lastname, 4 Certificate, 6 CheckNumber, 7 Cards, 8 NoCheck).
    return {column("id", SourceType::LongInteger, true),    column("FIRSTNAME", SourceType::Text),
            column("lastname", SourceType::Text),           column("Joined", SourceType::DateTime),
            column("Certificate", SourceType::Integer),     column("CheckAmount", SourceType::Currency),
            column("CheckNumber", SourceType::LongInteger), column("Cards", SourceType::Boolean),
            column("NoCheck", SourceType::Integer)};
}

// One row for memberColumns: id, "Ann", last, joined, Certificate 12, CheckAmount 25.5,
// CheckNumber 1001, cards, NoCheck 0.
QList<QVariant> member(int id, const QString& last, const QVariant& joined = QVariant(), bool cards = false)
{
    return {id, QStringLiteral("Ann"), last, joined, 12, 25.5, 1001, cards, 0};
}

// The fields of one CSV line (quoted fields may hold commas and doubled quotes).
QStringList csvFields(const QString& line)
{
    // Starts with one empty field, so an empty line gives one empty field. For "Bell, ""Bo""",x
    // the comma inside the quotes stays in the text, each doubled quote gives one quote, and the
    // fields are Bell, "Bo" and x.
    QStringList fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A doubled quote counts only inside a quoted field; the second quote is skipped by moving
        // i past it.
        if (quoted && c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"')
            fields.last() += line.at(++i);
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields.append(QString());
        else
            fields.last() += c;
    }
    return fields;
}

// File names only, hidden ones too, sorted by name.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Files and folders, hidden ones too: what an import may leave behind.
QStringList entriesIn(const QString& folder)
{
    // Unlike the other test files, only the top level and only names, not full paths.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Makes the parent folders first; a file that cannot be opened is left unwritten without a
// failure.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The id of a process that has ended.
qint64 deadProcessId()
{
    // Runs the program true and waits for it, so the id returned belongs to a process already
    // gone. It names a staging folder as if a killed import had left it.
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForStarted();
    const qint64 id = process.processId();
    process.waitForFinished();
    return id;
}

} // namespace

class TestRollImport : public QObject
{
    Q_OBJECT

private:
    TestEnvironment* m_env = nullptr;
    // The source path is only a name, since a FakeSource is read instead. The target lies in the
    // environment's new folder, which is made here, so a test can see everything an import leaves
    // there.
    ImportRequest request(const QString& name = QStringLiteral("roll.db")) const
    {
        ImportRequest r;
        r.sourcePath = QStringLiteral("old.accdb");
        r.targetPath = m_env->path(QStringLiteral("new/") + name);
        QDir().mkpath(m_env->path(QStringLiteral("new")));
        return r;
    }
    // Returns a connection the caller owns; the tests hold it in a unique_ptr.
    static Connection* open(const QString& path)
    {
        auto* connection = new Connection;
        connection->setDatabasePath(path);
        connection->open();
        return connection;
    }
    // First column of the first row of sql, or a null QVariant when no row comes back.
    static QVariant scalar(Connection& connection, const QString& sql)
    {
        Query q(connection, sql);
        q.open();
        return q.eof() ? QVariant() : q.value(0, 0);
    }

private Q_SLOTS:
    void init() { m_env = new TestEnvironment; }
    void cleanup()
    {
        delete m_env;
        m_env = nullptr;
    }

    // A file already at the target makes importRoll throw ImportError, and the file keeps its
    // bytes; the folder holds only that file, so nothing else was made beside it.
    void anExistingTargetIsNeverWritten()
    {
        FakeSource source;
        source.addTable(QStringLiteral("CorMaster"), memberColumns()).rows = {
            member(1, QStringLiteral("Ames"))};
        ImportRequest r = request();
        QFile existing(r.targetPath);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("someone's roll");
        existing.close();
        QVERIFY_THROWS_EXCEPTION(ImportError, importRoll(source, r));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("someone's roll"));
        QCOMPARE(filesIn(m_env->path(QStringLiteral("new"))), QStringList{"roll.db"});
    }

    // A source with none of the roll's tables is refused with ImportError, and the target folder
    // stays empty.
    void aSourceWithoutRollTablesMakesNothing()
    {
        FakeSource source;
        source.addTable(QStringLiteral("Orders"), {column("OrderID", SourceType::LongInteger, true)}).rows = {
            {1}};
        const ImportRequest r = request();
        try {
            importRoll(source, r);
            QFAIL("imported a source that is not a roll");
        } catch (const ImportError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("none of the roll's tables")),
                     qPrintable(error.message()));
        }
        QVERIFY(filesIn(m_env->path(QStringLiteral("new"))).isEmpty());
    }

    // Documents.ID must still name its member, and no number is given out twice: not even the number
    // of a row that was refused, whose documents still name it.
    void keysAreKeptAndNextKeysGoPastTheHighestRead()
    {
        FakeSource source;
        // Table names in other cases than the roll's (cormaster, DOCUMENTS) are still matched.
        // Member 20's last name is longer than 25 characters, so 3 rows are written and 1 refused.
        source.addTable(QStringLiteral("cormaster"), memberColumns()).rows = {
            member(3, QStringLiteral("Ames")), member(12, QStringLiteral("Cole")),
            member(7, QStringLiteral("Bell")),
            member(20, QStringLiteral("A name far too long for the roll"))};
        source
            .addTable(QStringLiteral("DOCUMENTS"),
                      {column("DocumentID", SourceType::LongInteger, true),
                       column("ID", SourceType::LongInteger), column("Document_Name", SourceType::Text)})
            .rows = {{40, 7, QStringLiteral("C:\\Docs\\a.pdf")}};
        source
            .addTable(QStringLiteral("Deletions"),
                      {column("ID", SourceType::LongInteger, true), column("lastname", SourceType::Text)})
            .rows = {{9, QStringLiteral("Gone")}};
        const ImportRequest r = request();
        const ImportSummary summary = importRoll(source, r);
        QCOMPARE(summary.tables.at(0).written, 3);
        QCOMPARE(summary.tables.at(0).refused, 1);

        std::unique_ptr<Connection> roll(open(r.targetPath));
        // Keys are kept as read, not renumbered: 3, 7 and 12.
        QCOMPARE(scalar(*roll, QStringLiteral(
                                   "select group_concat(ID) from (select ID from CorMaster order by ID)")),
                 QVariant(QStringLiteral("3,7,12")));
        // Document 40 names member 7, and member 7 is still Bell.
        QCOMPARE(
            scalar(*roll, QStringLiteral("select LastName from CorMaster c join Documents d on d.ID = c.ID "
                                         "where d.DocumentID = 40")),
            QVariant(QStringLiteral("Bell")));
        // Each insert's new key comes after the highest key read: CorMaster 21 after the refused
        // 20, Documents 41 after 40, Deletions 10 after 9; NonMembers, not in the source, starts
        // at 1.
        const std::pair<QString, QString> nextKeys[] = {
            {QStringLiteral("insert into CorMaster (LastName) values ('New')"), QStringLiteral("21")},
            {QStringLiteral("insert into Documents (ID) values (3)"), QStringLiteral("41")},
            {QStringLiteral("insert into Deletions (Lastname) values ('x')"), QStringLiteral("10")},
            {QStringLiteral("insert into NonMembers (\"Last\") values ('x')"), QStringLiteral("1")}};
        for (const auto& [insert, key] : nextKeys) {
            Query q(*roll, insert);
            q.execute();
            QCOMPARE(QString::number(q.lastInsertId()), key);
        }
    }

    void yesNoBecomeBooleansAndDatesKeepTheirTime()
    {
        FakeSource source;
        const QDateTime evening(QDate(1987, 6, 5), QTime(19, 45, 30));
        // A date before 1900 and a time of day, both of which must come back unchanged.
        const QDateTime old(QDate(1888, 2, 3), QTime(6, 0));
        auto& members = source.addTable(QStringLiteral("CorMaster"), memberColumns());
        members.rows = {member(1, QStringLiteral("Ames"), evening, true),
                        member(2, QStringLiteral("Bell"), old, false), member(3, QStringLiteral("Cole"))};
        // Index 8 is NoCheck: Access stores yes as -1, which must become true; 0 becomes false.
        members.rows[0][8] = -1; // an Access yes/no read as a number
        members.rows[1][8] = 0;
        // Index 7 is Cards.
        members.rows[2][7] = QVariant(); // an empty yes/no takes the roll's default, no
        members.rows[2][8] = QVariant();
        const ImportRequest r = request();
        importRoll(source, r);
        std::unique_ptr<Connection> roll(open(r.targetPath));
        Query q(*roll,
                QStringLiteral("select Cards, NoCheck, Joined, CheckAmount from CorMaster order by ID"));
        q.open();
        QCOMPARE(q.value(0, 0), QVariant(true));
        QCOMPARE(q.value(0, 1), QVariant(true));
        QCOMPARE(q.value(0, 2).toDateTime(), evening);
        QCOMPARE(q.value(0, 3).toDouble(), 25.5);
        QCOMPARE(q.value(1, 0), QVariant(false));
        QCOMPARE(q.value(1, 1), QVariant(false));
        QCOMPARE(q.value(1, 2).toDateTime(), old);
        // An empty date stays empty rather than taking a default.
        QVERIFY(q.value(2, 2).isNull());
        QCOMPARE(q.value(2, 0), QVariant(false));
        QCOMPARE(q.value(2, 1), QVariant(false));
        // Only the first member has Cards set; the count shows it is stored as 1, not as -1 or
        // text.
        QCOMPARE(scalar(*roll, QStringLiteral("select count(*) from CorMaster where Cards = 1")),
                 QVariant(1));
    }

    // column is an index into memberColumns, value what the bad row holds there, and reason the
    // text the refused-rows file must give. Index 0 with 1 repeats the first member's key, and the
    // store's own UNIQUE message is the reason.
    void refusedRowsAreWrittenWithTheirReasons_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text too long")
            << 2 << QVariant(QString(26, QLatin1Char('x'))) << "LastName is longer than 25 characters";
        QTest::newRow("16-bit number out of range")
            << 4 << QVariant(40000) << "Certificate is outside the range -32768 to 32767";
        QTest::newRow("text where a number belongs")
            << 6 << QVariant(QStringLiteral("12a")) << "CheckNumber: \"12a\" is not a whole number";
        QTest::newRow("text where yes/no belongs")
            << 7 << QVariant(QStringLiteral("perhaps")) << "Cards: \"perhaps\" is not yes or no";
        QTest::newRow("a key given twice") << 0 << QVariant(1) << "UNIQUE constraint failed: CorMaster.ID";
    }
    void refusedRowsAreWrittenWithTheirReasons()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        FakeSource source;
        // The bad row's last name holds a comma and quotes, so its CSV line needs quoting and
        // doubled quotes.
        QList<QVariant> bad = member(2, QStringLiteral("Bell, \"Bo\""));
        bad[column] = value;
        source.addTable(QStringLiteral("CorMaster"), memberColumns()).rows = {
            member(1, QStringLiteral("Ames")), bad, member(3, QStringLiteral("Cole"))};
        const ImportRequest r = request();
        const ImportSummary summary = importRoll(source, r);
        QCOMPARE(summary.tables.at(0).read, 3);
        QCOMPARE(summary.tables.at(0).written, 2);
        QCOMPARE(summary.tables.at(0).refused, 1);
        QVERIFY(!summary.complete());
        // The refused-rows file lies beside the target and takes its name: roll.db gives
        // roll-refused.csv.
        QCOMPARE(summary.refusedRowsFile, m_env->path(QStringLiteral("new/roll-refused.csv")));
        QVERIFY(summary.text().contains(summary.refusedRowsFile));

        QFile csv(summary.refusedRowsFile);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The byte order mark is removed before splitting on CRLF; the last line ends in CRLF too,
        // so the split gives an empty last entry.
        const QStringList lines =
            QString::fromUtf8(csv.readAll()).remove(QChar(0xfeff)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3); // heading, the row, the end of the last line
        // Table and Reason, then the source's columns as spelled in the Access table, not the
        // roll's names.
        QCOMPARE(lines.at(0),
                 QStringLiteral("Table,Reason,id,FIRSTNAME,lastname,Joined,Certificate,CheckAmount,"
                                "CheckNumber,Cards,NoCheck"));
        const QStringList fields = csvFields(lines.at(1));
        QCOMPARE(fields.mid(0, 2), (QStringList{"CorMaster", reason}));
        // Two leading fields and the nine columns: 11.
        QCOMPARE(fields.size(), 11);
        // The bad value is written as valueText gives it, at its column's place after Table and
        // Reason.
        QCOMPARE(fields.at(column + 2), valueText(value));
        // Index 4 is lastname; unless that is the bad column, the name comes back whole after the
        // quoting is undone.
        if (column != 2)
            QCOMPARE(fields.at(4), QStringLiteral("Bell, \"Bo\""));
    }

    void extraColumnsAndTablesAreSkippedAndMissingTablesLeftEmpty()
    {
        FakeSource source;
        QList<SourceColumn> columns = memberColumns();
        columns.append(column("Nickname", SourceType::Text));
        auto& members = source.addTable(QStringLiteral("CorMaster"), columns);
        // The extra Nickname value is appended after the nine columns memberColumns has.
        members.rows = {member(1, QStringLiteral("Ames")) << QStringLiteral("Annie")};
        source.addTable(QStringLiteral("Switchboard Items"), {column("ItemNumber", SourceType::Integer)})
            .rows = {{1}};
        source
            .addTable(QStringLiteral("NONMEMBERS"),
                      {column("ID", SourceType::LongInteger, true), column("last", SourceType::Text)})
            .rows = {{5, QStringLiteral("Honorary")}};
        const ImportRequest r = request();
        const ImportSummary summary = importRoll(source, r);
        QVERIFY(summary.complete());
        QCOMPARE(summary.skippedTables, QStringList{"Switchboard Items"});
        QCOMPARE(summary.tables.at(0).skippedColumns, QStringList{"Nickname"});
        QVERIFY(summary.tables.at(0).absentColumns.contains(QStringLiteral("Address")));
        // Table indices follow the roll's own order, 0 being CorMaster, 3 Documents and 4 noshow
        // as the other tests read them; the roll tables the source lacks have no source name.
        for (const int missing : {1, 3, 4, 5})
            QVERIFY(summary.tables.at(missing).sourceName.isEmpty());
        const QString text = summary.text();
        for (const char* expected :
             {"Switchboard Items", "Nickname", "noshow: not in the Access file; left empty.",
              "NonMembers: 1 read, 1 written, 0 refused."})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        // With nothing refused, no refused-rows file is written.
        QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("new/roll-refused.csv"))));

        std::unique_ptr<Connection> roll(open(r.targetPath));
        QCOMPARE(scalar(*roll, QStringLiteral("select \"Last\" from NonMembers where ID = 5")),
                 QVariant(QStringLiteral("Honorary")));
        // noshow exists in the new roll but holds no rows.
        QCOMPARE(scalar(*roll, QStringLiteral("select count(*) from noshow")), QVariant(0));
    }

    // stored is a path as a roll may hold it; name is what documentFileName keeps: the last part
    // only, or empty when that part is empty, a dot, a climb upward or holds a control character.
    void documentFileNamesNeverLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("Windows path") << "C:\\ProgramData\\Corvane\\Documents\\deed.pdf"
                                      << "deed.pdf";
        QTest::newRow("path of this system") << "/home/ann/Documents/will 2.odt"
                                             << "will 2.odt";
        QTest::newRow("drive-relative") << "D:deed.pdf"
                                        << "deed.pdf";
        QTest::newRow("network share") << "\\\\server\\share\\scan.tif"
                                       << "scan.tif";
        QTest::newRow("climbs out") << "C:\\Docs\\..\\.."
                                    << "";
        QTest::newRow("ends in a separator") << "C:\\Docs\\"
                                             << "";
        QTest::newRow("current folder") << "."
                                        << "";
        QTest::newRow("control character") << "C:\\Docs\\a\nb.pdf"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void documentFileNamesNeverLeaveTheFolder()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QCOMPARE(documentFileName(stored), name);
    }

    // Four documents in the old folder, and a different deed.pdf already in the new one. Rows 1
    // and 4 both name deed.pdf, row 3 names a file that is not there, and the second row with key
    // 4 will be refused.
    void documentsAreCopiedAndMissingOnesKeepTheirRows()
    {
        const QString oldFolder = m_env->path(QStringLiteral("old-documents"));
        const QString newFolder = m_env->path(QStringLiteral("documents"));
        QDir().mkpath(oldFolder);
        QDir().mkpath(newFolder);
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(oldFolder + QStringLiteral("/deed.pdf"), "deed");
        write(oldFolder + QStringLiteral("/Will.PDF"), "will");
        write(newFolder + QStringLiteral("/deed.pdf"), "another member's deed");
        write(oldFolder + QStringLiteral("/twice.pdf"), "a row whose key is taken");

        FakeSource source;
        source
            .addTable(QStringLiteral("Documents"),
                      {column("DocumentID", SourceType::LongInteger, true),
                       column("ID", SourceType::LongInteger), column("Document_Name", SourceType::Text)})
            .rows = {{1, 7, QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\deed.pdf")},
                     {2, 7, QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\will.pdf")},
                     {3, 8, QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\lost.pdf")},
                     {4, 9, QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\deed.pdf")},
                     {4, 9, QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\twice.pdf")}};
        ImportRequest r = request();
        r.documentsSource = oldFolder;
        r.documentsTarget = newFolder;
        const ImportSummary summary = importRoll(source, r);
        // Two copies: deed.pdf once, as deed (2).pdf because the new folder already has a
        // deed.pdf, and will.pdf. Row 4 points to the same copy as row 1 rather than making a
        // third.
        QCOMPARE(summary.documentsCopied, 2);
        QCOMPARE(summary.missingDocuments, QStringList{"C:\\ProgramData\\Corvane\\Documents\\lost.pdf"});
        QVERIFY(!summary.complete());
        // Rows 1 to 4 are written; the repeated key 4 is refused, and its document, twice.pdf, is
        // not copied.
        QCOMPARE(summary.tables.at(3).written, 4);
        QCOMPARE(summary.tables.at(3).refused, 1);
        QVERIFY(!QFileInfo::exists(newFolder + QStringLiteral("/twice.pdf")));

        const QString sep = QDir::separator();
        std::unique_ptr<Connection> roll(open(r.targetPath));
        Query q(*roll, QStringLiteral("select Document_Name from Documents order by DocumentID"));
        q.open();
        const QString deedCopy = QDir::toNativeSeparators(newFolder) + sep + QStringLiteral("deed (2).pdf");
        // Document names are stored as native paths in the new folder.
        QCOMPARE(q.value(0, 0).toString(), deedCopy);
        QCOMPARE(q.value(1, 0).toString(),
                 QDir::toNativeSeparators(newFolder) + sep + QStringLiteral("will.pdf"));
        // A missing document keeps its row and its old path.
        QCOMPARE(q.value(2, 0).toString(), QStringLiteral("C:\\ProgramData\\Corvane\\Documents\\lost.pdf"));
        QCOMPARE(q.value(3, 0).toString(), deedCopy);
        QFile copy(deedCopy);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("deed"));
        QFile untouched(newFolder + QStringLiteral("/deed.pdf"));
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        // The deed already in the new folder is not overwritten.
        QCOMPARE(untouched.readAll(), QByteArray("another member's deed"));
    }

    // text is a cell's value and field the exact bytes csvField must give. A cell starting with =,
    // +, -, @, tab or carriage return gets a leading apostrophe; a cell holding a carriage return,
    // comma or quote is also quoted, with its quotes doubled.
    void cellsASpreadsheetWouldRunAreNeutralised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("formula") << "=1+2" << QByteArray("'=1+2");
        QTest::newRow("plus") << "+31 555" << QByteArray("'+31 555");
        QTest::newRow("minus") << "-2" << QByteArray("'-2");
        QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
        QTest::newRow("carriage return, quoted") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("formula with a comma, quoted")
            << "=HYPERLINK(\"x\",\"y\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"");
        QTest::newRow("sign inside") << "a=b-c" << QByteArray("a=b-c");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void cellsASpreadsheetWouldRunAreNeutralised()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        QCOMPARE(csvField(text), field);
    }

    // A source noshow with only columns the roll lacks: its 2 rows are read but none can be
    // placed, so both count as missing.
    void aRollTableWithNoColumnOfTheRollIsReportedMissing()
    {
        FakeSource source;
        source.addTable(QStringLiteral("CorMaster"), memberColumns()).rows = {
            member(1, QStringLiteral("Ames"))};
        source
            .addTable(QStringLiteral("noshow"),
                      {column("Surname", SourceType::Text), column("Given", SourceType::Text)})
            .rows = {{QStringLiteral("Ames"), QStringLiteral("Ann")},
                     {QStringLiteral("Bell"), QStringLiteral("Bo")}};
        const ImportRequest r = request();
        const ImportSummary summary = importRoll(source, r);
        QCOMPARE(summary.tables.at(4).read, 2);
        QCOMPARE(summary.tables.at(4).missing, 2);
        QCOMPARE(summary.missingCount(), 2);
        QVERIFY(!summary.complete());
        QVERIFY2(summary.text().contains(
                     QStringLiteral("noshow: 2 rows missing: none of the columns of \"noshow\" "
                                    "(Surname, Given) is one of the roll's")),
                 qPrintable(summary.text()));
        // Missing rows make the import incomplete, not failed; the roll is still written.
        QVERIFY(QFileInfo::exists(r.targetPath));
    }

    // A table that ends before the rows it counts (a damaged page ends libmdb's read) is not complete.
    void rowsTheSourceCountsButDoesNotGiveAreMissing()
    {
        FakeSource source;
        auto& members = source.addTable(QStringLiteral("CorMaster"), memberColumns());
        members.rows = {member(1, QStringLiteral("Ames")), member(2, QStringLiteral("Bell"))};
        // The source says the table has 5 rows but gives only 2, so 3 are counted as missing.
        members.counted = 5;
        const ImportSummary summary = importRoll(source, request());
        QCOMPARE(summary.tables.at(0).written, 2);
        QCOMPARE(summary.missingCount(), 3);
        QVERIFY(!summary.complete());
        QVERIFY2(summary.text().contains(QStringLiteral("CorMaster: 2 read, 2 written, 0 refused. 3 of the 5 "
                                                        "rows the Access file counts could not be read.")),
                 qPrintable(summary.text()));
    }

    // Values the reader cannot convert arrive as UnconvertibleValue: their rows are kept and the
    // values left empty.
    void valuesThatCannotBeConvertedAreCountedAndTheirRowsKept()
    {
        FakeSource source;
        const SourceColumn notes = column("GeneralNotes", SourceType::Attachment);
        const QVariant attached = QVariant::fromValue(UnconvertibleValue{});
        source
            .addTable(QStringLiteral("CorMaster"), {column("ID", SourceType::LongInteger, true),
                                                    column("LastName", SourceType::Text), notes})
            .rows = {{1, QStringLiteral("Ames"), attached},
                     {2, QStringLiteral("Bell"), QVariant()},
                     {3, QStringLiteral("Cole"), attached}};
        const ImportRequest r = request();
        const ImportSummary summary = importRoll(source, r);
        QCOMPARE(summary.tables.at(0).written, 3);
        // Only the two attached values count; row 2's empty value is not an unconverted one,
        // although all three end up null.
        QCOMPARE(summary.unconvertedCount(), 2);
        QVERIFY(!summary.complete());
        QVERIFY2(summary.text().contains(QStringLiteral(
                     "GeneralNotes (Attachment or multi-valued field) cannot be converted: 2 values "
                     "left empty")),
                 qPrintable(summary.text()));
        std::unique_ptr<Connection> roll(open(r.targetPath));
        QCOMPARE(scalar(*roll, QStringLiteral("select count(*) from CorMaster where GeneralNotes is null")),
                 QVariant(3));
    }

    // name is taken in both folders, so the copy needs a number. It goes before the last dot
    // unless that dot is the first or the last character: a.b.txt gives a.b (2).txt, while Ms. and
    // .profile take it at the end.
    void aTakenDocumentNameGetsItsNumberAndKeepsItsDots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("copy");
        QTest::newRow("extension") << "deed.pdf"
                                   << "deed (2).pdf";
        QTest::newRow("trailing dot") << "Ms."
                                      << "Ms. (2)";
        QTest::newRow("no extension") << "x"
                                      << "x (2)";
        QTest::newRow("hidden") << ".profile"
                                << ".profile (2)";
        QTest::newRow("two dots") << "a.b.txt"
                                  << "a.b (2).txt";
    }
    void aTakenDocumentNameGetsItsNumberAndKeepsItsDots()
    {
        QFETCH(QString, name);
        QFETCH(QString, copy);
        const QString oldFolder = m_env->path(QStringLiteral("old-documents"));
        const QString newFolder = m_env->path(QStringLiteral("documents"));
        writeFile(oldFolder + u'/' + name, "old");
        writeFile(newFolder + u'/' + name, "taken");
        // The copier writes into the staging folder; copy returns the final path at once, and
        // moveIntoPlace moves the files there.
        DocumentCopier copier(oldFolder, newFolder, m_env->path(QStringLiteral("staging")));
        const QString expected = QDir::toNativeSeparators(newFolder) + QDir::separator() + copy;
        // Only the stored path's file name is used to find the old document.
        QCOMPARE(copier.copy(QStringLiteral("C:\\Docs\\") + name), std::optional<QString>(expected));
        QVERIFY(!QFileInfo::exists(expected)); // staged until the import is done
        copier.moveIntoPlace();
        QStringList both{name, copy};
        both.sort();
        QCOMPARE(filesIn(newFolder), both);
    }

    // An import killed (SIGKILL) midway leaves its staging folder; the next import into the same
    // folder removes it, says so, and copies each document once under its own name.
    void aKilledImportIsClearedByTheNext_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("killed in the schema step") << "schema";
        QTest::newRow("killed while copying documents") << "documents";
        QTest::newRow("killed while moving into place") << "moving";
    }
    // For schema and documents a helper program is killed at that step; for moving the leftovers
    // are built by hand. Either way the next import must clear them.
    void aKilledImportIsClearedByTheNext()
    {
        QFETCH(QString, step);
        const QString oldFolder = m_env->path(QStringLiteral("old-documents"));
        const QString newFolder = m_env->path(QStringLiteral("documents"));
        writeOldDocuments(oldFolder);
        ImportRequest r = request();
        r.documentsSource = oldFolder;
        r.documentsTarget = newFolder;
        if (step == u"moving") {
            // What a kill between the first documents moved and the roll leaves: the staging folder
            // with the roll still in it, a copy moved already, and an older version's partial roll.
            const QString staging =
                m_env->path(QStringLiteral("new/.roll.db.%1.importing").arg(deadProcessId()));
            writeFile(staging + QStringLiteral("/roll.db"), "partial");
            writeFile(newFolder + QStringLiteral("/doc1.pdf"), "document 1");
            // moved.list names doc1.pdf as already moved into the documents folder.
            writeFile(staging + QStringLiteral("/moved.list"),
                      (QDir::toNativeSeparators(newFolder) + QDir::separator() + QStringLiteral("doc1.pdf"))
                          .toUtf8());
            writeFile(m_env->path(QStringLiteral("new/.roll.db.%1.importing-journal").arg(deadProcessId())),
                      "j");
        } else {
            QProcess killed;
            // The helper gets the target, both document folders and the step; it must end by crash
            // and leave no roll at the target.
            killed.start(QString::fromUtf8(IMPORT_UNTIL_KILLED), {r.targetPath, oldFolder, newFolder, step});
            QVERIFY(killed.waitForFinished(30000));
            QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
            QVERIFY(!QFileInfo::exists(r.targetPath));
        }
        // Something must be left for the next import to clear.
        QVERIFY(!entriesIn(m_env->path(QStringLiteral("new"))).isEmpty());

        FakeSource source;
        addDocumentedRoll(source);
        QStringList notices;
        ImportObserver observer;
        observer.notice = [&notices](const QString& text) { notices.append(text); };
        const ImportSummary summary = importRoll(source, r, observer);
        // The next import reports what it removed once, as a notice, and repeats that notice in
        // its summary.
        QVERIFY(!summary.removedLeftovers.isEmpty());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().startsWith(
            QStringLiteral("Removed what an import that did not finish had left")));
        QVERIFY(summary.text().contains(notices.first()));
        // Of all the leftovers only the new roll remains in the target folder.
        QCOMPARE(entriesIn(m_env->path(QStringLiteral("new"))), QStringList{"roll.db"});
        QStringList documents;
        // Sorted as text, like filesIn, so the order matches.
        for (int n = 1; n <= 20; ++n)
            documents.append(QStringLiteral("doc%1.pdf").arg(n));
        documents.sort();
        QCOMPARE(filesIn(newFolder), documents);
        std::unique_ptr<Connection> roll(open(r.targetPath));
        // No stored name holds "(", so no document was copied a second time under a numbered name,
        // not even doc1.pdf, already moved by the killed import.
        QCOMPARE(
            scalar(*roll, QStringLiteral("select count(*) from Documents where Document_Name like '%(%'")),
            QVariant(0));
    }

    // The import fills the find words for the whole roll at once: they must be what the triggers make
    // member by member, the trigram table must agree with them, and the triggers must be back after.
    void findWordsAreThoseTheTriggersWouldMake()
    {
        const QStringList wordColumns = {QStringLiteral("Firstname"),   QStringLiteral("LastName"),
                                         QStringLiteral("Address"),     QStringLiteral("Town"),
                                         QStringLiteral("Company"),     QStringLiteral("Phone"),
                                         QStringLiteral("EmailAddress")};
        const QVariant none;
        // Values with letters outside ASCII, punctuation and phone numbers, to compare the words
        // the import makes with those the triggers make.
        const QList<QList<QVariant>> members = {
            {3, u"Zoë"_s, u"Łukasiewicz"_s, u"Straße 7"_s, u"Tórshavn"_s, u"Œuvre"_s, u"(555) 123-4567"_s,
             u"zoe@example.org"_s},
            {5, none, u"Ames"_s, none, none, none, none, none},
            // Refused: no words of it may be kept.
            {6, u"Ann"_s, u"A name far too long for the roll"_s, u"Ghost Lane"_s, none, none, none, none},
            {9, u"Æsa"_s, u"Ødegård"_s, u"1 Ruelle de l'Église"_s, u"Saint-Rémi"_s, u"Eng. 4"_s,
             u"+1.555.765.432"_s, u"a%b_c@x.org"_s},
        };
        FakeSource source;
        QList<SourceColumn> columns{column("ID", SourceType::LongInteger, true)};
        for (const QString& name : wordColumns)
            columns.append({name, SourceType::Text, 0, false});
        source.addTable(QStringLiteral("CorMaster"), columns).rows = members;
        const ImportRequest r = request();
        // Only member 6 is refused, for its long last name.
        QCOMPARE(importRoll(source, r).tables.at(0).refused, 1);

        // The same members written one by one through the triggers.
        const QString byRowPath = m_env->path(QStringLiteral("by-row.db"));
        // A new roll filled one insert at a time, so its words come from the triggers.
        createDatabaseFile(byRowPath);
        std::unique_ptr<Connection> byRow(open(byRowPath));
        // Param0 is ID and Param1 to Param7 follow wordColumns, matching how each member's list is
        // ordered.
        Query insert(*byRow, u"insert into CorMaster (ID, %1) values (:Param0, :Param1, :Param2, :Param3, "
                             u":Param4, :Param5, :Param6, :Param7)"_s.arg(wordColumns.join(u", ")));
        for (const QList<QVariant>& values : members) {
            // The refused member is left out here too, so both rolls hold the same members.
            if (values.at(0).toInt() == 6)
                continue;
            QList<std::pair<QString, QVariant>> bindings;
            for (int i = 0; i < values.size(); ++i)
                bindings.append({QStringLiteral("Param%1").arg(i), values.at(i)});
            insert.setBindings(bindings);
            insert.execute();
        }

        std::unique_ptr<Connection> imported(open(r.targetPath));
        const QString allWords = QStringLiteral(
            "select group_concat(ID || ':' || Words, '|') from (select ID, Words from CorMasterWords order "
            "by ID)");
        // The words of every member, in ID order, must be the same in both rolls.
        QCOMPARE(scalar(*imported, allWords), scalar(*byRow, allWords));
        // Æ becomes AE and Ø becomes O, and the words hold the name both ways round.
        QVERIFY(scalar(*imported, allWords).toString().contains(u"9:AEsa Odegard\nOdegard AEsa\n"_s));
        QVERIFY(missingMemberFind(*imported).isEmpty());
        // The trigram table's index agrees with the words it was built from.
        Query(*imported, QStringLiteral("insert into CorMasterFind (CorMasterFind, rank) values "
                                        "('integrity-check', 1)"))
            .execute();

        // Ids of up to 10 members found for text, sorted and joined by commas.
        const auto foundIds = [](Connection& roll, const QString& text) {
            QStringList ids;
            for (const FoundMember& found : findMembers(roll, text, 10).members)
                ids.append(QString::number(found.id));
            ids.sort();
            return ids.join(u',');
        };
        // Each search and the ids both rolls must give. ghost was only in the refused member's
        // address, so nothing is found; 555 is in both phone numbers.
        const std::pair<QString, QString> finds[] = {
            {u"lukas"_s, u"3"_s},  {u"strasse"_s, u"3"_s},  {u"5551234567"_s, u"3"_s},
            {u"OEUVRE"_s, u"3"_s}, {u"église"_s, u"9"_s},   {u"a%b_c"_s, u"9"_s},
            {u"ames"_s, u"5"_s},   {u"ghost"_s, QString()}, {u"555"_s, u"3,9"_s},
        };
        for (const auto& [text, ids] : finds) {
            QCOMPARE(foundIds(*imported, text), ids);
            QCOMPARE(foundIds(*byRow, text), ids);
        }

        // Kept current member by member from here on.
        Query(*imported, QStringLiteral("update CorMaster set LastName = 'Quennell' where ID = 5")).execute();
        Query(*imported, QStringLiteral("delete from CorMaster where ID = 3")).execute();
        QCOMPARE(foundIds(*imported, u"quenn"_s), u"5"_s);
        QCOMPARE(foundIds(*imported, u"ames"_s), QString());
        QCOMPARE(foundIds(*imported, u"lukas"_s), QString());
    }

    void aCancelledImportLeavesNothing()
    {
        const QString oldFolder = m_env->path(QStringLiteral("old-documents"));
        const QString newFolder = m_env->path(QStringLiteral("documents"));
        QDir().mkpath(oldFolder);
        // An empty deed.pdf in the old folder, so there is a document to copy.
        QFile(oldFolder + QStringLiteral("/deed.pdf")).open(QIODevice::WriteOnly);

        FakeSource source;
        source
            .addTable(QStringLiteral("Documents"), {column("DocumentID", SourceType::LongInteger, true),
                                                    column("Document_Name", SourceType::Text)})
            .rows = {{1, QStringLiteral("C:\\Docs\\deed.pdf")}};
        // Member 5's 40-character last name is refused, so the refused-rows file would also be
        // started before the cancel.
        auto& members = source.addTable(QStringLiteral("CorMaster"), memberColumns());
        for (int id = 1; id <= 2000; ++id)
            members.rows.append(member(id, id == 5 ? QString(40, QLatin1Char('x')) : QStringLiteral("Ames")));
        ImportRequest r = request();
        r.documentsSource = oldFolder;
        r.documentsTarget = newFolder;
        ImportObserver observer;
        qint64 seen = 0;
        // Records how many CorMaster rows have been read each time progress is reported.
        observer.progress = [&seen](const TableReport& table) {
            if (table.table == u"CorMaster")
                seen = table.read;
        };
        // The import asks for cancellation once seen reaches 1000. seen stays exactly 1000, so
        // progress comes at that count and no further report follows.
        observer.cancelled = [&seen] { return seen >= 1000; };
        QVERIFY_THROWS_EXCEPTION(ImportCancelled, importRoll(source, r, observer));
        QCOMPARE(seen, 1000);
        // After the cancel no roll, staging folder or refused-rows file is left, and no document
        // was copied.
        QVERIFY(entriesIn(m_env->path(QStringLiteral("new"))).isEmpty());
        QVERIFY(filesIn(newFolder).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRollImport)
#include "test_roll_import.moc"
