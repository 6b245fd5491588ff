// The Access reader on the three sample files (Jet 3, Jet 4, ACE) and the stored-date conversion.
// Counts and values are those mdb-export prints, except the dates that it cannot show. The reader
// process gives the same, and the frames it sends are checked before they are believed.
#include "import/AccessDate.h"
#include "import/AccessFile.h"
#include "import/AccessFrames.h"
#include "import/ImportError.h"
#include "import/IsolatedAccessFile.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
// Joins a name in the sample folder onto the folder path. The macro must expand to a string
// literal, because it is glued to "/" at compile time; the result is a path whether or not the
// file exists.
QString sample(const QString& file)
{
    return QStringLiteral(CORVANE_ACCESS_TESTDATA "/") + file;
}
// Builds a local date and time, midnight unless an hour, minute or second is given. at(1899, 12,
// 30, 12) is noon of the day that stored value 0.5 stands for.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}
} // namespace

// Skips the calling test function (a helper function's QSKIP would only leave the helper).
#define requireSamples()                                                                                     \
    do {                                                                                                     \
        if (!QFileInfo::exists(sample(QStringLiteral("nwind.mdb"))))                                         \
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);                 \
    } while (false)

// Each test compares what the reader gives with known counts, types and values of the three sample
// files. The data functions name a file, a table and the expectation, and the test function of the
// same name opens a fresh AccessFile for each row. The frame, failing-reader and
// not-an-Access-file tests build their own inputs in a temporary folder or in memory.
class TestAccessReader : public QObject
{
    Q_OBJECT

private:
    // Each call opens the table anew, so reading starts at the first row whatever was read before.
    // The one row list is refilled by next() and copied into the result for each row.
    static QList<QList<QVariant>> readAll(AccessFile& file, const QString& table)
    {
        auto source = file.openTable(table);
        QList<QList<QVariant>> rows;
        QList<QVariant> row;
        while (source->next(row))
            rows.append(row);
        return rows;
    }
    // Opens the table only to look at its columns; -1 means the column is not there, and every
    // caller checks for it before using the index.
    static int columnIndex(AccessFile& file, const QString& table, const QString& column)
    {
        const auto columns = file.openTable(table)->columns();
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].name == column)
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    // Without the sample files every case is skipped: a skip in one row of a table skips that row only.
    void initTestCase() { requireSamples(); }

    // Each row names the format the file reports and all of its tables in the order the reader
    // lists them. The Jet 3 list includes a name with an umlaut, so the name must come through the
    // code page intact.
    void eachFileListsItsTablesAndFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("Jet 3") << "nwind.mdb"
                               << "Jet 3" << QStringList{"Order Details", "Orders",     "Products",
                                                         "Shippers",      "Categories", "Customers",
                                                         "Employees",     "Suppliers",  "Umsätze"};
        QTest::newRow("Jet 4") << "DateTestDatabase.mdb"
                               << "Jet 4" << QStringList{"DateTest"};
        QTest::newRow("ACE") << "ASampleDatabase.accdb"
                             << "ACE" << QStringList{"Asset Items"};
    }
    // Lists are compared whole, so a missing, extra or reordered table fails the case.
    void eachFileListsItsTablesAndFormat()
    {
        requireSamples();
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QStringList, tables);
        AccessFile access(sample(file));
        QCOMPARE(access.formatName(), format);
        QCOMPARE(access.tableNames(), tables);
    }

    // Row counts per table, taken from the files themselves. For nwind.mdb they are added in a
    // loop over name and count pairs, the table name doubling as the row's tag.
    void everyRowIsRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        const std::pair<const char*, int> nwind[] = {
            {"Order Details", 2155}, {"Orders", 830},  {"Products", 77},  {"Shippers", 3}, {"Categories", 8},
            {"Customers", 91},       {"Employees", 9}, {"Suppliers", 29}, {"Umsätze", 830}};
        for (const auto& [table, rows] : nwind)
            QTest::newRow(table) << "nwind.mdb" << QString::fromUtf8(table) << rows;
        QTest::newRow("DateTest") << "DateTestDatabase.mdb"
                                  << "DateTest" << 6;
        QTest::newRow("Asset Items") << "ASampleDatabase.accdb"
                                     << "Asset Items" << 65;
    }
    // Checks the count the table claims before reading and the number of rows next() actually
    // yields; the two can differ in a damaged file, so both are compared.
    void everyRowIsRead()
    {
        requireSamples();
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(int, rows);
        AccessFile access(sample(file));
        QCOMPARE(access.openTable(table)->rowCount(), rows);
        const auto read = readAll(access, table);
        QCOMPARE(read.size(), rows);
        // The first row must have one value per column, so a reader that stops a row early or adds
        // values is caught here.
        QCOMPARE(read.first().size(), access.openTable(table)->columns().size());
    }

    // One column per case, chosen to cover each source type once. A size of 0 is expected for
    // yes/no, memo and OLE columns, and the Jet 4 text size of 255 is in characters, not bytes.
    void columnsCarryTheirTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<SourceType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("autoKey");
        QTest::newRow("auto key") << "nwind.mdb"
                                  << "Products"
                                  << "ProductID" << SourceType::LongInteger << 4 << true;
        QTest::newRow("plain long") << "nwind.mdb"
                                    << "Products"
                                    << "SupplierID" << SourceType::LongInteger << 4 << false;
        QTest::newRow("Jet 3 text") << "nwind.mdb"
                                    << "Products"
                                    << "ProductName" << SourceType::Text << 40 << false;
        QTest::newRow("integer") << "nwind.mdb"
                                 << "Products"
                                 << "UnitsInStock" << SourceType::Integer << 2 << false;
        QTest::newRow("yes/no") << "nwind.mdb"
                                << "Products"
                                << "Discontinued" << SourceType::Boolean << 0 << false;
        QTest::newRow("currency") << "nwind.mdb"
                                  << "Products"
                                  << "UnitPrice" << SourceType::Currency << 8 << false;
        QTest::newRow("single") << "nwind.mdb"
                                << "Order Details"
                                << "Discount" << SourceType::Single << 4 << false;
        QTest::newRow("memo") << "nwind.mdb"
                              << "Employees"
                              << "Notes" << SourceType::Memo << 0 << false;
        QTest::newRow("OLE") << "nwind.mdb"
                             << "Employees"
                             << "Photo" << SourceType::Binary << 0 << false;
        QTest::newRow("Jet 4 text in characters") << "DateTestDatabase.mdb"
                                                  << "DateTest"
                                                  << "ShortTextCol" << SourceType::Text << 255 << false;
        QTest::newRow("date-time") << "DateTestDatabase.mdb"
                                   << "DateTest"
                                   << "DateCol" << SourceType::DateTime << 8 << false;
        QTest::newRow("ACE text") << "ASampleDatabase.accdb"
                                  << "Asset Items"
                                  << "Tax Scale" << SourceType::Text << 1 << false;
    }
    // The column index is looked up by name rather than fixed, so the case does not depend on
    // column order.
    void columnsCarryTheirTypes()
    {
        requireSamples();
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(SourceType, type);
        QFETCH(int, size);
        QFETCH(bool, autoKey);
        AccessFile access(sample(file));
        const int index = columnIndex(access, table, column);
        QVERIFY2(index >= 0, qPrintable(column));
        const SourceColumn found = access.openTable(table)->columns().at(index);
        // Types are compared through sourceTypeName, so a failure prints the two type names rather
        // than two enum values.
        QCOMPARE(sourceTypeName(found.type), sourceTypeName(type));
        QCOMPARE(found.size, size);
        QCOMPARE(found.autoKey, autoKey);
    }

    // Row numbers count from 0 in the order next() returns rows. Each case pins one value with its
    // exact QVariant type, including NULL as an invalid QVariant.
    void valuesComeTyped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text with accents (Jet 3 code page)")
            << "nwind.mdb"
            << "Orders" << 2 << "ShipName" << QVariant(QStringLiteral("Mère Paillarde"));
        QTest::newRow("table name with umlaut")
            << "nwind.mdb"
            << "Umsätze" << 2 << "ShipCity" << QVariant(QStringLiteral("Montréal"));
        QTest::newRow("NULL text") << "nwind.mdb"
                                   << "Orders" << 1 << "ShipRegion" << QVariant();
        QTest::newRow("currency") << "nwind.mdb"
                                  << "Orders" << 0 << "Freight" << QVariant(12.75);
        QTest::newRow("date") << "nwind.mdb"
                              << "Orders" << 0 << "OrderDate" << QVariant(at(1994, 11, 16));
        QTest::newRow("yes") << "nwind.mdb"
                             << "Products" << 4 << "Discontinued" << QVariant(true);
        QTest::newRow("no") << "nwind.mdb"
                            << "Products" << 0 << "Discontinued" << QVariant(false);
        QTest::newRow("integer") << "nwind.mdb"
                                 << "Products" << 1 << "UnitsOnOrder" << QVariant(40);
        // A single is stored in four bytes and widened, so the expected value is 0.15f made
        // double, not the double 0.15.
        QTest::newRow("single") << "nwind.mdb"
                                << "Order Details" << 6 << "Discount" << QVariant(double(0.15f));
        QTest::newRow("memo with line break")
            << "nwind.mdb"
            << "Employees" << 0 << "Address" << QVariant(QStringLiteral("507 - 20th Ave. E.\r\nApt. 2A"));
        // The memo and OLE columns before ReportsTo have variable length, so this value is read
        // correctly only if the reader steps over them right.
        QTest::newRow("number after a memo and an OLE object")
            << "nwind.mdb"
            << "Employees" << 0 << "ReportsTo" << QVariant(2);
        QTest::newRow("NULL number after a memo") << "nwind.mdb"
                                                  << "Employees" << 1 << "ReportsTo" << QVariant();
        QTest::newRow("Jet 4 memo") << "DateTestDatabase.mdb"
                                    << "DateTest" << 5 << "LongTextCol"
                                    << QVariant(QStringLiteral("New line\r\nin field"));
        QTest::newRow("Jet 4 text") << "DateTestDatabase.mdb"
                                    << "DateTest" << 1 << "ShortTextCol"
                                    << QVariant(QStringLiteral("Year 1999"));
        QTest::newRow("ACE currency") << "ASampleDatabase.accdb"
                                      << "Asset Items" << 0 << "Cost" << QVariant(1995.5);
        QTest::newRow("ACE long") << "ASampleDatabase.accdb"
                                  << "Asset Items" << 2 << "Warranty" << QVariant(6);
        QTest::newRow("ACE text") << "ASampleDatabase.accdb"
                                  << "Asset Items" << 0 << "Make" << QVariant(QStringLiteral("GEO Rocket"));
        QTest::newRow("ACE date") << "ASampleDatabase.accdb"
                                  << "Asset Items" << 0 << "Acquired" << QVariant(at(1997, 9, 2));
        QTest::newRow("ACE NULL memo") << "ASampleDatabase.accdb"
                                       << "Asset Items" << 0 << "Comments" << QVariant();
    }
    // Reads the whole table and picks one cell, so the row number refers to read order.
    void valuesComeTyped()
    {
        requireSamples();
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        AccessFile access(sample(file));
        const int index = columnIndex(access, table, column);
        QVERIFY(index >= 0);
        const QVariant read = readAll(access, table).at(row).at(index);
        // The type is checked first because QVariant equality can treat numbers of different types
        // as equal; 40 as an int must not pass as a double.
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
    }

    // mdb-export prints every one of these but the 2021 dates as "01/00/00".
    void everyDateEdgeCaseIsRead_data()
    {
        // Every row of DateTest holds three date columns, at indexes 1, 2 and 3, filled with dates
        // near the same edge.
        QTest::addColumn<int>("row");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("2021") << 0 << at(2021, 12, 2) << at(2021, 12, 2) << at(2021, 12, 2);
        QTest::newRow("year 9999") << 1 << at(9999, 1, 1) << at(9999, 1, 1) << at(9999, 1, 1);
        QTest::newRow("before 1900") << 2 << at(1898, 1, 1) << at(1899, 1, 1) << at(1900, 1, 1);
        QTest::newRow("before 1000") << 3 << at(632, 1, 1) << at(633, 1, 1) << at(634, 1, 1);
    }
    // Reads the Jet 4 sample only, as the values are fixed rows of DateTest at fixed column
    // indexes.
    void everyDateEdgeCaseIsRead()
    {
        requireSamples();
        QFETCH(int, row);
        QFETCH(QDateTime, dateTime);
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, time);
        AccessFile access(sample(QStringLiteral("DateTestDatabase.mdb")));
        const auto values = readAll(access, QStringLiteral("DateTest")).at(row);
        QCOMPARE(values.at(1).toDateTime(), dateTime);
        QCOMPARE(values.at(2).toDateTime(), date);
        QCOMPARE(values.at(3).toDateTime(), time);
    }

    // A stored value counts days from 30 December 1899; the whole part is the day and the fraction
    // the time of day.
    void storedDatesConvertFromDayZero_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("day zero") << 0.0 << at(1899, 12, 30);
        QTest::newRow("noon of day zero") << 0.5 << at(1899, 12, 30, 12);
        // The fraction is taken without its sign: -0.5 is day 0 plus half a day, so noon of 30
        // December.
        QTest::newRow("negative half day is the same noon") << -0.5 << at(1899, 12, 30, 12);
        QTest::newRow("day before") << -1.0 << at(1899, 12, 29);
        // -1.25 is day -1, 29 December, plus a quarter day counted forward, so 06:00.
        QTest::newRow("time counts forward before day zero") << -1.25 << at(1899, 12, 29, 6);
        QTest::newRow("1 January 1900 evening") << 2.75 << at(1900, 1, 1, 18);
        QTest::newRow("time of day with seconds")
            << 45000.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0 << at(2023, 3, 15, 14, 5, 9);
        // 1 - 1e-10 is some microseconds short of midnight; rounded to the second it is 00:00 of
        // 31 December.
        QTest::newRow("a hair before midnight rounds to the next day") << 1.0 - 1e-10 << at(1899, 12, 31);
        // -1.9999999999 is day -1, 29 December, plus almost a whole day, which rounds up to 00:00
        // of 30 December.
        QTest::newRow("a hair before midnight of 29 December 1899")
            << -1.0 - (1.0 - 1e-10) << at(1899, 12, 30);
        // 2958465 days after day zero is 31 December 9999; with 86399 of the day's 86400 seconds
        // it is 23:59:59.
        QTest::newRow("last second of 9999") << 2958465.0 + 86399.0 / 86400.0 << at(9999, 12, 31, 23, 59, 59);
        QTest::newRow("first day of year 100") << -657434.0 << at(100, 1, 1);
        // One day past the last one, one day before year 100 and NaN all give an invalid
        // QDateTime.
        QTest::newRow("past 9999") << 2958466.0 << QDateTime();
        QTest::newRow("before year 100") << -657435.0 << QDateTime();
        QTest::newRow("not a number") << std::nan("") << QDateTime();
    }
    // Needs no sample files: accessDateTime is a plain function of the stored double.
    void storedDatesConvertFromDayZero()
    {
        QFETCH(double, stored);
        QFETCH(QDateTime, expected);
        QCOMPARE(accessDateTime(stored), expected);
    }

    // The same three files, each read twice, directly and through the reader process, and the two
    // compared.
    void theReaderProcessGivesWhatTheFileHolds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 3") << "nwind.mdb";
        QTest::newRow("Jet 4") << "DateTestDatabase.mdb";
        QTest::newRow("ACE") << "ASampleDatabase.accdb";
    }
    void theReaderProcessGivesWhatTheFileHolds()
    {
        requireSamples();
        QFETCH(QString, file);
        AccessFile direct(sample(file));
        // Every table but one asked for, in reverse order and in other cases: those come in that order.
        QStringList wanted = direct.tableNames().mid(1);
        // Reversed and upper-cased, the asked-for names differ from the stored ones in both order
        // and case.
        std::reverse(wanted.begin(), wanted.end());
        for (QString& name : wanted)
            name = name.toUpper();
        // Only the tables in wanted are asked for; open() must be called before the format or
        // tables are read.
        IsolatedAccessFile isolated(sample(file), wanted);
        isolated.open();
        QCOMPARE(isolated.formatName(), direct.formatName());
        // The isolated file still lists every table, including the one not asked for.
        QCOMPARE(isolated.tableNames(), direct.tableNames());
        for (const QString& upper : std::as_const(wanted)) {
            // Maps an upper-cased name back to the stored one: an exact, case-insensitive match,
            // with the name escaped so spaces or regex characters in it are taken literally;
            // ORDERS finds Orders.
            const QString name = direct.tableNames().at(direct.tableNames().indexOf(QRegularExpression(
                QRegularExpression::escape(upper), QRegularExpression::CaseInsensitiveOption)));
            auto expected = direct.openTable(name);
            auto actual = isolated.openTable(name);
            QCOMPARE(actual->rowCount(), expected->rowCount());
            QCOMPARE(actual->columns().size(), expected->columns().size());
            for (qsizetype c = 0; c < actual->columns().size(); ++c) {
                QCOMPARE(actual->columns().at(c).name, expected->columns().at(c).name);
                QCOMPARE(actual->columns().at(c).type, expected->columns().at(c).type);
                QCOMPARE(actual->columns().at(c).size, expected->columns().at(c).size);
                QCOMPARE(actual->columns().at(c).autoKey, expected->columns().at(c).autoKey);
            }
            QList<QVariant> want;
            QList<QVariant> got;
            // Rows must match one for one, in order; after the direct reader runs out, the
            // isolated one must have none left either.
            while (expected->next(want)) {
                QVERIFY(actual->next(got));
                QCOMPARE(got, want);
            }
            QVERIFY(!actual->next(got));
        }
        // The first table was left out of wanted, so opening it must throw rather than return an
        // empty table.
        QVERIFY_THROWS_EXCEPTION(ImportError, isolated.openTable(direct.tableNames().first()));
    }

    // Every value kind in one row; any cut of its frame, or a count that promises more than it holds,
    // is refused rather than read past.
    void aFrameThatDoesNotParseIsRefused()
    {
        // One row holding a NULL, a bool, an int, a 64-bit integer, a double, non-ASCII text, an
        // early date-time and an UnconvertibleValue, so every value kind goes through the frame.
        const QList<QVariant> row{QVariant(),
                                  true,
                                  -7,
                                  qlonglong(1) << 40,
                                  2.5,
                                  QStringLiteral("Ståhl"),
                                  QDateTime(QDate(1066, 10, 14), QTime(9, 30)),
                                  QVariant::fromValue(UnconvertibleValue{})};
        const QByteArray payload = frames::rowPayload(row);
        QList<QVariant> values;
        QVERIFY(frames::parseRow(payload, values));
        QCOMPARE(values, row);
        // Every shorter prefix of a valid payload, from empty up to one byte short, must be
        // refused; a case that passes names the cut that got through.
        for (qsizetype cut = 0; cut < payload.size(); ++cut)
            QVERIFY2(!frames::parseRow(payload.left(cut), values), qPrintable(QString::number(cut)));
        // A single extra byte after a complete row is refused too, so a payload must be used up
        // exactly.
        QVERIFY(!frames::parseRow(payload + QByteArray(1, '\0'), values));
        QByteArray manyValues = payload;
        // Bytes 0 and 3 of an otherwise valid payload are overwritten; parsing must then fail
        // instead of reading on.
        manyValues[0] = char(0xff);
        manyValues[3] = char(0x7f);
        QVERIFY(!frames::parseRow(manyValues, values));

        const QList<SourceColumn> columns{{QStringLiteral("ID"), SourceType::LongInteger, 4, true},
                                          {QStringLiteral("Photo"), SourceType::Binary, 0, false}};
        // A table header with a name, a row count of 12 and two columns, one of them binary,
        // round-tripped and then cut like the row.
        const QByteArray header = frames::tablePayload(QStringLiteral("CorMaster"), 12, columns);
        const std::optional<frames::TableHeader> parsed = frames::parseTable(header);
        QVERIFY(parsed);
        QCOMPARE(parsed->name, QStringLiteral("CorMaster"));
        QCOMPARE(parsed->rowCount, 12);
        QCOMPARE(parsed->columns.at(1).type, SourceType::Binary);
        for (qsizetype cut = 0; cut < header.size(); ++cut)
            QVERIFY(!frames::parseTable(header.left(cut)));
        QByteArray unknownType = header;
        // Overwrites the byte just after the five bytes of "Photo" in the header, which must make
        // the header unreadable.
        unknownType[header.indexOf("Photo") + 5] = char(0x7f);
        QVERIFY(!frames::parseTable(unknownType));
    }

    // Whatever goes wrong in the reader process ends in DamagedFileError, quickly, with it stopped:
    // stand-in readers do each thing wrong.
    void aReaderThatFailsMakesTheFileDamaged_data()
    {
        // Each case runs a shell script in place of the reader; detail is a part the error message
        // must contain.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("detail");
        QTest::newRow("crash") << "kill -SEGV $$"
                               << "(the reader crashed on it (Segmentation fault))";
        QTest::newRow("out of memory, as GLib stops")
            << "kill -TRAP $$"
            << "(the reader gave up on it, having run out of memory";
        // exec makes the sleeping process the one that was started, so the 300 ms watchdog, not
        // the end of the script, ends it.
        QTest::newRow("gone silent") << "exec sleep 60"
                                     << "(reading it got no further for 0.3 seconds)";
        QTest::newRow("ends without an answer") << "exit 0"
                                                << "(the reader stopped without an answer)";
        QTest::newRow("nonsense") << "printf 'nonsense'; exec sleep 60"
                                  << "(the reader's answer could not be understood)";
        QTest::newRow("a frame longer than any") << "printf '\\001\\377\\377\\377\\377'; exec sleep 60"
                                                 << "(the reader's answer could not be understood)";
        QTest::newRow("its own failure") << "printf '\\005\\010\\000\\000\\000\\004\\000\\000\\000oops'"
                                         << "(oops)";
    }
    // The reader program is a script written to a temporary folder and made executable by its
    // owner only.
    void aReaderThatFailsMakesTheFileDamaged()
    {
        QFETCH(QString, script);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        QFile reader(dir.filePath(QStringLiteral("reader")));
        QVERIFY(reader.open(QIODevice::WriteOnly));
        reader.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        reader.close();
        reader.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The roll file is left empty: the scripts never read it, only its name appears in the
        // message.
        QFile roll(dir.filePath(QStringLiteral("roll.accdb")));
        QVERIFY(roll.open(QIODevice::WriteOnly));
        roll.close();

        IsolatedAccessFile::Options options;
        options.program = reader.fileName();
        // A short watchdog keeps the silent cases quick; the detail "0.3 seconds" in the data
        // follows from this value.
        options.watchdogMs = 300;
        // The error may come from the constructor or from open(), as both are inside the try;
        // anything but DamagedFileError fails the test.
        IsolatedAccessFile file(roll.fileName(), {QStringLiteral("CorMaster")}, options);
        QElapsedTimer timer;
        timer.start();
        try {
            file.open();
            QFAIL("the reader's failure went unnoticed");
        } catch (const DamagedFileError& error) {
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("roll.accdb could not be read: the file is damaged ")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(detail), qPrintable(error.message()));
        }
        // The whole case must end within five seconds, well under the 60 seconds a sleeping script
        // would otherwise last.
        QVERIFY(timer.elapsed() < 5000);
    }

    // Three paths that are no Access file: 8192 bytes of 'x', a file that does not exist and a
    // folder. The direct reader and the reader process must both refuse each with an ImportError
    // naming the path.
    void whatIsNotAnAccessFileIsRefused()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("roll.accdb")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(8192, 'x'));
        text.close();
        for (const QString& path :
             {text.fileName(), dir.filePath(QStringLiteral("missing.mdb")), dir.path()}) {
            try {
                AccessFile file(path);
                QFAIL(qPrintable(path + QStringLiteral(" was opened")));
            } catch (const ImportError& error) {
                QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            }
            try {
                // No tables are asked for, so the refusal must come from opening the file itself.
                IsolatedAccessFile file(path, {});
                file.open();
                QFAIL(qPrintable(path + QStringLiteral(" was opened by the reader process")));
            } catch (const ImportError& error) {
                QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            }
        }
    }
};

// A main without a GUI runs every private slot in order; initTestCase runs first.
QTEST_GUILESS_MAIN(TestAccessReader)
#include "test_access_reader.moc"
