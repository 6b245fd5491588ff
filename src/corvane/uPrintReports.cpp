/*
 * Builds the print dialog: a member list, radio groups that pick a print option and a company, a
 * start date, and Print and Close buttons. BtnPrintClick settles on one option by trying group 4,
 * then group 2, then group 1, and hands it to printOption. printOption fills a PrintRequest with
 * the selected member (for one-member options), the company, the date and, for label options, a
 * stock picked in a dialog, then prepares the report and shows its preview. OnCreate sets the date
 * to today and lists members by name.
 */
#include "corvane/uPrintReports.h"

#include "ui_uPrintReports.h"

#include "core/Clock.h"
#include "corvane/MemberListModel.h"
#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "database/Statements.h"
#include "gui/BoxLabels.h"
#include "gui/ConnectReported.h"
#include "gui/FitText.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"
#include "print/LabelSettings.h"
#include "print/PrintOutputs.h"

#include <QLocale>
#include <QRadioButton>

#include <optional>

namespace {

const QString& ListMembers = printListSelect();
const QString& NameOrder = memberListOrder(MemberListOrder::Name);

} // namespace

TfrmPrintReports::TfrmPrintReports(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmPrintReports>()), m_dialogs(dialogs), DM(dm)
{
    ui->setupUi(this);
    giveBoxesTheirLabels(*this);
    SecondaryWindow::setFrame(*this, false);
    // The roll's members read as the list shows them, never the whole roll at once.
    m_members =
        new MemberListModel(DM.FDConnection, DM.FDGetMembers, this, MemberListModel::FlaggedPrefix::Left);
    ui->LBMembers->setModel(m_members);
    setLineHeight(*ui->LBMembers, 13);
    SecondaryWindow::setButtonImage(ui->BtnPrint, DM.ImageList.value(ImageLists::PrintImage));
    SecondaryWindow::setButtonImage(ui->BtnClose, DM.ImageList.value(ImageLists::CloseImage));
    // The picker shows its date as the date boxes of the windows do (DatePicker).
    SecondaryWindow::keepTypedText(*this);
    connectReported(ui->BtnClose, &QPushButton::clicked, this, dialogs, &TfrmPrintReports::BtnCloseClick);
    connectReported(ui->BtnPrint, &QPushButton::clicked, this, dialogs, &TfrmPrintReports::BtnPrintClick);
    fitCaptions(*this);
    ui->BtnClose->setFocus();
}

TfrmPrintReports::~TfrmPrintReports() = default;

void TfrmPrintReports::OnCreate()
{
    ui->PrintDate->setDate(currentDateTime().date());
    PrepareListBox(NameOrder);
}

void TfrmPrintReports::PrepareListBox(const QString& OrderStr)
{
    // These lines never carry the prefix of flagged members. The order clause is one of the
    // program's own constants.
    m_members->list(OrderStr);
    // The shared query DM.FDGetMembers gets the same list select and the same order clause that
    // the list now shows.
    DM.FDGetMembers.setSql(ListMembers + OrderStr);
}

void TfrmPrintReports::BtnCloseClick()
{
    close();
}

namespace {

// The index of the chosen item of a radio group, or -1.
int chosenItem(const QWidget& group)
{
    // The buttons come back in child order, so the index is a button's position in the group. If
    // the third button is checked, the result is 2, which optionOf matches against
    // PrintOptionInfo.index.
    const QList<QRadioButton*> items = group.findChildren<QRadioButton*>();
    for (QRadioButton* item : items)
        if (item->isChecked())
            return int(items.indexOf(item));
    return -1;
}

std::optional<PrintOption> optionOf(int group, int index)
{
    // The first entry whose group and index both match wins. An unchecked group (-1) or an unknown
    // pair gives nullopt, so BtnPrintClick moves on to the next group.
    for (const PrintOptionInfo& info : printOptions())
        if (info.group == group && info.index == index)
            return info.option;
    return std::nullopt;
}

} // namespace

void TfrmPrintReports::BtnPrintClick()
{
    // Group 4 takes precedence over group 2, which takes precedence over group 1. Group 3 picks
    // the company, not an option.
    std::optional<PrintOption> option = optionOf(4, chosenItem(*ui->RadioGroup4));
    if (!option)
        option = optionOf(2, chosenItem(*ui->RadioGroup2));
    if (!option)
        option = optionOf(1, chosenItem(*ui->RadioGroup1));
    if (!option) {
        m_dialogs.plain(QStringLiteral("Please choose what to print."));
        return;
    }
    printOption(*option);
}

void TfrmPrintReports::printOption(PrintOption option)
{
    PrintRequest request;
    request.option = option;
    // A one-member option with no line selected prints nothing.
    if (isForOneMember(option)) {
        const std::optional<int> id = SecondaryWindow::selectedLineId(*ui->LBMembers);
        if (!id) {
            m_dialogs.plain(QStringLiteral("Please select a member in the list."));
            return;
        }
        request.memberId = *id;
    }
    // The company's index counts into companyChoices(). With no company chosen (-1),
    // request.company keeps its default.
    const int company = chosenItem(*ui->RadioGroup3);
    if (company >= 0)
        request.company = companyChoices().at(company).company;
    request.startDate = ui->PrintDate->date();

    const LabelStockCatalog& catalog = LabelStockCatalog::installed();
    if (usesLabelStock(option)) {
        const bool dataCard = usesDataCardStock(option);
        LabelStockRequest ask;
        // The remembered stock and first position are read for the data-card kind or the ordinary
        // kind, to match the option.
        ask.current = [&] {
            const LabelChoice remembered = readLabelChoice(m_dialogs, dataCard);
            return LabelStockChoice{remembered.stock, remembered.firstPosition};
        }();
        // Names and labels per sheet go into two parallel lists, in catalog order.
        for (const LabelStock& stock : catalog.stocks()) {
            ask.stocks.append(stock.name());
            ask.labelsPerSheet.append(int(stock.labels.size()));
        }
        const std::optional<LabelStockChoice> answer = m_dialogs.chooseLabelStock(ask);
        // The stock dialog was cancelled, so nothing is printed.
        if (!answer)
            return;
        request.labelStock = answer->stock;
        request.firstPosition = answer->firstPosition;
    }
    std::optional<PreparedReport> prepared;
    // Only NoSuchCompanyError is shown here. Any other exception leaves this method with no
    // preview and no stock remembered.
    try {
        prepared = preparePrintOutput(DM.FDConnection, request, catalog, currentDateTime());
    } catch (const NoSuchCompanyError& error) {
        m_dialogs.plain(error.message());
        return;
    }
    const PreparedReport& report = *prepared;
    // A stock is remembered once it has printed.
    if (usesLabelStock(option))
        writeLabelChoice(m_dialogs, usesDataCardStock(option), {request.labelStock, request.firstPosition});
    m_dialogs.showReportPreview(report);
}
