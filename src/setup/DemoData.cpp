/*
 * Fills the database with sample rows in one transaction: ten members from the table below, three
 * non-members, three deletion records and three document links. The document files are written
 * into the documents folder when they do not yet exist. Dates and numbers that vary by member are
 * derived from the member's position in the table, so every run gives the same values. Any
 * exception rolls the whole transaction back and is raised again; files already written stay on
 * disk.
 */
#include "setup/DemoData.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"

#include <QDir>
#include <QFile>

namespace {

// One member's sample row. Only years are held here; fillDemoData() derives the month and day of
// each date from the member's position.
struct DemoMember
{
    const char* first;
    const char* last;
    const char* address;
    const char* town;
    const char* zip;
    const char* company;
    const char* status;
    int born;
    int joined;      // year joined the fire department
    int joinedCorps; // year joined the association; 0 for none recorded
    int certificate;
    // Bound to the Cards column as a boolean.
    bool cards;
    const char* relation;
    const char* benFirst;
    // An empty benLast also leaves the beneficiary's address, town, state and zip empty (see the
    // binds below).
    const char* benLast;
};

// Positions 1 to 10 (index in fillDemoData) give member numbers M-1001 to M-1010, check numbers
// 4101 to 4110 and phone endings 01 to 10. Only the third entry gets a note.
const DemoMember members[] = {
    {"John", "Smith", "12 Orchard Lane", "Ostrin", "00517", "Engine", "Active", 1961, 1984, 1998, 104, true,
     "Wife", "Mary", "Smith"},
    {"Patricia", "O'Neill", "48 Mill Road", "Ostrin", "00512", "Hose", "Active", 1970, 1992, 1995, 211, false,
     "Husband", "Dennis", "O'Neill"},
    {"Robert", "Van Buren", "7 Church Street", "Kellsburg", "10001", "Hooks", "Life", 1948, 1968, 1972, 57,
     true, "Son", "Peter", "Van Buren"},
    {"Linda", "Kowalski", "301 River Drive", "Ostrin", "00517", "Rescue", "Active", 1975, 1999, 2003, 318,
     false, "Daughter", "Anna", "Kowalski"},
    {"Michael", "Brennan", "9 Station Hill", "Westmoor", "12203", "Engine", "Inactive", 1958, 1979, 1981, 104,
     false, "****", "", ""},
    {"Susan", "Delgado", "55 Elm Court", "Ostrin", "00519", "Bay", "Active", 1982, 2006, 0, 402, true,
     "Mother", "Rosa", "Delgado"},
    {"James", "McAllister", "18 Quarry Road", "Kellsburg", "10003", "Hose", "Life", 1944, 1963, 1966, 22,
     false, "Wife", "Eileen", "McAllister"},
    {"Karen", "Novak", "2 Depot Square", "Westmoor", "12208", "Sheet 4", "Active", 1988, 2010, 2012, 455,
     false, "Husband", "Tom", "Novak"},
    {"William", "Fitzgerald", "66 Harbor View", "Ostrin", "00517", "Hooks", "Active", 1966, 1987, 1990, 211,
     true, "Brother", "Sean", "Fitzgerald"},
    {"Elizabeth", "Hartmann", "140 Pine Ridge", "Kellsburg", "10001", "Engine", "Active", 1979, 2001, 2004,
     360, false, "Sister", "Greta", "Hartmann"},
};

// Midnight of the given day. The callers keep the month between 1 and 12 and the day at most 13,
// so every date built is valid.
QDateTime yearDate(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

} // namespace

void fillDemoData(const QString& databasePath, const QString& documentsFolder)
{
    // A named connection of its own, opened on the given database path, separate from any other
    // connection the program holds.
    Connection connection(QStringLiteral("corvane-setup-demo"));
    connection.setDatabasePath(databasePath);
    connection.open();
    Query query(connection);
    // Started before the try, so the catch only rolls back a transaction that was begun.
    connection.startTransaction();
    try {
        // Counts from 1, so the first member in the table is index 1.
        int index = 0;
        for (const DemoMember& m : members) {
            ++index;
            // Certificate and Cards are filled here, though MembershipRoll's InsertMember does not
            // write them.
            query.setSql(QStringLiteral("insert into CorMaster (Firstname, LastName, Address, Town, State, "
                                        "Zip, Joined, Company, Status, DOB, "
                                        "JoinCor, Certificate, MemberNumber, Relation, BenLast, BenFirst, "
                                        "BenAddress, BenTown, BenState, "
                                        "BenZip, CheckNumber, Cards, Phone, EmailAddress, GeneralNotes) "
                                        "values (:First, :Last, :Address, "
                                        ":Town, :State, :Zip, :Joined, :Company, :Status, :DOB, :JoinCor, "
                                        ":Certificate, :MemberNumber, "
                                        ":Relation, :BenLast, :BenFirst, :BenAddress, :BenTown, :BenState, "
                                        ":BenZip, :CheckNumber, :Cards, "
                                        ":Phone, :Email, :Notes)"));
            query.bindText(QStringLiteral("First"), QString::fromUtf8(m.first));
            query.bindText(QStringLiteral("Last"), QString::fromUtf8(m.last));
            query.bindText(QStringLiteral("Address"), QString::fromUtf8(m.address));
            query.bindText(QStringLiteral("Town"), QString::fromUtf8(m.town));
            query.bindText(QStringLiteral("State"), QStringLiteral("NY"));
            query.bindText(QStringLiteral("Zip"), QString::fromUtf8(m.zip));
            // Index 1 gives month 2, day 2; index 10 gives month 11 (10 % 12 + 1), day 11.
            query.bindDateTime(QStringLiteral("Joined"), yearDate(m.joined, 1 + index % 12, 1 + index));
            query.bindText(QStringLiteral("Company"), QString::fromUtf8(m.company));
            query.bindText(QStringLiteral("Status"), QString::fromUtf8(m.status));
            // The month steps by 5 mod 12: index 1 gives June 4, and index 10 gives 50 % 12 + 1 =
            // 3, so March 13.
            query.bindDateTime(QStringLiteral("DOB"), yearDate(m.born, 1 + (index * 5) % 12, 3 + index));
            // A zero year binds a null QDateTime, leaving that member's JoinCor without a date.
            if (m.joinedCorps)
                query.bindDateTime(QStringLiteral("JoinCor"), yearDate(m.joinedCorps, 6, 1 + index));
            else
                query.bindDateTime(QStringLiteral("JoinCor"), QDateTime());
            query.bindInteger(QStringLiteral("Certificate"), m.certificate);
            // Index 1 gives M-1001.
            query.bindText(QStringLiteral("MemberNumber"), QStringLiteral("M-%1").arg(1000 + index));
            query.bindText(QStringLiteral("Relation"), QString::fromUtf8(m.relation));
            query.bindText(QStringLiteral("BenLast"), QString::fromUtf8(m.benLast));
            query.bindText(QStringLiteral("BenFirst"), QString::fromUtf8(m.benFirst));
            // A member with no beneficiary last name gets null texts here instead of copies of
            // their own address.
            query.bindText(QStringLiteral("BenAddress"),
                           *m.benLast ? QString::fromUtf8(m.address) : QString());
            query.bindText(QStringLiteral("BenTown"), *m.benLast ? QString::fromUtf8(m.town) : QString());
            query.bindText(QStringLiteral("BenState"), *m.benLast ? QStringLiteral("NY") : QString());
            query.bindText(QStringLiteral("BenZip"), *m.benLast ? QString::fromUtf8(m.zip) : QString());
            query.bindInteger(QStringLiteral("CheckNumber"), 4100 + index);
            query.bindBoolean(QStringLiteral("Cards"), m.cards);
            // The index is padded to two digits: 1 gives (518) 555-0101, and 10 gives (518)
            // 555-0110.
            query.bindText(QStringLiteral("Phone"),
                           QStringLiteral("(518) 555-01%1").arg(index, 2, 10, QLatin1Char('0')));
            query.bindText(QStringLiteral("Email"),
                           QStringLiteral("%1.%2@example.org")
                               .arg(QString::fromUtf8(m.first).toLower(),
                                    QString::fromUtf8(m.last).toLower().remove(u' ').remove(u'\'')));
            // Index 3 is the third table entry.
            query.bindText(QStringLiteral("Notes"),
                           index == 3 ? QStringLiteral("Past chief, 1990-1994") : QString());
            query.execute();
        }

        // Each row holds seven values in the column order of the insert below, bound by position
        // as P1 to P7.
        const char* nonMembers[][7] = {
            {"Andersen", "Karl", "4 Bridge Street", "Kellsburg", "NY", "10001", "Kellsburg FD"},
            {"Moreau", "Claire", "88 Lake Road", "Westmoor", "NY", "12203", "Honorary"},
            {"Quinn", "Daniel", "15 Spring Lane", "Ostrin", "NY", "00517", "Westmoor FD"},
        };
        for (const auto& n : nonMembers) {
            query.setSql(
                QStringLiteral("insert into NonMembers (last, first, Address, Town, State, Zip, Company) "
                               "values (:P1, :P2, :P3, :P4, :P5, :P6, :P7)"));
            for (int i = 0; i < 7; ++i)
                query.bindText(QStringLiteral("P%1").arg(i + 1), QString::fromUtf8(n[i]));
            query.execute();
        }

        // Only the name, address, reason and time vary between records. Town, state, zip, company
        // and both join dates are the same for every record, and one person appears twice with
        // different reasons and times.
        const char* deletions[][5] = {
            {"Harold", "Whitcomb", "3 Ferry Road", "Moved to Florida", "2019-04-12T10:15:00"},
            {"Doris", "Palmer", "27 Grove Street", "Deceased", "2021-11-02T00:00:00"},
            {"Harold", "Whitcomb", "3 Ferry Road", "Resigned", "2023-01-09T14:40:00"},
        };
        for (const auto& d : deletions) {
            query.setSql(QStringLiteral(
                "insert into Deletions (firstname, Lastname, lastaddress, LastTown, laststate, "
                "lastzip, datejoin, lastcomp, joincor, Reason, DateDeleted) values (:P1, :P2, "
                ":P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11)"));
            query.bindText(QStringLiteral("P1"), QString::fromUtf8(d[0]));
            query.bindText(QStringLiteral("P2"), QString::fromUtf8(d[1]));
            query.bindText(QStringLiteral("P3"), QString::fromUtf8(d[2]));
            query.bindText(QStringLiteral("P4"), QStringLiteral("Ostrin"));
            query.bindText(QStringLiteral("P5"), QStringLiteral("NY"));
            query.bindText(QStringLiteral("P6"), QStringLiteral("00517"));
            query.bindDateTime(QStringLiteral("P7"), yearDate(1975, 3, 1));
            query.bindText(QStringLiteral("P8"), QStringLiteral("Engine"));
            query.bindDateTime(QStringLiteral("P9"), yearDate(1980, 6, 1));
            query.bindText(QStringLiteral("P10"), QString::fromUtf8(d[3]));
            // The time text is parsed as ISO 8601, so a record with a time of day keeps its hours
            // and minutes.
            query.bindDateTime(QStringLiteral("P11"),
                               QDateTime::fromString(QString::fromUtf8(d[4]), Qt::ISODate));
            query.execute();
        }

        // The result of mkpath is not checked, so a folder that cannot be made shows up when a
        // file fails to open below.
        QDir().mkpath(documentsFolder);
        // The first number is written to Documents.ID as given; it is not read back from the
        // members inserted above.
        const std::pair<int, const char*> documents[] = {{1, "smith-john-certificate.txt"},
                                                         {1, "smith-john-beneficiary-form.txt"},
                                                         {3, "vanburen-robert-life-membership.txt"}};
        for (const auto& [member, name] : documents) {
            const QString path =
                QDir::toNativeSeparators(documentsFolder + QLatin1Char('/') + QString::fromUtf8(name));
            QFile file(path);
            // An existing file is left unchanged, but its row in Documents is inserted all the
            // same.
            if (!file.exists()) {
                // A file that cannot be created raises, which rolls back every insert above.
                if (!file.open(QIODevice::WriteOnly))
                    throw SystemError(QStringLiteral("Cannot write the sample document %1").arg(path));
                file.write("Sample document of the Ostrin FC Corvane roll.\n");
            }
            query.setSql(QStringLiteral("insert into Documents (ID, Document_Name) values (:P1, :P2)"));
            query.bindInteger(QStringLiteral("P1"), member);
            query.bindText(QStringLiteral("P2"), path);
            query.execute();
        }
        // Committed only after every row has been inserted and every file handled.
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}
