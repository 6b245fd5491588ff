#include "setwarden/uMainForm.h"

#include "ui_uMainForm.h"

TfrmMain::TfrmMain(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmMain>()), m_dialogs(dialogs)
{
    ui->setupUi(this);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::OnCreate() {}
