// Two desks on one roll: the roll window's save, deletion and document attachment when another
// program changed or removed the member since this window loaded it. The fixture's own connection
// to the file is the other desk.

#include "ConflictBox.h"
#include "core/uLib.h"
#include "test_mainform_fixture.h"

#include <QLabel>
#include <QTemporaryDir>

namespace {

QVariantMap member()
{
    return {{"LastName", "Hale"},
            {"Firstname", "Norma"},
            {"Town", "Ostrin"},
            {"Phone", "555-0100"},
            {"DOB", storedDate(QDate(1950, 1, 2))}};
}

void atOtherDesk(Roll& roll, const QString& sql)
{
    roll.execute(sql);
}

} // namespace

class TestMainFormDesks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // This desk changes the town while the other desk changed the telephone, the case of the name,
    // or removed the member.
    void saveAfterTheOtherDesk_data()
    {
        QTest::addColumn<QString>("otherDesk");
        QTest::addColumn<int>("answer");     // to the question; -1 when none is asked
        QTest::addColumn<QString>("stored"); // LastName|Town|Phone afterwards, empty when gone
        QTest::addColumn<QString>("shown");  // the same boxes afterwards
        const QString phone = QStringLiteral("update CorMaster set Phone = '555-0199'");
        QTest::newRow("nothing changed there") << "select 1" << -1 << "Hale|Newtown|555-0100"
                                               << "||";
        QTest::newRow("changed there, overwrite") << phone << int(BoxButton::Yes) << "Hale|Newtown|555-0100"
                                                  << "||";
        QTest::newRow("changed there, reload") << phone << int(BoxButton::No) << "Hale|Ostrin|555-0199"
                                               << "Hale|Ostrin|555-0199";
        QTest::newRow("changed there, keep typing")
            << phone << int(BoxButton::Cancel) << "Hale|Ostrin|555-0199"
            << "Hale|Newtown|555-0100";
        QTest::newRow("only the case changed there")
            << "update CorMaster set LastName = 'HALE'" << int(BoxButton::Cancel) << "HALE|Ostrin|555-0100"
            << "Hale|Newtown|555-0100";
        QTest::newRow("deleted there") << "delete from CorMaster" << -1 << ""
                                       << "Hale|Newtown|555-0100";
    }

    void saveAfterTheOtherDesk()
    {
        QFETCH(QString, otherDesk);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Roll roll;
        const int id = roll.addMember(member());
        roll.start();
        roll.pick(id);
        roll.type("sEdtTown", QStringLiteral("Newtown"));
        atOtherDesk(roll, otherDesk);
        if (answer >= 0)
            roll.dialogs.setNextAnswer(BoxButton(answer));
        roll.click("BtnSave");

        const QVariantMap row = roll.member(id);
        const QString storedNow =
            row.isEmpty() ? QString()
                          : QStringList{row.value("LastName").toString(), row.value("Town").toString(),
                                        row.value("Phone").toString()}
                                .join(u'|');
        QCOMPARE(storedNow, stored);
        const QString shownNow = QStringList{roll.box("sedtLastName")->text(), roll.box("sEdtTown")->text(),
                                             roll.box("sedtBenTelephone")->text()}
                                     .join(u'|');
        QCOMPARE(shownNow, shown);
        QVERIFY(!roll.dm->FDConnection.inTransaction());
        if (otherDesk == u"select 1") {
            QCOMPARE(roll.dialogs.transcript, QStringList());
            return;
        }
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        const ScriptedDialogs::Box& box = roll.dialogs.boxes.first();
        CORVANE_VERIFY_CONFLICT_BOX(box, answer >= 0, "Corvane Error: ");
        // Whatever is not saved stays with its member, ready for another try.
        if (shown != u"||")
            QCOMPARE(roll.window->CurrentMemberID, id);
    }

    // The desk shows Baker with a town typed over; reading Abbott fails (the member table is away for a
    // moment). Nothing changes: Baker stays in the editor and highlighted, and is the member that Delete
    // and Save then act on.
    void aFailedLoadChangesNothing_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("Delete") << "BtnDelete";
        QTest::newRow("Save") << "BtnSave";
    }

    void aFailedLoadChangesNothing()
    {
        QFETCH(QString, then);
        Roll roll;
        const int abbott = roll.addMember({{"LastName", "Abbott"}, {"Town", "Ostrin"}});
        const int baker = roll.addMember({{"LastName", "Baker"}, {"Town", "Ostrin"}});
        roll.start();
        roll.pick(baker);
        roll.type("sEdtTown", QStringLiteral("Newtown"));
        atOtherDesk(roll, QStringLiteral("alter table CorMaster rename to CorMasterAway"));
        // The typed town is let go of at the question; the failed read must not drop it either.
        roll.dialogs.setNextAnswer(BoxButton::Discard);
        roll.pick(abbott);
        atOtherDesk(roll, QStringLiteral("alter table CorMasterAway rename to CorMaster"));

        QCOMPARE(roll.dialogs.errorReports.size(), 1);
        QCOMPARE(roll.dialogs.boxes.size(), 1);
        QVERIFY(roll.dialogs.boxes.first().buttons.testFlag(BoxButton::Discard));
        roll.dialogs.boxes.clear();
        QCOMPARE(roll.window->CurrentMemberID, baker);
        QCOMPARE(roll.box("sedtLastName")->text(), QStringLiteral("Baker"));
        QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Newtown"));
        const QModelIndexList highlighted = roll.list()->selectionModel()->selectedIndexes();
        QCOMPARE(highlighted.size(), 1);
        QVERIFY(highlighted.first().data().toString().startsWith(QString::number(baker) + u' '));

        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click(then.toLatin1().constData());
        QCOMPARE(roll.dialogs.boxes.size(), then == u"BtnDelete" ? 1 : 0);
        QCOMPARE(roll.member(abbott).value("Town").toString(), QStringLiteral("Ostrin"));
        QCOMPARE(roll.member(abbott).value("LastName").toString(), QStringLiteral("Abbott"));
        if (then == u"BtnDelete") {
            QVERIFY(roll.member(baker).isEmpty());
            const QList<QVariantMap> records = roll.rows(QStringLiteral("select * from Deletions"));
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first().value("Lastname").toString(), QStringLiteral("Baker"));
            QCOMPARE(records.first().value("LastTown").toString(), QStringLiteral("Newtown"));
        } else {
            QCOMPARE(roll.member(baker).value("Town").toString(), QStringLiteral("Newtown"));
        }
    }

    // The deletion record and the removal commit together: a refused removal leaves no record, and
    // the editor and the reason stay for another try, which then writes one record.
    void aRefusedRemovalLeavesNoRecord()
    {
        Roll roll;
        const int id = roll.addMember(member());
        roll.addRefusal(QStringLiteral("KeepMembers"), QStringLiteral("CorMaster"), QStringLiteral("delete"),
                        QStringLiteral("members are kept"));
        roll.start();
        roll.pick(id);
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click("BtnDelete");

        QCOMPARE(roll.dialogs.boxes.last().text, QStringLiteral("Corvane Error: members are kept"));
        QCOMPARE(roll.count("Deletions"), 0);
        QCOMPARE(roll.count("CorMaster"), 1);
        QCOMPARE(roll.window->CurrentMemberID, id);
        QCOMPARE(roll.box("sDeleteReason")->text(), QStringLiteral("Moved away"));
        QVERIFY(!roll.dm->FDConnection.inTransaction());

        roll.removeRefusal(QStringLiteral("KeepMembers"), QStringLiteral("CorMaster"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click("BtnDelete");
        QCOMPARE(roll.count("Deletions"), 1);
        QCOMPARE(roll.count("CorMaster"), 0);
    }

    // The member was changed at another desk since it was shown: Delete asks again. Yes deletes it with
    // the boxes as the record, No shows the stored member, Cancel keeps the boxes; neither deletes.
    void deletingAMemberChangedElsewhereAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("members"); // left afterwards
        QTest::addColumn<QString>("phoneShown");
        QTest::newRow("Yes") << int(BoxButton::Yes) << 0 << QString();
        QTest::newRow("No") << int(BoxButton::No) << 1 << "555-0199";
        QTest::newRow("Cancel") << int(BoxButton::Cancel) << 1 << "555-0100";
    }

    void deletingAMemberChangedElsewhereAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, members);
        QFETCH(QString, phoneShown);
        Roll roll;
        const int id = roll.addMember(member());
        roll.start();
        roll.pick(id);
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        atOtherDesk(roll, QStringLiteral("update CorMaster set Phone = '555-0199'"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.dialogs.setNextAnswer(BoxButton(answer));
        roll.click("BtnDelete");

        QCOMPARE(roll.dialogs.boxes.size(), 2);
        CORVANE_VERIFY_CONFLICT_BOX(roll.dialogs.boxes.last(), true, "Corvane Error: ");
        QCOMPARE(roll.count("CorMaster"), members);
        QCOMPARE(roll.count("Deletions"), 1 - members);
        QCOMPARE(roll.box("sedtBenTelephone")->text(), phoneShown);
        QCOMPARE(roll.window->CurrentMemberID, members ? id : 0);
        QVERIFY(!roll.dm->FDConnection.inTransaction());
    }

    void deletingAMemberAlreadyGoneRecordsNothing()
    {
        Roll roll;
        const int id = roll.addMember(member());
        const int other = roll.addMember({{"LastName", "Other"}});
        roll.start();
        roll.pick(id);
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        atOtherDesk(roll, QStringLiteral("delete from CorMaster where ID = %1").arg(id));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click("BtnDelete");

        QCOMPARE(roll.dialogs.boxes.size(), 2);
        const QString said = roll.dialogs.boxes.last().text;
        QVERIFY2(said.startsWith(QLatin1String("Corvane Error: ")) &&
                     said.contains(QLatin1String("already deleted")) &&
                     said.contains(QLatin1String("Nothing was recorded")),
                 qPrintable(said));
        QCOMPARE(roll.count("Deletions"), 0);
        QCOMPARE(roll.lines(), QStringList{QStringLiteral("%1 Other ").arg(other)});
        QVERIFY(!roll.dm->FDConnection.inTransaction());
    }

    void attachingToAMemberAlreadyGoneRecordsNothing()
    {
        Roll roll;
        const int id = roll.addMember(member());
        roll.start();
        roll.pick(id);
        QTemporaryDir scans;
        const QString source = scans.filePath(QStringLiteral("cert.pdf"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("pdf") == 3);
        file.close();
        atOtherDesk(roll, QStringLiteral("delete from CorMaster where ID = %1").arg(id));
        roll.dialogs.setNextFileName(source);
        roll.click("BtnAddDocument");

        QCOMPARE(roll.dialogs.boxes.size(), 1);
        const QString said = roll.dialogs.boxes.first().text;
        QVERIFY2(said.contains(QLatin1String("deleted at another desk")) &&
                     said.contains(QLatin1String("not attached")),
                 qPrintable(said));
        QCOMPARE(roll.count("Documents"), 0);
        QVERIFY(!QFileInfo::exists(roll.documentsPath + QDir::separator() + QStringLiteral("cert.pdf")));
        QVERIFY(!roll.dm->FDConnection.inTransaction());
    }

    // What another desk adds or deletes shows in this desk's list within a second, without a click,
    // and the member shown here stays highlighted.
    void theListFollowsTheOtherDesk()
    {
        Roll roll;
        const int hale = roll.addMember(member());
        const int gone = roll.addMember({{"LastName", "Young"}});
        roll.start();
        roll.pick(hale);
        const auto lines = [&roll] {
            QStringList shown;
            for (int row = 0; row < roll.list()->model()->rowCount(); ++row)
                shown.append(roll.list()->model()->index(row, 0).data().toString().section(u' ', 1, 1));
            return shown;
        };
        QCOMPARE(lines(), (QStringList{"Hale", "Young"}));

        roll.addMember({{"LastName", "Abbott"}});
        atOtherDesk(roll, QStringLiteral("delete from CorMaster where ID = %1").arg(gone));
        QTRY_COMPARE_WITH_TIMEOUT(lines(), (QStringList{"Abbott", "Hale"}), 1000);
        const QModelIndexList highlighted = roll.list()->selectionModel()->selectedIndexes();
        QCOMPARE(highlighted.size(), 1);
        QVERIFY(highlighted.first().data().toString().startsWith(QString::number(hale) + u' '));
        QCOMPARE(roll.window->CurrentMemberID, hale);
        QVERIFY(roll.dialogs.transcript.isEmpty());
    }

    // The member in the editor changed at another desk: shown as stored when nothing was typed, told
    // in the status bar (the typed text kept) when something was, until the editor moves on.
    void theEditorFollowsTheOtherDesk()
    {
        for (const bool typed : {false, true}) {
            Roll roll;
            const int hale = roll.addMember(member());
            roll.start();
            roll.pick(hale);
            if (typed)
                roll.type("sedtFirstName", QStringLiteral("Nora"));
            atOtherDesk(roll, QStringLiteral("update CorMaster set Town = 'Elsewhere'"));
            const auto told = [&roll] {
                for (const QLabel* label : roll.window->findChildren<QLabel*>())
                    if (label->text() == u"This member was changed at another desk.")
                        return true;
                return false;
            };
            if (typed) {
                QTRY_VERIFY_WITH_TIMEOUT(told(), 1000);
                QCOMPARE(roll.box("sedtFirstName")->text(), QStringLiteral("Nora"));
                QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Ostrin"));
                // The notice stands in the version's place only until the editor moves on.
                roll.click("BtnCancel");
                QCOMPARE(roll.widget<QLabel>("StatusPanel0")->text(),
                         QStringLiteral("Version ") + GetAppVersion());
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(roll.box("sEdtTown")->text(), QStringLiteral("Elsewhere"), 1000);
                QVERIFY(!told());
            }
        }
    }
};

QTEST_MAIN(TestMainFormDesks)
#include "test_mainform_desks.moc"
