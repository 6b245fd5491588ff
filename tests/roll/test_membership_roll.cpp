// The roll object with other desks on the same roll: a change another connection holds uncommitted
// while a save or deletion runs, two desks saving one member at once, and what the member list hears.

#include "TestEnvironment.h"
#include "corvane/MemberListModel.h"
#include "corvane/NameListModel.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "roll/MembershipRoll.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

namespace {

using Kind = MembershipRoll::Outcome::Kind;

// A desk of its own: a connection, the statement object and the roll object over them.
struct Desk
{
    explicit Desk(const QString& path)
    {
        connection.setDatabasePath(path);
        connection.open();
    }
    Connection connection;
    Query action{connection};
    MembershipRoll roll{connection, action};
};

MemberEntries entriesOf(const RollRecord& member)
{
    MemberEntries entries;
    entries.lastName = member.text(QStringLiteral("LastName"));
    entries.firstName = member.text(QStringLiteral("Firstname"));
    entries.town = member.text(QStringLiteral("Town"));
    entries.phone = member.text(QStringLiteral("Phone"));
    entries.checkNumber = member.value(QStringLiteral("CheckNumber")).toInt();
    const auto date = [&member](const char* column) {
        return member.value(QLatin1String(column)).toDateTime().date();
    };
    entries.dob = date("DOB");
    entries.joined = date("Joined");
    entries.joinCor = date("JoinCor");
    return entries;
}

qint32 insert(Connection& connection, const QString& sql)
{
    Query query(connection, sql);
    query.execute();
    return qint32(query.lastInsertId());
}

QString scalar(Connection& connection, const QString& sql)
{
    Query query(connection, sql);
    query.open();
    return query.recordCount() ? displayText(query.value(0, 0)) : QString();
}

// Another desk on a thread of its own: in one transaction it runs `sql`, says so, holds the
// transaction for `hold` ms and commits.
class OtherDesk
{
public:
    OtherDesk(const QString& path, const QString& sql, int hold)
    {
        m_done = std::async(std::launch::async, [this, path, sql, hold] {
            Connection other;
            other.setDatabasePath(path);
            other.open();
            other.startTransaction();
            Query change(other, sql);
            change.execute();
            m_holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(hold));
            other.commit();
        });
        m_holding.get_future().wait();
    }
    void finish() { m_done.get(); }

private:
    std::promise<void> m_holding;
    std::future<void> m_done;
};

} // namespace

class TestMembershipRoll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Another desk holds a change of the row (or only its lock) while this desk saves or deletes, then
    // commits: this desk waits, then stores nothing over what the other desk wrote and says why.
    void aChangeInFlightIsNeverOverwritten_data()
    {
        QTest::addColumn<QString>("action"); // save, delete, save non-member, delete non-member
        QTest::addColumn<QString>("otherDesk");
        QTest::addColumn<int>("hold");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("stored"); // Town|Phone of the row afterwards; empty when gone
        const QString phone = QStringLiteral("update CorMaster set Phone = '555-0199'");
        const QString remove = QStringLiteral("delete from CorMaster");
        const QString sameRow = QStringLiteral("update CorMaster set Phone = Phone");
        const QString company = QStringLiteral("update NonMembers set Company = 'Hook and Ladder'");
        QTest::newRow("save, changed there")
            << "save" << phone << 800 << int(Kind::ChangedElsewhere) << "Ostrin|555-0199";
        QTest::newRow("save, deleted there")
            << "save" << remove << 800 << int(Kind::DeletedElsewhere) << QString();
        QTest::newRow("save, only held there")
            << "save" << sameRow << 1000 << int(Kind::Done) << "Newtown|555-0100";
        QTest::newRow("delete, changed there")
            << "delete" << phone << 800 << int(Kind::ChangedElsewhere) << "Ostrin|555-0199";
        QTest::newRow("delete, deleted there")
            << "delete" << remove << 800 << int(Kind::DeletedElsewhere) << QString();
        QTest::newRow("non-member save, changed there")
            << "save non-member" << company << 800 << int(Kind::ChangedElsewhere) << "Ostrin|Hook and Ladder";
        QTest::newRow("non-member delete, deleted there")
            << "delete non-member" << QStringLiteral("delete from NonMembers") << 800
            << int(Kind::DeletedElsewhere) << QString();
        QTest::newRow("save, held past the wait")
            << "save" << sameRow << 6500 << int(Kind::Failed) << "Ostrin|555-0100";
    }

    void aChangeInFlightIsNeverOverwritten()
    {
        QFETCH(QString, action);
        QFETCH(QString, otherDesk);
        QFETCH(int, hold);
        QFETCH(int, outcome);
        QFETCH(QString, stored);
        TestEnvironment env;
        const QString path = env.createDatabase();
        Desk desk(path);
        const bool nonMember = action.endsWith(u"non-member");
        const qint32 id =
            nonMember
                ? insert(desk.connection, QStringLiteral("insert into NonMembers (Last, Town, Company) "
                                                         "values ('Hale', 'Ostrin', 'Engine 2')"))
                : insert(desk.connection, QStringLiteral("insert into CorMaster (LastName, Town, Phone) "
                                                         "values ('Hale', 'Ostrin', '555-0100')"));
        const RollRecord loaded = nonMember ? desk.roll.loadNonMember(id) : desk.roll.loadMember(id);
        int notices = 0;
        connect(&desk.roll, &MembershipRoll::memberChanged, this, [&notices] { ++notices; });
        connect(&desk.roll, &MembershipRoll::nonMemberChanged, this, [&notices] { ++notices; });

        OtherDesk other(path, otherDesk, hold);
        MembershipRoll::Outcome ended;
        if (action == u"save") {
            MemberEntries entries = entriesOf(loaded);
            entries.town = QStringLiteral("Newtown");
            ended = desk.roll.saveMember(id, loaded, entries);
        } else if (action == u"delete") {
            DeletionEntries record;
            record.lastName = QStringLiteral("Hale");
            record.reason = QStringLiteral("Moved away");
            record.deleted = QDateTime::currentDateTime();
            ended = desk.roll.deleteMember(id, loaded, record);
        } else if (action == u"save non-member") {
            NonMemberEntries entries{QStringLiteral("Hale"), {}, {}, QStringLiteral("Newtown"), {}, {}, {}};
            ended = desk.roll.saveNonMember(id, loaded, entries);
        } else {
            ended = desk.roll.deleteNonMember(id, loaded);
        }
        other.finish();

        QCOMPARE(int(ended.kind), outcome);
        QVERIFY(!desk.connection.inTransaction());
        QCOMPARE(notices, outcome == int(Kind::Done) ? 1 : 0);
        if (ended.kind == Kind::Failed)
            QVERIFY2(ended.error.contains(QLatin1String("Another desk")), qPrintable(ended.error));
        if (ended.kind == Kind::ChangedElsewhere)
            QCOMPARE(ended.stored.isEmpty(), false);
        const QString row =
            nonMember
                ? scalar(
                      desk.connection,
                      QStringLiteral("select Town || '|' || Company from NonMembers where ID = %1").arg(id))
                : scalar(desk.connection,
                         QStringLiteral("select Town || '|' || Phone from CorMaster where ID = %1").arg(id));
        QCOMPARE(row, stored);
        if (action == u"delete")
            QCOMPARE(scalar(desk.connection, QStringLiteral("select count(*) from Deletions")),
                     QStringLiteral("0"));
    }

    // Two desks add one to the same member's check number as fast as they can, each reading the member
    // afresh whenever the other got there first: every save told as stored is in the final number.
    void twoDesksSavingOneMemberLoseNothing()
    {
        TestEnvironment env;
        const QString path = env.createDatabase();
        Desk setup(path);
        const qint32 id =
            insert(setup.connection,
                   QStringLiteral("insert into CorMaster (LastName, CheckNumber) values ('Hale', 0)"));
        constexpr int SavesEach = 30;
        std::atomic<int> conflicts = 0;
        std::atomic<int> failures = 0;
        const auto work = [&] {
            Desk desk(path);
            for (int saved = 0; saved < SavesEach;) {
                const RollRecord loaded = desk.roll.loadMember(id);
                MemberEntries entries = entriesOf(loaded);
                ++entries.checkNumber;
                const MembershipRoll::Outcome ended = desk.roll.saveMember(id, loaded, entries);
                if (ended.done())
                    ++saved;
                else if (ended.kind == Kind::ChangedElsewhere)
                    ++conflicts;
                else
                    ++failures;
            }
        };
        std::thread first(work);
        std::thread second(work);
        first.join();
        second.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(scalar(setup.connection, QStringLiteral("select CheckNumber from CorMaster")),
                 QString::number(2 * SavesEach));
        qInfo("conflicts told: %d", conflicts.load());
    }

    // The list learns of each change from the roll object alone: a save that moves a line and a
    // deletion, each as a row notice that leaves the lines a fresh listing would give, and a save that
    // another desk got to first, which tells the list nothing.
    void theListFollowsTheRollsNotices()
    {
        TestEnvironment env;
        Desk desk(env.createDatabase());
        Desk other(desk.connection.databasePath());
        QList<qint32> ids;
        for (const char* name : {"Abbott", "Baker", "Carter", "Dalton"})
            ids.append(
                insert(desk.connection,
                       QStringLiteral("insert into CorMaster (LastName, Firstname) values ('%1', 'Ann')")
                           .arg(QLatin1String(name))));
        Query listQuery(desk.connection);
        MemberListModel model(desk.connection, listQuery);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.listenTo(desk.roll);
        model.list(MemberListModel::nameOrder());
        const auto lines = [&model] {
            QStringList texts;
            for (int row = 0; row < model.rowCount(); ++row)
                texts.append(model.index(row).data().toString());
            return texts;
        };
        const auto freshLines = [&] {
            Query fresh(other.connection);
            MemberListModel listed(other.connection, fresh);
            listed.list(MemberListModel::nameOrder());
            QStringList texts;
            for (int row = 0; row < listed.rowCount(); ++row)
                texts.append(listed.index(row).data().toString());
            return texts;
        };
        QCOMPARE(lines().size(), 4);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        RollRecord abbott = desk.roll.loadMember(ids[0]);
        MemberEntries renamed = entriesOf(abbott);
        renamed.lastName = QStringLiteral("Young");
        QVERIFY(desk.roll.saveMember(ids[0], abbott, renamed).done());
        QCOMPARE(moved.size(), 1);
        QCOMPARE(lines(), freshLines());
        QVERIFY(lines().last().contains(QLatin1String("Young")));

        DeletionEntries record;
        record.reason = QStringLiteral("Moved away");
        record.deleted = QDateTime::currentDateTime();
        QVERIFY(desk.roll.deleteMember(ids[2], desk.roll.loadMember(ids[2]), record).done());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(lines(), freshLines());

        // A save over a member changed at another desk since: no notice, the list stays.
        const RollRecord baker = desk.roll.loadMember(ids[1]);
        Query change(other.connection,
                     QStringLiteral("update CorMaster set Town = 'Elsewhere' where ID = %1").arg(ids[1]));
        change.execute();
        MemberEntries overBaker = entriesOf(baker);
        overBaker.lastName = QStringLiteral("Zeller");
        QCOMPARE(int(desk.roll.saveMember(ids[1], baker, overBaker).kind), int(Kind::ChangedElsewhere));
        QCOMPARE(moved.size() + removed.size(), 2);
        QCOMPARE(reset.size(), 0);
        QVERIFY(lines().first().contains(QLatin1String("Baker")));
        QCOMPARE(lines().size(), 3);
    }

    // The non-members' list hears of a change made through the roll object on its own connection (which
    // the roll's change marker does not count as another desk's) and lists the table again.
    void theNonMembersListFollowsTheRoll()
    {
        TestEnvironment env;
        Desk desk(env.createDatabase());
        const qint32 id =
            insert(desk.connection,
                   QStringLiteral("insert into NonMembers (Last, First) values ('Andersen', 'Karl')"));
        insert(desk.connection,
               QStringLiteral("insert into NonMembers (Last, First) values ('Baker', 'Ann')"));
        NameListModel model(desk.connection, {QStringLiteral("NonMembers"), QStringLiteral("ID"),
                                              QStringLiteral("Last"), QStringLiteral("First")});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.followNonMemberChanges(desk.roll);
        model.list();
        QCOMPARE(model.index(0).data().toString(), QStringLiteral("%1 Andersen Karl").arg(id));

        const NonMemberEntries renamed{QStringLiteral("Zeller"), QStringLiteral("Karl"), {}, {}, {}, {}, {}};
        QVERIFY(desk.roll.saveNonMember(id, desk.roll.loadNonMember(id), renamed).done());
        QTRY_COMPARE(model.index(1).data().toString(), QStringLiteral("%1 Zeller Karl").arg(id));
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_MAIN(TestMembershipRoll)
#include "test_membership_roll.moc"
