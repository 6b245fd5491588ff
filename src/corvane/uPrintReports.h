#pragma once

#include <QDialog>
#include <memory>

class Dialogs;
class TDM;

namespace Ui {
class TfrmPrintReports;
}

// The print options: four groups of options, a start date and the member list. No report stands
// behind the options yet, so "Print Report" does nothing.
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

private:
    std::unique_ptr<Ui::TfrmPrintReports> ui;
    TDM& DM;
};
