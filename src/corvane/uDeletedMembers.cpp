#include "corvane/uDeletedMembers.h"

#include "ui_uDeletedMembers.h"

#include "corvane/MemberListView.h"
#include "corvane/NameListModel.h"
#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "database/Statements.h"
#include "gui/BoxLabels.h"
#include "gui/ConnectReported.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"

namespace {

// The rows the list shows, which the printed list prints: those there were when it was made.
const QString& ListDeletions = statementText(RollStatement::ListDeletions);
const QString LoadDeletion = QStringLiteral("Select * from deletions where ID = :Param1 ");

} // namespace

TfrmDeletions::TfrmDeletions(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmDeletions>()), DM(dm), m_dialogs(dialogs),
      m_list(new NameListModel(dm.FDConnection,
                               {QStringLiteral("Deletions"), QStringLiteral("id"), QStringLiteral("Lastname"),
                                QStringLiteral("firstname")},
                               this))
{
    ui->setupUi(this);
    giveBoxesTheirLabels(*this);
    ui->LBMembers->setModel(m_list);
    // The list holds the deletions there were when it was made, so it is only made again when it could
    // not be made at the opening (the server was away).
    m_list->followOtherDesks(DM.otherDesks, [this] {
        PrepareListBox();
        return true;
    });
    setLineHeight(*ui->LBMembers, 13);
    SecondaryWindow::setFrame(*this, true);
    SecondaryWindow::setButtonImage(ui->BtnPrint, DM.ImageList.value(ImageLists::PrintImage));
    SecondaryWindow::setButtonImage(ui->BtnClose, DM.ImageList.value(ImageLists::CloseImage));
    SecondaryWindow::keepTypedText(*this);
    connectReported(ui->LBMembers, &MemberListView::lineChosen, this, m_dialogs,
                    &TfrmDeletions::onNonMemberClick);
    connectReported(ui->BtnPrint, &QPushButton::clicked, this, m_dialogs, &TfrmDeletions::BtnPrintClick);
    connectReported(ui->BtnClose, &QPushButton::clicked, this, m_dialogs, &TfrmDeletions::BtnCloseClick);
    ui->LBMembers->setFocus();
}

TfrmDeletions::~TfrmDeletions() = default;

void TfrmDeletions::onCreate()
{
    PrepareListBox();
}

// The lines are read as the list shows them. Once made, the list is not listed again while the window
// is open, so it holds the deletions there were when it was made and no later one, and so does the printed
// list: a deletion row is never changed or removed, only added.
void TfrmDeletions::PrepareListBox()
{
    const qint64 highest = m_list->list(true);
    Query& query = DM.FDDeletedMembers;
    query.setSql(ListDeletions);
    query.bindInteger(QStringLiteral("Highest"), qint32(highest));
}

void TfrmDeletions::GetRecord(int IDNumber)
{
    Query& query = DM.FDActionQuery;
    query.setSql(LoadDeletion);
    query.bindInteger(QStringLiteral("Param1"), IDNumber);
    query.open();
    if (query.recordCount() == 0)
        return;
    ui->sedtLastName->setText(query.fieldText(QStringLiteral("Lastname")));
    ui->sedtFirstName->setText(query.fieldText(QStringLiteral("firstname")));
    ui->sedtAddress->setText(query.fieldText(QStringLiteral("lastaddress")));
    ui->sEdtTown->setText(query.fieldText(QStringLiteral("LastTown")));
    ui->sedtState->setText(query.fieldText(QStringLiteral("laststate")));
    ui->sedtZipCode->setText(query.fieldText(QStringLiteral("lastzip")));
    ui->sEdtCompany->setText(query.fieldText(QStringLiteral("lastcomp")));
}

void TfrmDeletions::onNonMemberClick()
{
    const std::optional<int> id = SecondaryWindow::selectedLineId(*ui->LBMembers);
    if (!id)
        return;
    GetRecord(*id);
    if (!ui->LBMembers->choseByKeyboard())
        ui->sedtLastName->setFocus();
}

void TfrmDeletions::BtnPrintClick()
{
    // Prints the rows of the list as it was made when the window was created.
    DM.frxDeleted.ShowReport(m_dialogs);
}

void TfrmDeletions::BtnCloseClick()
{
    close();
}
