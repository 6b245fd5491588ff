/*
 * Checks that ReadFileVersion returns the version text held in a program file, that GetAppVersion
 * gives PROJECT_VERSION_TEXT, and that files with no readable version raise a SystemError whose
 * message names the path. initTestCase fills a temporary folder with a plain text file and a
 * truncated copy of this test program; the folder lives as long as the test object. The data slots
 * list rows that the matching test slots fetch and check one by one.
 */
#include "core/Errors.h"
#include "core/uLib.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAppVersion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());

        QFile text(m_dir.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The text holds a version-like string, so a pass shows that the reader does not pick a
        // version out of plain text.
        text.write("Version 1.2.3.4\n");
        text.close();

        // The ELF header of this very program, with the section table it points to cut off.
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        QFile truncated(m_dir.filePath("truncated"));
        QVERIFY(truncated.open(QIODevice::WriteOnly));
        // QFile closes in its destructor, so the copy is complete on disk once this slot returns.
        truncated.write(self.read(4096));
    }

    void readsFileVersion_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("version");
        QTest::newRow("this test program")
            << QCoreApplication::applicationFilePath() << QStringLiteral(PROJECT_VERSION_TEXT);
        QTest::newRow("program with 1.0.12.345") << QStringLiteral(VERSIONED_PROGRAM) << "1.0.12.345";
        QTest::newRow("the same as a 32-bit file") << QStringLiteral(VERSIONED_PROGRAM_32) << "1.0.12.345";
    }

    void readsFileVersion()
    {
        QFETCH(QString, program);
        QFETCH(QString, version);
        QCOMPARE(ReadFileVersion(program), version);
    }

    void appVersionIsTheProjectVersion() { QCOMPARE(GetAppVersion(), QStringLiteral(PROJECT_VERSION_TEXT)); }

    void fileWithoutVersionFails_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("program built without a version") << QStringLiteral(UNVERSIONED_PROGRAM);
        QTest::newRow("system shell") << QStringLiteral("/bin/sh");
        QTest::newRow("text file") << m_dir.filePath("notes.txt");
        QTest::newRow("truncated program") << m_dir.filePath("truncated");
        QTest::newRow("missing file") << m_dir.filePath("nothing-here");
        QTest::newRow("folder") << m_dir.path();
    }

    void fileWithoutVersionFails()
    {
        QFETCH(QString, program);
        try {
            const QString version = ReadFileVersion(program);
            // QFAIL returns from the slot rather than throwing, so the SystemError handler below
            // never catches it.
            QFAIL(qPrintable("expected a SystemError, got the version " + version));
        } catch (const SystemError& error) {
            QVERIFY2(error.message().contains(program), qPrintable(error.message()));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestAppVersion)
#include "TestAppVersion.moc"
