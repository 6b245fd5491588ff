#pragma once

#include "core/Errors.h"
#include "reports/LabelStock.h"
#include "reports/PreparedReport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

class Connection;

// What the print options window and corvane-print can print.
enum class PrintOption
{
    MasterList,
    NonMemberList,
    MembershipByCompany,
    ListsByStatus,
    DeletedMembers,
    DataCardLabels,
    EntireLabels,
    ReturnCards,
    Cards3x5,
    Cards4x6,
    BlankDuesList,
    DinnerReturns,
    SpecialDates,
    OneLabel,
    OneCard3x5,
    OneCard4x6,
    OneReturnCard,
    OneBottomOfLetter,
    OneDataCardLabel,
};

struct PrintOptionInfo
{
    PrintOption option;
    int group;         // 1, 2 or 4: the radio group of the window
    int index;         // the item within its group
    QString caption;   // as the window shows it
    QString shortName; // for the command line
};

// Every option in the window's order.
const QList<PrintOptionInfo>& printOptions();
const PrintOptionInfo& printOptionInfo(PrintOption option);
// By caption or short name, without regard to case or surrounding blanks.
std::optional<PrintOption> findPrintOption(const QString& name);

// The company choices of the window: caption and the company it stands for.
struct CompanyChoice
{
    QString caption;
    QString company;
};
const QList<CompanyChoice>& companyChoices();

// Options printed for one member, the one chosen in the list.
bool isForOneMember(PrintOption option);
// Options printed on label stock, and which of the two remembered stocks they use.
bool usesLabelStock(PrintOption option);
bool usesDataCardStock(PrintOption option);

struct PrintRequest
{
    PrintOption option = PrintOption::MasterList;
    QString company;       // empty: every company
    QDate startDate;       // the special dates start here
    int memberId = 0;      // the member of a one-member option
    QString labelStock;    // empty: the default stock of the option
    int firstPosition = 0; // counted from 0
};

// A company chosen by name that no member (or no row of the list's table) belongs to.
class NoSuchCompanyError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// Prepares the pages of an option from the database. Raises CorvaneError for a member that is not
// on the roll, or a label stock the catalogue does not hold, NoSuchCompanyError for a company no one
// belongs to; database errors pass through. The whole-roll labels leave out members with neither
// name nor address.
PreparedReport preparePrintOutput(Connection& connection, const PrintRequest& request,
                                  const LabelStockCatalog& catalog, const QDateTime& startedAt,
                                  const QLocale& locale = QLocale::system());

// The years of the blank dues list.
inline constexpr int DuesFirstYear = 2019;
inline constexpr int DuesLastYear = 2025;
