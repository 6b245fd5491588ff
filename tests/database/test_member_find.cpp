// Finding members by any part of their words: accents and case, the middle of a word, each column,
// texts that look like query syntax, and the words kept current through the roll's own changes.

#include "TestEnvironment.h"
#include "database/Connection.h"
#include "database/IndexBuild.h"
#include "database/MemberFind.h"
#include "database/Query.h"

#include <QtTest>

namespace {

// One member's seven text columns as UTF-8 literals, in the same order that insertMember binds
// them to :P1 through :P7.
struct Member
{
    const char* first;
    const char* last;
    const char* address;
    const char* town;
    const char* company;
    const char* phone;
    const char* email;
};

// Each member's last name is its key in the tables below.
const Member Members[] = {
    {"Hans", "Müller", "12 Ahornweg", "Straßburg", "Engine 5", "(518) 555-1234", "hans.mueller@feuerwehr.de"},
    {"Zoë", "Ødegård", "3 Fjord Road", "Tromsø", "Ladder 2", "518-555-9876", "zoe@example.org"},
    {"José", "Núñez", "40 Calle Mayor", "Alcalá", "Rescue 1", "+34 600 111 22", "jnunez@example.es"},
    {"Dana", "O'Brien", "50% Lane", "Troy", "\"Red\" OR", "518 555 0000", "dana_ob@example.com"},
    {"Mark", "Smith", "7 Main Street", "Albany", "Engine 7", "", "msmith@example.org"},
};

} // namespace

class TestMemberFind : public QObject
{
    Q_OBJECT

private:
    // Holds the test database the roll lives in; cleanupTestCase releases it only after the
    // connection.
    std::unique_ptr<TestEnvironment> env;
    // The one connection that every test shares, so a member one test adds or changes is seen by
    // the next unless that test undoes it.
    std::unique_ptr<Connection> connection;
    // Kept so that olderRollGainsTheFindTable can close the connection and hand the roll's file to
    // buildIndexes directly.
    QString path;

    // Adds one member through a plain insert, so the find words are made by the roll's own
    // triggers rather than by this helper, and returns the new row's id narrowed to qint32 for
    // later updates and deletes.
    qint32 insertMember(const Member& member)
    {
        Query q(*connection,
                QStringLiteral("insert into CorMaster (Firstname, LastName, Address, Town, Company, "
                               "Phone, EmailAddress) values (:P1, :P2, :P3, :P4, :P5, :P6, :P7)"));
        // The order here must match the column list and the placeholders above; adding a column
        // means changing the SQL, this array and the loop count together.
        const char* values[] = {member.first,   member.last,  member.address, member.town,
                                member.company, member.phone, member.email};
        for (int i = 0; i < 7; ++i)
            q.bindText(QStringLiteral("P%1").arg(i + 1), QString::fromUtf8(values[i]));
        q.execute();
        return qint32(q.lastInsertId());
    }

    // Reduces a find to its last names and sorts them, so that rows compare whatever order
    // findMembers returns; the default limit of 50 is above the roll's size, so no row is cut
    // short.
    QStringList found(const QString& text, int limit = 50)
    {
        QStringList names;
        for (const FoundMember& member : findMembers(*connection, text, limit).members)
            names.append(member.lastName);
        names.sort();
        return names;
    }

private Q_SLOTS:
    // One roll for all: each test that changes it leaves it as it found it.
    void initTestCase()
    {
        // The database must exist before the connection is pointed at its path and opened, and
        // opened before any member is inserted.
        env = std::make_unique<TestEnvironment>();
        path = env->createDatabase();
        connection = std::make_unique<Connection>(QStringLiteral("test"));
        connection->setDatabasePath(path);
        connection->open();
        // Every expectation below counts on exactly these five members being present at the start
        // of each test.
        for (const Member& member : Members)
            insertMember(member);
    }

    void cleanupTestCase()
    {
        // The connection goes first so it is closed before the environment that made its database
        // is destroyed.
        connection.reset();
        env.reset();
    }

    void findsAnyPartOfAMember_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        const QStringList mueller = {QStringLiteral("Müller")};
        // Together the rows state the match rules: accents and case are ignored both ways, ß
        // matches ss, Ø matches o, and any part of a word in any one column matches.
        QTest::newRow("plain letters find accented") << "muller" << mueller;
        QTest::newRow("accented text finds accented") << "MÜLLER" << mueller;
        QTest::newRow("case of accented letters") << "müLLER" << mueller;
        QTest::newRow("middle of a word") << "ülle" << mueller;
        // Names are matched across first and last, in either order, as the next row shows.
        QTest::newRow("first name then last") << "hans mül" << mueller;
        QTest::newRow("last name then first") << "Muller Ha" << mueller;
        QTest::newRow("address") << "HORNW" << mueller;
        QTest::newRow("sharp s as ss") << "strassb" << mueller;
        QTest::newRow("town, sharp s written") << "straßb" << mueller;
        QTest::newRow("company") << "gine 5" << mueller;
        // A phone matches both as written and as bare digits, so "5551234" finds "(518) 555-1234".
        QTest::newRow("phone as written") << "555-12" << mueller;
        QTest::newRow("phone digits alone") << "5551234" << mueller;
        QTest::newRow("e-mail") << "mueller@feuer" << mueller;
        QTest::newRow("slashed o as o") << "odegard" << QStringList{QStringLiteral("Ødegård")};
        QTest::newRow("diaeresis in first name") << "zoe od" << QStringList{QStringLiteral("Ødegård")};
        QTest::newRow("tilde, accented text") << "Núñ" << QStringList{QStringLiteral("Núñez")};
        QTest::newRow("town with accent") << "alcala" << QStringList{QStringLiteral("Núñez")};
        // Blanks at the ends are ignored, and a run of blanks inside matches the single blank in
        // "Calle Mayor".
        QTest::newRow("blanks around and inside")
            << "  calle   mayor " << QStringList{QStringLiteral("Núñez")};
        QTest::newRow("several members")
            << "example.org" << QStringList{QStringLiteral("Smith"), QStringLiteral("Ødegård")};
        // Queries of two letters and of one letter must still find members, though they are
        // shorter than a trigram.
        QTest::newRow("two letters") << "ØD" << QStringList{QStringLiteral("Ødegård")};
        QTest::newRow("two letters, middle of a word") << "úñ" << QStringList{QStringLiteral("Núñez")};
        // Y occurs only in Mayor, Troy and Albany; Müller and Ødegård have none in any column.
        QTest::newRow("one letter in several")
            << "Y"
            << QStringList{QStringLiteral("Núñez"), QStringLiteral("O'Brien"), QStringLiteral("Smith")};
        // Unlike the names, two columns are not joined: Albany is a town and Engine a company, so
        // no member matches.
        QTest::newRow("across two columns") << "Albany Engine" << QStringList();
        QTest::newRow("nothing like it") << "qqq" << QStringList();
        // Text of blanks alone finds nothing rather than every member.
        QTest::newRow("nothing typed") << "   " << QStringList();
    }

    void findsAnyPartOfAMember()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        // Sorted because found returns a sorted list.
        names.sort();
        QCOMPARE(found(text), names);
    }

    // The text is only ever data: quotes, LIKE's wildcards and the trigram table's query words find
    // the members holding them as characters, and nothing else.
    void hostileTextIsData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        const QStringList obrien = {QStringLiteral("O'Brien")};
        // Only O'Brien holds a % (in "50% Lane") or an _ (in "dana_ob"), so a % or _ treated as a
        // LIKE wildcard would return other members as well.
        QTest::newRow("percent sign") << "%" << obrien;
        QTest::newRow("percent inside") << "0% l" << obrien;
        QTest::newRow("underscore") << "_" << obrien;
        QTest::newRow("underscore inside") << "a_ob" << obrien;
        QTest::newRow("apostrophe") << "o'b" << obrien;
        // O'Brien's company is "\"Red\" OR", so quotes and the word OR must match as plain
        // characters.
        QTest::newRow("double quote") << "\"" << obrien;
        QTest::newRow("quoted word") << "\"red\"" << obrien;
        QTest::newRow("query word OR") << "\" OR" << obrien;
        // No member holds these texts literally, so an empty result shows that OR, NEAR, * and a
        // column prefix were not obeyed as query syntax.
        QTest::newRow("OR between words") << "hans OR mark" << QStringList();
        QTest::newRow("NEAR group") << "NEAR(hans mark)" << QStringList();
        QTest::newRow("prefix star") << "smi*" << QStringList();
        QTest::newRow("column filter") << "Words: smith" << QStringList();
        QTest::newRow("backslash") << "\\" << QStringList();
        QTest::newRow("unbalanced quote") << "\"smith" << QStringList();
        // If this text ran as a statement, the find of smith just below would fail.
        QTest::newRow("statement") << "'); drop table CorMaster; --" << QStringList();
    }

    void hostileTextIsData()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(found(text), names);
        // Proves after each hostile text that the roll and its find still work.
        QCOMPARE(found(QStringLiteral("smith")), QStringList{QStringLiteral("Smith")});
    }

    // The first members by name, and the word that there are more.
    void firstMembersByName()
    {
        // Exactly four members hold "example" in their e-mail; a limit of 2 returns two and sets
        // more.
        const FoundMembers first = findMembers(*connection, QStringLiteral("example"), 2);
        QVERIFY(first.more);
        QCOMPARE(first.members.size(), 2);
        // A limit equal to the number of matches leaves more false, so more means only that
        // members beyond the limit exist.
        const FoundMembers all = findMembers(*connection, QStringLiteral("example"), 4);
        QVERIFY(!all.more);
        QStringList names;
        for (const FoundMember& member : all.members)
            names.append(member.lastName);
        // By name as the roll's list orders them, whichever the engine gave first.
        QCOMPARE(names, (QStringList{QStringLiteral("Núñez"), QStringLiteral("O'Brien"),
                                     QStringLiteral("Smith"), QStringLiteral("Ødegård")}));
        // Index 2 is Smith by the order checked above; this shows a found member carries its
        // e-mail and town, not only its name.
        const FoundMember& smith = all.members.at(2);
        QCOMPARE(smith.email, QStringLiteral("msmith@example.org"));
        QCOMPARE(smith.town, QStringLiteral("Albany"));
    }

    // Every change of the roll's own statements is in the next find: a new member, a changed name
    // (the old one no longer found), a changed flag, a deletion.
    void wordsFollowEveryChange()
    {
        // Added and then deleted within this test, so the shared roll ends as it began.
        const qint32 id = insertMember({"Ève", "Lefèvre", "1 Rue Haute", "Liège", "Engine 9", "", ""});
        // A plain e finds the è of Lefèvre, as soon as the insert is done.
        QCOMPARE(found(QStringLiteral("lefev")), QStringList{QStringLiteral("Lefèvre")});

        Query change(*connection,
                     QStringLiteral("update CorMaster set LastName = :P1, Phone = :P2 where ID = :P3"));
        change.bindText(QStringLiteral("P1"), QStringLiteral("Lemaître"));
        change.bindText(QStringLiteral("P2"), QStringLiteral("(518) 555-4242"));
        change.bindInteger(QStringLiteral("P3"), id);
        change.execute();
        // The old last name must vanish, so the words are replaced rather than added to.
        QCOMPARE(found(QStringLiteral("lefev")), QStringList());
        QCOMPARE(found(QStringLiteral("lemait")), QStringList{QStringLiteral("Lemaître")});
        QCOMPARE(found(QStringLiteral("5554242")), QStringList{QStringLiteral("Lemaître")});
        // The unchanged first name still pairs with the new last name.
        QCOMPARE(found(QStringLiteral("eve le")), QStringList{QStringLiteral("Lemaître")});

        Query flag(*connection, QStringLiteral("update CorMaster set Cards = :P1 where ID = :P2"));
        flag.bindBoolean(QStringLiteral("P1"), true);
        flag.bindInteger(QStringLiteral("P2"), id);
        flag.execute();
        // Liège belongs only to this member, so the one result is the flagged one.
        const FoundMembers flagged = findMembers(*connection, QStringLiteral("liège"), 5);
        QCOMPARE(flagged.members.size(), 1);
        // Setting Cards to true is what makes the found member flagged.
        QVERIFY(flagged.members.first().flagged);
        QCOMPARE(flagged.members.first().id, id);

        Query remove(*connection, QStringLiteral("delete from CorMaster where ID = :P1"));
        remove.bindInteger(QStringLiteral("P1"), id);
        remove.execute();
        QCOMPARE(found(QStringLiteral("lemait")), QStringList());
        // After the delete no member holds "li" in any column, so even a two-letter find is empty.
        QCOMPARE(found(QStringLiteral("li")), QStringList());
        // Only the deleted member's words are gone.
        QCOMPARE(found(QStringLiteral("mül")), QStringList{QStringLiteral("Müller")});
    }

    // A roll file made before the find table gets it, filled from the members it holds, from the
    // statements the program runs at its start; a roll that has it is left alone.
    void olderRollGainsTheFindTable()
    {
        CORVANE_SQLITE_FILE_ONLY();
        // A fully prepared roll reports no missing statements.
        QVERIFY(missingMemberFind(*connection).isEmpty());
        Query(*connection, QStringLiteral("drop trigger CorMasterFindUpdate")).execute();
        // Dropping only the update trigger is enough to be reported, so each piece is checked
        // separately, not only the table.
        QVERIFY(!missingMemberFind(*connection).isEmpty());
        Query(*connection, QStringLiteral("drop table CorMasterFind")).execute();
        Query(*connection, QStringLiteral("drop table CorMasterWords")).execute();
        Query(*connection, QStringLiteral("drop trigger CorMasterFindInsert")).execute();
        Query(*connection, QStringLiteral("drop trigger CorMasterFindDelete")).execute();
        // Not prepared yet: found all the same, member by member.
        QCOMPARE(found(QStringLiteral("hans mül")), QStringList{QStringLiteral("Müller")});
        QVERIFY(!findIsIndexed(*connection));

        // The statements are gathered while the connection is open, then it is closed before
        // buildIndexes works on the file at path.
        const QStringList statements = missingMemberFind(*connection);
        connection->close();
        QCOMPARE(buildIndexes(path, statements, [](qint64, qint64) { return true; }),
                 IndexBuildResult::Built);
        // Reopened so the rebuilt table and triggers are seen.
        connection->open();
        QVERIFY(missingMemberFind(*connection).isEmpty());
        QVERIFY(findIsIndexed(*connection));
        QCOMPARE(found(QStringLiteral("hans mül")), QStringList{QStringLiteral("Müller")});
        QCOMPARE(found(QStringLiteral("øD")), QStringList{QStringLiteral("Ødegård")});
        // The rebuilt triggers must follow an insert and a delete too, not only the members copied
        // in.
        const qint32 id = insertMember({"Åse", "Berg", "", "Bergen", "", "", ""});
        QCOMPARE(found(QStringLiteral("ase berg")), QStringList{QStringLiteral("Berg")});
        Query(*connection, QStringLiteral("delete from CorMaster where ID = %1").arg(id)).execute();
        QCOMPARE(found(QStringLiteral("ase berg")), QStringList());
    }

    // A server that could not take pg_trgm finds the same members, reading every member; the index is
    // added when the roll is completed.
    void serverWithoutTheIndex()
    {
        // Skipped unless the roll lives on a server.
        if (!TestEnvironment::onServer())
            QSKIP("a server roll's index");
        QVERIFY(findIsIndexed(*connection));
        // Only the index is dropped; the words stay, and finds fall back to reading every member.
        Query(*connection, QStringLiteral("drop index CorMasterFindWords")).execute();
        QVERIFY(!findIsIndexed(*connection));
        QCOMPARE(found(QStringLiteral("hans mül")), QStringList{QStringLiteral("Müller")});
        // A % must stay a literal character on this path as well.
        QCOMPARE(found(QStringLiteral("%")), QStringList{QStringLiteral("O'Brien")});

        QSqlDatabase database = connection->database();
        // Completing the roll restores the index, which state.find reports.
        const ServerRollState state = completeServerRoll(database);
        QVERIFY(state.find);
        QVERIFY(findIsIndexed(*connection));
        QCOMPARE(found(QStringLiteral("ødegå")), QStringList{QStringLiteral("Ødegård")});
    }

    // On a server, a save that writes the words' columns as they were (most saves) leaves the member's
    // words as they are, while a change of any of them, of a letter's case too, makes them anew. A roll
    // made before, whose trigger made them anew at every save, is given this one when it is completed.
    void serverWordsAreMadeAnewOnlyWhenTheirColumnsChange()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a server roll's words");
        // Stands in for the older roll's trigger: after update of a listed column fires whenever
        // that column is assigned, changed or not, so it made the words anew at every save that
        // wrote them.
        Query(*connection,
              QStringLiteral("create or replace trigger CorMasterWordsUpdate after update of ID, "
                             "Firstname, LastName, Address, Town, Company, Phone, EmailAddress "
                             "on CorMaster for each row execute function cormaster_words_kept()"))
            .execute();
        const qint32 id = findMembers(*connection, QStringLiteral("hans mül"), 5).members.first().id;
        // Reads xmin of the member's words row before and after the update; a changed xmin shows
        // the words row was written again.
        const auto savedAnew = [this, id](const QString& assignments) {
            const QString version =
                QStringLiteral("select xmin::text as version from CorMasterWords where ID = %1").arg(id);
            Query before(*connection, version);
            before.open();
            const QVariant was = before.field(QStringLiteral("version"));
            before.close();
            Query(*connection,
                  QStringLiteral("update CorMaster set %1 where ID = %2").arg(assignments).arg(id))
                .execute();
            Query after(*connection, version);
            after.open();
            return after.field(QStringLiteral("version")) != was;
        };
        // Assigns every word column to itself plus a column outside the words, as most saves do.
        const QString asTheyWere = QStringLiteral(
            "ID = ID, Firstname = Firstname, LastName = LastName, Address = Address, Town = Town, Company = "
            "Company, Phone = Phone, EmailAddress = EmailAddress, CheckNumber = 7");
        // With the older trigger such a save still rewrites the words.
        QVERIFY(savedAnew(asTheyWere));
        QSqlDatabase database = connection->database();
        // Completion replaces the trigger with one that compares old and new values.
        QVERIFY(completeServerRoll(database).find);
        // The saves apply one after another to Müller: STRASSBURG differs from Straßburg only in
        // case yet counts, and Status is not a words column, so it rewrites nothing.
        const std::pair<QString, bool> saves[] = {
            {asTheyWere, false},
            {QStringLiteral("Town = 'STRASSBURG'"), true},
            {QStringLiteral("Town = 'Strassburg', CheckNumber = 8"), true},
            {QStringLiteral("Phone = '(999) 404-1357'"), true},
            {QStringLiteral("Status = 'Life'"), false},
        };
        for (const auto& [assignments, anew] : saves)
            QVERIFY2(savedAnew(assignments) == anew, qPrintable(assignments));
        // The words hold the last phone and town written, not the starting ones.
        QCOMPARE(found(QStringLiteral("4041357")), QStringList{QStringLiteral("Müller")});
        QCOMPARE(found(QStringLiteral("strassb")), QStringList{QStringLiteral("Müller")});
    }

    // A server roll made before the words were kept (its index over CorMaster's own columns) is found
    // member by member, and on completion keeps words for the members it holds and every later change,
    // each made once.
    void olderServerRollGainsTheWords()
    {
        if (!TestEnvironment::onServer())
            QSKIP("a server roll's words");
        // Rebuilds the older layout: no words table or triggers, and an index of that name over
        // CorMaster's own last name.
        for (const char* statement :
             {"drop trigger CorMasterWordsInsert on CorMaster",
              "drop trigger CorMasterWordsUpdate on CorMaster",
              "drop trigger CorMasterWordsDelete on CorMaster",
              "drop trigger CorMasterWordsTruncate on CorMaster", "drop table CorMasterWords",
              "create index CorMasterFindWords on CorMaster using gin ((lower(coalesce(LastName, '')) "
              "COLLATE "
              "\"C\") gin_trgm_ops)"})
            Query(*connection, QLatin1String(statement)).execute();
        // An index named CorMasterFindWords exists here, yet it is not taken as indexed.
        QVERIFY(!findIsIndexed(*connection));
        QCOMPARE(found(QStringLiteral("hans mül")), QStringList{QStringLiteral("Müller")});

        // Smith's id is kept so it can be put back after the change of id below.
        const qint32 smith = findMembers(*connection, QStringLiteral("msmith"), 5).members.first().id;
        QSqlDatabase database = connection->database();
        QVERIFY(completeServerRoll(database).find);
        QVERIFY(findIsIndexed(*connection));
        QCOMPARE(found(QStringLiteral("hans mül")), QStringList{QStringLiteral("Müller")});
        QCOMPARE(found(QStringLiteral("øD")), QStringList{QStringLiteral("Ødegård")});
        // Changing a member's id must carry its words along, found under the new id.
        Query(*connection, QStringLiteral("update CorMaster set ID = 900 where LastName = 'Smith'"))
            .execute();
        QCOMPARE(found(QStringLiteral("msmith")), QStringList{QStringLiteral("Smith")});
        QCOMPARE(findMembers(*connection, QStringLiteral("msmith"), 5).members.first().id, 900);
        Query(*connection, QStringLiteral("update CorMaster set ID = %1 where ID = 900").arg(smith))
            .execute();
        QCOMPARE(findMembers(*connection, QStringLiteral("msmith"), 5).members.first().id, smith);
        // Insert and delete must be followed by the triggers the completion added.
        const qint32 id = insertMember({"Åse", "Berg", "", "Bergen", "", "", ""});
        QCOMPARE(found(QStringLiteral("ase berg")), QStringList{QStringLiteral("Berg")});
        Query(*connection, QStringLiteral("delete from CorMaster where ID = %1").arg(id)).execute();
        QCOMPARE(found(QStringLiteral("ase berg")), QStringList());
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestMemberFind)
#include "test_member_find.moc"
