#include "corvane/uNonMembers.h"

#include "ui_uNonMembers.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "corvane/Changes.h"
#include "corvane/MemberListView.h"
#include "corvane/NameListModel.h"
#include "corvane/SecondaryWindow.h"
#include "corvane/uDataModule.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "gui/BoxLabels.h"
#include "gui/ConnectReported.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"
#include "gui/TypedEntries.h"

#include <QCloseEvent>
#include <QShortcut>

namespace {

const QString ListNonMembers = QStringLiteral("select * from nonmembers order by last,first");
const QString LoadNonMember = QStringLiteral("Select * from nonmembers where ID = :Param1 ");
const QString DeleteNonMember = QStringLiteral("Delete from NonMembers where ID = :Param1");
const QString UpdateNonMember =
    QStringLiteral("Update NonMembers set Last = :Param1, First = :Param2, Address = :Param3, "
                   "Town = :Param4, State = :Param5, Zip = :Param6, Company = :Param7 where ID = "
                   ":Param8 ");
const QString InsertNonMember =
    QStringLiteral("Insert into NonMembers (last, first, Address, Town, State, Zip, Company)  values "
                   "(:Param1, :Param2, :Param3, :Param4, :Param5, :Param6, :Param7)");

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
const QString DeletedElsewhere = QStringLiteral(
    "SYSTEM Error: This non-member was deleted at another desk after you opened it. Nothing was saved; "
    "your entries are still on screen.");
const QString AlreadyDeleted =
    QStringLiteral("SYSTEM Error: This non-member was already deleted at another desk. Nothing was deleted.");

// The columns the boxes show and the save writes.
QVariantList savedColumnsOf(const Query& row)
{
    QVariantList values;
    if (row.recordCount() == 0)
        return values;
    for (const char* column : {"Last", "First", "Address", "Town", "State", "Zip", "Company"})
        values.append(row.value(0, QLatin1String(column)));
    return values;
}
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
    if (!m_typed->any())
        return true;
    switch (askAboutTypedEntries(m_dialogs, UnsavedEntries)) {
    case TypedEntriesChoice::Save:
        BtnSaveClick();
        return !m_typed->any();
    case TypedEntriesChoice::Discard:
        m_typed->forget();
        return true;
    case TypedEntriesChoice::Keep:
        break;
    }
    return false;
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

void TfrmNonMembers::GetRecord(int IDNumber)
{
    Query& query = DM.FDActionQuery;
    query.setSql(LoadNonMember);
    query.bindInteger(QStringLiteral("Param1"), IDNumber);
    query.open();
    m_loaded = savedColumnsOf(query);
    if (query.recordCount() > 0) {
        ui->sedtLastName->setText(query.fieldText(QStringLiteral("Last")));
        ui->sedtFirstName->setText(query.fieldText(QStringLiteral("First")));
        ui->sedtAddress->setText(query.fieldText(QStringLiteral("Address")));
        ui->sEdtTown->setText(query.fieldText(QStringLiteral("Town")));
        ui->sedtState->setText(query.fieldText(QStringLiteral("State")));
        ui->sedtZipCode->setText(query.fieldText(QStringLiteral("Zip")));
        ui->sEdtCompany->setText(query.fieldText(QStringLiteral("Company")));
    }
    m_typed->forget();
    SetButtons(true);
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
        if (m_shownLine.isValid())
            ui->LBMembers->selectionModel()->setCurrentIndex(m_shownLine,
                                                             QItemSelectionModel::ClearAndSelect);
        else
            ui->LBMembers->selectionModel()->clear();
        return;
    }
    CurrentNonMemberID = *id;
    m_shownLine = chosenLine;
    GetRecord(CurrentNonMemberID);
    SetButtons(true);
    // A click goes on to the boxes; keys typed into the list stay in the list.
    if (!ui->LBMembers->choseByKeyboard())
        ui->sedtLastName->setFocus();
}

// Add disables itself: the focus goes to a box, never on to a button that would write.
void TfrmNonMembers::BtnAddClick()
{
    ClearFields();
    CurrentNonMemberID = 0;
    SetButtons(true);
    ui->sedtLastName->setFocus();
}

void TfrmNonMembers::BtnSaveClick()
{
    Query& query = DM.FDActionQuery;
    if (CurrentNonMemberID != 0)
        query.setSql(UpdateNonMember);
    else
        query.setSql(InsertNonMember);
    query.bindText(QStringLiteral("Param1"), ui->sedtLastName->text());
    query.bindText(QStringLiteral("Param2"), ui->sedtFirstName->text());
    query.bindText(QStringLiteral("Param3"), ui->sedtAddress->text());
    query.bindText(QStringLiteral("Param4"), ui->sEdtTown->text());
    query.bindText(QStringLiteral("Param5"), ui->sedtState->text());
    query.bindText(QStringLiteral("Param6"), ui->sedtZipCode->text());
    query.bindText(QStringLiteral("Param7"), ui->sEdtCompany->text());
    if (CurrentNonMemberID > 0)
        query.bindInteger(QStringLiteral("Param8"), CurrentNonMemberID);
    // When nothing was stored, what the user typed stays so it can be corrected and saved again.
    const bool saved =
        CurrentNonMemberID != 0 ? saveOverLoaded(query) : executeReported(query, m_dialogs, ErrorPrefix);
    if (!saved)
        return;
    ClearFields();
    SetButtons(false);
}

// Two desks may have the same non-member open: the update runs only over the row as this window
// loaded it, read and written in one transaction.
bool TfrmNonMembers::saveOverLoaded(Query& save)
{
    Connection& connection = DM.FDConnection;
    for (;;) {
        QVariantList stored;
        try {
            connection.startTransaction();
            Query current(connection, LoadNonMember);
            current.bindInteger(QStringLiteral("Param1"), CurrentNonMemberID);
            current.open();
            stored = savedColumnsOf(current);
            if (!stored.isEmpty() && stored == m_loaded) {
                save.execute();
                connection.commit();
                return true;
            }
            connection.rollback();
        } catch (const std::exception& error) {
            m_dialogs.plain(ErrorPrefix + errorText(error));
            connection.rollback();
            return false;
        }
        if (stored.isEmpty()) {
            m_dialogs.plain(DeletedElsewhere);
            return false;
        }
        const BoxButton answer = m_dialogs.showMessage(BoxKind::Question, ChangedElsewhere,
                                                       BoxButton::Yes | BoxButton::No | BoxButton::Cancel);
        if (answer == BoxButton::No)
            GetRecord(CurrentNonMemberID);
        if (answer != BoxButton::Yes)
            return false;
        m_loaded = stored;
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
    Query& query = DM.FDActionQuery;
    query.setSql(DeleteNonMember);
    query.bindInteger(QStringLiteral("Param1"), CurrentNonMemberID);
    // A row another desk removed first is no deletion of this one: the user is told, and the list
    // reloaded below shows it gone.
    if (executeInTransaction(DM.FDConnection, query, m_dialogs, ErrorPrefix) && query.rowsAffected() == 0)
        m_dialogs.plain(AlreadyDeleted);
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
