// The whole-roll outputs of a server roll read their members over a session kept between reports: the
// next report's read is handed the same session, and one the server ended while it was idle is replaced
// without the user seeing it.

#include "PrintFixture.h"
#include "database/ReadingSessions.h"

#include <QTest>

namespace {

QStringList namesOf(const PreparedReport& report)
{
    QStringList names;
    for (int page = 0; page < report.pageCount(); ++page)
        for (const PreparedItem* item : report.itemsOf(page, "Name"))
            names.append(item->text);
    return names;
}

// The roll's sessions other than the fixture's own: each one's process and when it last changed state.
QStringList otherSessions(Connection& connection)
{
    Query sessions(connection, "select pid || ' ' || state_change::text from pg_stat_activity "
                               "where datname = current_database() and pid <> pg_backend_pid() order by 1");
    sessions.open();
    QStringList found;
    for (int row = 0; row < sessions.recordCount(); ++row)
        found.append(sessions.value(row, 0).toString());
    return found;
}

QString processOf(const QString& session)
{
    return session.section(u' ', 0, 0);
}

} // namespace

class TestReadingSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrintFixture> f;
    QStringList everyone;

    // The master list and the dues list both name every member, one line each.
    void checkReport(PrintOption option)
    {
        const PreparedReport report = f->prepare(option);
        QCOMPARE(namesOf(report), everyone);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("CORVANE_TEST_ENGINE", "postgresql");
        for (int i = 1; i <= 70; ++i)
            everyone.append(QStringLiteral("Member%1, Ann").arg(i, 3, 10, QLatin1Char('0')));
    }

    void init()
    {
        f = std::make_unique<PrintFixture>();
        f->addNumbered(int(everyone.size()));
    }

    void cleanup() { f.reset(); }

    void theNextReportReadsOverTheKeptSession()
    {
        openReadingSessionAhead(f->connection->databasePath());
        checkReport(PrintOption::MasterList);
        const QStringList kept = otherSessions(*f->connection);
        QCOMPARE(kept.size(), 1);

        checkReport(PrintOption::BlankDuesList);
        const QStringList after = otherSessions(*f->connection);
        QCOMPARE(after.size(), 1);
        QCOMPARE(processOf(after.first()), processOf(kept.first()));
        QVERIFY2(after.first() != kept.first(), "the kept session did not read the second report");
    }

    void aKeptSessionTheServerEndedIsReplaced()
    {
        checkReport(PrintOption::MasterList);
        Query end(*f->connection, "select count(*) filter (where pg_terminate_backend(pid, 5000)) "
                                  "from pg_stat_activity where datname = current_database() "
                                  "and pid <> pg_backend_pid()");
        end.open();
        QCOMPARE(end.value(0, 0).toInt(), 1);

        checkReport(PrintOption::BlankDuesList);
        checkReport(PrintOption::MasterList);
        QCOMPARE(otherSessions(*f->connection).size(), 1);
    }
};

QTEST_MAIN(TestReadingSession)
#include "TestReadingSession.moc"
