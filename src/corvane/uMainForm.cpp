#include "corvane/uMainForm.h"

#include "ui_uMainForm.h"

#include "corvane/uDataModule.h"

TfrmMainForm::TfrmMainForm(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmMainForm>()), DM(dm), m_dialogs(dialogs)
{
    ui->setupUi(this);
    setFixedSize(size());
}

TfrmMainForm::~TfrmMainForm() = default;

void TfrmMainForm::OnCreate() {}
