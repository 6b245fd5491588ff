#pragma once

#include "roll/MembershipRoll.h"

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class Dialogs;
class FindMembersBox;
class MemberListModel;
class QAbstractButton;
class QLabel;
class Query;
class TDM;
class TypedEntries;

namespace Ui {
class TfrmMainForm;
}

// The member roll: the list of members, the editor of one member, its documents and the tools.
// The editor is in one of three states: no member (CurrentMemberID 0, panels disabled, only "Add"
// enabled), member shown (CurrentMemberID set, panels and editing buttons enabled) and new member
// (CurrentMemberID 0, panels and editing buttons enabled).
class TfrmMainForm : public QWidget
{
    Q_OBJECT
public:
    TfrmMainForm(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMainForm() override;

    // The ID of the member in the editor; 0 for none or for a new member being entered.
    qint32 CurrentMemberID = 0;

    // The creation handler; runs after the widgets exist.
    void OnCreate();

    // Member list and display.
    void PrepareListBox(const QString& OrderStr);
    void OnRGClick();
    void OnMembersClick();
    void GetRecord(qint32 IDNumber);
    void SetButtons(bool Flag);
    void PrepareDocuments();

    // Editor.
    void ClearFields();
    void BtnAddClick();
    void BtnSaveClick();
    void BtnCancelClick();

    // Deletion. SetMemberDelete writes the deletion record and removes the member in one transaction,
    // reporting its own failures, and tells whether the member is gone.
    void BtnDeleteClick();
    bool SetMemberDelete();

    // Documents. InsertDocuments tells whether the row was recorded.
    bool InsertDocuments(const QString& FileName);
    void BtnAddDocumentClick();
    void BtnRemoveDocumentClick();
    void OnDblClick();

    // Tools.
    void Btn00517Click();
    void BtnAllNamesClick();
    void BtnCancelNamesClick();
    void BtnDuplicatesClick();
    void BtnCloseClick();
    void OnTimer();

    // Find (Ctrl+F): opens the find box; a member picked there is chosen in the list and loaded.
    void openFindBox();
    void pickFoundMember();

    QTimer Timer1;

    // The clock text of the status bar for a moment, "Date/Time: mm/dd/yyyy - hh:mm:ss am/pm", the "/"
    // being the user's date separator.
    static QString clockText(const QDateTime& moment);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFonts();
    void setIcons();
    void setUpStatusBar();
    void setUpDocumentGrid();
    void setUpShortcuts();
    void cancelByKey();
    void deleteByKey();
    // Before the entries typed into the editor are dropped: asks Save / Discard / Cancel when there
    // are any. True when the caller may go on (saved, discarded, or nothing typed).
    bool settleTypedEntries();
    void centreOnScreen();
    void setPanelsEnabled(bool enabled);
    // The grid's own Ctrl+Delete: asks, then deletes the current row of Documents.
    void deleteCurrentDocumentRow();
    int currentDocumentRow() const;

    std::unique_ptr<Ui::TfrmMainForm> ui;
    TDM& DM;
    Dialogs& m_dialogs;
    void relistByName();
    void showCardCount();

    MemberListModel* m_members = nullptr;
    // The member as GetRecord loaded it; empty when it found no row.
    RollRecord m_loadedMember;
    // The line of the member shown: highlighted again when picking another one fails, or when the user
    // keeps typed entries.
    QPersistentModelIndex m_shownLine;
    // Follows another desk's change of the members once the window is idle; whether the member in the
    // editor may be the one changed.
    QTimer m_otherDesks;
    bool m_shownMemberChangedElsewhere = false;
    int m_failedLooks = 0;
    void noteOtherDesksChange(const QString& table, qint64 id);
    void followOtherDesks();
    void followShownMember();
    // The version goes back into the status bar's first panel in place of a notice of another desk.
    QString m_versionText;
    void endOtherDeskNotice();
    void showRecord(const RollRecord& member);
    void highlightShownMember();
    MemberEntries memberEntries() const;
    bool changeLoadedMember(const QString& question, const QString& deleted,
                            const std::function<MembershipRoll::Outcome(const RollRecord&)>& change);
    QLabel* m_statusPanels[2] = {nullptr, nullptr};
    TypedEntries* m_typed = nullptr;
    FindMembersBox* m_findBox = nullptr;
};
