#include "corvane/uNonMembers.h"

#include "ui_uNonMembers.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "corvane/MemberListView.h"
#include "corvane/NameListModel.h"
#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/Statements.h"
#include "gui/BoxLabels.h"
#include "gui/ConnectReported.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"
#include "gui/TypedEntries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScrollBar>
#include <QShortcut>

namespace {

const QString& ListNonMembers = statementText(RollStatement::ListNonMembers);

const QString ErrorPrefix = QStringLiteral("SYSTEM Error: ");

const QString UnsavedEntries = QStringLiteral("The entries you typed for this non-member are not saved.\n\n"
                                              "Save: save them now.\n"
                                              "Discard: drop them.\n"
                                              "Cancel: go back to them, unsaved.");

const QString ChangedElsewhere =
    QStringLiteral("This non-member was changed at another desk after you opened it.\n\n"
                   "Yes: save your entries over those changes.\n"
                   "No: drop your entries and show the non-member as it is stored now.\n"
                   "Cancel: keep your entries on screen, unsaved.");
const QString ChangedBeforeDeletion =
    QStringLiteral("This non-member was changed at another desk after you opened it.\n\n"
                   "Yes: delete the non-member all the same.\n"
                   "No: show the non-member as it is stored now; nothing is deleted.\n"
                   "Cancel: keep your entries on screen; nothing is deleted.");
const QString DeletedElsewhere = QStringLiteral(
    "SYSTEM Error: This non-member was deleted at another desk after you opened it. Nothing was saved; "
    "your entries are still on screen.");
const QString AlreadyDeleted =
    QStringLiteral("SYSTEM Error: This non-member was already deleted at another desk. Nothing was deleted.");
const QString GoneWhenPicked = QStringLiteral("SYSTEM Error: This non-member was deleted at another desk. "
                                              "The non-member shown before stays on screen.");
} // namespace

TfrmNonMembers::TfrmNonMembers(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNonMembers>()), DM(dm), m_dialogs(dialogs),
      m_list(new NameListModel(dm.FDConnection,
                               {QStringLiteral("NonMembers"), QStringLiteral("ID"), QStringLiteral("Last"),
                                QStringLiteral("First")},
                               this))
{
    ui->setupUi(this);
    giveBoxesTheirLabels(*this);
    ui->LBMembers->setModel(m_list);
    m_list->followNonMemberChanges(DM.roll);
    m_list->followOtherDesks(DM.otherDesks, [this] { return listAgainKeepingPlace(); });
    setLineHeight(*ui->LBMembers, 13);
    SecondaryWindow::setFrame(*this, false);
    SecondaryWindow::setButtonImage(ui->BtnAdd, DM.ImageList.value(ImageLists::AddImage));
    SecondaryWindow::setButtonImage(ui->BtnSave, DM.ImageList.value(ImageLists::SaveImage));
    SecondaryWindow::setButtonImage(ui->BtnDelete, DM.ImageList.value(ImageLists::DeleteImage));
    SecondaryWindow::setButtonImage(ui->BtnPrint, DM.ImageList.value(ImageLists::PrintImage));
    SecondaryWindow::setButtonImage(ui->BtnClose, DM.ImageList.value(ImageLists::CloseImage));
    SecondaryWindow::keepTypedText(*this);
    connectReported(ui->LBMembers, &MemberListView::lineChosen, this, m_dialogs,
                    &TfrmNonMembers::onNonMemberClick);
    connectReported(ui->BtnAdd, &QPushButton::clicked, this, m_dialogs, &TfrmNonMembers::BtnAddClick);
    connectReported(ui->BtnSave, &QPushButton::clicked, this, m_dialogs, &TfrmNonMembers::BtnSaveClick);
    connectReported(ui->BtnDelete, &QPushButton::clicked, this, m_dialogs, &TfrmNonMembers::BtnDeleteClick);
    connectReported(ui->BtnPrint, &QPushButton::clicked, this, m_dialogs, &TfrmNonMembers::BtnPrintClick);
    connectReported(ui->BtnClose, &QPushButton::clicked, this, m_dialogs, &TfrmNonMembers::BtnCloseClick);
    m_typed = new TypedEntries(this);
    m_typed->watch(findChildren<QLineEdit*>());
    setUpShortcuts();
    ui->sedtFirstName->setFocus();
}

// The standard keys; the captions stay as they are. Escape stays the dialog's own (it keeps typed text).
void TfrmNonMembers::setUpShortcuts()
{
    const auto onKey = [this](const QKeySequence& key, auto handler) {
        connectReported(new QShortcut(key, this), &QShortcut::activated, this, m_dialogs, handler);
    };
    onKey(QKeySequence::New, [this] { ui->BtnAdd->click(); });
    onKey(QKeySequence::Save, [this] { ui->BtnSave->click(); });
    onKey(QKeySequence(Qt::Key_Delete), [this] { ui->BtnDelete->click(); });
    onKey(QKeySequence(Qt::Key_F6), [this] { ui->LBMembers->setFocus(Qt::ShortcutFocusReason); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { ui->LBMembers->setFocus(Qt::ShortcutFocusReason); });
}

bool TfrmNonMembers::settleTypedEntries()
{
    return m_typed->settle(m_dialogs, UnsavedEntries, [this] { BtnSaveClick(); });
}

void TfrmNonMembers::closeEvent(QCloseEvent* event)
{
    if (!settleTypedEntries()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

TfrmNonMembers::~TfrmNonMembers() = default;

void TfrmNonMembers::oncreate()
{
    CurrentNonMemberID = 0;
    PrepareListBox();
}

// The lines are read as the list shows them, by name from the table's name index (with the ID after
// the names, the order in which the index holds equal names).
void TfrmNonMembers::PrepareListBox()
{
    DM.FDGetMembers.setSql(ListNonMembers);
    m_list->list();
}

// Another desk's change, or a list the server could not give when the window opened: the list is made
// again with the non-member shown still highlighted and the list scrolled where it was, and the
// non-member in the boxes follows. Not while a box of this window waits for an answer: its step goes on
// with the lines it knew, and the list follows once the box is answered.
bool TfrmNonMembers::listAgainKeepingPlace()
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this)
        return false;
    const int scrolled = ui->LBMembers->verticalScrollBar()->value();
    PrepareListBox();
    ui->LBMembers->verticalScrollBar()->setValue(scrolled);
    m_shownLine = QPersistentModelIndex();
    if (CurrentNonMemberID != 0 && m_list->rowCount() > 0) {
        const QModelIndexList found =
            m_list->match(m_list->index(0), Qt::DisplayRole, QStringLiteral("%1 ").arg(CurrentNonMemberID), 1,
                          Qt::MatchStartsWith | Qt::MatchWrap);
        if (!found.isEmpty()) {
            m_shownLine = found.constFirst();
            ui->LBMembers->highlight(m_shownLine);
            ui->LBMembers->verticalScrollBar()->setValue(scrolled);
        }
    }
    followShownNonMember();
    return true;
}

// The non-member in the boxes, changed or deleted at another desk: shown as stored now when nothing was
// typed over it, otherwise told on the line under the boxes before more is typed (Save asks then), the
// typed text kept.
void TfrmNonMembers::followShownNonMember()
{
    if (CurrentNonMemberID == 0 || m_loaded.isEmpty())
        return;
    const RollRecord stored = DM.roll.loadNonMember(CurrentNonMemberID);
    if (!stored.isEmpty() && stored.sameIn(m_loaded, m_loaded.names()))
        return;
    if (!stored.isEmpty() && !m_typed->any()) {
        showRecord(stored);
        return;
    }
    ui->sLabelOtherDesk->setText(stored.isEmpty()
                                     ? QStringLiteral("This non-member was deleted at another desk.")
                                     : QStringLiteral("This non-member was changed at another desk."));
}

void TfrmNonMembers::GetRecord(int IDNumber)
{
    showRecord(DM.roll.loadNonMember(IDNumber));
    SetButtons(true);
}

// A non-member not found leaves the boxes as they are; a save then tells that it was deleted.
void TfrmNonMembers::showRecord(const RollRecord& row)
{
    m_loaded = row;
    ui->sLabelOtherDesk->clear();
    if (row.isEmpty()) {
        m_typed->forget();
        return;
    }
    ui->sedtLastName->setText(row.text(QStringLiteral("Last")));
    ui->sedtFirstName->setText(row.text(QStringLiteral("First")));
    ui->sedtAddress->setText(row.text(QStringLiteral("Address")));
    ui->sEdtTown->setText(row.text(QStringLiteral("Town")));
    ui->sedtState->setText(row.text(QStringLiteral("State")));
    ui->sedtZipCode->setText(row.text(QStringLiteral("Zip")));
    ui->sEdtCompany->setText(row.text(QStringLiteral("Company")));
    m_typed->forget();
}

void TfrmNonMembers::SetButtons(bool Flag)
{
    ui->BtnSave->setEnabled(Flag);
    ui->BtnDelete->setEnabled(Flag);
    ui->BtnAdd->setEnabled(!Flag);
}

void TfrmNonMembers::ClearFields()
{
    for (QLineEdit* box : {ui->sedtLastName, ui->sedtFirstName, ui->sedtAddress, ui->sEdtTown, ui->sedtState,
                           ui->sedtZipCode, ui->sEdtCompany})
        box->clear();
    CurrentNonMemberID = 0;
    m_typed->forget();
    ui->sLabelOtherDesk->clear();
    m_shownLine = QPersistentModelIndex();
    PrepareListBox();
}

void TfrmNonMembers::onNonMemberClick()
{
    const std::optional<int> id = SecondaryWindow::selectedLineId(*ui->LBMembers);
    if (!id)
        return;
    const QPersistentModelIndex chosenLine(ui->LBMembers->currentIndex());
    if (!settleTypedEntries()) {
        ui->LBMembers->highlight(m_shownLine);
        return;
    }
    // Read before anything changes: when that fails, the boxes, CurrentNonMemberID and the highlighted
    // line stay on the non-member shown, which Save and Delete act on.
    RollRecord row;
    try {
        row = DM.roll.loadNonMember(*id);
    } catch (...) {
        highlightShownLine();
        throw;
    }
    if (row.isEmpty()) {
        highlightShownLine();
        m_dialogs.plain(GoneWhenPicked);
        return;
    }
    CurrentNonMemberID = *id;
    m_shownLine = chosenLine;
    showRecord(row);
    SetButtons(true);
    // A click goes on to the boxes; keys typed into the list stay in the list.
    if (!ui->LBMembers->choseByKeyboard())
        ui->sedtLastName->setFocus();
}

void TfrmNonMembers::highlightShownLine()
{
    ui->LBMembers->highlight(CurrentNonMemberID != 0 ? m_shownLine : QPersistentModelIndex());
}

// Add disables itself: the focus goes to a box, never on to a button that would write.
void TfrmNonMembers::BtnAddClick()
{
    ClearFields();
    CurrentNonMemberID = 0;
    SetButtons(true);
    ui->sedtLastName->setFocus();
}

// When nothing was stored, what the user typed stays so it can be corrected and saved again.
void TfrmNonMembers::BtnSaveClick()
{
    NonMemberEntries entries;
    entries.last = ui->sedtLastName->text();
    entries.first = ui->sedtFirstName->text();
    entries.address = ui->sedtAddress->text();
    entries.town = ui->sEdtTown->text();
    entries.state = ui->sedtState->text();
    entries.zip = ui->sedtZipCode->text();
    entries.company = ui->sEdtCompany->text();
    if (CurrentNonMemberID == 0) {
        const MembershipRoll::Outcome added = DM.roll.addNonMember(entries);
        if (!added.done()) {
            m_dialogs.plain(ErrorPrefix + added.error);
            return;
        }
    } else if (changeLoaded(ChangedElsewhere, DeletedElsewhere, [&](const RollRecord& loaded) {
                   return DM.roll.saveNonMember(CurrentNonMemberID, loaded, entries);
               }) != MembershipRoll::Outcome::Kind::Done) {
        return;
    }
    ClearFields();
    SetButtons(false);
}

// Two desks may have the same non-member open: a change is made only over the row as this window
// loaded it. When another desk changed it since, the question says so: Yes changes the row as it
// stands now, No shows that row, Cancel leaves everything as it is. Gives how the change ended.
MembershipRoll::Outcome::Kind
TfrmNonMembers::changeLoaded(const QString& question, const QString& deleted,
                             const std::function<MembershipRoll::Outcome(const RollRecord&)>& change)
{
    RollRecord loaded = m_loaded;
    for (;;) {
        MembershipRoll::Outcome outcome = change(loaded);
        switch (outcome.kind) {
        case MembershipRoll::Outcome::Kind::Done:
            return outcome.kind;
        case MembershipRoll::Outcome::Kind::Failed:
            m_dialogs.plain(ErrorPrefix + outcome.error);
            return outcome.kind;
        case MembershipRoll::Outcome::Kind::DeletedElsewhere:
            m_dialogs.plain(deleted);
            return outcome.kind;
        case MembershipRoll::Outcome::Kind::ChangedElsewhere:
            break;
        }
        const BoxButton answer = m_dialogs.showMessage(BoxKind::Question, question,
                                                       BoxButton::Yes | BoxButton::No | BoxButton::Cancel);
        if (answer == BoxButton::No)
            showRecord(outcome.stored);
        if (answer != BoxButton::Yes)
            return outcome.kind;
        loaded = std::move(outcome.stored);
    }
}

void TfrmNonMembers::BtnDeleteClick()
{
    if (CurrentNonMemberID == 0) {
        m_dialogs.plain(QStringLiteral("Warning: You must select a NONMEMBER prior to deleting them!"));
        ui->sedtLastName->setFocus();
        return;
    }
    if (!m_dialogs.confirm(QStringLiteral("Do you want to DELETE the current NONMEMBER ?")))
        return;
    // A row another desk removed first is no deletion of this one: the user is told, and the list
    // reloaded below shows it gone. One changed there since it was shown is deleted only when the user
    // says so again.
    const MembershipRoll::Outcome::Kind ended =
        changeLoaded(ChangedBeforeDeletion, AlreadyDeleted, [&](const RollRecord& loaded) {
            return DM.roll.deleteNonMember(CurrentNonMemberID, loaded);
        });
    if (ended == MembershipRoll::Outcome::Kind::ChangedElsewhere)
        return;
    PrepareListBox();
    ClearFields();
    SetButtons(false);
}

void TfrmNonMembers::BtnPrintClick()
{
    DM.FDNonMembers.close();
    DM.FDNonMembers.open();
    DM.frxNonMembers.ShowReport(m_dialogs);
}

void TfrmNonMembers::BtnCloseClick()
{
    close();
}
