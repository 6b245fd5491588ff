#include "corvane/uPrintReports.h"

#include "ui_uPrintReports.h"

#include "core/Clock.h"
#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "gui/ConnectReported.h"
#include "gui/FitText.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"

#include <QLocale>

namespace {

const QString ListMembers =
    QStringLiteral("Select ID, Lastname, Firstname, Year(JoinCor) as YearJoin, cards from cormaster ");
const QString NameOrder = QStringLiteral("order by lastname,firstname");

} // namespace

TfrmPrintReports::TfrmPrintReports(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmPrintReports>()), DM(dm)
{
    ui->setupUi(this);
    SecondaryWindow::setFrame(*this, false);
    SecondaryWindow::setButtonImage(ui->BtnPrint, DM.ImageList.value(ImageLists::PrintImage));
    SecondaryWindow::setButtonImage(ui->BtnClose, DM.ImageList.value(ImageLists::CloseImage));
    ui->PrintDate->setDisplayFormat(fourDigitYearDateFormat());
    SecondaryWindow::keepTypedText(*this);
    connectReported(ui->BtnClose, &QPushButton::clicked, this, dialogs, &TfrmPrintReports::BtnCloseClick);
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
    ui->LBMembers->clear();
    Query& query = DM.FDGetMembers;
    // The order clause is one of the program's own constants.
    query.setSql(ListMembers + OrderStr);
    query.open();
    QStringList lines;
    lines.reserve(query.recordCount());
    for (query.first(); !query.eof(); query.next()) {
        lines.append(query.fieldText(QStringLiteral("ID")) + QLatin1Char(' ') +
                     query.fieldText(QStringLiteral("Lastname")) + QLatin1Char(' ') +
                     query.fieldText(QStringLiteral("Firstname")) +
                     query.fieldText(QStringLiteral("YearJoin")));
    }
    ui->LBMembers->addItems(lines);
}

void TfrmPrintReports::BtnCloseClick()
{
    close();
}
