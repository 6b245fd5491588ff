// Finding members by any part of their words at the roll's size: the find box's first page for several
// texts beside its floor (the same trigram statement prepared and stepped alone through the C API), the
// one-time build of the find table on an older roll and the file's growth, and what the triggers cost a
// save and Check All Names (the same statements on the older roll, which has none).
// With --server=ADDRESS (an empty server database), the roll with its accented names is copied there and
// the find box's first page is timed on the server (its round trips included; there is no floor).
// Usage: corvane-bench-find ROLL [RUNS] [--server=ADDRESS]   (ROLL is read only; the copies are made beside
// it)

#include "copy-roll/RollCopy.h"
#include "database/Connection.h"
#include "database/IndexBuild.h"
#include "database/MemberFind.h"
#include "database/Query.h"
#include "database/SqliteFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The generated roll holds no accented names: one member in forty gets one, as a roll of a mixed town.
const char* const AccentNames =
    "update CorMaster set LastName = case ID / 40 % 8 when 0 then 'Müller' when 1 then 'Núñez' when 2 then "
    "'Ødegård' when 3 then 'Lefèvre' when 4 then 'Dvořák' when 5 then 'Schäfer' when 6 then 'Jiménez' else "
    "'Wójcik' end where ID % 40 = 0";

const char* const DropFind = "drop trigger if exists CorMasterFindInsert; drop trigger if exists "
                             "CorMasterFindUpdate; drop trigger if exists CorMasterFindDelete; drop table if "
                             "exists CorMasterFind; drop table if exists CorMasterWords";

// The program's statement on a roll file, as MemberFind runs it.
const char* const FloorStatement =
    "select c.ID, c.Cards, c.LastName, c.Firstname, c.Address, c.Town, c.Company, c.Phone, c.EmailAddress "
    "from CorMasterFind f cross join CorMaster c on c.ID = f.rowid where f.Words like ?1 and f.Words like ?2 "
    "escape '\\' limit 51";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

double floorMs(sqlite3* db, const QString& text, int runs)
{
    // (None of the texts holds % or _.)
    const QByteArray pattern =
        (QLatin1Char('%') + plainLetters(text.simplified()) + QLatin1Char('%')).toUtf8();
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, FloorStatement, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < 9; ++column)
                sqlite3_column_text(statement, column);
        }
        sqlite3_finalize(statement);
        if (run > 0)
            times.push_back(msSince(timer));
    }
    return median(times);
}

const std::pair<const char*, const char*> Texts[] = {
    {"son", "common surname fragment"},
    {"mill", "surname and street fragment"},
    {"harlow f", "town"},
    {"555-12", "phone fragment"},
    {"5551234", "phone digits"},
    {"müller", "accented name, typed with the accent"},
    {"odegard", "accented name, typed plainly"},
    {".12345@exa", "e-mail"},
    {"qqqq", "no member"},
    {"mi", "two letters, many members"},
    {"zq", "two letters, no member (every member read)"},
};

// The find box's first page for each text: the median time and what it showed.
void timeTexts(Connection& connection, int runs, const std::function<QString(const QString&)>& floor)
{
    for (const auto& [text, what] : Texts) {
        const QString wanted = QString::fromUtf8(text);
        std::vector<double> times;
        FoundMembers found;
        for (int run = 0; run <= runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            found = findMembers(connection, wanted, 50);
            if (run > 0)
                times.push_back(msSince(timer));
        }
        std::printf("| `%s` | %s | %lld%s | %.1f | %s |\n", text, what, qlonglong(found.members.size()),
                    found.more ? " (more)" : "", median(times), qPrintable(floor(wanted)));
    }
}

struct Writes
{
    double save = 0;
    double allNames = 0;
};

// A save of a member's edited words (in a transaction of its own, as the window saves) and the flag of
// every member set and cleared (Check All Names' statement), on the given roll.
Writes writesOn(const QString& path, int runs)
{
    Connection connection(QStringLiteral("writes"));
    connection.setDatabasePath(path);
    connection.open();
    Query highest(connection, QStringLiteral("select max(ID) from CorMaster"));
    highest.open();
    const int members = highest.value(0, 0).toInt();
    std::vector<double> saves;
    for (int run = 0; run < runs * 4; ++run) {
        Query save(connection,
                   QStringLiteral("update CorMaster set Firstname = :P1, LastName = :P2, Address = "
                                  ":P3, Town = :P4, Phone = :P5, EmailAddress = :P6 where ID = :P7"));
        save.bindText(QStringLiteral("P1"), QStringLiteral("Renée"));
        save.bindText(QStringLiteral("P2"), run % 2 ? QStringLiteral("Gómez") : QStringLiteral("Miller"));
        save.bindText(QStringLiteral("P3"), QStringLiteral("%1 Mill Road").arg(run));
        save.bindText(QStringLiteral("P4"), QStringLiteral("Cedar Grove"));
        save.bindText(QStringLiteral("P5"), QStringLiteral("(518) 555-%1").arg(1000 + run));
        save.bindText(QStringLiteral("P6"), QStringLiteral("renee.%1@example.org").arg(run));
        save.bindInteger(QStringLiteral("P7"), 1 + (run * 7919) % members);
        QElapsedTimer timer;
        timer.start();
        connection.startTransaction();
        save.execute();
        connection.commit();
        saves.push_back(msSince(timer));
    }
    std::vector<double> allNames;
    for (int run = 0; run < 2; ++run) {
        Query flags(connection, QStringLiteral("Update CorMaster set cards = :Param1"));
        flags.bindBoolean(QStringLiteral("Param1"), run % 2 == 0);
        QElapsedTimer timer;
        timer.start();
        connection.startTransaction();
        flags.execute();
        connection.commit();
        allNames.push_back(msSince(timer));
    }
    connection.close();
    return {median(saves), median(allNames)};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        qFatal("usage: corvane-bench-find ROLL [RUNS]");
    const QString roll = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    const QString server =
        argc > 3 && qstrncmp(argv[3], "--server=", 9) == 0 ? QString::fromLocal8Bit(argv[3] + 9) : QString();
    const QString older = roll + QStringLiteral(".find-older.db");
    const QString built = roll + QStringLiteral(".find-built.db");

    copyFile(roll, older);
    {
        SqliteFile file(older, SqliteFile::Mode::ReadWrite, 5000);
        file.execute(DropFind);
        file.execute(AccentNames);
        file.execute("vacuum");
    }
    const qint64 olderBytes = QFileInfo(older).size();
    copyFile(older, built);
    QElapsedTimer buildTimer;
    buildTimer.start();
    if (buildIndexes(built, memberFindStatements(), [](qint64, qint64) { return true; }) !=
        IndexBuildResult::Built)
        qFatal("the find table was not built");
    const double buildMs = msSince(buildTimer);
    const qint64 builtBytes = QFileInfo(built).size();

    if (!server.isEmpty()) {
        std::fprintf(stderr, "Copying the roll into the server database\n");
        copyRoll(built, server, [](const QString&) {});
        Connection connection(QStringLiteral("server"));
        connection.setDatabasePath(server);
        connection.open();
        std::printf("on the server, indexed: %s\n\n", findIsIndexed(connection) ? "yes" : "no");
        std::printf("| text | what | members shown (more) | first page (ms) | floor (ms) "
                    "|\n|---|---|---:|---:|---:|\n");
        timeTexts(connection, runs, [](const QString&) { return QStringLiteral("-"); });
        connection.close();
        QFile::remove(older);
        QFile::remove(built);
        return 0;
    }

    Connection connection(QStringLiteral("find"));
    connection.setDatabasePath(built);
    connection.open();
    Query count(connection, QStringLiteral("select count(*) from CorMaster"));
    count.open();
    std::printf("members: %d\n\n", count.value(0, 0).toInt());
    std::printf(
        "| text | what | members shown (more) | first page (ms) | floor (ms) |\n|---|---|---:|---:|---:|\n");

    SqliteFile floorFile(built, SqliteFile::Mode::ReadOnly, 5000);
    timeTexts(connection, runs, [&](const QString& wanted) {
        return QString::number(floorMs(floorFile.handle(), wanted, runs), 'f', 1);
    });
    connection.close();

    // In turns, so that the machine's other work weighs on both alike.
    std::vector<double> saves[2];
    std::vector<double> allNames[2];
    for (int turn = 0; turn < 6; ++turn) {
        const Writes writes = writesOn(turn % 2 ? built : older, runs);
        saves[turn % 2].push_back(writes.save);
        allNames[turn % 2].push_back(writes.allNames);
    }
    const Writes before = {median(saves[0]), median(allNames[0])};
    const Writes after = {median(saves[1]), median(allNames[1])};
    std::printf("\n| | without the find table | with it |\n|---|---:|---:|\n");
    std::printf("| roll file (MB) | %.1f | %.1f |\n", double(olderBytes) / 1e6, double(builtBytes) / 1e6);
    std::printf("| save of a member's words (ms, median) | %.2f | %.2f |\n", before.save, after.save);
    std::printf("| Check All Names' flag statement (ms, median) | %.0f | %.0f |\n", before.allNames,
                after.allNames);
    std::printf("\nfind table built on the older roll in %.1f s\n", buildMs / 1000);
    QFile::remove(older);
    QFile::remove(built);
    return 0;
}
