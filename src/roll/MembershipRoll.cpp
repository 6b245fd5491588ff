/*
 * Every change to the member and non-member tables goes through change(). It opens a transaction
 * and, when the caller passes the row as it was loaded, rereads that row by ID on its own query.
 * If the row is gone, or differs in the columns the editor shows, it rolls back and reports
 * DeletedElsewhere or ChangedElsewhere. Otherwise it runs the given lambda on the shared action
 * query and commits. The add, save and delete methods differ only in the statements and parameters
 * their lambdas bind, and loads run on the same action query. Only members get a signal before
 * their statements run; both tables get one after the commit.
 */
#include "roll/MembershipRoll.h"

#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"

namespace {

// Selects every column, so the record it gives can be compared by name with memberColumns();
// load() and change() bind the ID as Param1.
const QString LoadMember = QStringLiteral("Select * from CorMaster where ID = :Param1 ");
// The parameter numbers are not in column order: Param22 is the ID in the where clause, and the
// e-mail and notes take Param23 and Param24, matching what bindMember() binds. A renumbering here
// must change both.
const QString UpdateMember = QStringLiteral(
    "Update CorMaster set LastName = :Param1, FirstName = :Param2, Address = :Param3, Town = "
    ":Param4, State = :Param5, Zip = :Param6, Company = :Param7, Status = :Param8, DOB = :Param9, "
    "Joined = :Param10, JoinCor = :Param11, MemberNumber = :Param12, Relation = :Param13, "
    "CheckNumber = :Param14, BenLast = :Param15, BenFirst = :Param16, BenAddress = :Param17, BenTown "
    "= :Param18, BenState = :Param19, BenZip = :Param20, Phone = :Param21, EMailAddress = :Param23, "
    "GeneralNotes = :Param24 where CorMaster.ID = :Param22 ");
// Takes the same parameters as UpdateMember apart from Param22, so bindMember() serves both;
// change() reads the new key from lastInsertId().
const QString InsertMember = QStringLiteral(
    "Insert into CorMaster (LastName, FirstName, Address, Town, State,Zip, Company, Status, DOB, "
    "Joined, JoinCor, MemberNumber, Relation, CheckNumber, BenLast, BenFirst, BenAddress, BenTown, "
    "BenState, BenZip, Phone, EMailAddress, GeneralNotes) values (:Param1, :Param2, :Param3, "
    ":Param4, :Param5, :Param6, :Param7, :Param8, :Param9, :Param10, :Param11, :Param12, :Param13, "
    ":Param14, :Param15, :Param16, :Param17, :Param18, :Param19, :Param20, :Param21, :Param23, "
    ":Param24)");
const QString DeleteMember = QStringLiteral("Delete from CorMaster where ID = :Param1");
// deleteMember() runs this insert and DeleteMember in one transaction, so the record and the
// removal are committed together or rolled back together.
const QString InsertDeletion = QStringLiteral(
    "Insert into Deletions (firstname, lastname, lastaddress, lasttown, laststate, lastzip,  "
    "datejoin, lastcomp, joincor, reason, dateDeleted)  values (:Param1, :Param2, :Param3, :Param4, "
    ":Param5, :Param6, :Param7, :Param8, :Param9, :Param10, :Param11 )");

const QString LoadNonMember = QStringLiteral("Select * from nonmembers where ID = :Param1 ");
const QString DeleteNonMember = QStringLiteral("Delete from NonMembers where ID = :Param1");
// Param8 is the ID; bindNonMember() binds Param1 to Param7 for both this statement and
// InsertNonMember.
const QString UpdateNonMember =
    QStringLiteral("Update NonMembers set Last = :Param1, First = :Param2, Address = :Param3, "
                   "Town = :Param4, State = :Param5, Zip = :Param6, Company = :Param7 where ID = "
                   ":Param8 ");
const QString InsertNonMember =
    QStringLiteral("Insert into NonMembers (last, first, Address, Town, State, Zip, Company)  values "
                   "(:Param1, :Param2, :Param3, :Param4, :Param5, :Param6, :Param7)");

} // namespace

// The query is held by reference and not owned, so it must outlive this object; every load and
// change replaces its SQL and bindings.
MembershipRoll::MembershipRoll(Connection& connection, Query& actionQuery, QObject* parent)
    : QObject(parent), m_connection(connection), m_action(actionQuery)
{}

// RollRecord matches names without regard to case, so "Firstname" and "EmailAddress" here find the
// FirstName and EMailAddress columns. The list decides which differences stop a save: a column
// left out can change on another desk without being reported.
const QStringList& MembershipRoll::memberColumns()
{
    static const QStringList columns = {
        QStringLiteral("LastName"),     QStringLiteral("Firstname"),   QStringLiteral("Address"),
        QStringLiteral("Town"),         QStringLiteral("State"),       QStringLiteral("Zip"),
        QStringLiteral("Company"),      QStringLiteral("Status"),      QStringLiteral("DOB"),
        QStringLiteral("Joined"),       QStringLiteral("JoinCor"),     QStringLiteral("MemberNumber"),
        QStringLiteral("Relation"),     QStringLiteral("CheckNumber"), QStringLiteral("BenLast"),
        QStringLiteral("BenFirst"),     QStringLiteral("BenAddress"),  QStringLiteral("BenTown"),
        QStringLiteral("BenState"),     QStringLiteral("BenZip"),      QStringLiteral("Phone"),
        QStringLiteral("EmailAddress"), QStringLiteral("GeneralNotes")};
    return columns;
}

const QStringList& MembershipRoll::nonMemberColumns()
{
    static const QStringList columns = {
        QStringLiteral("Last"),  QStringLiteral("First"), QStringLiteral("Address"), QStringLiteral("Town"),
        QStringLiteral("State"), QStringLiteral("Zip"),   QStringLiteral("Company")};
    return columns;
}

// Binds only Param1, so the statement must take the ID and nothing else. A failed open raises to
// the caller, and a missing row gives an empty record.
RollRecord MembershipRoll::load(const QString& statement, qint32 id)
{
    m_action.setSql(statement);
    m_action.bindInteger(QStringLiteral("Param1"), id);
    m_action.open();
    return RollRecord::firstRowOf(m_action);
}

RollRecord MembershipRoll::loadMember(qint32 id)
{
    return load(LoadMember, id);
}

RollRecord MembershipRoll::loadNonMember(qint32 id)
{
    return load(LoadNonMember, id);
}

// With loaded null (an add), no row is reread and stored stays empty. With loaded set, the row is
// reread on a separate Query, so the action query is free to run the change afterwards.
MembershipRoll::Outcome MembershipRoll::change(Table table, qint32 id, const RollRecord* loaded,
                                               const std::function<qint64()>& change)
{
    Outcome outcome;
    outcome.id = id;
    qint64 rows = 0;
    try {
        m_connection.startTransaction();
        if (loaded) {
            // The load statement passes through forChange() and runs inside the transaction just
            // started, so the comparison and the write share that transaction.
            Query current(m_connection,
                          m_connection.forChange(table == Table::Members ? LoadMember : LoadNonMember));
            current.bindInteger(QStringLiteral("Param1"), id);
            current.open();
            outcome.stored = RollRecord::firstRowOf(current);
            const QStringList& columns = table == Table::Members ? memberColumns() : nonMemberColumns();
            // The empty test comes first because an empty stored row also fails sameIn(); checking
            // it first is what tells a deleted row from a changed one. The row as it now stands is
            // returned in stored, for the window to show.
            if (outcome.stored.isEmpty() || !outcome.stored.sameIn(*loaded, columns)) {
                m_connection.rollback();
                outcome.kind = outcome.stored.isEmpty() ? Outcome::Kind::DeletedElsewhere
                                                        : Outcome::Kind::ChangedElsewhere;
                return outcome;
            }
        }
        // Emitted inside the transaction, before the lambda runs, with the row as just reread; it
        // is empty for an add.
        if (table == Table::Members)
            emit memberAboutToChange(id, outcome.stored);
        rows = change();
        // For an add (id 0), the new key is read from the action query right after the insert and
        // before the commit.
        if (id == 0)
            outcome.id = qint32(m_action.lastInsertId());
        m_connection.commit();
    } catch (const std::exception& error) {
        m_connection.rollback();
        outcome.kind = Outcome::Kind::Failed;
        outcome.error = errorText(error);
        return outcome;
    }
    // A successful outcome carries no stored row. The changed signals fire only after the commit,
    // carrying the new key for an add.
    outcome.stored = RollRecord();
    if (table == Table::Members)
        emit memberChanged(outcome.id, rows);
    else
        emit nonMemberChanged(outcome.id);
    return outcome;
}

// Binds every parameter of InsertMember and UpdateMember except Param22, the ID, which
// saveMember() adds. Dates and the check number are bound with their own types; the rest are
// texts.
void MembershipRoll::bindMember(const MemberEntries& entries)
{
    // The list holds pointers into the caller's entries, so building it copies no string.
    const auto bindTexts = [this](std::initializer_list<std::pair<const char*, const QString*>> texts) {
        for (const auto& [name, text] : texts)
            m_action.bindText(QLatin1String(name), *text);
    };
    bindTexts({{"Param1", &entries.lastName},
               {"Param2", &entries.firstName},
               {"Param3", &entries.address},
               {"Param4", &entries.town},
               {"Param5", &entries.state},
               {"Param6", &entries.zip},
               {"Param7", &entries.company},
               {"Param8", &entries.status}});
    m_action.bindDate(QStringLiteral("Param9"), entries.dob);
    m_action.bindDate(QStringLiteral("Param10"), entries.joined);
    m_action.bindDate(QStringLiteral("Param11"), entries.joinCor);
    bindTexts({{"Param12", &entries.memberNumber}, {"Param13", &entries.relation}});
    m_action.bindInteger(QStringLiteral("Param14"), entries.checkNumber);
    bindTexts({{"Param15", &entries.benLast},
               {"Param16", &entries.benFirst},
               {"Param17", &entries.benAddress},
               {"Param18", &entries.benTown},
               {"Param19", &entries.benState},
               {"Param20", &entries.benZip},
               {"Param21", &entries.phone},
               {"Param23", &entries.email},
               {"Param24", &entries.notes}});
}

// Passes id 0 and no loaded row, so change() skips the reread and takes the key from
// lastInsertId().
MembershipRoll::Outcome MembershipRoll::addMember(const MemberEntries& entries)
{
    return change(Table::Members, 0, nullptr, [&] {
        m_action.setSql(InsertMember);
        bindMember(entries);
        m_action.execute();
        return qint64(m_action.rowsAffected());
    });
}

MembershipRoll::Outcome MembershipRoll::saveMember(qint32 id, const RollRecord& loaded,
                                                   const MemberEntries& entries)
{
    // The update runs only if the reread row still matches loaded in memberColumns(); Param22
    // carries the ID for the where clause.
    return change(Table::Members, id, &loaded, [&] {
        m_action.setSql(UpdateMember);
        bindMember(entries);
        m_action.bindInteger(QStringLiteral("Param22"), id);
        m_action.execute();
        return qint64(m_action.rowsAffected());
    });
}

// The deletion record is inserted before the member row is removed. The count returned is 1 for
// the record plus the rows DeleteMember removed, so a normal deletion reports 2.
MembershipRoll::Outcome MembershipRoll::deleteMember(qint32 id, const RollRecord& loaded,
                                                     const DeletionEntries& record)
{
    return change(Table::Members, id, &loaded, [&] {
        m_action.setSql(InsertDeletion);
        // Param2 is the last name and Param1 the first, matching InsertDeletion's column order of
        // firstname, then lastname.
        m_action.bindText(QStringLiteral("Param2"), record.lastName);
        m_action.bindText(QStringLiteral("Param1"), record.firstName);
        m_action.bindText(QStringLiteral("Param3"), record.address);
        m_action.bindText(QStringLiteral("Param4"), record.town);
        m_action.bindText(QStringLiteral("Param5"), record.state);
        m_action.bindText(QStringLiteral("Param6"), record.zip);
        m_action.bindDate(QStringLiteral("Param7"), record.joined);
        m_action.bindText(QStringLiteral("Param8"), record.company);
        m_action.bindDate(QStringLiteral("Param9"), record.joinCor);
        m_action.bindText(QStringLiteral("Param10"), record.reason);
        m_action.bindDateTime(QStringLiteral("Param11"), record.deleted);
        m_action.execute();
        m_action.setSql(DeleteMember);
        m_action.bindInteger(QStringLiteral("Param1"), id);
        m_action.execute();
        return qint64(1 + m_action.rowsAffected());
    });
}

namespace {
// A free function on the query passed in, shared by InsertNonMember and UpdateNonMember, whose
// Param1 to Param7 name the same columns.
void bindNonMember(Query& query, const NonMemberEntries& entries)
{
    query.bindText(QStringLiteral("Param1"), entries.last);
    query.bindText(QStringLiteral("Param2"), entries.first);
    query.bindText(QStringLiteral("Param3"), entries.address);
    query.bindText(QStringLiteral("Param4"), entries.town);
    query.bindText(QStringLiteral("Param5"), entries.state);
    query.bindText(QStringLiteral("Param6"), entries.zip);
    query.bindText(QStringLiteral("Param7"), entries.company);
}
} // namespace

// Id 0 and no loaded row: no reread, and the key comes from lastInsertId().
MembershipRoll::Outcome MembershipRoll::addNonMember(const NonMemberEntries& entries)
{
    return change(Table::NonMembers, 0, nullptr, [&] {
        m_action.setSql(InsertNonMember);
        bindNonMember(m_action, entries);
        m_action.execute();
        return qint64(m_action.rowsAffected());
    });
}

MembershipRoll::Outcome MembershipRoll::saveNonMember(qint32 id, const RollRecord& loaded,
                                                      const NonMemberEntries& entries)
{
    // Compared over nonMemberColumns() before the update; Param8 carries the ID.
    return change(Table::NonMembers, id, &loaded, [&] {
        m_action.setSql(UpdateNonMember);
        bindNonMember(m_action, entries);
        m_action.bindInteger(QStringLiteral("Param8"), id);
        m_action.execute();
        return qint64(m_action.rowsAffected());
    });
}

// Non-members get no deletion record: only the row is removed, and nonMemberChanged fires after
// the commit without a count.
MembershipRoll::Outcome MembershipRoll::deleteNonMember(qint32 id, const RollRecord& loaded)
{
    return change(Table::NonMembers, id, &loaded, [&] {
        m_action.setSql(DeleteNonMember);
        m_action.bindInteger(QStringLiteral("Param1"), id);
        m_action.execute();
        return qint64(m_action.rowsAffected());
    });
}
