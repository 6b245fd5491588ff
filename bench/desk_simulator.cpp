// corvane-desk-simulator ROLL SECONDS [--think=MS] DESKS...: headless desks on one roll, each a thread
// with a connection of its own and the program's roll object, picking members, saving and deleting them
// for a fixed time. A fifth of the picks go to the first 50 members, so that desks meet on the same rows.
// Between reading a member and saving it a desk pauses, as a person at a desk reads the member and types
// the change: a random time, exponential around a mean of MS milliseconds (250 unless given). That is
// still far quicker than a person (who takes seconds for it): 50 desks save about 200 times a second,
// the work of hundreds of real desks. With --think=0 every desk saves back to back, and 50 of them on a
// machine with fewer cores measure how long each save queues for a core, not what the program does.
// Each save adds one to the member's check number (set to 0 first); afterwards every member's check
// number must equal the saves told as stored: a lost update shows as a difference. Prints one line per
// number of desks: saves, conflicts told, failures, save p50 and p95, the p95 against one desk's, and the
// floor: the same desks adding one to the check number with a plain update of their own transaction (the
// engine doing the increment by itself, no read, no check), its p95 taken in the same run.

#include "database/Connection.h"
#include "database/Query.h"
#include "roll/MembershipRoll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Kind = MembershipRoll::Outcome::Kind;

MemberEntries entriesOf(const RollRecord& member)
{
    MemberEntries entries;
    const auto text = [&member](const char* column) { return member.text(QLatin1String(column)); };
    const auto date = [&member](const char* column) {
        return member.value(QLatin1String(column)).toDateTime().date();
    };
    entries.lastName = text("LastName");
    entries.firstName = text("Firstname");
    entries.address = text("Address");
    entries.town = text("Town");
    entries.state = text("State");
    entries.zip = text("Zip");
    entries.company = text("Company");
    entries.status = text("Status");
    entries.dob = date("DOB");
    entries.joined = date("Joined");
    entries.joinCor = date("JoinCor");
    entries.memberNumber = text("MemberNumber");
    entries.relation = text("Relation");
    entries.checkNumber = member.value(QStringLiteral("CheckNumber")).toInt();
    entries.benLast = text("BenLast");
    entries.benFirst = text("BenFirst");
    entries.benAddress = text("BenAddress");
    entries.benTown = text("BenTown");
    entries.benState = text("BenState");
    entries.benZip = text("BenZip");
    entries.phone = text("Phone");
    entries.email = text("EmailAddress");
    entries.notes = text("GeneralNotes");
    return entries;
}

// A desk's pause between reading a member and saving it.
class ThinkTime
{
public:
    ThinkTime(double meanMs, unsigned seed)
        : m_random(seed + 1000003u), m_pause(meanMs > 0 ? 1.0 / meanMs : 1.0), m_on(meanMs > 0)
    {}
    void pause()
    {
        if (m_on)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(m_pause(m_random)));
    }

private:
    std::mt19937 m_random;
    std::exponential_distribution<double> m_pause;
    bool m_on;
};

struct Tally
{
    std::mutex lock;
    std::map<qint32, int> saved;
    std::vector<double> saveMs;
    std::atomic<int> conflicts = 0;
    std::atomic<int> goneThere = 0;
    std::atomic<int> deleted = 0;
    std::atomic<int> failures = 0;
    QStringList failureTexts;
};

void runFloorDesk(const QString& path, int seconds, double thinkMs, unsigned seed, qint32 highestId,
                  Tally& tally)
{
    Connection connection;
    connection.setDatabasePath(path);
    connection.open();
    Query add(connection,
              QStringLiteral("update CorMaster set CheckNumber = CheckNumber + 1 where ID = :Id"));
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint32> anyMember(1, highestId);
    std::uniform_int_distribution<qint32> hotMember(1, 50);
    std::uniform_int_distribution<int> percent(0, 99);
    ThinkTime think(thinkMs, seed);
    QElapsedTimer clock;
    clock.start();
    std::vector<double> saveMs;
    while (clock.elapsed() < seconds * 1000) {
        const qint32 id = percent(random) < 20 ? hotMember(random) : anyMember(random);
        think.pause();
        QElapsedTimer save;
        save.start();
        connection.startTransaction();
        add.bindInteger(QStringLiteral("Id"), id);
        add.execute();
        connection.commit();
        saveMs.push_back(double(save.nsecsElapsed()) / 1e6);
    }
    const std::lock_guard guard(tally.lock);
    tally.saveMs.insert(tally.saveMs.end(), saveMs.begin(), saveMs.end());
}

void runDesk(const QString& path, int seconds, double thinkMs, unsigned seed, qint32 highestId, Tally& tally)
{
    Connection connection;
    connection.setDatabasePath(path);
    connection.open();
    Query action(connection);
    MembershipRoll roll(connection, action);
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint32> anyMember(1, highestId);
    std::uniform_int_distribution<qint32> hotMember(1, 50);
    std::uniform_int_distribution<int> percent(0, 99);
    ThinkTime think(thinkMs, seed);
    QElapsedTimer clock;
    clock.start();
    std::map<qint32, int> saved;
    std::vector<double> saveMs;
    while (clock.elapsed() < seconds * 1000) {
        const qint32 id = percent(random) < 20 ? hotMember(random) : anyMember(random);
        const RollRecord loaded = roll.loadMember(id);
        if (loaded.isEmpty())
            continue;
        think.pause();
        MembershipRoll::Outcome ended;
        if (percent(random) < 2) {
            DeletionEntries record;
            record.lastName = loaded.text(QStringLiteral("LastName"));
            record.reason = QStringLiteral("Desk simulator");
            record.deleted = QDateTime::currentDateTime();
            ended = roll.deleteMember(id, loaded, record);
            if (ended.done())
                ++tally.deleted;
        } else {
            MemberEntries entries = entriesOf(loaded);
            ++entries.checkNumber;
            QElapsedTimer save;
            save.start();
            ended = roll.saveMember(id, loaded, entries);
            saveMs.push_back(double(save.nsecsElapsed()) / 1e6);
            if (ended.done())
                ++saved[id];
        }
        if (ended.kind == Kind::ChangedElsewhere)
            ++tally.conflicts;
        else if (ended.kind == Kind::DeletedElsewhere)
            ++tally.goneThere;
        else if (ended.kind == Kind::Failed) {
            ++tally.failures;
            const std::lock_guard guard(tally.lock);
            if (tally.failureTexts.size() < 5)
                tally.failureTexts.append(ended.error);
        }
    }
    const std::lock_guard guard(tally.lock);
    for (const auto& [id, count] : saved)
        tally.saved[id] += count;
    tally.saveMs.insert(tally.saveMs.end(), saveMs.begin(), saveMs.end());
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QStringList arguments = application.arguments().mid(1);
    double thinkMs = 250;
    for (qsizetype i = arguments.size() - 1; i >= 0; --i) {
        if (arguments.at(i).startsWith(QLatin1String("--think=")))
            thinkMs = arguments.takeAt(i).mid(8).toDouble();
    }
    if (arguments.size() < 3) {
        QTextStream(stderr) << "Usage: corvane-desk-simulator ROLL SECONDS [--think=MS] DESKS...\n";
        return 2;
    }
    const QString path = arguments.at(0);
    const int seconds = arguments.at(1).toInt();
    out << "Each desk pauses between reading a member and saving it: " << thinkMs
        << " ms on average (exponential).\n\n";
    Connection setup;
    setup.setDatabasePath(path);
    setup.open();
    out << "| desks | saves stored | conflicts told | deleted there | deletions | failures | save p50 ms | "
           "save p95 ms | p95 / one desk | floor p95 ms | lost updates "
           "|\n|---|---|---|---|---|---|---|---|---|---|---|\n";
    out.flush();
    double oneDeskP95 = 0;
    for (const QString& deskCount : arguments.mid(2)) {
        const int desks = deskCount.toInt();
        Query reset(setup, QStringLiteral("update CorMaster set CheckNumber = 0"));
        reset.execute();
        Query highest(setup, QStringLiteral("select max(ID) as Highest from CorMaster"));
        highest.open();
        const qint32 highestId = highest.value(0, 0).toInt();

        Tally tally;
        std::vector<std::thread> threads;
        for (int desk = 0; desk < desks; ++desk)
            threads.emplace_back(runDesk, path, seconds, thinkMs, unsigned(20261217 + desk), highestId,
                                 std::ref(tally));
        for (std::thread& thread : threads)
            thread.join();

        // Every member saved: its check number is the number of saves told as stored.
        int lost = 0;
        int storedSaves = 0;
        Query numbers(setup, QStringLiteral("select ID, CheckNumber from CorMaster where CheckNumber <> 0"));
        numbers.open();
        std::map<qint32, int> stored;
        for (int row = 0; row < numbers.recordCount(); ++row)
            stored[numbers.value(row, 0).toInt()] = numbers.value(row, 1).toInt();
        for (const auto& [id, count] : tally.saved) {
            storedSaves += count;
            const auto found = stored.find(id);
            // A member deleted after its saves has no number left to check.
            if (found != stored.end() && found->second != count)
                lost += count - found->second;
        }
        for (const auto& [id, number] : stored) {
            if (!tally.saved.contains(id))
                lost += number;
        }
        const double p95 = percentile(tally.saveMs, 0.95);
        Tally floor;
        threads.clear();
        for (int desk = 0; desk < desks; ++desk)
            threads.emplace_back(runFloorDesk, path, seconds, thinkMs, unsigned(20261217 + desk), highestId,
                                 std::ref(floor));
        for (std::thread& thread : threads)
            thread.join();
        if (desks == 1)
            oneDeskP95 = p95;
        out << "| " << desks << " | " << storedSaves << " | " << tally.conflicts << " | " << tally.goneThere
            << " | " << tally.deleted << " | " << tally.failures << " | "
            << QString::number(percentile(tally.saveMs, 0.5), 'f', 2) << " | " << QString::number(p95, 'f', 2)
            << " | " << (oneDeskP95 > 0 ? QString::number(p95 / oneDeskP95, 'f', 2) : QStringLiteral("-"))
            << " | " << QString::number(percentile(floor.saveMs, 0.95), 'f', 2) << " | " << lost << " |\n";
        for (const QString& text : tally.failureTexts)
            out << "  failure: " << text << "\n";
        out.flush();
    }
    return 0;
}
