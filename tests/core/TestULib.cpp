/*
 * Tests IsWholeNumber and the settings-file helpers ReadRegString, WriteRegString and
 * RegistryStore::user(), each against a settings file in a fresh temporary folder. init points
 * XDG_CONFIG_HOME at that folder, and cleanup restores the variable and deletes the folder, so no
 * test sees another's file. A test writes the exact file bytes with writeRegFile and calls the
 * code through a ScriptedDialogs that records every message box instead of showing it. It then
 * checks the return value, the recorded boxes, the message of any thrown registry error and the
 * bytes left on disk.
 */
#include "../support/ScriptedDialogs.h"
#include "RegExportBytes.h"
#include "RegistryErrorOf.h"
#include "core/Errors.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

const QByteArray Header = "Windows Registry Editor Version 5.00\n\n";
// Section line for the exact key that CorvaneKey names. The key path is written in the same case a
// Windows export would use.
const QByteArray CorvaneSection = "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\n";
// Section line for the parent of that key. Values placed under it must never be found through
// CorvaneKey.
const QByteArray ParentSection = "[HKEY_CURRENT_USER\\Software\\Tavrel Software]\n";

// "%USERPROFILE%\db.accdb" as REG_EXPAND_SZ, wrapped the way regedit exports it.
const QByteArray ExpandDataPath = "\"DataPath\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,"
                                  "49,00,\\\n"
                                  "  4c,00,45,00,25,00,5c,00,64,00,62,00,2e,00,61,00,63,00,63,00,64,00,62,00,"
                                  "00,\\\n"
                                  "  00\n";

} // namespace

// Registers BoxButton with the meta-type system, so it can be a QTest data column and be read back
// with QFETCH in missingKey.
Q_DECLARE_METATYPE(BoxButton)

class TestULib : public QObject
{
    Q_OBJECT

private:
    // Held through a pointer so each init can make a new, empty folder and cleanup can delete it,
    // files included.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Value of XDG_CONFIG_HOME before init changed it. cleanup puts it back.
    QByteArray m_oldConfigHome;

    // The settings file the tests expect the store to use under the redirected config folder. Its
    // parent folder is also where the store must not create anything when the key is missing.
    QString regFile() const { return m_dir->filePath("Tavrel Software/user.reg"); }

    // Replaces the settings file with exactly these bytes, creating its folder first. Passing
    // empty bytes still leaves an empty file, which is different from having no file.
    void writeRegFile(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(regFile()).path());
        QFile file(regFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Returns an empty array both when the file is empty and when it does not exist. missingKey
    // relies on this to compare against an empty test row.
    QByteArray regFileBytes() const
    {
        QFile file(regFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The one box a missing key must produce: exactly one Information box with Ok and Cancel. Any
    // second box, or a different kind or set of buttons, fails the test.
    static void verifyKeyNotFoundBox(const ScriptedDialogs& dialogs)
    {
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].kind, BoxKind::Information);
        QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Key not found! Call SUPPORT!"));
        QCOMPARE(dialogs.boxes[0].buttons, BoxButton::Ok | BoxButton::Cancel);
    }

private slots:
    // QTemporaryDir removes itself when destroyed. isValid confirms the folder was really created
    // before the environment is pointed at it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    }

    // Restores the environment before deleting the folder. Code that still reads XDG_CONFIG_HOME
    // then never sees a path that no longer exists.
    void cleanup()
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        m_dir.reset();
    }

    // A whole number here means ASCII digits only, with no leading zero unless the whole text is
    // "0". Blanks, signs, a decimal point and digits from other scripts are all refused.
    void isWholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("seven") << "7" << true;
        QTest::newRow("12345") << "12345" << true;
        // Twenty nines is far above the largest 64-bit value, about 1.8e19, yet still counts as
        // whole. The check is on the characters, not on a numeric conversion.
        QTest::newRow("twenty nines") << QString(20, QLatin1Char('9')) << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("three blanks") << "   " << false;
        // "007" and "00" fail only because of the leading zero. "0" alone passes.
        QTest::newRow("007") << "007" << false;
        QTest::newRow("00") << "00" << false;
        QTest::newRow("zero with a blank after") << "0 " << false;
        QTest::newRow("blank before") << " 12" << false;
        QTest::newRow("blank after") << "12 " << false;
        QTest::newRow("tab before") << "\t12" << false;
        QTest::newRow("blank inside") << "1 2" << false;
        QTest::newRow("minus") << "-5" << false;
        QTest::newRow("plus") << "+5" << false;
        QTest::newRow("decimal point") << "1.5" << false;
        // These rows hold characters the Unicode standard classes as digits but that are not ASCII
        // 0 to 9. Each one makes the whole text fail.
        QTest::newRow("Arabic-Indic three") << QStringLiteral("\u0663") << false;
        QTest::newRow("digits with Arabic-Indic three") << QStringLiteral("12\u0663") << false;
        QTest::newRow("superscript two") << QStringLiteral("1\u00B2") << false;
        QTest::newRow("fullwidth one") << QStringLiteral("\uFF11") << false;
    }

    void isWholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsWholeNumber(text), expected);
    }

    // Each row is a file body after the header, the value name to read, and the text expected
    // back. No row may show a box.
    void readRegString_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Doubled backslashes in a quoted string come back as single backslashes.
        QTest::newRow("plain string")
            << CorvaneSection +
                   "\"DataPath\"=\"C:\\\\ProgramData\\\\Corvane\\\\Database\\\\NewCorFile5.accdb\"\n"
            << "DataPath"
            << "C:\\ProgramData\\Corvane\\Database\\NewCorFile5.accdb";
        // A backslash-escaped quote becomes a plain quote. The final escaped backslash, right
        // before the closing quote, must not be taken as escaping that quote.
        QTest::newRow("escaped quotes, backslash before the closing quote")
            << CorvaneSection + "\"Reports\"=\"say \\\"hi\\\" C:\\\\\"\n"
            << "Reports"
            << "say \"hi\" C:\\";
        // Environment variables are not expanded. The text comes back exactly as stored.
        QTest::newRow("expandable string, unexpanded") << CorvaneSection + ExpandDataPath << "DataPath"
                                                       << "%USERPROFILE%\\db.accdb";
        // The text ends at the first NUL code unit, so the bytes after it never reach the result.
        QTest::newRow("text ends at the first NUL")
            << CorvaneSection + "\"DataPath\"=hex(1):41,00,00,00,42,00,00,00\n"
            << "DataPath"
            << "A";
        // Reading a value the key does not hold returns an empty string, with no box and no error.
        // The key itself exists here.
        QTest::newRow("missing value") << CorvaneSection + "\"DataPath\"=\"x\"\n"
                                       << "Documents"
                                       << "";
        QTest::newRow("empty value") << CorvaneSection + "\"Documents\"=\"\"\n"
                                     << "Documents"
                                     << "";
        // Both the key path and the value name are matched without regard to case.
        QTest::newRow("names compare without case")
            << QByteArray("[hkey_current_user\\SOFTWARE\\tavrel software\\corvane]\n\"DATAPATH\"=\"x\"\n")
            << "DataPath"
            << "x";
        // Only values directly under the exact key count. A same-named value in the parent or in a
        // subkey is ignored, so the result is empty.
        QTest::newRow("subkey and parent do not count")
            << ParentSection + "\"DataPath\"=\"parent\"\n\n" + CorvaneSection + "\"Reports\"=\"r\"\n\n" +
                   "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane\\Old]\n\"DataPath\"=\"child\"\n"
            << "DataPath"
            << "";
    }

    void readRegString()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Each row supplies only the body, and the shared header is added here.
        writeRegFile(Header + body);
        ScriptedDialogs dialogs;
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, name), expected);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // Rows cover three ways the key can be absent: no file, only the parent key, and a sibling key
    // whose name merely starts the same. Ok and Cancel are both used to show the answer does not
    // change the outcome.
    void missingKey_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no settings file at all
        QTest::addColumn<BoxButton>("answer");
        QTest::newRow("no settings file") << QByteArray() << BoxButton::Ok;
        QTest::newRow("only the parent key, answered Cancel")
            << Header + ParentSection + "\"DataPath\"=\"x\"\n"
            << BoxButton::Cancel;
        QTest::newRow("a similar key")
            << Header + "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane2]\n"
            << BoxButton::Ok;
    }

    // A missing key makes a read return "N/A" and a write return false, each after the same box.
    // Neither call may touch the file, create the key, or even create the settings folder.
    void missingKey()
    {
        QFETCH(QByteArray, file);
        QFETCH(BoxButton, answer);
        if (!file.isEmpty())
            writeRegFile(file);

        ScriptedDialogs dialogs;
        dialogs.setNextAnswer(answer);
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "DataPath"), QStringLiteral("N/A"));
        verifyKeyNotFoundBox(dialogs);

        // Clears the boxes from the read, so the write's box is checked on its own.
        dialogs.clear();
        dialogs.setNextAnswer(answer);
        QCOMPARE(WriteRegString(dialogs, CorvaneKey, "DataPath", "C:\\new.db"), false);
        verifyKeyNotFoundBox(dialogs);

        // The file must be byte-for-byte what the row wrote. With no file, both sides are empty.
        QCOMPARE(regFileBytes(), file);
        QVERIFY(!RegistryStore::user().keyExists(CorvaneKey));
        if (file.isEmpty())
            QVERIFY(!QFileInfo::exists(QFileInfo(regFile()).path()));
    }

    // Value types other than plain and expandable strings, one row each.
    void readRefusesOtherTypes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("dword") << QByteArray("\"DataPath\"=dword:0000002a\n");
        QTest::newRow("binary") << QByteArray("\"DataPath\"=hex:43,3a,5c\n");
        QTest::newRow("multi-string") << QByteArray("\"DataPath\"=hex(7):43,00,00,00,00,00\n");
        QTest::newRow("qword") << QByteArray("\"DataPath\"=hex(b):2a,00,00,00,00,00,00,00\n");
    }

    // Reading a value of any other type throws a registry error naming the value. It shows no box.
    void readRefusesOtherTypes()
    {
        QFETCH(QByteArray, line);
        writeRegFile(Header + CorvaneSection + line);
        ScriptedDialogs dialogs;
        QCOMPARE(registryErrorOf([&] { ReadRegString(dialogs, CorvaneKey, "DataPath"); }),
                 QStringLiteral("Invalid data type for 'DataPath'"));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // Rows put different old entries for the name between other values: another type, a wrapped
    // multi-line expandable entry, no entry, or a name in another case.
    void writeReplacesValue_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name");
        QTest::newRow("dword becomes a string") << QByteArray("\"DataPath\"=dword:0000002a\n") << "DataPath";
        QTest::newRow("expandable becomes a string") << ExpandDataPath << "DataPath";
        QTest::newRow("new value") << QByteArray() << "DataPath";
        QTest::newRow("name in other case") << QByteArray("\"datapath\"=\"old\"\n") << "DATAPATH";
    }

    // After the write, the value is a plain string with the new text, and every other value and
    // the parent key are unchanged. Exactly one DataPath line remains, counted without case, so
    // the old entry was replaced rather than added to.
    void writeReplacesValue()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        writeRegFile(Header + ParentSection + "\"Other\"=\"parent\"\n\n" + CorvaneSection +
                     "\"Reports\"=\"C:\\\\Reports\"\n" + line + "\"Backups\"=dword:00000007\n");

        // Holds both quotes and backslashes, so the text round-trips only if the writer escapes
        // both.
        const QString text = QStringLiteral("D:\\Data \"new\"\\Corvane.db");
        ScriptedDialogs dialogs;
        QVERIFY(WriteRegString(dialogs, CorvaneKey, name, text));
        QVERIFY(dialogs.boxes.isEmpty());

        RegistryStore& store = RegistryStore::user();
        const auto written = store.value(CorvaneKey, "DataPath");
        QVERIFY(written);
        QCOMPARE(written->type, RegistryValue::Type::String);
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "DataPath"), text);
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "Reports"), QStringLiteral("C:\\Reports"));
        QCOMPARE(store.value(CorvaneKey, "Backups")->dword, 7u);
        // The parent key's own value must survive a rewrite of the child key.
        QCOMPARE(ReadRegString(dialogs, "Software\\Tavrel Software", "Other"), QStringLiteral("parent"));
        QCOMPARE(regFileBytes().toLower().count("\"datapath\""), qsizetype(1));
    }

    // A settings file as regedit on Windows exports it: UTF-16LE with a byte-order mark, CRLF.
    void readsWindowsExport()
    {
        // Holds non-ASCII text, an expandable value wrapped over several lines, and a DWORD.
        // Reading each of them checks decoding from UTF-16 with CRLF line ends.
        const QString text = QStringLiteral(
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Tavrel Software\\Corvane]\r\n"
            "\"DataPath\"=\"C:\\\\ProgramData\\\\Corvane\\\\Database\\\\NewCorFile5.accdb\"\r\n"
            "\"Reports\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,\\\r\n"
            "  4c,00,45,00,25,00,5c,00,41,00,70,00,70,00,44,00,61,00,74,00,61,00,5c,00,4c,\\\r\n"
            "  00,6f,00,63,00,61,00,6c,00,5c,00,43,00,6f,00,72,00,76,00,61,00,6e,00,65,00,\\\r\n"
            "  5c,00,52,00,65,00,70,00,6f,00,72,00,74,00,73,00,00,00\r\n"
            "\"Backups\"=\"E:\\\\Sicherung Größe\"\r\n"
            "\"Documents\"=\"C:\\\\Users\\\\\u00C5sa\\\\Dokumente \u6587\u4EF6\\\\\"\r\n"
            "\"Width\"=dword:00000400\r\n"
            "\r\n");
        writeRegFile(utf16LeWithBom(text));

        ScriptedDialogs dialogs;
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "DataPath"),
                 QStringLiteral("C:\\ProgramData\\Corvane\\Database\\NewCorFile5.accdb"));
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "Reports"),
                 QStringLiteral("%USERPROFILE%\\AppData\\Local\\Corvane\\Reports"));
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "Backups"), QStringLiteral("E:\\Sicherung Größe"));
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "Documents"),
                 QStringLiteral("C:\\Users\\\u00C5sa\\Dokumente \u6587\u4EF6\\"));

        // Rewriting one value changes its line only; the file stays UTF-16LE with CRLF.
        QVERIFY(WriteRegString(dialogs, CorvaneKey, "DataPath", "D:\\corvane.db"));
        // The expected file is the original text with only the DataPath value replaced, encoded
        // the same way. Any other changed byte, line end or encoding fails the comparison on the
        // next line.
        QString rewritten = text;
        rewritten.replace("\"C:\\\\ProgramData\\\\Corvane\\\\Database\\\\NewCorFile5.accdb\"",
                          "\"D:\\\\corvane.db\"");
        QCOMPARE(regFileBytes(), utf16LeWithBom(rewritten));
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "Reports"),
                 QStringLiteral("%USERPROFILE%\\AppData\\Local\\Corvane\\Reports"));
        // Rewriting a different value must leave this one's expandable type as it was.
        QCOMPARE(RegistryStore::user().value(CorvaneKey, "Reports")->type, RegistryValue::Type::ExpandString);
        QCOMPARE(ReadRegString(dialogs, CorvaneKey, "Documents"),
                 QStringLiteral("C:\\Users\\\u00C5sa\\Dokumente \u6587\u4EF6\\"));
        QCOMPARE(RegistryStore::user().value(CorvaneKey, "Width")->dword, 0x400u);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void malformedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::newRow("older format") << QByteArray("REGEDIT4\n\n") + CorvaneSection << 1;
        QTest::newRow("empty file") << QByteArray() << 1;
        QTest::newRow("value before any key") << Header + "\"DataPath\"=\"x\"\n" << 3;
        QTest::newRow("text not closed") << Header + CorvaneSection + "\"DataPath\"=\"C:\\\\x\n" << 4;
        QTest::newRow("single backslash") << Header + CorvaneSection + "\"DataPath\"=\"C:\\x\"\n" << 4;
        QTest::newRow("stray line") << Header + CorvaneSection + "\"A\"=\"a\"\nDataPath=x\n" << 5;
        QTest::newRow("key not closed") << Header + "[HKEY_CURRENT_USER\\Software\n" << 3;
        QTest::newRow("unknown type") << Header + CorvaneSection + "\"DataPath\"=qword:1\n" << 4;
        QTest::newRow("bad byte in a wrapped list")
            << Header + CorvaneSection + "\"A\"=\"a\"\n\"B\"=hex:01,02,\\\n  zz,03\n\"C\"=\"c\"\n"
            << 5;
        QTest::newRow("wrapped list cut off") << Header + CorvaneSection + "\"B\"=hex:01,02,\\\n" << 4;
        // Bytes that are not valid UTF-8 in a file without a byte-order mark are refused at the
        // line that holds them.
        QTest::newRow("not UTF-8") << Header + CorvaneSection + "\"A\"=\"a\"\n\"B\"=\"\xFF\xFE\"\n" << 5;
        // Names that could not be written back as they are.
        QTest::newRow("NUL in a value name")
            << Header + CorvaneSection + "\"A\"=\"a\"\n\"Data" + QByteArray(1, '\0') + "Path\"=\"x\"\n"
            << 5;
        QTest::newRow("carriage return in a value name")
            << Header + CorvaneSection + "\"Data\rPath\"=\"x\"\r\n"
            << 4;
        QTest::newRow("carriage return in a key name")
            << Header + "[HKEY_CURRENT_USER\\Software\\Tavrel\rSoftware]\n" + CorvaneSection << 3;
        QTest::newRow("half a surrogate pair in a value name, UTF-16 file")
            << utf16LeWithBom(QString::fromUtf8(Header + CorvaneSection) + "\"A\"=\"a\"\n\"Data" +
                              QChar(0xD800) + "Path\"=\"x\"\n")
            << 5;
    }

    // Reading, writing and creating the key must each refuse the file with a message that names
    // both its path and the line. None of them may show a box or change the file.
    void malformedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        writeRegFile(file);

        ScriptedDialogs dialogs;
        const QString needle = QStringLiteral("line %1 ").arg(line);
        for (const QString& message :
             {registryErrorOf([&] { ReadRegString(dialogs, CorvaneKey, "DataPath"); }),
              registryErrorOf([&] { WriteRegString(dialogs, CorvaneKey, "DataPath", "x"); }),
              registryErrorOf([&] { RegistryStore::user().createKey(CorvaneKey); })}) {
            QVERIFY2(message.contains(regFile()) && message.contains(needle), qPrintable(message));
        }
        QVERIFY(dialogs.boxes.isEmpty());
        QCOMPARE(regFileBytes(), file);
    }

    // The file cannot grow (as on a full disk): the write is reported and the old file stays whole.
    void writeFailureIsReported()
    {
        // The existing file is small, so it still fits under the limit set below. Only the rewrite
        // exceeds it.
        const QByteArray original = Header + CorvaneSection + "\"DataPath\"=\"C:\\\\old.db\"\n";
        writeRegFile(original);

        // Lowers only the soft file-size limit, to 2048 bytes, and keeps the hard limit, so the
        // saved limit can be restored afterwards. A 4000-character value cannot fit.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 2048;
        // Exceeding the file-size limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored, the write call fails with an error instead.
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        ScriptedDialogs dialogs;
        const QString message =
            registryErrorOf([&] { WriteRegString(dialogs, CorvaneKey, "DataPath", QString(4000, 'x')); });
        // Restores the limit and the signal handler before any check. A failing check returns at
        // once and would otherwise leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(message.startsWith(QStringLiteral("Failed to set data for 'DataPath': ")),
                 qPrintable(message));
        QVERIFY2(message.contains(regFile()), qPrintable(message));
        // The original file must be intact. The folder must also hold only user.reg, hidden files
        // included, so nothing written during the failed attempt was left behind.
        QCOMPARE(regFileBytes(), original);
        QCOMPARE(QDir(QFileInfo(regFile()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"user.reg"});
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestULib)
#include "TestULib.moc"
