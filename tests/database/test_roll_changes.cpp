// How a desk hears of what another desk changed: on a server roll by the server's notices, told once a
// change commits; on a roll file by the file's data version. The test's second connection is the other
// desk.

#include "PgTestServer.h"
#include "TestEnvironment.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/RollChanges.h"
#include "database/ServerDatabase.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

void run(Connection& connection, const QString& sql)
{
    Query(connection, sql).execute();
}

// This desk following the roll, the other desk on a connection of its own, and what this desk heard.
struct Desks
{
    explicit Desks(const QString& path)
    {
        own.setDatabasePath(path);
        own.open();
        other.setDatabasePath(path);
        other.open();
        changes.follow();
        if (TestEnvironment::onServer() && !QTest::qWaitFor([this] { return changes.listening(); }, 5000))
            qFatal("the desk never listened");
        // The first listening tells that anything may have changed before it.
        QTest::qWait(100);
        heard.clear();
    }

    // What was heard, as "table id".
    QStringList told() const
    {
        QStringList texts;
        for (const QList<QVariant>& one : heard)
            texts.append(one.at(0).toString() + u' ' + one.at(1).toString());
        return texts;
    }

    Connection own{QStringLiteral("own-desk")};
    Connection other{QStringLiteral("other-desk")};
    RollChanges changes{own};
    QSignalSpy heard{&changes, &RollChanges::changedElsewhere};
};

} // namespace

class TestRollChanges : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    QString path;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        path = env->createDatabase();
        Connection setUp(QStringLiteral("set-up"));
        setUp.setDatabasePath(path);
        setUp.open();
        run(setUp, QStringLiteral("insert into CorMaster (LastName) values ('Abbott'), ('Baker')"));
    }

    void cleanup() { env.reset(); }

    // Each committed change is heard within a second. On a server it names the table and, for a
    // statement of one member or non-member, its ID; a file tells only that something changed.
    void aCommittedChangeIsHeard_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told"); // on a server
        QTest::newRow("a member added") << "insert into CorMaster (LastName) values ('Cole')"
                                        << "cormaster 3";
        QTest::newRow("one member changed") << "update CorMaster set Town = 'Ostrin' where ID = 2"
                                            << "cormaster 2";
        QTest::newRow("every member changed") << "update CorMaster set Town = 'Ostrin'"
                                              << "cormaster 0";
        QTest::newRow("a member deleted") << "delete from CorMaster where ID = 1"
                                          << "cormaster 1";
        QTest::newRow("a non-member added") << "insert into NonMembers (Last) values ('Quinn')"
                                            << "nonmembers 1";
        QTest::newRow("a deletion recorded") << "insert into Deletions (Lastname) values ('Gone')"
                                             << "deletions 0";
    }

    void aCommittedChangeIsHeard()
    {
        QFETCH(QString, change);
        Desks desks(path);
        run(desks.other, change);
        QTRY_VERIFY_WITH_TIMEOUT(!desks.heard.isEmpty(), 1000);
        QTest::qWait(100);
        QFETCH(QString, told);
        QCOMPARE(desks.told(), QStringList{TestEnvironment::onServer() ? told : QStringLiteral(" 0")});
    }

    // A change another desk has not committed yet is not heard, however long it stays open, nor one it
    // rolls back; its commit is heard at once. The desk's own changes are never heard.
    void onlyAnotherDesksCommitIsHeard()
    {
        Desks desks(path);
        desks.other.startTransaction();
        run(desks.other, QStringLiteral("update CorMaster set Town = 'Ostrin' where ID = 1"));
        QTest::qWait(1200);
        QCOMPARE(desks.told(), QStringList());
        desks.other.commit();
        QTRY_VERIFY_WITH_TIMEOUT(!desks.heard.isEmpty(), 1000);
        desks.heard.clear();

        desks.other.startTransaction();
        run(desks.other, QStringLiteral("update CorMaster set Town = 'Newtown' where ID = 1"));
        desks.other.rollback();
        run(desks.own, QStringLiteral("update CorMaster set Town = 'Newtown' where ID = 2"));
        QTest::qWait(1200);
        QCOMPARE(desks.told(), QStringList());
    }

    // The server ended the listening session, or was stopped and started again: the desk listens again
    // by itself, tells that anything may have changed meanwhile, and hears the next change.
    void theDeskListensAgainAfterTheServerWasAway_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("session ended") << false;
        QTest::newRow("server stopped") << true;
    }

    void theDeskListensAgainAfterTheServerWasAway()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a server's session");
        QFETCH(bool, stopped);
        Desks desks(path);
        const int session = desks.changes.listeningSession();
        QVERIFY(session != 0);
        if (stopped) {
            QVERIFY(TestEnvironment::server().stop());
            QTRY_VERIFY_WITH_TIMEOUT(!desks.changes.listening(), 2000);
            QTest::qWait(1500);
            QVERIFY(TestEnvironment::server().resume());
        } else {
            run(desks.other, QStringLiteral("select pg_terminate_backend(%1)").arg(session));
        }
        QTRY_VERIFY_WITH_TIMEOUT(desks.changes.listening() && desks.changes.listeningSession() != session,
                                 4000);
        QTRY_COMPARE_WITH_TIMEOUT(desks.told(), QStringList{QStringLiteral(" 0")}, 1000);
        desks.heard.clear();
        desks.other.reopenIfLost();
        try {
            run(desks.other, QStringLiteral("delete from CorMaster where ID = 2"));
        } catch (const ConnectionLostError&) {
            run(desks.other, QStringLiteral("delete from CorMaster where ID = 2"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(desks.told(), QStringList{QStringLiteral("cormaster 2")}, 1000);
    }

    // A roll made before the notices gets them at its owner's next connection, and is heard from then.
    void anOlderRollIsToldOfAtTheOwnersConnection()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a server's schema");
        {
            Connection older(QStringLiteral("older"));
            older.setDatabasePath(path);
            older.open();
            run(older, QStringLiteral("drop function roll_notified() cascade"));
            QSqlDatabase database = older.database();
            QVERIFY(!completeServerRoll(database, [](int, int) { return false; }).notifies);
            QVERIFY(completeServerRoll(database).notifies);
        }
        Desks desks(path);
        run(desks.other, QStringLiteral("update NonMembers set Town = 'Ostrin'"));
        run(desks.other, QStringLiteral("update CorMaster set Town = 'Ostrin' where ID = 1"));
        QTRY_COMPARE_WITH_TIMEOUT(desks.told(), QStringList{QStringLiteral("cormaster 1")}, 1000);
    }
};

QTEST_MAIN(TestRollChanges)
#include "test_roll_changes.moc"
