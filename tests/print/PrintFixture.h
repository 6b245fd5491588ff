/*
 * Provides a test fixture that opens a fresh database, inserts member rows into CorMaster and
 * builds print output from them. The constructor creates the environment and opens the connection.
 * Tests then call add or addNumbered, and finally prepare. Every prepare overload passes the
 * installed label stock, the fixed Started time and the US locale to preparePrintOutput, so output
 * depends only on the rows and the request.
 */
#pragma once

#include "TestEnvironment.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "print/PrintOutputs.h"

#include <QDateTime>
#include <QLocale>

#include <memory>

// A roll in a fresh database, and the outputs prepared from it in the US locale at a fixed time.
struct PrintFixture
{
    struct Member
    {
        // The defaults give every member the same address, town, state, zip, company and status,
        // so a test needs to set only the fields it checks.
        Member(QString last_, QString first_, QString address_ = QStringLiteral("12 Orchard Lane"),
               QString town_ = QStringLiteral("Ostrin"), QString state_ = QStringLiteral("NY"),
               QString zip_ = QStringLiteral("00517"), QString company_ = QStringLiteral("Engine"),
               QString status_ = QStringLiteral("Active"))
            : last(last_), first(first_), address(address_), town(town_), state(state_), zip(zip_),
              company(company_), status(status_)
        {}
        QString last;
        QString first;
        QString address;
        QString town;
        QString state;
        QString zip;
        QString company;
        QString status;
        bool cards = false;
        // dob and joined start as null dates, and add then binds an empty QDateTime for them.
        QDate dob;
        QDate joined;
    };

    inline static const QLocale UnitedStates{QLocale::English, QLocale::UnitedStates};
    inline static const QDateTime Started{QDate(2026, 12, 16), QTime(9, 30)};

    PrintFixture()
    {
        // The environment must exist before createDatabase is called, and the path must be set
        // before open.
        env = std::make_unique<TestEnvironment>();
        connection = std::make_unique<Connection>();
        connection->setDatabasePath(env->createDatabase());
        connection->open();
    }

    // A roll in a SQLite file beside the fixture's own (which is on the server where the suite runs
    // on one).
    std::unique_ptr<Connection> fileRoll()
    {
        const QString file = env->path(QStringLiteral("beside.db"));
        createDatabaseFile(file);
        auto roll = std::make_unique<Connection>();
        roll->setDatabasePath(file);
        roll->open();
        return roll;
    }

    // Returns the new member's ID.
    int add(const Member& m) { return add(m, *connection); }

    int add(const Member& m, Connection& roll)
    {
        // Beneficiary name, phone and member number are the same literals in every inserted row.
        Query q(roll, QStringLiteral(
                          "insert into CorMaster (LastName, Firstname, Address, Town, State, Zip, Company, "
                          "Status, Cards, DOB, Joined, BenLast, BenFirst, Phone, MemberNumber) values (:L, "
                          ":F, :A, :T, :S, :Z, :C, :St, :Cards, :D, :J, 'Bloggs', 'Rosa', '(518) 555-0106', "
                          "'M-7')"));
        q.bindText(QStringLiteral("L"), m.last);
        q.bindText(QStringLiteral("F"), m.first);
        q.bindText(QStringLiteral("A"), m.address);
        q.bindText(QStringLiteral("T"), m.town);
        q.bindText(QStringLiteral("S"), m.state);
        q.bindText(QStringLiteral("Z"), m.zip);
        q.bindText(QStringLiteral("C"), m.company);
        q.bindText(QStringLiteral("St"), m.status);
        q.bindBoolean(QStringLiteral("Cards"), m.cards);
        q.bindDateTime(QStringLiteral("D"), m.dob.isValid() ? m.dob.startOfDay() : QDateTime());
        q.bindDateTime(QStringLiteral("J"), m.joined.isValid() ? m.joined.startOfDay() : QDateTime());
        q.execute();
        // The insert ID is narrowed to int.
        return int(q.lastInsertId());
    }

    // Members "Member001" ... with the given count, every one flagged.
    void addNumbered(int count)
    {
        // All the inserts run in one transaction that is committed after the loop.
        connection->startTransaction();
        for (int i = 1; i <= count; ++i) {
            // The number is padded with zeros to a minimum width of three, so i = 7 gives
            // "Member007" and i = 1000 gives "Member1000".
            Member m(QStringLiteral("Member%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Ann"));
            m.cards = true;
            add(m);
        }
        connection->commit();
    }

    PreparedReport prepare(const PrintRequest& request)
    {
        return preparePrintOutput(*connection, request, LabelStockCatalog::installed(), Started,
                                  UnitedStates);
    }

    // Because this overload is static, it can prepare output from any connection, such as one
    // returned by fileRoll. It sets only the option and the start date.
    static PreparedReport prepare(Connection& roll, PrintOption option)
    {
        PrintRequest request;
        request.option = option;
        request.startDate = Started.date();
        return preparePrintOutput(roll, request, LabelStockCatalog::installed(), Started, UnitedStates);
    }

    PreparedReport prepare(PrintOption option, const QString& company = QString(), int memberId = 0)
    {
        PrintRequest request;
        request.option = option;
        request.company = company;
        request.memberId = memberId;
        request.startDate = Started.date();
        return prepare(request);
    }

    // The fields are destroyed in reverse order of declaration, so the connection is closed before
    // the environment is destroyed.
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<Connection> connection;
};
