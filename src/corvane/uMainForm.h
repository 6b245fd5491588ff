#pragma once

#include <QDateTime>
#include <QTimer>
#include <QVariantList>
#include <QWidget>
#include <memory>

class Dialogs;
class FindMembersBox;
class MemberListModel;
class QAbstractButton;
class QLabel;
class Query;
class TDM;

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

    // Deletion. SetMemberDelete writes the deletion record inside the deletion's transaction and tells
    // whether it did; a database error raises.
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

private:
    void applyFonts();
    void setIcons();
    void setUpStatusBar();
    void setUpDocumentGrid();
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
    // The edited columns of the member as GetRecord loaded it; empty when it found no row.
    QVariantList m_loadedMember;
    bool noteMemberBeforeChange();
    bool saveOverLoadedMember(Query& save);
    QLabel* m_statusPanels[2] = {nullptr, nullptr};
    FindMembersBox* m_findBox = nullptr;
};
