#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QVariantList>
#include <memory>

class Dialogs;
class NameListModel;
class Query;
class TDM;
class TypedEntries;

namespace Ui {
class TfrmNonMembers;
}

// The non-members: people kept on file who belong to another association or are honorary.
class TfrmNonMembers : public QDialog
{
    Q_OBJECT
public:
    TfrmNonMembers(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmNonMembers() override;

    void oncreate();
    void PrepareListBox();
    void GetRecord(int IDNumber);
    void SetButtons(bool Flag);
    void ClearFields();

    int CurrentNonMemberID = 0;

public Q_SLOTS:
    void onNonMemberClick();
    void BtnAddClick();
    void BtnSaveClick();
    void BtnDeleteClick();
    void BtnPrintClick();
    void BtnCloseClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks Save / Discard / Cancel before typed entries are dropped; true when the caller may go on.
    bool settleTypedEntries();
    void setUpShortcuts();

    std::unique_ptr<Ui::TfrmNonMembers> ui;
    TDM& DM;
    Dialogs& m_dialogs;
    NameListModel* m_list;
    // The saved columns of the non-member as GetRecord loaded it; empty when it found no row.
    QVariantList m_loaded;
    TypedEntries* m_typed = nullptr;
    QPersistentModelIndex m_shownLine;
    bool saveOverLoaded(Query& save);
};
