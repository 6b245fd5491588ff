// corvane-print run as a script would run it: its errors and its exit codes.

#include "PgTestServer.h"
#include "SpreadsheetReadBack.h"
#include "TerminalRun.h"
#include "TestEnvironment.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "database/Connection.h"
#include "database/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

// Runs the built corvane-print as a child process, each case in a TestEnvironment of its own whose
// settings name the database. A run is judged only by what a caller of the program sees: the exit
// code, standard output, standard error and the files left in the environment.
class TestCorvanePrint : public QObject
{
    Q_OBJECT

private:
    // What one finished run left. The defaults, exit code -1 and two empty texts, are also what a
    // run that timed out returns, and no case expects -1.
    struct Run
    {
        int exitCode = -1;
        QString output;
        QString errors;
    };

    // Starts the program whose path the build gives as CORVANE_PRINT_PROGRAM, with no shell in
    // between, and waits up to 60 seconds. Both streams are then read whole and decoded as UTF-8.
    Run run(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(CORVANE_PRINT_PROGRAM), arguments);
        if (!process.waitForFinished(60000))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    // Each row gives the arguments, whether the settings point at a created database or at a path
    // nothing creates, the expected exit code, and the message as it follows "corvane-print: " on
    // standard error. In these rows a command line the program can judge on its own ends with 2;
    // what only the database or the file system can refuse ends with 1.
    void errorsAreNamedAndEndTheRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("databaseExists");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "master", "-o", "out.pdf"} << true << 2 << "Unknown option 'bogus'";
        QTest::newRow("unknown print option") << QStringList{"everything", "-o", "out.pdf"} << true << 2
                                              << "Unknown print option \"everything\" (see --list).";
        QTest::newRow("no output") << QStringList{"master"} << true << 2
                                   << "Give either -o FILE or --printer NAME.";
        QTest::newRow("member not given") << QStringList{"Print 1 Return Card", "-o", "out.pdf"} << true << 2
                                          << "\"Print 1 Return Card\" needs the member's ID: --member ID.";
        // A freshly created database has no member with ID 99, so the option is accepted and only
        // the lookup fails.
        QTest::newRow("missing member") << QStringList{"one-card-3x5", "-m", "99", "-o", "out.pdf"} << true
                                        << 1 << "There is no member with ID 99.";
        // Only the message's start is given, and the contains check below lets the database's path
        // and reason follow it.
        QTest::newRow("missing database")
            << QStringList{"master", "-o", "out.pdf"} << false << 1 << "Cannot open the database ";
        QTest::newRow("unknown stock")
            << QStringList{"labels", "--stock", "Nope 12", "-o", "out.pdf"} << true << 1
            << "There is no label stock \"Nope 12\" among the label templates.";
        // The date is refused before any reading: it is December 16 written month first, where the
        // form asked is 2026-12-16.
        QTest::newRow("bad date") << QStringList{"special-dates", "--start", "12/16/2026", "-o", "out.pdf"}
                                  << true << 2 << "\"12/16/2026\" is not a date of the form YYYY-MM-DD.";
        QTest::newRow("company of no member") << QStringList{"master", "-c", "Engnie", "-o", "out.pdf"}
                                              << true << 1 << "No member belongs to the company \"Engnie\".";
        // The only row whose -o is not out.pdf: the target exists but is a device, and the run
        // ends with 1 rather than writing to it.
        QTest::newRow("output is a device")
            << QStringList{"master", "-o", "/dev/null"} << true << 1 << "/dev/null is not a regular file";
    }

    void errorsAreNamedAndEndTheRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, databaseExists);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TestEnvironment env;
        // With databaseExists false, the settings name missing.db in the environment, a file no
        // step creates.
        env.writeSettings(databaseExists ? env.createDatabase() : env.path("missing.db"));
        // Each bare out.pdf in the rows becomes that name inside the environment, so the run
        // writes nowhere else and the last check looks exactly where it would have written.
        for (QString& argument : arguments)
            if (argument == u"out.pdf")
                argument = env.path("out.pdf");
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, exitCode);
        // When the message is missing, the whole of standard error is shown, so a failure reads
        // what the program did say.
        QVERIFY2(result.errors.contains("corvane-print: " + message), qPrintable(result.errors));
        // A refused run leaves no output file, not even an empty or partial one.
        QVERIFY(!QFileInfo::exists(env.path("out.pdf")));
    }

    void printsAnOptionByCaptionOrShortNameToPdf_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // "print master list" is a caption given whole as one argument; the other rows name
        // options by short name.
        QTest::newRow("caption") << QStringList{"print master list"};
        QTest::newRow("short name and company") << QStringList{"by-company", "--company", "Engine"};
        QTest::newRow("one member") << QStringList{"one-letter", "--member", "1"};
        QTest::newRow("label from label 30") << QStringList{"one-label", "-m", "1", "--first", "30"};
        QTest::newRow("cards, with the pages written") << QStringList{"cards-3x5", "--progress"};
    }

    void printsAnOptionByCaptionOrShortNameToPdf()
    {
        QFETCH(QStringList, arguments);
        TestEnvironment env;
        const QString database = env.createDatabase();
        env.writeSettings(database);
        {
            // The member is written on a connection of its own that closes at the block's end,
            // before the program opens the same file. He is the only row, and the rows that give
            // --member 1 or -m 1 name him.
            Connection connection;
            connection.setDatabasePath(database);
            connection.open();
            Query(connection, "insert into CorMaster (LastName, Firstname, Company) values ('Smith', 'John', "
                              "'Engine')")
                .execute();
        }
        // Every row is given -o with a PDF path inside the environment.
        const Run result = run(arguments + QStringList{"-o", env.path("out.pdf")});
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        // A file of more than zero bytes shows that the run wrote the output, not merely created
        // it.
        QVERIFY(QFileInfo(env.path("out.pdf")).size() > 0);
        // Off a terminal the pages written are told only when asked for.
        QCOMPARE(result.errors.contains("corvane-print: page 1 of 1 (100 %)\n"),
                 arguments.contains("--progress"));
        // Nothing is remembered from the command line: the settings keep their four values.
        QVERIFY(!RegistryStore(env.registryFile()).value(CorvaneKey, "AddressLabelStock"));
    }

    // One table page of a roll zeroed: the members read before it are no reason to print. The run
    // ends with the engine's error, exit 1 and no file, on every kind of output, and a file that was
    // there stays as it was.
    void aDamagedRollEndsTheRunWithTheErrorAndNoFile_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("fileBefore");
        QTest::newRow("master list") << "master" << false;
        QTest::newRow("by company") << "by-company" << false;
        QTest::newRow("labels, over an older file") << "labels" << true;
        QTest::newRow("cards") << "cards-3x5" << false;
    }

    // The roll gets 3000 members, so the table fills many leaf pages. The last leaf page, which
    // holds the members read last, is then overwritten with zeros in the database file itself,
    // after the test's connection is closed. Each option must fail rather than print what it read
    // before the damage.
    void aDamagedRollEndsTheRunWithTheErrorAndNoFile()
    {
        // The damage is done by writing bytes into the database file, so the case only has meaning
        // for a roll kept in an SQLite file.
        CORVANE_SQLITE_FILE_ONLY();
        QFETCH(QString, option);
        QFETCH(bool, fileBefore);
        TestEnvironment env;
        const QString database = env.createDatabase();
        env.writeSettings(database);
        // damaged is the number, counted from 1, of the table's last leaf page. pageSize is a
        // page's length in bytes. Both are read before the connection closes.
        qint64 damaged = 0;
        int pageSize = 0;
        {
            Connection connection;
            connection.setDatabasePath(database);
            connection.open();
            // All 3000 inserts go into one transaction. The names are zero-padded to five digits
            // (Member00042 for 42), so name order and key order agree.
            connection.startTransaction();
            // Names in the order of the rows' keys: the last table page holds the last members read.
            for (int i = 0; i < 3000; ++i)
                Query(connection,
                      QStringLiteral("insert into CorMaster (LastName, Firstname, Address, Company, "
                                     "Cards) values ('Member%1', 'Ann', '12 Orchard Lane', 'Engine', 1)")
                          .arg(i, 5, 10, QLatin1Char('0')))
                    .execute();
            // The rows are committed before dbstat is read, so the pages counted are the ones the
            // file holds when it is damaged.
            connection.commit();
            // dbstat is SQLite's table of the file's pages; the largest leaf page number among
            // CorMaster's pages is the one zeroed.
            Query pages(connection, QStringLiteral("select max(pageno) from dbstat where name = 'CorMaster' "
                                                   "and pagetype = 'leaf'"));
            pages.open();
            damaged = pages.value(0, 0).toLongLong();
            Query size(connection, QStringLiteral("pragma page_size"));
            size.open();
            pageSize = size.value(0, 0).toInt();
        }
        // Page 1 holds the file's header and schema. A damaged page past it leaves the file
        // openable, so the error comes while the members are being read.
        QVERIFY(damaged > 1 && pageSize > 0);
        {
            QFile file(database);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Pages are counted from 1, so page n begins n - 1 pages into the file: with 4096-byte
            // pages, page 40 begins at byte 159744.
            QVERIFY(file.seek((damaged - 1) * pageSize));
            // The whole page is zeroed, and the write must report its full length.
            QCOMPARE(file.write(QByteArray(pageSize, '\0')), qint64(pageSize));
        }
        const QString out = env.path("out.pdf");
        // The older file holds the five bytes "older", so any overwrite, truncation or replacement
        // shows.
        if (fileBefore) {
            QFile older(out);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("older");
        }

        const Run result = run({option, "-o", out});
        QCOMPARE(result.exitCode, 1);
        // "malformed" is the word SQLite's error uses for a damaged file, and the run passes it
        // on.
        QVERIFY2(result.errors.contains("malformed"), qPrintable(result.errors));
        // Lists out.pdf and every file, hidden or not, whose name begins with out.pdf or .out.pdf.
        // A temporary file left beside the target therefore fails the case as surely as the target
        // itself.
        QCOMPARE(QDir(env.path(".")).entryList({"out.pdf*", ".out.pdf*"}, QDir::Files | QDir::Hidden),
                 fileBefore ? QStringList{"out.pdf"} : QStringList());
        if (fileBefore) {
            QFile older(out);
            QVERIFY(older.open(QIODevice::ReadOnly));
            QCOMPARE(older.readAll(), QByteArray("older"));
        }
    }

    // A server login whose password the password file lacks: asked once at a terminal (the reading
    // of the members, on a connection of its own, asks nothing again), and without a terminal the run
    // fails saying where the password goes.
    void aServerPasswordIsAskedAtTheTerminal()
    {
        // Needs a roll on the PostgreSQL test server.
        if (!TestEnvironment::onServer())
            QSKIP("a roll on a server");
        // Adds the login printer, with the password p-word, to the test server.
        QVERIFY(
            TestEnvironment::server().addPasswordLogin(QStringLiteral("printer"), QStringLiteral("p-word")));
        TestEnvironment env;
        // PGPASSFILE tells libpq which password file to read. Pointing it at a path nothing
        // creates leaves the login with no stored password. The guard puts the old value back when
        // the function returns, by any path.
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        // The server's database string logs in as corvane; the settings get the same string with
        // user=printer.
        env.writeSettings(
            env.createDatabase().replace(QStringLiteral("user=corvane"), QStringLiteral("user=printer")));
        const QStringList arguments{"master", "-o", env.path("out.pdf")};

        // The first run has no terminal, so nobody can be asked. It ends with 1, libpq's "no
        // password supplied", and the program's pointer to ~/.pgpass.
        const Run unasked = run(arguments);
        QCOMPARE(unasked.exitCode, 1);
        QVERIFY2(unasked.errors.contains("no password supplied") && unasked.errors.contains("~/.pgpass"),
                 qPrintable(unasked.errors));

        // The same arguments on a terminal: the helper waits for the prompt, then types the
        // password and Enter.
        const TerminalRun typed = runProgramOnTerminal(QStringLiteral(CORVANE_PRINT_PROGRAM), arguments,
                                                       "Password for user printer: ", {"p-word\n"});
        QVERIFY2(typed.exitCode == 0, typed.shown);
        // One prompt in all: the password typed once also serves the reading's own connection.
        QCOMPARE(typed.shown.count("Password for user"), 1);
        // What is typed is not echoed, so the password never reaches the screen.
        QVERIFY2(!typed.shown.contains("p-word"), typed.shown);
        // The typed run also writes the PDF.
        QVERIFY(QFileInfo(env.path("out.pdf")).size() > 0);
    }

    // An address written into the settings by hand with a password: the run fails saying where
    // passwords go, and no line repeats it.
    void aPasswordInTheSettingsIsNeverRepeated_data()
    {
        QTest::addColumn<QString>("address");
        // The login's password, secret, sits in the address's user part. The second row puts a
        // blank in it, so a password cut at the blank and half repeated would fail too.
        QTest::newRow("readable") << "postgresql://clerk:secret@db/roll";
        QTest::newRow("with a blank") << "postgresql://clerk:secret word@db/roll";
    }

    void aPasswordInTheSettingsIsNeverRepeated()
    {
        QFETCH(QString, address);
        TestEnvironment env;
        // The address is written as the database setting exactly as the row gives it.
        env.writeSettings(address);
        const Run result = run({"master", "-o", env.path("out.pdf")});
        QCOMPARE(result.exitCode, 1);
        // The word secret appears nowhere on standard error, in either row.
        QVERIFY2(result.errors.contains("Passwords never go") && !result.errors.contains("secret"),
                 qPrintable(result.errors));
    }

    void listNamesEveryOption()
    {
        // --list runs with no TestEnvironment and ends with 0.
        const Run result = run({"--list"});
        QCOMPARE(result.exitCode, 0);
        // Nineteen lines in all, one of them checked below.
        QCOMPARE(result.output.count(u'\n'), 19);
        // The short name special-dates is followed by three blanks before its caption.
        QVERIFY(result.output.contains("special-dates   Print members for special dates"));
    }

    // -o chooses the spreadsheet by the file's extension; --roll writes every table of the roll, a
    // sheet each. What cannot be a spreadsheet is an error, and no file.
    void listsAndTheWholeRollGoToSpreadsheets()
    {
        TestEnvironment env;
        const QString database = env.createDatabase();
        env.writeSettings(database);
        {
            Connection connection;
            connection.setDatabasePath(database);
            connection.open();
            // The last name starts with =, the ZIP with a zero, and Joined is a timestamp; each
            // checks how a spreadsheet keeps the value. A non-member is added so that its sheet
            // has a row too.
            Query(connection, "insert into CorMaster (LastName, Firstname, Zip, Joined) values ('=Smith', "
                              "'John', '00517', '2001-02-03T00:00:00.000')")
                .execute();
            Query(connection, "insert into NonMembers (Last, First) values ('Doe', 'Jane')").execute();
        }
        // The .csv extension chooses CSV, and --progress counts rows here, not pages.
        Run result = run({"master", "--progress", "-o", env.path("master.csv")});
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        QVERIFY2(result.errors.contains("corvane-print: row 1 of 1 (100 %)\n"), qPrintable(result.errors));
        const SpreadsheetReadBack::Csv csv = SpreadsheetReadBack::readCsv(env.path("master.csv"));
        // Two rows: the headings and John's.
        QCOMPARE(csv.rows.size(), 2);
        // The second cell joins the names. An apostrophe ahead of the = makes a spreadsheet take
        // the cell as text rather than a formula.
        QCOMPARE(csv.rows.at(1).at(1), "'=Smith, John");

        // --roll with an .xlsx file writes every table as a sheet of one workbook, in the order
        // listed below.
        result = run({"--roll", "-o", env.path("roll.xlsx")});
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        QString error;
        const QJsonObject book = SpreadsheetReadBack::readXlsx(env.path("roll.xlsx"), &error);
        QStringList sheets;
        for (const QJsonValue& sheet : book.value("sheets").toArray())
            sheets.append(sheet.toObject().value("name").toString());
        QCOMPARE(sheets,
                 (QStringList{"CorMaster", "Deletions", "NonMembers", "Documents", "noshow", "members"}));
        // Sheet 0 is CorMaster, with the heading row and John's. In the workbook his name is kept
        // as typed, = included, and the ZIP as the text 00517 with its leading zero.
        const QJsonArray members = SpreadsheetReadBack::sheetRows(book, 0);
        QCOMPARE(members.size(), 2);
        QCOMPARE(SpreadsheetReadBack::cellText(members, 0, 1), "Firstname");
        QCOMPARE(SpreadsheetReadBack::cellText(members, 1, 2), "=Smith");
        QCOMPARE(SpreadsheetReadBack::cellText(members, 1, 6), "00517");
        // Joined is stored as a date serial, days since 1899-12-30, with a date format: 2001-02-03
        // is 36925.
        const QJsonObject joined = members.at(1).toArray().at(7).toObject();
        QCOMPARE(joined.value("format").toString(), "yyyy-mm-dd");
        QCOMPARE(joined.value("value").toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2001, 2, 3))));
        // Sheet 2, NonMembers, has Jane Doe's last name at row 1, column 1.
        QCOMPARE(SpreadsheetReadBack::cellText(SpreadsheetReadBack::sheetRows(book, 2), 1, 1), "Doe");
        QCOMPARE(SpreadsheetReadBack::sheetRows(book, 1).size(), 1); // the headings alone

        // What the program refuses to write as a spreadsheet. A roll to CSV and labels to a
        // workbook end with 1; --roll with a print option is a command line error and ends with 2.
        const struct
        {
            QStringList arguments;
            QString file;
            int exitCode;
            QString message;
        } refused[] = {
            {{"--roll", "-o"}, "roll.csv", 1, "the whole roll is written as an .xlsx workbook"},
            {{"--roll", "master", "-o"}, "roll.xlsx", 2, "--roll takes no print option, and -o FILE.xlsx."},
            {{"labels", "-o"}, "labels.xlsx", 1, "only lists are written as spreadsheets"},
        };
        for (const auto& r : refused) {
            // Each file is removed first, so the last check proves the refused run created
            // nothing.
            QFile::remove(env.path(r.file));
            // Each row ends with -o, and the file's path is appended after it.
            result = run(r.arguments + QStringList{env.path(r.file)});
            QCOMPARE(result.exitCode, r.exitCode);
            QVERIFY2(result.errors.contains(r.message), qPrintable(result.errors));
            QVERIFY(!QFileInfo::exists(env.path(r.file)));
        }
    }
};

QTEST_MAIN(TestCorvanePrint)
#include "TestCorvanePrint.moc"
