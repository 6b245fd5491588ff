/*
 * Exercises RegistryStore, which keeps registry keys and values in a regedit-format text file, and
 * uses RegFileFormat::parse to check what the store wrote. init gives each test slot a fresh
 * QTemporaryDir and cleanup drops it, so no file carries over from one slot to the next. A test
 * writes a starting file with writeBytes, opens a store on it, and calls the setters or the key
 * operations. It then compares the raw bytes from readBytes, or compares the dump of parsed
 * documents. The fixtures hold CRLF files with comments, wrapped hex and a key split over two
 * sections. The last test holds the store's lock file from a second QLockFile to show that writes
 * wait for it.
 */
#include "RegExportBytes.h"
#include "RegistryErrorOf.h"
#include "core/Errors.h"
#include "core/RegFileFormat.h"
#include "core/RegistryStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

// The path is written without the hive: the file shows it under HKEY_CURRENT_USER, as the expected
// bytes of writesRegeditText and the findKey calls of writeKeepsEverythingElse show.
const QString Key = QStringLiteral("Software\\Tavrel Software\\Corvane");

// Every key and value of a parsed file, one line each, in file order.
QStringList dump(const RegistryDocument& document)
{
    QStringList lines;
    for (const RegistryKeyEntry& key : document.keys) {
        lines << QLatin1Char('[') + key.path + QLatin1Char(']');
        for (const RegistryNamedValue& entry : key.values) {
            const RegistryValue& v = entry.value;
            // Every field of the value goes into the line, so two dumps are equal only if names,
            // types, text, dword, raw type and bytes all match in the same order. The raw bytes go
            // in as hex so that binary values compare as text.
            lines << QStringLiteral("%1 type=%2 text=%3 dword=%4 raw(%5)=%6")
                         .arg(entry.name)
                         .arg(int(v.type))
                         .arg(v.text)
                         .arg(v.dword)
                         .arg(v.rawType)
                         .arg(QString::fromLatin1(v.raw.toHex()));
        }
    }
    return lines;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes instead of failing, so a slot can compare
    // against it directly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, because a fixture may sit in a folder that does not exist
    // yet, such as cfg. A failed QVERIFY here only returns from this helper, and the calling slot
    // then fails on its own later checks.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file with a bit of everything regedit exports, including a comment and a key without values.
const QByteArray RichFile =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; exported for the office PC\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tavrel Software]\r\n"
    "@=\"Tavrel\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\r\n"
    "\"DataPath\"=\"C:\\\\ProgramData\\\\Corvane\\\\Database\\\\NewCorFile5.accdb\"\r\n"
    "\"Reports\"=hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,00,00\r\n"
    "\"Backups\"=dword:0000002a\r\n"
    "\"Documents\"=\"\"\r\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
    "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\r\n"
    "  30\r\n"
    "\"Lines\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Nothing\"=hex(0):\r\n"
    "\"Say \\\"hi\\\"\"=\"C:\\\\\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane\\Empty]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Setwarden]\r\n"
    "\"Left\"=dword:00000064\r\n";

// What another program or a person left in the file: a comment, CRLF, spellings and types that the
// store would not write itself, wrapped bytes, and the key in two sections.
const QByteArray ForeignFile = "Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "; settings of the office PC\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\r\n"
                               "\"DataPath\"=\"C:\\\\old.db\"\r\n"
                               "\"Count\"=DWORD:0000002A\r\n"
                               "\"Title\"=hex(1):43,00,6c,00,75,00,62,00,00,00\r\n"
                               "\"Path\"=hex(2):25,00,41,00,25,00\r\n"
                               "\"Blob\"=hex:00,01,02,\\\r\n"
                               "  03,04\r\n"
                               "\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Setwarden]\r\n"
                               "\"Left\"=dword:00000064\r\n"
                               "\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\r\n"
                               "\"Reports\"=\"C:\\\\Reports\"\r\n"
                               "; end\r\n";

QByteArray replaced(QByteArray bytes, const QByteArray& before, const QByteArray& after)
{
    // bytes is taken by value, so the fixture stays unchanged. replace changes every occurrence,
    // so each before used in the rows must appear only where the expected edit goes.
    return bytes.replace(before, after);
}

} // namespace

class TestRegistryStore : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can build a new empty folder for each slot and cleanup can
    // delete it, with its files, after the slot.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    void userStoreFollowsConfigHome()
    {
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("a")));
        // user() is called again after each change of the variable, so the file path must follow
        // the variable at each call and always end in Tavrel Software/user.reg.
        QCOMPARE(RegistryStore::user().filePath(), path("a/Tavrel Software/user.reg"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("b")));
        QCOMPARE(RegistryStore::user().filePath(), path("b/Tavrel Software/user.reg"));
        qputenv("XDG_CONFIG_HOME", old);
    }

    void missingFileIsAnEmptyTree()
    {
        // Reading a missing file gives an empty tree: no key, an empty value result, and neither
        // the file nor its folder is created.
        RegistryStore store(path("none/user.reg"));
        QVERIFY(!store.keyExists(Key));
        QVERIFY(!store.value(Key, "DataPath"));
        QVERIFY(!QFileInfo::exists(path("none")));
    }

    void unreadableFileIsAnError()
    {
        // A folder in place of the file makes reading fail. Unlike a missing file, this must raise
        // a RegistryError that names the path.
        QDir().mkpath(path("user.reg"));
        RegistryStore store(path("user.reg"));
        // registryErrorOf returns a marker text without the path when nothing is thrown, so the
        // check also fails if no error is raised.
        const QString message = registryErrorOf([&] { store.keyExists(Key); });
        QVERIFY2(message.contains(path("user.reg")), qPrintable(message));
    }

    void createKeyMakesFolderAndFile()
    {
        RegistryStore store(path("deep/folder/user.reg"));
        store.createKey(Key);
        QVERIFY(store.keyExists(Key));
        // Key names compare without regard to case, and a parent path is not a key just because a
        // child of it exists.
        QVERIFY(store.keyExists("software\\TAVREL SOFTWARE\\corvane"));
        QVERIFY(!store.keyExists("Software\\Tavrel Software"));

        store.setString(Key, "DataPath", "x");
        const QByteArray before = readBytes(store.filePath());
        // Creating a key that already exists under another spelling must leave the file byte for
        // byte unchanged and keep the key's values.
        store.createKey("SOFTWARE\\Tavrel Software\\CORVANE");
        QCOMPARE(readBytes(store.filePath()), before);
        QCOMPARE(store.value(Key, "DataPath")->text, QStringLiteral("x"));
    }

    void setOnMissingKeyCreatesNothing_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file and no folder
        QTest::newRow("no folder") << QByteArray();
        QTest::newRow("other keys only") << QByteArray(
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tavrel Software]\n"
            "\"A\"=\"a\"\n\n");
    }

    void setOnMissingKeyCreatesNothing()
    {
        QFETCH(QByteArray, file);
        const QString filePath = path("cfg/user.reg");
        if (!file.isEmpty())
            writeBytes(filePath, file);
        RegistryStore store(filePath);

        // Each of the three setters must refuse a missing key with an error naming it, rather than
        // creating the key.
        for (const QString& message : {registryErrorOf([&] { store.setString(Key, "DataPath", "x"); }),
                                       registryErrorOf([&] { store.setDWord(Key, "DataPath", 1); }),
                                       registryErrorOf([&] { store.setExpandString(Key, "DataPath", "x"); })})
            QVERIFY2(message.contains(Key), qPrintable(message));

        QVERIFY(!store.keyExists(Key));
        // With no starting file not even the folder may appear; with one, not a byte of it may
        // change.
        if (file.isEmpty())
            QVERIFY(!QFileInfo::exists(path("cfg")));
        else
            QCOMPARE(readBytes(filePath), file);
    }

    // Changing one value leaves every other key and value, their types and their order as they were.
    void writeKeepsEverythingElse()
    {
        const QString filePath = path("user.reg");
        writeBytes(filePath, RichFile);
        RegistryStore store(filePath);

        // The lower-case backups must update the existing Backups value, which is a dword in
        // RichFile, rather than add a second value.
        store.setString(Key, "backups", "E:\\Backups");
        store.setString(Key + "\\Empty", "New", "n");

        // The expected document is the original file parsed and then changed through setValue, so
        // the comparison holds the store to the document's own rules. Backups keeps its spelling
        // and place, and Empty gains its first value.
        RegistryDocument expected = RegFileFormat::parse(RichFile, filePath);
        RegistryValue backups;
        backups.text = "E:\\Backups";
        expected.findKey("HKEY_CURRENT_USER\\" + Key)->setValue("Backups", backups);
        RegistryValue added;
        added.text = "n";
        expected.findKey("HKEY_CURRENT_USER\\" + Key + "\\Empty")->setValue("New", added);

        // Parsed dumps are compared instead of bytes, so the layout may differ here, while
        // content, types and order must match.
        QCOMPARE(dump(RegFileFormat::parse(readBytes(filePath), filePath)), dump(expected));
    }

    // The text other programs and people read: regedit's layout, UTF-8, LF.
    void writesRegeditText()
    {
        RegistryStore store(path("user.reg"));
        store.createKey(Key);
        store.setString(Key, "DataPath", "C:\\Data\\\"Club\" 5.db");
        // An expand string goes out as hex(2) UTF-16LE bytes with a two-byte zero end, wrapped
        // with a trailing backslash. Each full line, the first one included, is 78 characters
        // long: 17 for the name part plus 20 pairs, or two spaces plus 25 pairs, then the
        // backslash.
        store.setExpandString(Key, "Reports", "%USERPROFILE%\\AppData\\Local\\Corvane\\Reports");
        // A dword is written as eight lower-case hex digits, so 42 becomes 0000002a.
        store.setDWord(Key, "Backups", 42);
        // Non-ASCII text is written as raw UTF-8, not escaped.
        store.setString(Key, "Documents", QStringLiteral("D:\\Dokumente Größe"));
        // A null name is the key's default value, written as @.
        store.setString(Key, QString(), "default");
        // A line break cannot stand inside a quoted string, so this value goes out as hex(1). The
        // 9 characters make 18 bytes, plus 2 for the zero end, which gives the 20 pairs expected
        // below.
        store.setString(Key, "Note", "two\nlines");

        const QByteArray expected =
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\n"
            "\"DataPath\"=\"C:\\\\Data\\\\\\\"Club\\\" 5.db\"\n"
            "\"Reports\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,\\\n"
            "  4c,00,45,00,25,00,5c,00,41,00,70,00,70,00,44,00,61,00,74,00,61,00,5c,00,4c,\\\n"
            "  00,6f,00,63,00,61,00,6c,00,5c,00,43,00,6f,00,72,00,76,00,61,00,6e,00,65,00,\\\n"
            "  5c,00,52,00,65,00,70,00,6f,00,72,00,74,00,73,00,00,00\n"
            "\"Backups\"=dword:0000002a\n"
            "\"Documents\"=\"D:\\\\Dokumente Gr\xC3\xB6\xC3\x9F"
            "e\"\n"
            "@=\"default\"\n"
            "\"Note\"=hex(1):74,00,77,00,6f,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00\n"
            "\n";
        QCOMPARE(readBytes(store.filePath()), expected);
        QCOMPARE(store.value(Key, "Note")->text, QStringLiteral("two\nlines"));
    }

    // A write changes the lines of the value it sets, or adds one line to the key, and keeps every
    // other byte of the file as it was.
    void writeChangesOnlyItsLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("after");

        // The replacement keeps the CRLF line ends, the comments and every other line exactly as
        // they were.
        QTest::newRow("one line of a CRLF file with comments")
            << ForeignFile << "DataPath"
            << "D:\\new.db" << replaced(ForeignFile, "\"C:\\\\old.db\"", "\"D:\\\\new.db\"");
        QTest::newRow("the name keeps the spelling of its line")
            << ForeignFile << "DATAPATH"
            << "D:\\new.db" << replaced(ForeignFile, "\"C:\\\\old.db\"", "\"D:\\\\new.db\"");
        QTest::newRow("a value of the key's second section")
            << ForeignFile << "Reports"
            << "R:\\" << replaced(ForeignFile, "\"C:\\\\Reports\"", "\"R:\\\\\"");
        // The new line goes right after the Reports line, before the closing comment, because that
        // is the last value of the key's last section.
        QTest::newRow("a new value after the last value of the key's last section")
            << ForeignFile << "Documents"
            << "E:\\Docs"
            << replaced(ForeignFile, "\"C:\\\\Reports\"\r\n",
                        "\"C:\\\\Reports\"\r\n\"Documents\"=\"E:\\\\Docs\"\r\n");
        QTest::newRow("a dword becomes a string") << ForeignFile << "Count"
                                                  << "7" << replaced(ForeignFile, "DWORD:0000002A", "\"7\"");
        QTest::newRow("wrapped bytes become one line")
            << ForeignFile << "Blob"
            << "x" << replaced(ForeignFile, "hex:00,01,02,\\\r\n  03,04\r\n", "\"x\"\r\n");
        // Setting the text a value already has, even when it is stored as hex(1) as in the next
        // row, must not rewrite the file.
        QTest::newRow("the same text again") << ForeignFile << "DataPath"
                                             << "C:\\old.db" << ForeignFile;
        QTest::newRow("the same text again, stored as hex(1)") << ForeignFile << "Title"
                                                               << "Club" << ForeignFile;

        const QByteArray lastLineOpen = "Windows Registry Editor Version 5.00\n\n"
                                        "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\n"
                                        "\"DataPath\"=\"a\"";
        // A line end is added before the new value, and none after it, so the file keeps ending
        // without one.
        QTest::newRow("a new value after a last line without a line end")
            << lastLineOpen << "Reports"
            << "r" << lastLineOpen + "\n\"Reports\"=\"r\"";

        const QByteArray withBom = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                                   "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\n"
                                   "\"DataPath\"=\"a\"\n";
        QTest::newRow("UTF-8 with a byte-order mark") << withBom << "DataPath"
                                                      << "b" << replaced(withBom, "\"a\"", "\"b\"");

        const QString export_ = QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                               "\r\n"
                                               "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\r\n"
                                               "\"DataPath\"=\"C:\\\\Gr\u00F6\u00DFe \u6587\u4EF6.db\"\r\n"
                                               "\"Reports\"=hex(2):25,00,41,00,25,00\r\n"
                                               "\r\n");
        // A UTF-16LE file with a byte-order mark stays in that encoding when written back,
        // including for its CJK and accented text.
        QTest::newRow("UTF-16LE export")
            << utf16LeWithBom(export_) << "DataPath" << QStringLiteral("D:\\\u00C5sa.db")
            << utf16LeWithBom(
                   QString(export_).replace(QStringLiteral("C:\\\\Gr\u00F6\u00DFe \u6587\u4EF6.db"),
                                            QStringLiteral("D:\\\\\u00C5sa.db")));
        QTest::newRow("UTF-16LE export, a new value")
            << utf16LeWithBom(export_) << "Backups"
            << "B:\\"
            << utf16LeWithBom(QString(export_).replace(
                   QStringLiteral("25,00\r\n"), QStringLiteral("25,00\r\n\"Backups\"=\"B:\\\\\"\r\n")));
    }

    void writeChangesOnlyItsLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, after);
        const QString filePath = path("user.reg");
        writeBytes(filePath, before);
        RegistryStore store(filePath);
        store.setString(Key, name, text);
        QCOMPARE(readBytes(filePath), after);
        // Reading back through the same store after the write must give the text just set.
        QCOMPARE(store.value(Key, name)->text, text);
    }

    void newKeyIsASectionAtTheEnd()
    {
        const QString filePath = path("user.reg");
        writeBytes(filePath, ForeignFile);
        RegistryStore store(filePath);
        store.createKey("Software\\Other");
        // A new key becomes one section at the end, in the file's CRLF line ends, with a blank
        // line before and after it.
        QCOMPARE(readBytes(filePath), ForeignFile + "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\r\n");
    }

    void deleteKeyRemovesSubkeys()
    {
        const QString filePath = path("user.reg");
        writeBytes(filePath, RichFile);
        RegistryStore store(filePath);
        // Deleting a key also removes its subkeys, such as Empty, but leaves its parent and its
        // sibling Setwarden.
        store.deleteKey(Key);
        QVERIFY(!store.keyExists(Key));
        QVERIFY(!store.keyExists(Key + "\\Empty"));
        QVERIFY(store.keyExists("Software\\Tavrel Software\\Setwarden"));
        QVERIFY(store.keyExists("Software\\Tavrel Software"));
    }

    // A second program holding the lock makes a write wait until it lets go: the write is still
    // waiting, the file untouched, when the lock is let go a while after the write began, and it ends
    // after that, well before the store would give up on the lock.
    void writeWaitsForTheLock()
    {
        const QString filePath = path("user.reg");
        RegistryStore store(filePath);
        store.createKey(Key);
        const QByteArray before = readBytes(filePath);

        // The check at the end shows that the store's lock file is the data file's path plus
        // .lock. tryLock(0) takes it at once, since nothing else holds it yet.
        QLockFile otherProgram(filePath + ".lock");
        QVERIFY(otherProgram.tryLock(0));
        QElapsedTimer clock;
        clock.start();
        // These are atomic because the writer thread stores them while the main thread polls them.
        std::atomic<qint64> writeBegan = -1;
        std::atomic<qint64> writeEnded = -1;
        std::exception_ptr failure;
        // setString blocks, so it runs on its own thread, leaving the main thread free to run the
        // event loop that fires the release timer.
        std::thread writer([&] {
            writeBegan = clock.elapsed();
            try {
                store.setString(Key, "DataPath", "after the lock");
            } catch (...) {
                failure = std::current_exception();
            }
            writeEnded = clock.elapsed();
        });
        // QTRY_VERIFY runs the event loop until the thread has recorded when the write began.
        QTRY_VERIFY(writeBegan >= 0);
        qint64 letGo = -1;
        bool endedWhileLocked = true;
        QByteArray whileLocked;
        QTimer release;
        release.setSingleShot(true);
        // The moment just before unlocking records whether the write has already ended and what
        // the file holds, then lets the lock go.
        QObject::connect(&release, &QTimer::timeout, [&] {
            endedWhileLocked = writeEnded >= 0;
            whileLocked = readBytes(filePath);
            letGo = clock.elapsed();
            otherProgram.unlock();
        });
        // The lock is let go 300 ms after the timer starts, which is after the write began.
        release.start(300);
        // Waiting up to 10 s while processing events lets the timer fire, and then lets the write
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(writeEnded >= 0, 10000);
        writer.join();

        // The exception, if any, is read only after join, which orders it after the writer's
        // store.
        QVERIFY(!failure);
        QVERIFY(!endedWhileLocked);
        QCOMPARE(whileLocked, before);
        // The write must end at or after the unlock and take under 4000 ms in all, which rules out
        // a write that simply timed out waiting for the lock.
        QVERIFY2(letGo >= 0 && writeEnded >= letGo && writeEnded - writeBegan < 4000,
                 qPrintable(QStringLiteral("write %1-%2 ms, lock let go at %3 ms")
                                .arg(writeBegan.load())
                                .arg(writeEnded.load())
                                .arg(letGo)));
        QCOMPARE(store.value(Key, "DataPath")->text, QStringLiteral("after the lock"));
        // The store removes its lock file once the write is done.
        QVERIFY(!QFileInfo::exists(filePath + ".lock"));
    }
};

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "TestRegistryStore.moc"
