// Messages of the roll window that meet trouble in the file or the folder: each is told once, names
// what it is about and the way out, and the window stays usable.

#include "test_mainform_fixture.h"

#include "corvane/MemberListModel.h"

#include <QDir>

class TestMainFormMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A damaged page of the member table: the lines on it cannot be read. That is told once, however
    // often the list is painted, and every line elsewhere still reads and can be picked.
    void aDamagedStretchOfTheListIsToldOnce()
    {
        CORVANE_SQLITE_FILE_ONLY();
        Roll roll;
        roll.execute(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                           "insert into CorMaster (LastName, FirstName) "
                           "select printf('Name%05d', i), 'First' from n"));
        const QList<QVariantMap> pages = roll.rows(QStringLiteral(
            "select pageno from dbstat where name = 'CorMaster' and pagetype = 'leaf' order by pageno"));
        if (pages.size() < 10)
            QSKIP("the engine has no dbstat table to find the pages by");
        const int pageSize = roll.rows(QStringLiteral("pragma page_size")).value(0).first().toInt();
        const qint64 damaged = pages.at(pages.size() / 2).value(QStringLiteral("pageno")).toLongLong();
        {
            QFile file(roll.databasePath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek((damaged - 1) * pageSize));
            file.write(QByteArray(pageSize, '\xee'));
        }
        roll.start();

        const QAbstractItemModel* lines = roll.list()->model();
        QCOMPARE(lines->rowCount(), 3000);
        int unreadable = 0;
        for (int pass = 0; pass < 2; ++pass) {
            unreadable = 0;
            for (int row = 0; row < lines->rowCount(); ++row) {
                roll.list()->scrollTo(lines->index(row, 0));
                if (lines->index(row, 0).data().toString() == MemberListModel::unreadableLine())
                    ++unreadable;
            }
            QCoreApplication::processEvents();
        }
        QVERIFY(unreadable > 0);
        QVERIFY2(unreadable < 1000, qPrintable(QString::number(unreadable)));
        QCOMPARE(roll.dialogs.errorReports, QStringList());
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        const QString told = roll.dialogs.boxes.first().text;
        QVERIFY2(told.contains(QDir::toNativeSeparators(roll.databasePath)) &&
                     told.contains(u"Compact and Repair"),
                 qPrintable(told));

        QCOMPARE(lines->index(2999, 0).data().toString(), QStringLiteral("3000 Name03000 First"));
        roll.pick(3000);
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Name03000"));
    }

    // A document whose copy would have a longer path than the roll keeps is refused before anything is
    // copied, in words that say what to do instead of the database's rule.
    void aDocumentPathTooLongIsRefusedBeforeCopying()
    {
        Roll roll;
        const int id = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Adams")}});
        // As long a name as a file may have; in the documents folder its path passes what the roll keeps.
        const QString name = QString(246, u'a') + QStringLiteral(".pdf");
        const QString source = roll.env.path(QStringLiteral("scans/") + name);
        QVERIFY(QDir().mkpath(roll.env.path(QStringLiteral("scans"))));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        roll.start();
        roll.pick(id);
        roll.dialogs.setNextFileName(source);
        roll.click("BtnAddDocument");

        QCOMPARE(roll.dialogs.boxes.size(), 1);
        const QString told = roll.dialogs.boxes.first().text;
        QVERIFY2(told.contains(name) && told.contains(u"shorter name") && !told.contains(u"CHECK") &&
                     !told.contains(u"longer than 255"),
                 qPrintable(told));
        QCOMPARE(QDir(roll.documentsPath).entryList(QDir::Files), QStringList());
        QCOMPARE(roll.count(QStringLiteral("Documents")), 0);
    }
};

QTEST_MAIN(TestMainFormMessages)
#include "test_mainform_messages.moc"
