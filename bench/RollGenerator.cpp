/*
 * Builds a fresh benchmark database. The file is removed and recreated with the schema, then
 * opened through the SQLite C API and filled in one transaction with members, non-members,
 * deletions and documents drawn from the fixed tables below. A single mt19937 seeded by the caller
 * feeds every draw, so a seed repeats its roll only while the draws happen in the same order.
 * Adding, removing or reordering a draw changes every row after it. Statement prepares each insert
 * once and is rebound and stepped for each row, and ANALYZE runs after the commit.
 */
#include "RollGenerator.h"

#include "core/Errors.h"
#include "database/Schema.h"

#include <QDate>
#include <QFile>
#include <random>

#include <sqlite3.h>

namespace {

// Drawn by pick. A few entries with blanks or apostrophes give the names, emails and companies
// more than plain letters.
const char* const FirstNames[] = {
    "James",   "Mary",      "Robert",  "Patricia",   "John",    "Jennifer", "Michael", "Linda",
    "William", "Elizabeth", "David",   "Barbara",    "Richard", "Susan",    "Joseph",  "Jessica",
    "Thomas",  "Sarah",     "Charles", "Karen",      "Daniel",  "Nancy",    "Matthew", "Lisa",
    "Anthony", "Betty",     "Mark",    "Margaret",   "Donald",  "Sandra",   "Steven",  "Ashley",
    "Paul",    "Dorothy",   "Andrew",  "Anna Maria", "Sean",    "Eileen",   "Kevin",   "Rosa"};
const char* const LastNames[] = {"Smith",     "Johnson",    "Williams",  "Brown",    "Jones",      "Garcia",
                                 "Miller",    "Davis",      "Rodriguez", "Martinez", "Hernandez",  "Lopez",
                                 "Gonzalez",  "Wilson",     "Anderson",  "Thomas",   "Taylor",     "Moore",
                                 "Jackson",   "Martin",     "Lee",       "Perez",    "Thompson",   "White",
                                 "Harris",    "Sanchez",    "Clark",     "Ramirez",  "Lewis",      "Robinson",
                                 "Walker",    "Young",      "Allen",     "King",     "Wright",     "O'Neill",
                                 "Van Buren", "McAllister", "Kowalski",  "Delgado",  "Fitzgerald", "Novak"};
const char* const Streets[] = {"Orchard Lane", "Mill Road",   "Church Street", "River Drive", "Station Hill",
                               "Elm Court",    "Quarry Road", "Depot Square",  "Harbor View", "Pine Ridge"};
const char* const Towns[] = {"Ostrin", "Kellsburg", "Westmoor", "Harlow Falls", "North Bend", "Cedar Grove"};
const char* const Companies[] = {"Engine", "Hooks", "Hose", "Sheet 4", "Rescue", "Bay"};
const char* const Statuses[] = {"Active", "Life", "Inactive", "Honorary"};
const char* const Relations[] = {"Wife", "Husband", "Son", "Daughter", "Mother", "Brother", "Sister", "****"};
const char* const Reasons[] = {"Moved away", "Deceased", "Resigned", "Dues not paid", "Transferred"};

// Owns one prepared statement and finalizes it in its destructor, so an exception thrown
// mid-generation still releases it before generateRoll closes the handle.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_statement); }

    Statement& text(int index, const QByteArray& value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. The copy is needed because callers pass
        // temporaries, such as the QByteArray built by the const char* overload, which die before
        // the step.
        sqlite3_bind_text(m_statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& text(int index, const char* value) { return text(index, QByteArray(value)); }
    Statement& integer(int index, qint64 value)
    {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Statement& null(int index)
    {
        sqlite3_bind_null(m_statement, index);
        return *this;
    }
    void run(sqlite3* db)
    {
        // Every insert must step to SQLITE_DONE. The reset readies the statement for the next row
        // but keeps its bindings, so each row must bind every parameter again or it inserts the
        // previous row's value.
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(m_statement);
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

template <typename T, size_t N> const T& pick(const T (&items)[N], std::mt19937& random)
{
    // The index is uniform over 0..N-1, taken from the array's own size, with one draw per call.
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

// Dates as Qt binds a QDateTime to SQLite.
QByteArray storedDate(const QDate& date, int hour = 0, int minute = 0)
{
    // A day with hour 9 and minute 5 becomes its ISO date followed by T09:05:00.000; hour and
    // minute are padded to two digits.
    return QStringLiteral("%1T%2:%3:00.000")
        .arg(date.toString(Qt::ISODate))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QDate randomDate(std::mt19937& random, int fromYear, int toYear)
{
    const QDate from(fromYear, 1, 1);
    // Both ends are included: the draw runs from 0 up to the day count from 1 January of fromYear
    // to 31 December of toYear.
    const qint64 days = from.daysTo(QDate(toYear, 12, 31));
    return from.addDays(std::uniform_int_distribution<qint64>(0, days)(random));
}

QByteArray zipCode(std::mt19937& random)
{
    // About one in eight lies in the "00" range that the roll counts on its own.
    const bool low = std::uniform_int_distribution<int>(0, 7)(random) == 0;
    // Low numbers 500..999 are padded with zeros to five digits, so 731 becomes 00731; the others
    // fall in 10000..14999. Each call takes two draws.
    const int number = low ? std::uniform_int_distribution<int>(500, 999)(random)
                           : std::uniform_int_distribution<int>(10000, 14999)(random);
    return QByteArray::number(number).rightJustified(5, '0');
}

void exec(sqlite3* db, const char* sql)
{
    // The error text SQLite allocates is copied into a QString before sqlite3_free releases it,
    // and then thrown.
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

} // namespace

void generateRoll(const QString& databasePath, const RollSize& size, unsigned seed)
{
    // Removed first so that createDatabaseFile starts from no file. The open below has no create
    // flag, so the file must exist once createDatabaseFile returns.
    QFile::remove(databasePath);
    createDatabaseFile(databasePath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        throw DatabaseError(QStringLiteral("Cannot open %1").arg(databasePath));
    std::mt19937 random(seed);
    try {
        // One transaction holds every insert. If any step throws, the catch closes the handle
        // without a COMMIT.
        exec(db, "BEGIN");
        // ?3, ?4 and ?5 appear twice: the beneficiary's address, town and ZIP are the member's
        // own, and both states are NY.
        Statement member(
            db, "insert into CorMaster (Firstname, LastName, Address, Town, State, Zip, Joined, Company, "
                "Status, DOB, JoinCor, Certificate, MemberNumber, Relation, BenLast, BenFirst, "
                "BenAddress, BenTown, BenState, BenZip, CheckNumber, Cards, Phone, EmailAddress, "
                "GeneralNotes) values (?1, ?2, ?3, ?4, 'NY', ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                "?14, ?15, ?3, ?4, 'NY', ?5, ?16, ?17, ?18, ?19, ?20)");
        // i counts from 1 and shapes several columns: member number M-i, cards on each fourth
        // member, and notes on each tenth.
        for (int i = 1; i <= size.members; ++i) {
            const QByteArray first = pick(FirstNames, random);
            const QByteArray last = pick(LastNames, random);
            const QByteArray address =
                QByteArray::number(std::uniform_int_distribution<int>(1, 999)(random)) + ' ' +
                pick(Streets, random);
            const QDate born = randomDate(random, 1930, 2004);
            // Joined lies 18 to 38 years after birth.
            const QDate joined = born.addYears(18 + std::uniform_int_distribution<int>(0, 20)(random));
            member.text(1, first)
                .text(2, last)
                .text(3, address)
                .text(4, pick(Towns, random))
                .text(5, zipCode(random));
            member.text(6, storedDate(joined))
                .text(7, pick(Companies, random))
                .text(8, pick(Statuses, random));
            member.text(9, storedDate(born));
            // Every twentieth member (i = 20, 40, ...) has no JoinCor; for the others it lies 0 to
            // 8 years after joining.
            if (i % 20 == 0)
                member.null(10);
            else
                member.text(10,
                            storedDate(joined.addYears(std::uniform_int_distribution<int>(0, 8)(random))));
            // Certificates run to about a third of the roll's size, so many numbers are shared.
            member.integer(11, std::uniform_int_distribution<int>(
                                   1, std::max(1, std::min(32000, size.members / 3)))(random));
            member.text(12, "M-" + QByteArray::number(i)).text(13, pick(Relations, random));
            member.text(14, last).text(15, pick(FirstNames, random));
            member.integer(16, std::uniform_int_distribution<int>(0, 99999)(random));
            member.integer(17, i % 4 == 0 ? 1 : 0);
            // The last four digits run from 1000 to 9999 and repeat every 9000 members.
            member.text(18, "(518) 555-" + QByteArray::number(1000 + i % 9000));
            // Blanks in a first name become dots, so Anna Maria as member 17 gives anna.maria.17
            // before the domain.
            member.text(19, first.toLower().replace(' ', '.') + '.' + QByteArray::number(i) + "@example.org");
            // Members without notes get an empty string, not NULL.
            member.text(20, i % 10 == 0 ? "Serves on the dinner committee" : "");
            member.run(db);
        }

        Statement nonMember(db,
                            "insert into NonMembers (last, first, Address, Town, State, Zip, Company) values "
                            "(?1, ?2, ?3, ?4, 'NY', ?5, ?6)");
        // The counts come from RollSize. With 0 members every count is 0, so the documents loop
        // never draws from the empty range 1..0.
        for (int i = 0; i < size.nonMembers(); ++i) {
            nonMember.text(1, pick(LastNames, random)).text(2, pick(FirstNames, random));
            nonMember.text(3, QByteArray::number(1 + i % 500) + ' ' + pick(Streets, random))
                .text(4, pick(Towns, random));
            // The company is the first 11 characters of a random town followed by FD, so Harlow
            // Falls gives Harlow Fall FD.
            nonMember.text(5, zipCode(random)).text(6, QByteArray(pick(Towns, random)).left(11) + " FD");
            nonMember.run(db);
        }

        Statement deletion(
            db, "insert into Deletions (firstname, Lastname, lastaddress, LastTown, laststate, lastzip, "
                "datejoin, lastcomp, joincor, Reason, DateDeleted) values (?1, ?2, ?3, ?4, 'NY', ?5, "
                "?6, ?7, ?8, ?9, ?10)");
        for (int i = 0; i < size.deletions(); ++i) {
            const QDate joined = randomDate(random, 1950, 2015);
            deletion.text(1, pick(FirstNames, random)).text(2, pick(LastNames, random));
            deletion.text(3, QByteArray::number(1 + i % 700) + ' ' + pick(Streets, random))
                .text(4, pick(Towns, random));
            deletion.text(5, zipCode(random)).text(6, storedDate(joined)).text(7, pick(Companies, random));
            // JoinCor is two years after joining, and the deletion time's hour and minute below
            // cycle with i.
            deletion.text(8, storedDate(joined.addYears(2))).text(9, pick(Reasons, random));
            deletion.text(10, storedDate(randomDate(random, 2000, 2026), i % 24, i % 60));
            deletion.run(db);
        }

        Statement document(db, "insert into Documents (ID, Document_Name) values (?1, ?2)");
        for (int i = 0; i < size.documents(); ++i) {
            // Member IDs are drawn from 1..members, the range the member loop's i covered, so
            // several documents can share one member.
            const int memberId = std::uniform_int_distribution<int>(1, size.members)(random);
            document.integer(1, memberId);
            document.text(2, "/srv/corvane/Documents/member-" + QByteArray::number(memberId) + "-doc-" +
                                 QByteArray::number(i) + ".pdf");
            document.run(db);
        }
        exec(db, "COMMIT");
        // Runs after the commit, so the statistics SQLite's planner uses are gathered over the
        // full tables.
        exec(db, "ANALYZE");
    } catch (...) {
        // The statements were already finalized by their destructors when the try block was left,
        // so only the handle remains to close.
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}
