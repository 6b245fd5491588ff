#pragma once

#include "roll/MembershipRoll.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <functional>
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
    bool listAgainKeepingPlace();
    void followShownNonMember();

    std::unique_ptr<Ui::TfrmNonMembers> ui;
    TDM& DM;
    Dialogs& m_dialogs;
    NameListModel* m_list;
    // The non-member as GetRecord loaded it; empty when it found no row.
    RollRecord m_loaded;
    // The line of the non-member shown, highlighted again when picking another one fails.
    QPersistentModelIndex m_shownLine;
    void showRecord(const RollRecord& row);
    void highlightShownLine();
    MembershipRoll::Outcome::Kind
    changeLoaded(const QString& question, const QString& deleted,
                 const std::function<MembershipRoll::Outcome(const RollRecord&)>& change);
    TypedEntries* m_typed = nullptr;
};
