// The roll window as it stands on screen in the program's look: fonts, line spacing, label room, the
// documents grid's row marker, and values echoed into messages.

#include "gui/CurrentRowHeader.h"
#include "gui/Look.h"
#include "test_mainform_fixture.h"

#include <QLabel>
#include <QRadioButton>

class TestMainFormLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Look::applySkin(*qApp, Look::ActiveSkin); }

    void namesSelectedItemsAreBold()
    {
        Roll roll;
        roll.start();
        for (const char* name : {"RGNamesOff", "RGNamesOn"})
            QVERIFY2(roll.widget<QRadioButton>(name)->fontInfo().bold(), name);
    }

    void theWindowOpensOnTheMemberList()
    {
        Roll roll;
        roll.start();
        roll.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(roll.window.get()));
        QCOMPARE(QApplication::focusWidget(), roll.list());
    }

    void listLinesAreThirteenPixelsApart()
    {
        Roll roll;
        for (const char* last : {"Adams", "Baker", "Clark"})
            roll.addMember({{QStringLiteral("LastName"), QString::fromLatin1(last)}});
        roll.start();
        const QAbstractItemModel* model = roll.list()->model();
        QCOMPARE(roll.list()->visualRect(model->index(1, 0)).top() -
                     roll.list()->visualRect(model->index(0, 0)).top(),
                 13);
    }

    void joinedOfdLabelSpansItsRoomAndShowsItsCaption()
    {
        Roll roll;
        roll.start();
        const auto labels = roll.window->findChildren<QLabel*>();
        const auto joined = std::find_if(labels.begin(), labels.end(),
                                         [](const QLabel* label) { return label->text() == "Joined OFD:"; });
        QVERIFY(joined != labels.end());
        QCOMPARE((*joined)->x(), 483);
        QCOMPARE((*joined)->x() + (*joined)->width(), 555);
        QVERIFY((*joined)->fontMetrics().horizontalAdvance((*joined)->text()) <=
                (*joined)->contentsRect().width());
    }

    void theDocumentsGridMarksItsCurrentRow()
    {
        Roll roll;
        const int id = roll.addMember({{QStringLiteral("LastName"), QStringLiteral("Adams")}});
        for (const char* name : {"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"})
            roll.addDocument(id, QString::fromLatin1(name));
        roll.start();
        auto* marker = qobject_cast<CurrentRowHeader*>(roll.grid()->verticalHeader());
        QVERIFY(marker);
        QVERIFY(marker->isVisible() || !roll.grid()->isVisible());
        QCOMPARE(marker->markedRow(), -1);
        roll.pick(id);
        QCOMPARE(marker->markedRow(), 0);
        const QModelIndex third = roll.grid()->model()->index(2, 1);
        QTest::mouseClick(roll.grid()->viewport(), Qt::LeftButton, {},
                          roll.grid()->visualRect(third).center());
        QCOMPARE(marker->markedRow(), 2);
        QTest::keyClick(roll.grid(), Qt::Key_Up);
        QCOMPARE(marker->markedRow(), 1);
    }

    void aLongCheckNumberIsCutInTheMessage()
    {
        Roll roll;
        roll.start();
        roll.click("BtnAdd");
        roll.box("sEdtCheckNumber")->setText(QString(10000, u'9'));
        roll.click("BtnSave");
        QCOMPARE(roll.dialogs.errorReports.size(), 1);
        const QString report = roll.dialogs.errorReports.first();
        QVERIFY2(report.size() < 100, qPrintable(report.left(200)));
        QVERIFY(report.contains(QString(40, u'9') + QChar(0x2026)));
    }
};

QTEST_MAIN(TestMainFormLook)
#include "test_mainform_look.moc"
