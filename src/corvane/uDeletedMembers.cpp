#include "corvane/uDeletedMembers.h"

#include "ui_uDeletedMembers.h"

#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "gui/ConnectReported.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"

namespace {

const QString ListDeletions = QStringLiteral("select * from deletions order by lastname,firstname");
const QString LoadDeletion = QStringLiteral("Select * from deletions where ID = :Param1 ");

} // namespace

TfrmDeletions::TfrmDeletions(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmDeletions>()), DM(dm), m_dialogs(dialogs)
{
    ui->setupUi(this);
    SecondaryWindow::setFrame(*this, true);
    SecondaryWindow::setButtonImage(ui->BtnPrint, DM.ImageList.value(ImageLists::PrintImage));
    SecondaryWindow::setButtonImage(ui->BtnClose, DM.ImageList.value(ImageLists::CloseImage));
    SecondaryWindow::keepTypedText(*this);
    connectReported(ui->LBMembers, &ListBox::lineChosen, this, m_dialogs, &TfrmDeletions::onNonMemberClick);
    connectReported(ui->BtnPrint, &QPushButton::clicked, this, m_dialogs, &TfrmDeletions::BtnPrintClick);
    connectReported(ui->BtnClose, &QPushButton::clicked, this, m_dialogs, &TfrmDeletions::BtnCloseClick);
    ui->LBMembers->setFocus();
}

TfrmDeletions::~TfrmDeletions() = default;

void TfrmDeletions::onCreate()
{
    PrepareListBox();
}

void TfrmDeletions::PrepareListBox()
{
    ui->LBMembers->clear();
    Query& query = DM.FDDeletedMembers;
    query.setSql(ListDeletions);
    query.open();
    QStringList lines;
    lines.reserve(query.recordCount());
    for (query.first(); !query.eof(); query.next()) {
        lines.append(query.fieldText(QStringLiteral("id")) + QLatin1Char(' ') +
                     query.fieldText(QStringLiteral("Lastname")) + QLatin1Char(' ') +
                     query.fieldText(QStringLiteral("firstname")));
    }
    ui->LBMembers->addItems(lines);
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
    ui->sedtLastName->setFocus();
}

void TfrmDeletions::BtnPrintClick()
{
    // Prints the rows loaded for the list when the window was created.
    DM.frxDeleted.ShowReport(m_dialogs);
}

void TfrmDeletions::BtnCloseClick()
{
    close();
}
