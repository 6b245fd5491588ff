#pragma once

#include <QDialog>
#include <memory>

class Dialogs;
class NameListModel;
class TDM;

namespace Ui {
class TfrmDeletions;
}

// Browses the records of removed members and prints their list; nothing typed here is stored.
class TfrmDeletions : public QDialog
{
    Q_OBJECT
public:
    TfrmDeletions(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmDeletions() override;

    void onCreate();
    void PrepareListBox();
    void GetRecord(int IDNumber);

public Q_SLOTS:
    void onNonMemberClick();
    void BtnPrintClick();
    void BtnCloseClick();

private:
    std::unique_ptr<Ui::TfrmDeletions> ui;
    TDM& DM;
    Dialogs& m_dialogs;
    NameListModel* m_list;
};
