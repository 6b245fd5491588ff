#include "corvane/uPrintReports.h"

#include "ui_uPrintReports.h"

#include "core/Clock.h"
#include "corvane/MemberListLines.h"
#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "gui/ImageLists.h"

#include <QLocale>

TfrmPrintReports::TfrmPrintReports(TDM& dm, Dialogs&, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmPrintReports>()), DM(dm)
{
    ui->setupUi(this);
    SecondaryWindow::setFrame(*this, false);
    SecondaryWindow::setButtonImage(ui->BtnPrint, DM.ImageList.value(ImageLists::PrintImage));
    SecondaryWindow::setButtonImage(ui->BtnClose, DM.ImageList.value(ImageLists::CloseImage));
    ui->PrintDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    connect(ui->BtnClose, &QPushButton::clicked, this, &TfrmPrintReports::BtnCloseClick);
}

TfrmPrintReports::~TfrmPrintReports() = default;

void TfrmPrintReports::OnCreate()
{
    ui->PrintDate->setDate(currentDateTime().date());
    PrepareListBox(QStringLiteral("order by lastname,firstname"));
}

void TfrmPrintReports::PrepareListBox(const QString& OrderStr)
{
    ui->LBMembers->clear();
    Query& query = DM.FDGetMembers;
    // The order clause is one of the program's own constants.
    query.setSql(
        QStringLiteral("Select ID, Lastname, Firstname, Year(JoinCor) as YearJoin, cards from cormaster ") +
        OrderStr);
    query.open();
    QStringList lines;
    lines.reserve(query.recordCount());
    // These lines never carry the prefix of flagged members.
    for (query.first(); !query.eof(); query.next())
        lines.append(MemberListLines::line(
            query.field(QStringLiteral("ID")), query.field(QStringLiteral("Lastname")),
            query.field(QStringLiteral("Firstname")), query.field(QStringLiteral("YearJoin")), false));
    ui->LBMembers->addItems(lines);
}

void TfrmPrintReports::BtnCloseClick()
{
    close();
}
