#pragma once

#include "print/PrintOutputs.h"

#include <QDialog>
#include <memory>

class Dialogs;
class MemberListModel;
class TDM;

namespace Ui {
class TfrmPrintReports;
}

// The print options: four groups of options, a start date and the member list. "Print Report"
// prints the option chosen for the selected member (additional options), else the one of the
// print options, else the one of the main options, narrowed to the company chosen.
class TfrmPrintReports : public QDialog
{
    Q_OBJECT
public:
    TfrmPrintReports(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmPrintReports() override;

    void OnCreate();
    void PrepareListBox(const QString& OrderStr);

public Q_SLOTS:
    void BtnCloseClick();
    void BtnPrintClick();

private:
    void printOption(PrintOption option);

    std::unique_ptr<Ui::TfrmPrintReports> ui;
    Dialogs& m_dialogs;
    TDM& DM;
    MemberListModel* m_members = nullptr;
};
