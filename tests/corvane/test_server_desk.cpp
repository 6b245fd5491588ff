// A desk on a roll kept on a PostgreSQL server: the password the server asks for, and a connection the
// server drops while the window is open.

#include "PgTestServer.h"
#include "core/ErrorReport.h"
#include "core/RegistryStore.h"
#include "corvane/uDeletedMembers.h"
#include "corvane/uNonMembers.h"
#include "corvane/uPrintReports.h"
#include "test_mainform_fixture.h"

#include <QAbstractItemView>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>

namespace {

const QString PasswordLogin = QStringLiteral("desk");
const QString Password = QStringLiteral("s3cret-word");

// A read at the fixture's own desk, which a restart cut off as well.
template <typename Read> auto readAgainIfLost(Read read)
{
    try {
        return read();
    } catch (const ConnectionLostError&) {
        return read();
    }
}

// The town stored for the member, read at the fixture's own desk.
QString storedTown(Roll& roll, int id)
{
    return readAgainIfLost([&] { return roll.member(id).value("Town").toString(); });
}

} // namespace

class TestServerDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("CORVANE_TEST_ENGINE", "postgresql");
        QVERIFY(TestEnvironment::server().addPasswordLogin(PasswordLogin, Password));
    }

    // The password comes from the user's password file, or else from a question the program asks
    // until the server takes the answer or the user cancels; it is never kept anywhere.
    void asksForThePasswordThePasswordFileLacks_data()
    {
        QTest::addColumn<QString>("passwordFile");
        QTest::addColumn<QStringList>("answers"); // "-" cancels
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("opened");
        QTest::newRow("in the password file")
            << QStringLiteral("*:*:*:%1:%2\n").arg(PasswordLogin, Password) << QStringList() << 0 << true;
        QTest::newRow("answered") << QString() << QStringList{Password} << 1 << true;
        QTest::newRow("a wrong answer, asked again")
            << QString() << QStringList{"wrong", Password} << 2 << true;
        QTest::newRow("cancelled") << QString() << QStringList{"-"} << 1 << false;
    }

    void asksForThePasswordThePasswordFileLacks()
    {
        QFETCH(QString, passwordFile);
        QFETCH(QStringList, answers);
        Roll roll;
        const QString file = roll.env.path(QStringLiteral("pgpass"));
        QFile pass(file);
        QVERIFY(pass.open(QIODevice::WriteOnly) && pass.write(passwordFile.toUtf8()) >= 0);
        pass.close();
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", file.toUtf8());
        const QString uri =
            QString(roll.databasePath)
                .replace(QStringLiteral("user=corvane"), QStringLiteral("user=") + PasswordLogin);
        roll.env.writeSettings(uri);
        for (const QString& answer : answers)
            roll.dialogs.setNextPassword(answer == u"-" ? std::nullopt : std::optional<QString>(answer));
        roll.start();

        QTEST(int(roll.dialogs.passwordQuestions.size()), "questions");
        // A question after a refused answer says that answer was wrong.
        for (qsizetype i = 0; i < roll.dialogs.passwordQuestions.size(); ++i) {
            const QString& question = roll.dialogs.passwordQuestions.at(i);
            QVERIFY2(question.contains(QLatin1String("Password of the user \"desk\"")), qPrintable(question));
            QCOMPARE(question.startsWith(QLatin1String("That password was wrong. ")), i > 0);
        }
        QTEST(roll.dm->FDConnection.isOpen(), "opened");
        // Another connection of the program to the roll (a report's reader) asks nothing again.
        Connection reader(QStringLiteral("reader"));
        reader.setDatabasePath(uri);
        QFETCH(bool, opened);
        if (opened)
            reader.open();
        qputenv("PGPASSFILE", oldPassFile);
        QTEST(roll.dialogs.transcript.isEmpty(), "opened");
        QFile settings(roll.env.registryFile());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains(Password.toUtf8()));
        for (const QString& text : std::as_const(roll.dialogs.transcript))
            QVERIFY2(!text.contains(Password), qPrintable(text));
    }

    // The typed password stays in the program's memory only, not in the open connection; a connection
    // the server dropped is made again with it, without asking again.
    void aDroppedConnectionIsMadeAgainWithTheTypedPassword()
    {
        Roll roll;
        const int id = roll.addMember({{"LastName", "Hale"}, {"Town", "Ostrin"}});
        const QByteArray oldPassFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", roll.env.path(QStringLiteral("no-pgpass")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", oldPassFile); });
        roll.env.writeSettings(
            QString(roll.databasePath)
                .replace(QStringLiteral("user=corvane"), QStringLiteral("user=") + PasswordLogin));
        roll.dialogs.setNextPassword(Password);
        roll.start();
        QCOMPARE(roll.dm->FDConnection.database().password(), QString());

        roll.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                    "where datname = current_database() and pid <> pg_backend_pid()"));
        roll.pick(id);
        QCOMPARE(roll.dialogs.transcript.size(), 1);
        roll.pick(id);
        QCOMPARE(roll.dialogs.transcript.size(), 1);
        QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Ostrin"));
        QCOMPARE(roll.dialogs.passwordQuestions.size(), 1);
        QCOMPARE(roll.dm->FDConnection.database().password(), QString());
    }

    // The driver found the session gone inside a transaction, without a statement of the connection's
    // telling it: the next statement does not carry on outside the transaction in a new session but
    // says the change was lost, and the one after connects again.
    void aSessionGoneInsideATransactionLosesTheWholeChange()
    {
        Roll roll;
        Connection desk(QStringLiteral("desk"));
        desk.setDatabasePath(roll.databasePath);
        desk.open();
        const auto insert = [&desk](const char* name) {
            Query add(desk, QStringLiteral("insert into NonMembers (last) values (:last)"));
            add.bindText(QStringLiteral("last"), QLatin1String(name));
            add.execute();
        };
        desk.startTransaction();
        insert("First");
        roll.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                    "where datname = current_database() and pid <> pg_backend_pid()"));
        QSqlQuery probe(desk.database());
        QVERIFY(!probe.exec(QStringLiteral("select 1")));
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, insert("Second"));
        desk.rollback();
        insert("Third");
        QCOMPARE(roll.rows(QStringLiteral("select last from NonMembers")),
                 (QList<QVariantMap>{{{QStringLiteral("last"), QStringLiteral("Third")}}}));
    }

    // The server ends the program's session, or restarts, while a change is being typed: the save
    // says so in plain words and keeps the typing, and the next save connects again and stores it.
    void aSaveAfterTheConnectionWasLost_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("session ended") << false;
        QTest::newRow("server restarted") << true;
    }

    void aSaveAfterTheConnectionWasLost()
    {
        QFETCH(bool, restart);
        Roll roll;
        const int id = roll.addMember({{"LastName", "Hale"}, {"Town", "Ostrin"}});
        roll.start();
        roll.pick(id);
        roll.type("sEdtTown", QStringLiteral("Newtown"));
        if (restart)
            QVERIFY(TestEnvironment::server().restart());
        else
            roll.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                        "where datname = current_database() and pid <> pg_backend_pid()"));
        roll.click("BtnSave");

        QCOMPARE(roll.dialogs.transcript.size(), 1);
        const QString said = roll.dialogs.transcript.first();
        QVERIFY2(said.startsWith(QLatin1String("Corvane Error: The connection to the database")) &&
                     said.contains(QLatin1String("was lost")) && said.contains(QLatin1String("not saved")),
                 qPrintable(said));
        QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Newtown"));
        QCOMPARE(roll.window->CurrentMemberID, id);
        QCOMPARE(storedTown(roll, id), QStringLiteral("Ostrin"));
        QVERIFY(!roll.dm->FDConnection.inTransaction());

        roll.click("BtnSave");
        QCOMPARE(roll.dialogs.transcript.size(), 1);
        QCOMPARE(storedTown(roll, id), QStringLiteral("Newtown"));
    }

    // A member picked after the server ended the program's session: the message says the roll could
    // not be read (nothing was lost), and the next pick connects again and shows the member.
    void aMemberPickedAfterTheConnectionWasLost()
    {
        Roll roll;
        const int id = roll.addMember({{"LastName", "Hale"}, {"Town", "Ostrin"}});
        roll.start();
        roll.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                    "where datname = current_database() and pid <> pg_backend_pid()"));
        roll.pick(id);

        QCOMPARE(roll.dialogs.transcript.size(), 1);
        const QString said = roll.dialogs.transcript.first();
        QVERIFY2(said.contains(QLatin1String("was lost")) &&
                     said.contains(QLatin1String("could not be read")) &&
                     !said.contains(QLatin1String("not saved")),
                 qPrintable(said));
        roll.pick(id);
        QCOMPARE(roll.dialogs.transcript.size(), 1);
        QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Ostrin"));
    }

    // The server stopped while the windows are open: each step a volunteer takes says plainly that the
    // server could not be reached and that nothing was changed, as often as it is tried, keeping what
    // was typed; once the server is back, the same step does its work.
    void eachStepWhileTheServerIsDown_data()
    {
        QTest::addColumn<QString>("step");
        for (const char* step : {"save a member", "delete a member", "check all names", "add a non-member",
                                 "duplicates", "print"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }

    void eachStepWhileTheServerIsDown()
    {
        QFETCH(QString, step);
        Roll roll;
        const int id = roll.addMember({{"LastName", "Hale"}, {"Town", "Ostrin"}, {"Certificate", 5}});
        roll.start();
        TfrmNonMembers nonMembers(*roll.dm, roll.dialogs);
        nonMembers.oncreate();
        TfrmPrintReports printing(*roll.dm, roll.dialogs);
        printing.OnCreate();
        printing.findChild<QGroupBox*>(QStringLiteral("RadioGroup1"))
            ->findChildren<QRadioButton*>()
            .first()
            ->setChecked(true);
        auto* nonMemberName = nonMembers.findChild<QLineEdit*>(QStringLiteral("sedtLastName"));
        if (step == u"save a member" || step == u"delete a member") {
            roll.pick(id);
            roll.type("sEdtTown", QStringLiteral("Newtown"));
            roll.type("sDeleteReason", QStringLiteral("Moved away"));
        }
        nonMemberName->setText(QStringLiteral("Quinn"));
        const auto act = [&] {
            roll.dialogs.clear();
            if (step == u"save a member")
                roll.click("BtnSave");
            else if (step == u"delete a member") {
                roll.dialogs.setNextAnswer(BoxButton::Yes);
                roll.click("BtnDelete");
            } else if (step == u"check all names")
                roll.click("BtnAllNames");
            else if (step == u"add a non-member")
                nonMembers.findChild<QAbstractButton*>(QStringLiteral("BtnSave"))->click();
            else if (step == u"duplicates")
                roll.click("BtnDuplicates");
            else
                printing.findChild<QAbstractButton*>(QStringLiteral("BtnPrint"))->click();
            // The confirmation of a deletion is no answer of the server's.
            if (step == u"delete a member" && !roll.dialogs.transcript.isEmpty())
                roll.dialogs.transcript.removeFirst();
        };

        QVERIFY(TestEnvironment::server().stop());
        auto resume = qScopeGuard([] { TestEnvironment::server().resume(); });
        // The first try finds the connection gone, the second the server still away.
        for (int attempt = 0; attempt < 2; ++attempt) {
            act();
            const QString said = roll.dialogs.transcript.join(u'|');
            QVERIFY2(roll.dialogs.transcript.size() == 1 &&
                         (said.contains(QLatin1String("could not be reached")) ||
                          said.contains(QLatin1String("was lost"))) &&
                         (said.contains(QLatin1String("nothing was changed"), Qt::CaseInsensitive) ||
                          said.contains(QLatin1String("not saved"))),
                     qPrintable(QStringLiteral("try %1: %2").arg(attempt + 1).arg(said)));
            QVERIFY(roll.dialogs.reports.isEmpty());
            if (step == u"save a member" || step == u"delete a member") {
                QCOMPARE(roll.box("sEdtTown")->text(), QStringLiteral("Newtown"));
                QCOMPARE(roll.box("sDeleteReason")->text(), QStringLiteral("Moved away"));
            }
            QCOMPARE(nonMemberName->text(), QStringLiteral("Quinn"));
        }
        resume.dismiss();
        QVERIFY(TestEnvironment::server().resume());

        act();
        QVERIFY2(roll.dialogs.transcript.isEmpty(), qPrintable(roll.dialogs.transcript.join(u'|')));
        const auto count = [&roll](const char* rows) {
            return readAgainIfLost([&] { return roll.count(QLatin1String(rows)); });
        };
        if (step == u"save a member")
            QCOMPARE(storedTown(roll, id), QStringLiteral("Newtown"));
        else if (step == u"delete a member")
            QCOMPARE((std::pair{count("Deletions"), count("CorMaster")}), (std::pair{1, 0}));
        else if (step == u"check all names")
            QCOMPARE(count("CorMaster where Cards <> 0"), 1);
        else if (step == u"add a non-member")
            QCOMPARE(count("NonMembers"), 1);
        else
            QCOMPARE(roll.dialogs.reports.size(), 1);
    }

    // Another desk's change left uncommitted for a while lists nothing again; its commit shows in the
    // list within a second, through the server's notice.
    void anUncommittedChangeElsewhereListsNothingUntilItCommits()
    {
        Roll roll;
        const int hale = roll.addMember({{"LastName", "Hale"}});
        roll.start();
        QTRY_VERIFY(roll.dm->otherDesks.listening());
        QTest::qWait(200);
        QSignalSpy listed(roll.list()->model(), &QAbstractItemModel::modelReset);
        Connection desk(QStringLiteral("desk"));
        desk.setDatabasePath(roll.databasePath);
        desk.open();
        desk.startTransaction();
        Query rename(desk, QStringLiteral("update CorMaster set LastName = 'Abbott' where ID = :id"));
        rename.bindInteger(QStringLiteral("id"), hale);
        rename.execute();
        QTest::qWait(1500);
        QCOMPARE(listed.size(), 0);
        desk.commit();
        QTRY_COMPARE_WITH_TIMEOUT(roll.lines(), QStringList{QStringLiteral("%1 Abbott ").arg(hale)}, 1000);
        QCOMPARE(listed.size(), 1);
    }

    // The server restarted, or ended every session of the desk: the desk listens again by itself, and
    // the list follows the next change at another desk as before, without a word to the user.
    void theListFollowsAgainAfterTheServerWasAway_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("sessions ended") << false;
        QTest::newRow("server restarted") << true;
    }

    void theListFollowsAgainAfterTheServerWasAway()
    {
        QFETCH(bool, restart);
        Roll roll;
        const int hale = roll.addMember({{"LastName", "Hale"}});
        roll.start();
        QTRY_VERIFY(roll.dm->otherDesks.listening());
        const int listener = roll.dm->otherDesks.listeningSession();
        if (restart)
            QVERIFY(TestEnvironment::server().restart());
        else
            roll.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                        "where datname = current_database() and pid <> pg_backend_pid()"));
        QTRY_VERIFY_WITH_TIMEOUT(
            roll.dm->otherDesks.listening() && roll.dm->otherDesks.listeningSession() != listener, 5000);
        const int abbott = readAgainIfLost([&] { return roll.addMember({{"LastName", "Abbott"}}); });
        QTRY_COMPARE_WITH_TIMEOUT(
            roll.lines(),
            (QStringList{QStringLiteral("%1 Abbott ").arg(abbott), QStringLiteral("%1 Hale ").arg(hale)}),
            1500);
        QCOMPARE(roll.dialogs.transcript, QStringList());
    }

    // A window opened while the server is away says why its list is empty, and fills its list by
    // itself once the server is back, without being opened again.
    void aListOpenedWhileTheServerIsAwayFillsWhenItIsBack()
    {
        Roll roll;
        roll.insert(QStringLiteral("NonMembers"), {{"Last", "Quinn"}, {"First", "Ada"}});
        roll.insert(QStringLiteral("NonMembers"), {{"Last", "Rowe"}, {"First", "Ben"}});
        roll.insert(QStringLiteral("Deletions"), {{"Lastname", "Gone"}, {"firstname", "Greta"}});
        roll.start();
        TfrmNonMembers nonMembers(*roll.dm, roll.dialogs);
        TfrmDeletions deletions(*roll.dm, roll.dialogs);
        const auto lines = [](QDialog& window) {
            return window.findChild<QAbstractItemView*>(QStringLiteral("LBMembers"))->model()->rowCount();
        };

        QVERIFY(TestEnvironment::server().stop());
        auto resume = qScopeGuard([] { TestEnvironment::server().resume(); });
        runReported(roll.dialogs, [&] { nonMembers.oncreate(); });
        runReported(roll.dialogs, [&] { deletions.onCreate(); });
        QCOMPARE(roll.dialogs.errorReports.size(), 2);
        for (const QString& said : std::as_const(roll.dialogs.errorReports))
            QVERIFY2(said.contains(QLatin1String("could not be reached")) ||
                         said.contains(QLatin1String("was lost")),
                     qPrintable(said));
        QTest::qWait(1200);
        QCOMPARE((std::pair{lines(nonMembers), lines(deletions)}), (std::pair{0, 0}));
        QCOMPARE(roll.dialogs.errorReports.size(), 2);

        resume.dismiss();
        QVERIFY(TestEnvironment::server().resume());
        QTRY_COMPARE_WITH_TIMEOUT(lines(nonMembers), 2, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(lines(deletions), 1, 3000);
        QCOMPARE(roll.dialogs.transcript.size(), 2);
    }
};

QTEST_MAIN(TestServerDesk)
#include "test_server_desk.moc"
