// corvane-import from the command line: what it refuses, and that a refusal makes nothing.
#include "TestEnvironment.h"
#include "import-tool/ImportCommand.h"

#include <QDir>
#include <QtTest>

class TestImportCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aRefusedImportMakesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString nwind = QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb");
        QTest::newRow("no source") << QStringList{} << "Usage: corvane-import SOURCE";
        QTest::newRow("unknown option")
            << QStringList{"old.accdb", "--force"} << "Usage: corvane-import SOURCE";
        QTest::newRow("option without value")
            << QStringList{"old.accdb", "--database"} << "Usage: corvane-import SOURCE";
        QTest::newRow("missing source") << QStringList{"@/old.accdb"} << "does not exist";
        QTest::newRow("not an Access file") << QStringList{"@/notes.accdb"} << "is not an Access database";
        QTest::newRow("existing target")
            << QStringList{nwind, "--database", "@/notes.accdb"} << "exists already";
        QTest::newRow("Access file that is not a roll")
            << QStringList{nwind, "--database", "@/roll.db"} << "holds none of the roll's tables";
        QTest::newRow("documents folder missing")
            << QStringList{nwind, "--database", "@/roll.db", "--documents", "@/nowhere"} << "does not exist";
        QTest::newRow("no documents folder configured")
            << QStringList{nwind, "--database", "@/roll.db", "--documents", "@/old-documents"}
            << "No documents folder is configured";
    }
    void aRefusedImportMakesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        if (arguments.contains(QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb")) &&
            !QFileInfo::exists(QStringLiteral(CORVANE_ACCESS_TESTDATA "/nwind.mdb")))
            QSKIP("The Access sample files are not in the folder " CORVANE_ACCESS_TESTDATA);
        TestEnvironment env;
        QDir().mkpath(env.path(QStringLiteral("old-documents")));
        QFile notes(env.path(QStringLiteral("notes.accdb")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(4096, 'n'));
        notes.close();
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("@"), env.root());
        const QStringList before =
            QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QString output;
        QString errors;
        QTextStream out(&output);
        QTextStream err(&errors);
        QCOMPARE(runImportCommand(arguments, out, err), int(ImportFailed));
        err.flush();
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
};

QTEST_GUILESS_MAIN(TestImportCommand)
#include "test_import_command.moc"
