/*
 * Turns a print request into a prepared report by choosing the option's layout, building the
 * statements for the rows it prints and handing a data source to prepareReport. The member
 * statements are built in one place, memberStatements, and bindMembers binds their parameters by
 * the same tests. An output for one member opens its row here through a MemberSource; every other
 * output gets a BackgroundSource, which holds only a BackgroundStatement and reads its rows when a
 * snapshot is asked for. The special dates are read as one statement part per day and kind, each
 * filtered by its own converter. requireCompany runs first, so a named company that matches no row
 * stops the output before any layout or data source is built.
 */
#include "print/PrintOutputs.h"

#include "core/Clock.h"
#include "core/Errors.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Statements.h"
#include "print/MemberSource.h"
#include "print/PrintLayouts.h"
#include "print/SpecialDates.h"
#include "reports/Layouts.h"
#include "reports/ReportEngine.h"
#include <QPageSize>

namespace {

using O = PrintOption;

// The name order of the printed members, ID last so that every row has its place.
const QStringList NameOrder = {QStringLiteral("LastName"), QStringLiteral("Firstname"), QStringLiteral("ID")};

// The columns each kind of output reads: fewer columns make a large roll quicker to read.
const QString CardColumns = QStringLiteral(
    "select ID, LastName, Firstname, Address, Town, State, Zip, Company, Status, DOB, Joined, JoinCor, "
    "MemberNumber, Relation, CheckNumber, BenLast, BenFirst, BenAddress, BenTown, BenState, BenZip, Phone, "
    "EmailAddress, GeneralNotes, ");
const QString ListColumns =
    QStringLiteral("select ID, LastName, Firstname, Address, Town, State, Zip, Company, Status, Joined, ");
const QString AddressColumns = QStringLiteral("select ID, LastName, Firstname, Address, Town, State, Zip, ");
const QString DateColumns = QStringLiteral("select ID, LastName, Firstname, DOB, Joined, ");

// Each select list ends in ", ", so the caller must always append at least one more column;
// memberStatements appends GroupName (and GroupKey when grouped). The default covers the lists,
// the dues list and the dinner returns.
const QString& columnsFor(PrintOption option)
{
    switch (option) {
    case PrintOption::Cards3x5:
    case PrintOption::Cards4x6:
    case PrintOption::OneCard3x5:
    case PrintOption::OneCard4x6:
    case PrintOption::OneDataCardLabel:
        return CardColumns;
    case PrintOption::DataCardLabels:
    case PrintOption::EntireLabels:
    case PrintOption::ReturnCards:
    case PrintOption::OneLabel:
    case PrintOption::OneReturnCard:
    case PrintOption::OneBottomOfLetter:
        return AddressColumns;
    case PrintOption::SpecialDates:
        return DateColumns;
    default:
        return ListColumns;
    }
}

// Which members an output prints.
enum class Members
{
    // Every row of CorMaster the other conditions admit.
    All,
    // Only rows whose Cards column is not 0.
    Flagged,
    // The single row whose ID is bound to :Param2.
    One,
};

// Options 1 to 4 of the switch are flagged outright; the rest are One when their group in
// printOptions is 4, else All. For example, OneLabel is in group 4 and gives One, and EntireLabels
// gives All.
Members membersOf(PrintOption option)
{
    switch (option) {
    case O::DataCardLabels:
    case O::ReturnCards:
    case O::Cards3x5:
    case O::Cards4x6:
    case O::DinnerReturns:
        return Members::Flagged;
    default:
        return isForOneMember(option) ? Members::One : Members::All;
    }
}

// The statement of an output's members, by last and first name unless grouped, with the statements
// that count them and their groups. Every piece of the statements is one of these constants; the
// company and the ID are bound.
struct MemberStatements
{
    // The select of the rows themselves, with their filters and order.
    QString rows;
    // Counts the rows when ungrouped; left empty for grouped outputs.
    QString count;
    // The first group whose key is greater than :AfterGroup, with its count.
    QString groupAfter;
    // Every group whose key is greater than :AfterGroup, each with its count, in key order.
    QString groupsAfter;
};

// Only the two whole-roll label outputs; OneLabel and OneDataCardLabel print the one member even
// if its fields are blank.
bool skipsEmptyMembers(PrintOption option)
{
    return option == O::EntireLabels || option == O::DataCardLabels;
}

// A company's column compared with the chosen company, letters a to z without regard to case.
QString companyIs(const StatementDialect& dialect, const QString& column)
{
    // Both sides are trimmed and upper-cased, so a chosen " hose " matches a stored "Hose". The
    // caller must bind :Param1.
    return dialect.asciiUpper(QStringLiteral("trim(%1)").arg(column)) + QStringLiteral(" = ") +
           dialect.asciiUpper(QStringLiteral("trim(:Param1)"));
}

MemberStatements memberStatements(const StatementDialect& dialect, const PrintRequest& request,
                                  const QString& groupColumn)
{
    // The conditions are collected in order (company, flag, non-empty, ID) and joined with "and";
    // the count and group statements reuse the same list, so the rows, their count and their
    // groups always agree.
    const Members members = membersOf(request.option);
    // The same expression as the index of the grouped order (collation and all), or it is not used.
    const QString group = QStringLiteral("coalesce(nullif(trim(%1), ''), '(none)')").arg(groupColumn);
    // Upper-casing the key makes groups differing only in letter case one group, while GroupName
    // keeps the first spelling the server returns for display.
    const QString key = dialect.asciiUpper(group);
    QStringList conditions;
    // A single member is picked by ID alone, so the company is ignored; bindMembers repeats this
    // exact test, and the two must change together or :Param1 would be left unbound or bound with
    // no placeholder.
    if (members != Members::One && !request.company.trimmed().isEmpty())
        conditions.append(companyIs(dialect, QStringLiteral("Company")));
    if (members == Members::Flagged)
        conditions.append(QStringLiteral("Cards <> 0"));
    // A label with neither name nor address would be a blank label used up.
    if (skipsEmptyMembers(request.option))
        conditions.append(QStringLiteral(
            "(coalesce(trim(LastName), '') || coalesce(trim(Firstname), '') || coalesce(trim(Address), '') "
            "|| "
            "coalesce(trim(Town), '') || coalesce(trim(State), '') || coalesce(trim(Zip), '')) <> ''"));
    // Added last so it follows the company and flag conditions, which never apply to one member
    // anyway.
    if (members == Members::One)
        conditions.append(QStringLiteral("ID = :Param2"));
    // A count without a condition is counted from the roll's narrowest index.
    const QString where =
        QStringLiteral(" from CorMaster") +
        (conditions.isEmpty() ? QString()
                              : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")));
    // Rows are ordered by the group key first when grouped, then LastName, Firstname, ID; for
    // example, grouping by Status gives all "ACTIVE" rows by name, then the next status.
    MemberStatements statements;
    // The group's expression, not its name: the server takes no column alias inside an expression.
    statements.rows =
        columnsFor(request.option) +
        (groupColumn.isEmpty()
             ? QStringLiteral("'' as GroupName")
             : group + QStringLiteral(" as GroupName, ") + key + QStringLiteral(" as GroupKey")) +
        where + dialect.orderBy((groupColumn.isEmpty() ? QStringList() : QStringList{key}) + NameOrder);
    // Grouped rows are counted by their groups alone, each a range of the index: the first group after a
    // key (the first of all after ''), or every group after it.
    if (groupColumn.isEmpty()) {
        // The counts of the whole roll and of its flagged members are the ones a server roll keeps.
        if (conditions.isEmpty())
            statements.count = statementText(RollStatement::CountMembers);
        else if (conditions == QStringList{QStringLiteral("Cards <> 0")})
            statements.count = statementText(RollStatement::CountFlagged);
        else
            statements.count = QStringLiteral("select count(*)") + where;
        // The ungrouped result leaves groupAfter and groupsAfter empty.
        return statements;
    }
    // :AfterGroup is a parameter of the group statements only; bindMembers never binds it.
    conditions.append(QStringLiteral("%1 > :AfterGroup").arg(key));
    // The group statements always have a where clause, because the :AfterGroup condition is now in
    // the list.
    const QString after = QStringLiteral(" from CorMaster where ") + conditions.join(QStringLiteral(" and "));
    const QString groups = QStringLiteral(" group by %1").arg(key) + dialect.orderBy({key});
    // With limit 1 this yields one group: bound to '' it gives the first key of all, and bound to
    // that key it gives the one after it.
    statements.groupAfter =
        QStringLiteral("select %1, count(*)").arg(key) + after + groups + QStringLiteral(" limit 1");
    // The same statement without the limit gives every later group at once.
    statements.groupsAfter = QStringLiteral("select %1, count(*)").arg(key) + after + groups;
    return statements;
}

// Binds exactly the parameters memberStatements put in the text: :Param1 only when a company was
// chosen for a non-single output, :Param2 only for one member.
void bindMembers(Query& query, const PrintRequest& request)
{
    const Members members = membersOf(request.option);
    if (members != Members::One && !request.company.trimmed().isEmpty())
        query.bindText(QStringLiteral("Param1"), request.company);
    if (members == Members::One)
        query.bindInteger(QStringLiteral("Param2"), request.memberId);
}

// Used only for one-member outputs. The statement is opened at once, so a missing member is known
// before any layout work.
void openMembers(Query& query, const PrintRequest& request, const QString& groupColumn)
{
    query.setSql(memberStatements(StatementDialect(query.connection()), request, groupColumn).rows);
    bindMembers(query, request);
    query.open();
    // An empty result is an error only for one member; empty whole-roll outputs are never opened
    // here.
    if (membersOf(request.option) == Members::One && query.recordCount() == 0)
        throw CorvaneError(QStringLiteral("There is no member with ID %1.").arg(request.memberId));
}

// Rows of a whole table's output, read on a thread of their own while the first pages show; the count
// (and the group sizes) come first, so every page break is known at once.
class BackgroundSource : public ReportDataSource
{
public:
    // Reports an empty, already open source; its rows reach the report only through snapshot, and
    // nothing is read until snapshot is called.
    explicit BackgroundSource(BackgroundStatement statement) : m_statement(std::move(statement)) {}
    bool isOpen() const override { return true; }
    void open() override {}
    int rowCount() const override { return 0; }
    QVariant value(int, const QString&) const override { return {}; }
    std::shared_ptr<const ReportRows> snapshot(const QStringList& fields) const override
    {
        // The fields asked for are passed on with the stored statement, so the reading is started
        // anew by each call.
        return readInBackground(m_statement, fields);
    }

private:
    BackgroundStatement m_statement;
};

// Builds the rows statement and binds it on a Query that is never opened, only to collect its
// bindings for the background reading.
BackgroundStatement memberReading(Connection& connection, const PrintRequest& request,
                                  const QString& groupColumn)
{
    const MemberStatements statements = memberStatements(StatementDialect(connection), request, groupColumn);
    Query query(connection, statements.rows);
    bindMembers(query, request);
    // The trailing value is GroupKey only for grouped outputs, the column their rows are ordered
    // by first; the empty braces leave the statement without separate parts.
    return {connection.databasePath(),
            statements.rows,
            query.bindings(),
            statements.count,
            statements.groupAfter,
            statements.groupsAfter,
            memberRowConverter,
            {},
            groupColumn.isEmpty() ? QString() : QStringLiteral("GroupKey")};
}

// Blank or spaces-only gives "All companies"; " Hose " gives "Company: Hose".
QString companySubtitle(const PrintRequest& request)
{
    const QString company = request.company.trimmed();
    return company.isEmpty() ? QStringLiteral("All companies") : QStringLiteral("Company: %1").arg(company);
}

LabelStock stockFor(const PrintRequest& request, const LabelStockCatalog& catalog)
{
    // A blank stock name falls back to a default; only OneDataCardLabel takes the data card
    // default, and DataCardLabels, like the other label outputs, takes the address default.
    const QString name = !request.labelStock.trimmed().isEmpty() ? request.labelStock
                         : usesDataCardStock(request.option)     ? DefaultDataCardLabelStock
                                                                 : DefaultAddressLabelStock;
    const std::optional<LabelStock> stock = catalog.find(name);
    if (!stock)
        throw CorvaneError(
            QStringLiteral("There is no label stock \"%1\" among the label templates.").arg(name));
    // firstPosition counts from 0, but the message counts from 1: on a stock of 30 labels,
    // firstPosition 30 reads "labels 1 to 30; there is no label 31".
    if (request.firstPosition < 0 || request.firstPosition >= stock->labels.size())
        throw CorvaneError(QStringLiteral("The label stock %1 has labels 1 to %2; there is no label %3.")
                               .arg(stock->name())
                               .arg(stock->labels.size())
                               .arg(request.firstPosition + 1));
    return *stock;
}

// The special dates, read day by day of the stretch: each day's birthdays, then its anniversaries,
// each in name order, so the rows come in the order of the printed list and the first page needs only
// the first days. Each day's members are found by the month and day of their date through its index.
// A row is kept only when the occasion falls on the day by the rule of the special dates.
BackgroundStatement specialDatesReading(Connection& connection, const PrintRequest& request)
{
    // With no valid start date the reading is returned with no parts at all.
    const StatementDialect dialect(connection);
    const bool byCompany = !request.company.trimmed().isEmpty();
    BackgroundStatement reading;
    reading.databasePath = connection.databasePath();
    if (!request.startDate.isValid())
        return reading;
    // Rows whose date equals this value are left out of every part through the :DayZero binding.
    const QDate dayZero(1899, 12, 30);
    // Two parts per day, birthdays before anniversaries, so SpecialDatesDays days give twice that
    // many parts in the order of the printed list.
    for (int offset = 0; offset < SpecialDatesDays; ++offset) {
        const QDate day = request.startDate.addDays(offset);
        // 28 February of a year without a 29th is the day of those born on the 29th as well.
        const bool withLeapDay = day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year());
        for (const SpecialDate::Kind kind : {SpecialDate::Kind::Birthday, SpecialDate::Kind::Anniversary}) {
            const QString column =
                kind == SpecialDate::Kind::Birthday ? QStringLiteral("DOB") : QStringLiteral("Joined");
            StatementPart part;
            part.sql =
                QStringLiteral("select ID, LastName, Firstname, %1 as Original from CorMaster where %2 ")
                    .arg(column, dialect.monthDayOf(column)) +
                (withLeapDay ? QStringLiteral("in (:Day, :LeapDay)") : QStringLiteral("= :Day")) +
                QStringLiteral(" and %1 <> :DayZero").arg(column) +
                (byCompany ? QStringLiteral(" and ") + companyIs(dialect, QStringLiteral("Company"))
                           : QString()) +
                dialect.orderBy(NameOrder);
            // The day is matched through monthDayKey, so the year of the stored date plays no part
            // in finding the row.
            part.bindings.append({QStringLiteral("Day"), dialect.monthDayKey(day.month(), day.day())});
            if (withLeapDay)
                part.bindings.append({QStringLiteral("LeapDay"), dialect.monthDayKey(2, 29)});
            // Bound as the start of that day in UTC, the same value for every part.
            part.bindings.append({QStringLiteral("DayZero"), QVariant(dayZero.startOfDay(Qt::UTC))});
            if (byCompany)
                part.bindings.append({QStringLiteral("Param1"), QVariant(request.company)});
            // The converter is built per part and captures that part's day and kind, so each row
            // knows its own occasion without reading it back from the statement.
            part.converter = [day, kind](const QStringList& statementFields, const QStringList& fields) {
                const RowConverter name = memberRowConverter(statementFields, {QStringLiteral("Name")});
                // Finds the Original column by name, ignoring case, among the statement's fields.
                int original = 0;
                while (original < statementFields.size() &&
                       statementFields.at(original).compare(QLatin1String("Original"), Qt::CaseInsensitive) !=
                           0)
                    ++original;
                return RowConverter([=](const QVariantList& row, QVariantList& values) {
                    // A count of years of zero or less drops the row; this is how the converter
                    // keeps only occasions the special dates' rule admits on this day.
                    const int years = yearsReachedOn(row.at(original).toDate(), day);
                    if (years <= 0)
                        return false;
                    // The member converter fills exactly one value, for the field Name, from the
                    // row.
                    QVariantList names(1);
                    name(row, names);
                    // values must already hold one entry per requested field; a field other than
                    // the four known ones gets a null value.
                    for (qsizetype i = 0; i < fields.size(); ++i) {
                        const QString& field = fields.at(i);
                        const auto is = [&](const char* wanted) {
                            return field.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
                        };
                        values[i] = is("EventDate") ? QVariant(day)
                                    : is("Kind")    ? QVariant(kind == SpecialDate::Kind::Birthday
                                                                   ? QStringLiteral("Birthday")
                                                                   : QStringLiteral("Anniversary"))
                                    : is("Name")    ? names.at(0)
                                    : is("Reached") ? QVariant(reachedText(kind, years))
                                                    : QVariant();
                    }
                    return true;
                });
            };
            // Parts are appended in loop order, which is the order the rows reach the report.
            reading.parts.append(part);
        }
    }
    return reading;
}

// A company chosen by name must be someone's: a mistyped one would print an empty list as if it had
// no members.
void requireCompany(Connection& connection, const PrintRequest& request)
{
    // Nothing is checked for a blank company or for a one-member output, whose statements ignore
    // the company.
    const QString company = request.company.trimmed();
    if (company.isEmpty() || isForOneMember(request.option))
        return;
    const StatementDialect dialect(connection);
    QString sql;
    switch (request.option) {
    // Non-members and deletions are checked in their own tables, with the same column the lists
    // filter on.
    case O::NonMemberList:
        sql = QStringLiteral("select 1 from nonMembers where ") +
              companyIs(dialect, QStringLiteral("Company")) + QStringLiteral(" limit 1");
        break;
    case O::DeletedMembers:
        sql = QStringLiteral("select 1 from deletions where ") +
              companyIs(dialect, QStringLiteral("lastcomp")) + QStringLiteral(" limit 1");
        break;
    default:
        // The grouped lists' key, through their index: the same members as the lists' own condition.
        sql = QStringLiteral("select 1 from CorMaster where ") +
              dialect.asciiUpper(QStringLiteral("coalesce(nullif(trim(Company), ''), '(none)')")) +
              QStringLiteral(" = ") + dialect.asciiUpper(QStringLiteral("trim(:Param1)")) +
              QStringLiteral(" limit 1");
        break;
    }
    Query query(connection, sql);
    query.bindText(QStringLiteral("Param1"), company);
    query.open();
    // An empty result means no row carries the company, so the output stops with
    // NoSuchCompanyError before anything is laid out.
    if (query.recordCount() == 0)
        throw NoSuchCompanyError(QStringLiteral("No member belongs to the company \"%1\".").arg(company));
}

// A list of another table, narrowed to a company when one is chosen.
PreparedReport otherTable(Connection& connection, const PrintRequest& request, const ReportLayout& layout,
                          const QString& table, const QString& companyColumn, const QStringList& order,
                          const QDateTime& startedAt, const QLocale& locale)
{
    // The "from ... where ..." text is built once and serves both the rows and their count, so the
    // two always agree.
    const StatementDialect dialect(connection);
    const bool byCompany = !request.company.trimmed().isEmpty();
    QString rows = QStringLiteral("from %1 ").arg(table);
    if (byCompany)
        rows += QStringLiteral("where ") + companyIs(dialect, companyColumn) + u' ';
    // Every column of the table is read; the order's text is trimmed because rows already ends in
    // a space.
    const QString sql = QStringLiteral("select * ") + rows + dialect.orderBy(order).trimmed();
    Query query(connection, sql);
    if (byCompany)
        query.bindText(QStringLiteral("Param1"), request.company);
    // No group statements and no separate parts: these lists are read as one ungrouped table.
    BackgroundSource source({connection.databasePath(),
                             sql,
                             query.bindings(),
                             QStringLiteral("select count(*) ") + rows,
                             {},
                             {},
                             memberRowConverter,
                             {},
                             {}});
    return prepareReport(layout, source, startedAt, locale);
}

} // namespace

// printOptionInfo indexes this list by the option's enum value, so entries must stay in the enum's
// order. The first number is the option's group (4 marks one-member outputs); the second counts up
// from 0 within each group.
const QList<PrintOptionInfo>& printOptions()
{
    static const QList<PrintOptionInfo> options{
        {O::MasterList, 1, 0, QStringLiteral("Print Master List"), QStringLiteral("master")},
        {O::NonMemberList, 1, 1, QStringLiteral("Print Non Member List"), QStringLiteral("nonmembers")},
        {O::MembershipByCompany, 1, 2, QStringLiteral("Print Membership by Company"),
         QStringLiteral("by-company")},
        {O::ListsByStatus, 1, 3, QStringLiteral("Print Lists by Status"), QStringLiteral("by-status")},
        {O::DeletedMembers, 1, 4, QStringLiteral("Print Deleted Members"), QStringLiteral("deleted")},
        {O::DataCardLabels, 1, 5, QStringLiteral("Data Card Labels"), QStringLiteral("flagged-labels")},
        {O::EntireLabels, 1, 6, QStringLiteral("Entire Corvane Labels"), QStringLiteral("labels")},
        {O::ReturnCards, 1, 7, QStringLiteral("Print 3 returns per page"), QStringLiteral("returns")},
        {O::Cards3x5, 1, 8, QStringLiteral("Print 3 X 5 Cards"), QStringLiteral("cards-3x5")},
        {O::Cards4x6, 1, 9, QStringLiteral("Print 4 X 6 Cards"), QStringLiteral("cards-4x6")},
        {O::BlankDuesList, 2, 0, QStringLiteral("Print Blank Dues List 2019-2025"), QStringLiteral("dues")},
        {O::DinnerReturns, 2, 1, QStringLiteral("Print Dinner Return Reports"), QStringLiteral("dinner")},
        {O::SpecialDates, 2, 2, QStringLiteral("Print members for special dates"),
         QStringLiteral("special-dates")},
        {O::OneLabel, 4, 0, QStringLiteral("Print 1 Label"), QStringLiteral("one-label")},
        {O::OneCard3x5, 4, 1, QStringLiteral("Print 1 3 X 5 Data Card"), QStringLiteral("one-card-3x5")},
        {O::OneCard4x6, 4, 2, QStringLiteral("Print 1 4 X 6 Data Card"), QStringLiteral("one-card-4x6")},
        {O::OneReturnCard, 4, 3, QStringLiteral("Print 1 Return Card"), QStringLiteral("one-return")},
        {O::OneBottomOfLetter, 4, 4, QStringLiteral("Print 1 Bottom of Letter"),
         QStringLiteral("one-letter")},
        {O::OneDataCardLabel, 4, 5, QStringLiteral("Print 1 Data Card Label"),
         QStringLiteral("one-card-label")},
    };
    return options;
}

// No check of range: every enum value must have its entry in printOptions.
const PrintOptionInfo& printOptionInfo(PrintOption option)
{
    return printOptions().at(int(option));
}

// simplified() collapses inner runs of spaces, so "print  master list" finds MasterList and "DUES"
// finds BlankDuesList; the first entry whose caption or short name matches wins.
std::optional<PrintOption> findPrintOption(const QString& name)
{
    const QString wanted = name.simplified();
    for (const PrintOptionInfo& info : printOptions())
        if (info.caption.compare(wanted, Qt::CaseInsensitive) == 0 ||
            info.shortName.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.option;
    return std::nullopt;
}

// Each choice pairs a caption with the company name it puts in the request.
const QList<CompanyChoice>& companyChoices()
{
    static const QList<CompanyChoice> choices{
        {QStringLiteral("Print Engine Company"), QStringLiteral("Engine")},
        {QStringLiteral("Print Hooks"), QStringLiteral("Hooks")},
        {QStringLiteral("Print Hose"), QStringLiteral("Hose")},
        {QStringLiteral("Print Sheet 4"), QStringLiteral("Sheet 4")},
        {QStringLiteral("Print Rescue"), QStringLiteral("Rescue")},
        {QStringLiteral("Print Bay"), QStringLiteral("Bay")},
    };
    return choices;
}

bool isForOneMember(PrintOption option)
{
    // Group 4 holds the six one-member outputs, from OneLabel to OneDataCardLabel.
    return printOptionInfo(option).group == 4;
}

bool usesLabelStock(PrintOption option)
{
    // The two whole-roll label outputs and their two one-member forms.
    return option == O::DataCardLabels || option == O::EntireLabels || option == O::OneLabel ||
           option == O::OneDataCardLabel;
}

bool usesDataCardStock(PrintOption option)
{
    return option == O::OneDataCardLabel;
}

PreparedReport preparePrintOutput(Connection& connection, const PrintRequest& request,
                                  const LabelStockCatalog& catalog, const QDateTime& startedAt,
                                  const QLocale& locale)
{
    // Built before requireCompany runs, but used only when the company exists.
    const QString subtitle = companySubtitle(request);
    // Runs before every other step, so a mistyped company fails even for the non-member and
    // deleted lists.
    requireCompany(connection, request);
    switch (request.option) {
    // These two lists read other tables and return at once; none of the member statements below is
    // built for them.
    case O::NonMemberList:
        return otherTable(connection, request, frxNonMembersLayout(), QStringLiteral("nonMembers"),
                          QStringLiteral("Company"),
                          {QStringLiteral("last"), QStringLiteral("first"), QStringLiteral("ID")}, startedAt,
                          locale);
    case O::DeletedMembers:
        return otherTable(connection, request, frxDeletedLayout(), QStringLiteral("deletions"),
                          QStringLiteral("lastcomp"),
                          {QStringLiteral("Lastname"), QStringLiteral("firstname"), QStringLiteral("id")},
                          startedAt, locale);
    default:
        break;
    }

    // Labels check their stock before the members are read.
    ReportLayout layout;
    // A missing stock or an out-of-range first label throws here, before any member is read.
    if (usesLabelStock(request.option)) {
        const LabelStock stock = stockFor(request, catalog);
        layout = usesDataCardStock(request.option) ? dataCardLabelsLayout(stock, request.firstPosition)
                                                   : addressLabelsLayout(stock, request.firstPosition);
    }

    // Only the two grouped lists set a group column; every other output is ordered by name alone.
    QString groupColumn;
    if (request.option == O::MembershipByCompany)
        groupColumn = QStringLiteral("Company");
    else if (request.option == O::ListsByStatus)
        groupColumn = QStringLiteral("Status");
    // One member is read here; the whole-roll outputs as their pages need them.
    Query query(connection);
    // Decided by group 4, the same test membersOf uses for Members::One.
    const bool readHere = isForOneMember(request.option);
    if (readHere)
        openMembers(query, request, groupColumn);
    // Both sources are built whatever the option; only the one readHere picks is passed on, and
    // building wholeRoll opens no statement.
    MemberSource oneMember(query);
    BackgroundSource wholeRoll(memberReading(connection, request, groupColumn));
    // The cast gives the conditional one type, since the two sources are different classes.
    ReportDataSource& members = readHere ? static_cast<ReportDataSource&>(oneMember) : wholeRoll;

    // The label outputs reach the default case and keep the layout already set from their stock.
    switch (request.option) {
    case O::MasterList:
        layout = masterListLayout(subtitle);
        break;
    case O::MembershipByCompany:
        layout =
            groupedListLayout(QStringLiteral("Membership by Company"), QStringLiteral("Company"), subtitle);
        break;
    case O::ListsByStatus:
        layout = groupedListLayout(QStringLiteral("Members by Status"), QStringLiteral("Status"), subtitle);
        break;
    case O::ReturnCards:
    case O::OneReturnCard:
        layout = returnCardsLayout();
        break;
    case O::Cards3x5:
    case O::OneCard3x5:
        layout = dataCardsLayout(IndexCard::ThreeByFive);
        break;
    case O::Cards4x6:
    case O::OneCard4x6:
        layout = dataCardsLayout(IndexCard::FourBySix);
        break;
    case O::BlankDuesList:
        layout = duesListLayout(DuesFirstYear, DuesLastYear, subtitle);
        break;
    case O::DinnerReturns:
        layout = dinnerReturnLayout(subtitle);
        break;
    case O::OneBottomOfLetter:
        layout = bottomOfLetterLayout();
        break;
    // Special dates read their own statements, not the members source, and return here.
    case O::SpecialDates: {
        const QString format = fourDigitYearDateFormat(locale);
        // The range is inclusive: it ends SpecialDatesDays - 1 days after the start, so the
        // subtitle names the last day printed.
        const QString dates =
            QStringLiteral("Birthdays and anniversaries from %1 to %2")
                .arg(locale.toString(request.startDate, format),
                     locale.toString(request.startDate.addDays(SpecialDatesDays - 1), format));
        BackgroundSource rows(specialDatesReading(connection, request));
        // The subtitle joins the dates and the company with an en dash, for example "... – All
        // companies".
        return prepareReport(specialDatesLayout(dates + QStringLiteral(" \u2013 ") + subtitle), rows,
                             startedAt, locale);
    }
    default:
        break; // the labels, laid out above
    }
    // Every remaining output uses the layout chosen above with the one-member or whole-roll
    // source.
    return prepareReport(layout, members, startedAt, locale);
}
