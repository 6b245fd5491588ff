#include "corvane/uMainForm.h"

#include "ui_uMainForm.h"

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "core/uLib.h"
#include "corvane/Changes.h"
#include "corvane/FindMembersBox.h"
#include "corvane/MemberListModel.h"
#include "corvane/SecondaryWindows.h"
#include "corvane/WorkerStatement.h"
#include "corvane/uDataModule.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/RollChanges.h"
#include "database/RollLocation.h"
#include "database/Statements.h"
#include "gui/BoxLabels.h"
#include "gui/ConnectReported.h"
#include "gui/CurrentRowHeader.h"
#include "gui/EchoedValue.h"
#include "gui/FitText.h"
#include "gui/FitToScreen.h"
#include "gui/ImageLists.h"
#include "gui/ListBox.h"
#include "gui/TypedEntries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStringBuilder>

namespace {

const QString& NameOrder = MemberListModel::nameOrder();

// By position of the "Index By" items. Items 1 and 2 are captioned "Date Joined" and "Company" but
// list by company and by the date joined: the users know the buttons that way.
const QString IndexByOrders[] = {
    NameOrder,
    memberListOrder(MemberListOrder::Company),
    memberListOrder(MemberListOrder::JoinCor),
    memberListOrder(MemberListOrder::Zip),
    memberListOrder(MemberListOrder::Certificate),
};

const QString LoadMember = QStringLiteral("Select * from CorMaster where ID = :Param1 ");
const QString LoadDocuments = QStringLiteral("Select * from Documents where ID = :Param1");

const QString InsertDocument =
    QStringLiteral("Insert into Documents (ID, Document_Name) values (:Param1, :Param2)");
const QString DeleteDocument = QStringLiteral("Delete from Documents where DocumentID = :Param1");

const QString& CountZip00 = statementText(RollStatement::CountZip);
const QString SetAllCards = QStringLiteral("Update CorMaster set cards = :Param1");
const QString ClearStarredCards =
    QStringLiteral("Update CorMaster set cards = :Param1 where Relation = :Param2");
const QString& DuplicateCertificates = statementText(RollStatement::DuplicateCertificates);

const QString EditorErrorPrefix = QStringLiteral("Corvane Error: ");

// How soon the list looks again at another desk's change that came while a box waited for an answer.
constexpr int WhileABoxWaitsMs = 500;
// How often a look at another desk's change that failed is tried again.
constexpr int MostFailedLooks = 3;

const QString UnsavedMemberEntries = QStringLiteral("The entries you typed for this member are not saved.\n\n"
                                                    "Save: save them now.\n"
                                                    "Discard: drop them.\n"
                                                    "Cancel: go back to them, unsaved.");

const QString MemberChangedElsewhere =
    QStringLiteral("This member was changed at another desk after you opened it.\n\n"
                   "Yes: save your entries over those changes.\n"
                   "No: drop your entries and show the member as it is stored now.\n"
                   "Cancel: keep your entries on screen, unsaved.");
const QString MemberChangedBeforeDeletion =
    QStringLiteral("This member was changed at another desk after you opened it.\n\n"
                   "Yes: delete the member all the same.\n"
                   "No: show the member as it is stored now; nothing is deleted.\n"
                   "Cancel: keep your entries on screen; nothing is deleted.");
const QString MemberDeletedElsewhere = QStringLiteral(
    "Corvane Error: This member was deleted at another desk after you opened it. Nothing was saved; "
    "your entries are still on screen.");
const QString MemberAlreadyDeleted =
    QStringLiteral("Corvane Error: This member was already deleted at another desk. Nothing was recorded.");
const QString MemberGoneWhenPicked = QStringLiteral(
    "Corvane Error: This member was deleted at another desk. The member shown before stays in the editor.");
const QString DocumentOfDeletedMember =
    QStringLiteral("Corvane Error: This member was deleted at another desk. The document was not attached.");

// The roll as a message may name it: a file's path, or a server's address without its password.
QString shownRoll(const QString& dataPath)
{
    return RollLocation(dataPath).shown();
}

const QString NameCheckErrorPrefix = QStringLiteral("CORVANE Error: ");

// Documents grid columns, as the documents query gives them.
constexpr int DocumentIdColumn = 0;
constexpr int DocumentNameColumn = 2;
// The longest path the Documents table keeps.
constexpr int DocumentPathLength = 255;

QFont tahoma(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The check number as saved: a whole number as IsWholeNumber accepts it, anything else 0. A whole
// number beyond 32 bits cannot be saved and raises an error before anything is written.
qint32 checkNumberValue(const QString& text)
{
    if (!IsWholeNumber(text))
        return 0;
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(echoedValue(text)));
    return value;
}

} // namespace

TfrmMainForm::TfrmMainForm(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmMainForm>()), DM(dm), m_dialogs(dialogs)
{
    ui->setupUi(this);
    setFixedSize(size());
    const bool fitted = !parent && fitToScreen(*this);
    giveBoxesTheirLabels(*this);

    m_members = new MemberListModel(DM.FDConnection, DM.FDGetMembers, this);
    m_members->useCountAhead(std::move(DM.rollCountAhead));
    m_members->listenTo(DM.roll);
    ui->LBMembers->setModel(m_members);

    applyFonts();
    setLineHeight(*ui->LBMembers, 13);
    setIcons();
    setUpStatusBar();
    setUpDocumentGrid();

    const QList<QAbstractButton*> indexBy = {ui->RGItemName, ui->RGItemDateJoined, ui->RGItemCompany,
                                             ui->RGItemZipCode, ui->RGItemCertificate};
    for (int position = 0; position < indexBy.size(); ++position)
        ui->RGButtons->setId(indexBy[position], position);
    connectReported(ui->RGButtons, &QButtonGroup::idClicked, this, m_dialogs, &TfrmMainForm::OnRGClick);
    connectReported(ui->LBMembers, &MemberListView::lineChosen, this, m_dialogs,
                    &TfrmMainForm::OnMembersClick);

    connectReported(ui->BtnAdd, &QAbstractButton::clicked, this, m_dialogs, &TfrmMainForm::BtnAddClick);
    connectReported(ui->BtnSave, &QAbstractButton::clicked, this, m_dialogs, &TfrmMainForm::BtnSaveClick);
    connectReported(ui->BtnCancel, &QAbstractButton::clicked, this, m_dialogs, &TfrmMainForm::BtnCancelClick);
    connectReported(ui->BtnDelete, &QAbstractButton::clicked, this, m_dialogs, &TfrmMainForm::BtnDeleteClick);
    connectReported(ui->BtnAddDocument, &QAbstractButton::clicked, this, m_dialogs,
                    &TfrmMainForm::BtnAddDocumentClick);
    connectReported(ui->BtnRemoveDocument, &QAbstractButton::clicked, this, m_dialogs,
                    &TfrmMainForm::BtnRemoveDocumentClick);
    connectReported(ui->Btn00517, &QAbstractButton::clicked, this, m_dialogs, &TfrmMainForm::Btn00517Click);
    connectReported(ui->BtnAllNames, &QAbstractButton::clicked, this, m_dialogs,
                    &TfrmMainForm::BtnAllNamesClick);
    connectReported(ui->BtnCancelNames, &QAbstractButton::clicked, this, m_dialogs,
                    &TfrmMainForm::BtnCancelNamesClick);
    connectReported(ui->BtnDuplicates, &QAbstractButton::clicked, this, m_dialogs,
                    &TfrmMainForm::BtnDuplicatesClick);
    connectReported(ui->BtnClose, &QAbstractButton::clicked, this, m_dialogs, &TfrmMainForm::BtnCloseClick);
    connectReported(ui->BtnNonMembers, &QAbstractButton::clicked, this, m_dialogs,
                    [this] { openNonMembersWindow(DM, m_dialogs, this); });
    connectReported(ui->ViewDeleteButton, &QAbstractButton::clicked, this, m_dialogs,
                    [this] { openDeletedMembersWindow(DM, m_dialogs, this); });
    connectReported(ui->BtnPrint, &QAbstractButton::clicked, this, m_dialogs,
                    [this] { openPrintReportsWindow(DM, m_dialogs, this); });

    connect(m_members, &MemberListModel::linesUnreadable, this, [this](const QString& reason) {
        // A damaged file's reason names the file and the way out already.
        const QString named =
            reason.contains(DM.FDConnection.databasePath())
                ? reason
                : QStringLiteral("\"%1\": %2").arg(shownRoll(DM.FDConnection.databasePath()), reason);
        m_dialogs.plain(
            EditorErrorPrefix +
            QStringLiteral("Part of the member list cannot be read (those lines show as \"%1\"; the "
                           "rest of the roll can be used). %2")
                .arg(MemberListModel::unreadableLine(), named));
    });
    m_typed = new TypedEntries(this);
    QList<QLineEdit*> entries = ui->MemberPanel->findChildren<QLineEdit*>();
    entries += ui->BenPanel->findChildren<QLineEdit*>();
    entries.append(ui->sDeleteReason);
    m_typed->watch(entries);
    setUpShortcuts();
    auto* find = new QShortcut(QKeySequence::Find, this);
    connectReported(find, &QShortcut::activated, this, m_dialogs, &TfrmMainForm::openFindBox);

    Timer1.setInterval(1000);
    connectReported(&Timer1, &QTimer::timeout, this, m_dialogs, &TfrmMainForm::OnTimer);
    Timer1.start();
    m_otherDesks.setSingleShot(true);
    connect(&m_otherDesks, &QTimer::timeout, this, &TfrmMainForm::followOtherDesks);
    connect(&DM.otherDesks, &RollChanges::changedElsewhere, this, &TfrmMainForm::noteOtherDesksChange);

    fitCaptions(*this);
    if (!fitted)
        centreOnScreen();
}

TfrmMainForm::~TfrmMainForm() = default;

void TfrmMainForm::applyFonts()
{
    setFont(tahoma(11, false));
    for (QLabel* label : findChildren<QLabel*>())
        label->setFont(tahoma(13, true));
    for (QWidget* large : {ui->BtnAdd, ui->BtnSave, ui->BtnCancel, ui->BtnDelete, ui->BtnPrint, ui->BtnClose})
        large->setFont(tahoma(13, true));
    for (QWidget* small :
         std::initializer_list<QWidget*>{ui->BtnDuplicates, ui->Btn00517, ui->BtnNonMembers, ui->BtnAllNames,
                                         ui->BtnCancelNames, ui->ViewDeleteButton, ui->BtnAddDocument,
                                         ui->BtnRemoveDocument, ui->RGNames, ui->RGNamesOff, ui->RGNamesOn})
        small->setFont(tahoma(11, true));
}

void TfrmMainForm::setIcons()
{
    const std::pair<GlassButton*, int> large[] = {
        {ui->BtnAdd, ImageLists::AddImage},       {ui->BtnSave, ImageLists::SaveImage},
        {ui->BtnCancel, ImageLists::CancelImage}, {ui->BtnDelete, ImageLists::DeleteImage},
        {ui->BtnPrint, ImageLists::PrintImage},   {ui->BtnClose, ImageLists::CloseImage},
    };
    for (const auto& [button, index] : large)
        button->setIcon(DM.ImageList.value(index));

    const std::pair<GlassButton*, int> small[] = {
        {ui->BtnDuplicates, ImageLists::ToolImage},
        {ui->Btn00517, ImageLists::ToolImage},
        {ui->BtnNonMembers, ImageLists::ToolImage},
        {ui->BtnAllNames, ImageLists::ToolImage},
        {ui->BtnCancelNames, ImageLists::ToolImage},
        {ui->ViewDeleteButton, ImageLists::ToolImage},
        {ui->BtnAddDocument, ImageLists::AddDocumentImage},
        {ui->BtnRemoveDocument, ImageLists::RemoveDocumentImage},
    };
    for (const auto& [button, index] : small) {
        button->setIconSize(QSize(16, 16));
        button->setIcon(DM.SmallImageLIst.value(index));
    }
}

void TfrmMainForm::setUpStatusBar()
{
    constexpr int panelWidths[] = {700, 250};
    ui->StatusBar->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    for (int panel = 0; panel < 2; ++panel) {
        auto* label = new QLabel(ui->StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setFont(tahoma(11, false));
        label->setFixedWidth(panelWidths[panel]);
        label->setAlignment((panel == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        ui->StatusBar->addWidget(label);
        m_statusPanels[panel] = label;
    }
}

void TfrmMainForm::setUpDocumentGrid()
{
    QTableView* grid = ui->rDBDocumentGrid;
    grid->setModel(&DM.DSDocuments);
    // A path too long for its column loses its folders, never the file's name.
    grid->setTextElideMode(Qt::ElideLeft);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setFont(tahoma(11, false));
    titles->setSectionsClickable(true);
    titles->setHighlightSections(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(true);
    (new CurrentRowHeader(*grid))->setDefaultSectionSize(18);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

void TfrmMainForm::centreOnScreen()
{
    if (parentWidget())
        return;
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
}

bool TfrmMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->rDBDocumentGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            runReported(m_dialogs, [this] { deleteCurrentDocumentRow(); });
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            runReported(m_dialogs, [this] { OnDblClick(); });
            return true;
        }
    }
    // A double-click anywhere in the grid opens the document of the current row.
    if (watched == ui->rDBDocumentGrid->viewport() && event->type() == QEvent::MouseButtonDblClick)
        runReported(m_dialogs, [this] { OnDblClick(); });
    return QWidget::eventFilter(watched, event);
}

// The standard keys of the editor; the captions stay as they are.
void TfrmMainForm::setUpShortcuts()
{
    const auto onKeys = [this](const QList<QKeySequence>& keys, auto handler) {
        for (const QKeySequence& key : keys)
            connectReported(new QShortcut(key, this), &QShortcut::activated, this, m_dialogs, handler);
    };
    onKeys({QKeySequence::New}, [this] { ui->BtnAdd->click(); });
    onKeys({QKeySequence::Save}, [this] { ui->BtnSave->click(); });
    onKeys({QKeySequence(Qt::Key_Escape)}, &TfrmMainForm::cancelByKey);
    onKeys({QKeySequence(Qt::Key_Delete)}, &TfrmMainForm::deleteByKey);
    onKeys({QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_L)},
           [this] { ui->LBMembers->setFocus(Qt::ShortcutFocusReason); });
}

// Escape leaves the editor as Cancel does, but never drops typed entries without asking.
void TfrmMainForm::cancelByKey()
{
    if (!ui->BtnCancel->isEnabled() || !settleTypedEntries())
        return;
    if (ui->BtnCancel->isEnabled())
        ui->BtnCancel->click();
}

// The Delete key deletes the member; in the documents grid it does nothing (Ctrl+Delete is the grid's).
void TfrmMainForm::deleteByKey()
{
    if (focusWidget() != ui->rDBDocumentGrid)
        ui->BtnDelete->click();
}

bool TfrmMainForm::settleTypedEntries()
{
    return m_typed->settle(m_dialogs, UnsavedMemberEntries, [this] { BtnSaveClick(); });
}

void TfrmMainForm::closeEvent(QCloseEvent* event)
{
    if (!settleTypedEntries()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMainForm::setPanelsEnabled(bool enabled)
{
    ui->MemberPanel->setEnabled(enabled);
    ui->BenPanel->setEnabled(enabled);
}

// ---- Member list and display

void TfrmMainForm::OnCreate()
{
    CurrentMemberID = 0;
    m_versionText = QStringLiteral("Version ") + GetAppVersion();
    m_statusPanels[0]->setText(m_versionText);
    PrepareListBox(NameOrder);
    PrepareDocuments();
    setPanelsEnabled(false);
    SetButtons(false);
}

void TfrmMainForm::PrepareListBox(const QString& OrderStr)
{
    m_members->list(OrderStr);
    showCardCount();
}

// After a change of this window the list by name follows it instead of listing the whole roll again.
void TfrmMainForm::relistByName()
{
    m_members->listByName();
    ui->LBMembers->selectionModel()->clear();
    showCardCount();
}

// Another desk changed the members: followed on the next turn of the event loop, once for all the
// changes told by then. The member in the editor is read again only when it may be the one changed.
void TfrmMainForm::noteOtherDesksChange(const QString& table, qint64 id)
{
    if (!table.isEmpty() && table != u"cormaster")
        return;
    m_shownMemberChangedElsewhere = m_shownMemberChangedElsewhere || id == 0 || id == CurrentMemberID;
    m_failedLooks = 0;
    if (!m_otherDesks.isActive())
        m_otherDesks.start(0);
}

// Another desk's save or deletion shows in the list: listed again in its order, with the member shown
// still highlighted and the list scrolled where it was. Not while a box waits for an answer (its step
// goes on with the lines it knew; the list follows once the box is answered); a failure says nothing
// here, the next step the user takes tells it.
void TfrmMainForm::followOtherDesks()
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this) {
        m_otherDesks.start(WhileABoxWaitsMs);
        return;
    }
    const bool shownMember = std::exchange(m_shownMemberChangedElsewhere, false);
    try {
        if (!m_members->changedElsewhere())
            return;
        const int scrolled = ui->LBMembers->verticalScrollBar()->value();
        const bool shown = m_shownLine.isValid() &&
                           ui->LBMembers->selectionModel()->isSelected(m_shownLine) && CurrentMemberID != 0;
        m_members->listAgain();
        showCardCount();
        m_shownLine = QPersistentModelIndex();
        if (shown && m_members->rowCount() > 0) {
            for (const QString& prefix : {QStringLiteral("%1 ").arg(CurrentMemberID),
                                          QStringLiteral("True - %1 ").arg(CurrentMemberID)}) {
                const QModelIndexList found = m_members->match(m_members->index(0), Qt::DisplayRole, prefix,
                                                               1, Qt::MatchStartsWith | Qt::MatchWrap);
                if (!found.isEmpty()) {
                    m_shownLine = found.constFirst();
                    ui->LBMembers->highlight(m_shownLine);
                    break;
                }
            }
        }
        ui->LBMembers->verticalScrollBar()->setValue(scrolled);
        if (shownMember)
            followShownMember();
    } catch (const std::exception&) {
        // The first statement after the server ended the program's session finds it gone, and the next
        // one connects again: tried again a few times while the roll is within reach.
        if (m_failedLooks++ < MostFailedLooks && DM.otherDesks.rollWithinReach()) {
            m_shownMemberChangedElsewhere = m_shownMemberChangedElsewhere || shownMember;
            m_otherDesks.start(WhileABoxWaitsMs);
        }
    }
}

// The member in the editor, changed or deleted at another desk: shown as stored now when nothing was
// typed over it, otherwise told in the status bar before more is typed (Save asks then), in place of
// the version until the editor shows a member again or is cleared.
void TfrmMainForm::followShownMember()
{
    if (CurrentMemberID == 0 || m_loadedMember.isEmpty())
        return;
    const RollRecord stored = DM.roll.loadMember(CurrentMemberID);
    if (!stored.isEmpty() && stored.sameIn(m_loadedMember, m_loadedMember.names()))
        return;
    if (!stored.isEmpty() && !m_typed->any()) {
        showRecord(stored);
        return;
    }
    m_statusPanels[0]->setText(stored.isEmpty() ? QStringLiteral("This member was deleted at another desk.")
                                                : QStringLiteral("This member was changed at another desk."));
}

void TfrmMainForm::endOtherDeskNotice()
{
    if (!m_versionText.isEmpty())
        m_statusPanels[0]->setText(m_versionText);
}

void TfrmMainForm::showCardCount()
{
    ui->edtCardCount->setText(QString::number(m_members->flaggedCount()));
}

void TfrmMainForm::OnRGClick()
{
    const int position = ui->RGButtons->checkedId();
    if (position < 0 || position >= int(std::size(IndexByOrders)))
        return;
    PrepareListBox(IndexByOrders[position]);
}

void TfrmMainForm::OnMembersClick()
{
    const QModelIndexList selected = ui->LBMembers->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    if (selected.first().data().toString() == MemberListModel::unreadableLine())
        return;
    // A flagged line reads "True - <ID> ...": the ID is then the third token.
    const QStringList tokens = selected.first().data().toString().split(QLatin1Char(' '));
    const QString idText = tokens.first() == QLatin1String("True") ? tokens.value(2) : tokens.first();
    bool ok = false;
    const qint32 id = idText.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(idText));
    const QPersistentModelIndex chosenLine(selected.first());
    if (!settleTypedEntries()) {
        ui->LBMembers->highlight(m_shownLine);
        return;
    }

    // The member is read before anything changes: when that fails, the editor, CurrentMemberID and the
    // highlighted line stay on the member shown, which Save and Delete act on.
    RollRecord member;
    try {
        member = DM.roll.loadMember(id);
    } catch (...) {
        highlightShownMember();
        throw;
    }
    if (member.isEmpty()) {
        highlightShownMember();
        m_dialogs.plain(MemberGoneWhenPicked);
        return;
    }
    CurrentMemberID = id;
    m_shownLine = chosenLine;
    setPanelsEnabled(true);
    showRecord(member);
    SetButtons(true);
    PrepareDocuments();
    SetButtons(true);
    // A click goes on to the editor; keys typed into the list stay in the list.
    if (!ui->LBMembers->choseByKeyboard())
        ui->sedtLastName->setFocus();
}

void TfrmMainForm::highlightShownMember()
{
    ui->LBMembers->highlight(CurrentMemberID != 0 ? m_shownLine : QPersistentModelIndex());
}

void TfrmMainForm::openFindBox()
{
    if (!m_findBox) {
        m_findBox = new FindMembersBox(DM.FDConnection, m_dialogs, this);
        m_findBox->setWindowFlag(Qt::Tool);
        connectReported(m_findBox, &FindMembersBox::memberPicked, this, m_dialogs,
                        &TfrmMainForm::pickFoundMember);
    }
    m_findBox->start();
}

// The member's line starts with the flagged prefix when flagged, then the ID and a blank, in every
// order of the list: the list seeks it by that.
void TfrmMainForm::pickFoundMember()
{
    const QString lineStart = (m_findBox->pickedFlagged() ? QStringLiteral("True - ") : QString()) +
                              QString::number(m_findBox->pickedId()) + QLatin1Char(' ');
    const QModelIndexList found = m_members->rowCount() == 0
                                      ? QModelIndexList()
                                      : m_members->match(m_members->index(0), Qt::DisplayRole, lineStart, 1,
                                                         Qt::MatchStartsWith | Qt::MatchWrap);
    if (found.isEmpty()) {
        m_dialogs.information(
            QStringLiteral("Member %1 is no longer on the roll: another desk has changed it "
                           "since it was found. Find the member again.")
                .arg(m_findBox->pickedId()));
        return;
    }
    activateWindow();
    ui->LBMembers->selectionModel()->setCurrentIndex(found.first(), QItemSelectionModel::ClearAndSelect);
    ui->LBMembers->scrollTo(found.first(), QAbstractItemView::PositionAtCenter);
    OnMembersClick();
}

void TfrmMainForm::GetRecord(qint32 IDNumber)
{
    showRecord(DM.roll.loadMember(IDNumber));
    SetButtons(true);
}

// A member not found leaves the boxes as they are; a save then tells that it was deleted.
void TfrmMainForm::showRecord(const RollRecord& member)
{
    m_loadedMember = member;
    endOtherDeskNotice();
    if (member.isEmpty()) {
        m_typed->forget();
        return;
    }
    const auto text = [&member](const char* column) { return member.text(QLatin1String(column)); };
    ui->sedtLastName->setText(text("LastName"));
    ui->sedtFirstName->setText(text("Firstname"));
    ui->sedtAddress->setText(text("Address"));
    ui->sEdtTown->setText(text("Town"));
    ui->sedtState->setText(text("State"));
    ui->sedtZipCode->setText(text("Zip"));
    ui->sEdtCompany->setText(text("Company"));
    ui->sEdtStatus->setText(text("Status"));
    ui->sedtDOB->setValue(member.value(QStringLiteral("DOB")));
    ui->sEdtJoinedOFD->setValue(member.value(QStringLiteral("Joined")));
    ui->sEdtJoinCor->setValue(member.value(QStringLiteral("JoinCor")));
    ui->sEdtMemberNumber->setText(text("MemberNumber"));
    ui->sEdtRelation->setText(text("Relation"));
    ui->sEdtCheckNumber->setText(text("Checknumber"));
    ui->sedtBenLastName->setText(text("Benlast"));
    ui->sedtBenFIrstName->setText(text("Benfirst"));
    ui->sedtBenAddress->setText(text("BenAddress"));
    ui->sEdtBenTown->setText(text("BenTown"));
    ui->sEdtBenState->setText(text("BenState"));
    ui->sEdtBenZipCode->setText(text("BenZip"));
    ui->sedtBenTelephone->setText(text("Phone"));
    ui->sedtEmail->setText(text("EmailAddress"));
    ui->sEdtNotes->setText(text("GeneralNotes"));
    m_typed->forget();
}

void TfrmMainForm::SetButtons(bool Flag)
{
    ui->BtnSave->setEnabled(Flag);
    ui->BtnCancel->setEnabled(Flag);
    ui->BtnDelete->setEnabled(Flag);
    ui->BtnAdd->setEnabled(!Flag);
    ui->BtnAddDocument->setEnabled(Flag);
    ui->BtnRemoveDocument->setEnabled(Flag);
    // A control that was disabled under the focus (a box of the emptied editor) leaves the keyboard
    // with nothing: the list takes it, to go on from there.
    const QWidget* focused = focusWidget();
    if (!focused || !focused->isEnabled())
        ui->LBMembers->setFocus();
}

void TfrmMainForm::PrepareDocuments()
{
    if (CurrentMemberID <= 0) {
        ui->sLabelDocuments->setText(QStringLiteral("Documents Located: 0"));
        return;
    }
    Query& documents = DM.FDGetDocuments;
    QString failure;
    try {
        documents.setSql(LoadDocuments);
        documents.bindInteger(QStringLiteral("Param1"), CurrentMemberID);
        documents.open();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The grid must learn of the new rows before anything can repaint it.
    DM.DSDocuments.refresh();
    if (!failure.isNull())
        m_dialogs.plain(EditorErrorPrefix + failure);
    ui->sLabelDocuments->setText(QStringLiteral("Documents Located: ") +
                                 QString::number(documents.isOpen() ? documents.recordCount() : 0));
    ui->rDBDocumentGrid->setEnabled(true);
}

// ---- Editor

void TfrmMainForm::ClearFields()
{
    for (QLineEdit* box : {ui->sedtLastName, ui->sedtFirstName, ui->sedtAddress, ui->sEdtTown, ui->sedtState,
                           ui->sedtZipCode, ui->sEdtCompany, ui->sEdtStatus})
        box->clear();
    const QDateTime now = currentDateTime();
    ui->sedtDOB->setDateTime(now);
    ui->sEdtJoinedOFD->setDateTime(now);
    ui->sEdtJoinCor->setDateTime(now);
    ui->sDeleteReason->clear();
    ui->sEdtMemberNumber->clear();
    ui->sEdtRelation->clear();
    ui->sEdtCheckNumber->setText(QStringLiteral("0"));
    for (QLineEdit* box :
         {ui->sedtBenLastName, ui->sedtBenFIrstName, ui->sedtBenAddress, ui->sEdtBenTown, ui->sEdtBenState,
          ui->sEdtBenZipCode, ui->sedtBenTelephone, ui->sedtEmail, ui->sEdtNotes})
        box->clear();
    CurrentMemberID = 0;
    m_typed->forget();
    endOtherDeskNotice();
    m_shownLine = QPersistentModelIndex();
    relistByName();
    PrepareDocuments();
    ui->rDBDocumentGrid->setEnabled(false);
    setPanelsEnabled(false);
}

// Add disables itself: the focus goes to the first box, never on to a button that would write.
void TfrmMainForm::BtnAddClick()
{
    ClearFields();
    CurrentMemberID = 0;
    SetButtons(true);
    setPanelsEnabled(true);
    ui->sedtLastName->setFocus();
}

void TfrmMainForm::BtnCancelClick()
{
    ClearFields();
    SetButtons(false);
}

MemberEntries TfrmMainForm::memberEntries() const
{
    MemberEntries entries;
    entries.lastName = ui->sedtLastName->text();
    entries.firstName = ui->sedtFirstName->text();
    entries.address = ui->sedtAddress->text();
    entries.town = ui->sEdtTown->text();
    entries.state = ui->sedtState->text();
    entries.zip = ui->sedtZipCode->text();
    entries.company = ui->sEdtCompany->text();
    entries.status = ui->sEdtStatus->text();
    entries.dob = ui->sedtDOB->date();
    entries.joined = ui->sEdtJoinedOFD->date();
    entries.joinCor = ui->sEdtJoinCor->date();
    entries.memberNumber = ui->sEdtMemberNumber->text();
    entries.relation = ui->sEdtRelation->text();
    entries.checkNumber = checkNumberValue(ui->sEdtCheckNumber->text());
    entries.benLast = ui->sedtBenLastName->text();
    entries.benFirst = ui->sedtBenFIrstName->text();
    entries.benAddress = ui->sedtBenAddress->text();
    entries.benTown = ui->sEdtBenTown->text();
    entries.benState = ui->sEdtBenState->text();
    entries.benZip = ui->sEdtBenZipCode->text();
    entries.phone = ui->sedtBenTelephone->text();
    entries.email = ui->sedtEmail->text();
    entries.notes = ui->sEdtNotes->text();
    return entries;
}

// Whatever is not saved (refused, changed or deleted at another desk, another desk's lock held too
// long) stays in the editor, so nothing that was typed is lost.
void TfrmMainForm::BtnSaveClick()
{
    const MemberEntries entries = memberEntries();
    if (CurrentMemberID == 0) {
        const MembershipRoll::Outcome added = DM.roll.addMember(entries);
        if (!added.done()) {
            m_dialogs.plain(EditorErrorPrefix + added.error);
            return;
        }
    } else if (!changeLoadedMember(MemberChangedElsewhere, MemberDeletedElsewhere,
                                   [&](const RollRecord& loaded) {
                                       return DM.roll.saveMember(CurrentMemberID, loaded, entries);
                                   })) {
        return;
    }
    ClearFields();
    SetButtons(false);
}

// Runs a change of the member shown over the row as the editor loaded it. When another desk changed
// the row since, the question says so: Yes makes the change over the row as it stands now, No shows
// that row, Cancel leaves everything as it is. Gives whether the change was made.
bool TfrmMainForm::changeLoadedMember(const QString& question, const QString& deleted,
                                      const std::function<MembershipRoll::Outcome(const RollRecord&)>& change)
{
    RollRecord loaded = m_loadedMember;
    for (;;) {
        MembershipRoll::Outcome outcome = change(loaded);
        switch (outcome.kind) {
        case MembershipRoll::Outcome::Kind::Done:
            return true;
        case MembershipRoll::Outcome::Kind::Failed:
            m_dialogs.plain(EditorErrorPrefix + outcome.error);
            return false;
        case MembershipRoll::Outcome::Kind::DeletedElsewhere:
            m_dialogs.plain(deleted);
            return false;
        case MembershipRoll::Outcome::Kind::ChangedElsewhere:
            break;
        }
        const BoxButton answer = m_dialogs.showMessage(BoxKind::Question, question,
                                                       BoxButton::Yes | BoxButton::No | BoxButton::Cancel);
        if (answer == BoxButton::No)
            showRecord(outcome.stored);
        if (answer != BoxButton::Yes)
            return false;
        // Over the row as it stands now, unless it changes again before this change.
        loaded = std::move(outcome.stored);
    }
}

// ---- Deletion

void TfrmMainForm::BtnDeleteClick()
{
    if (CurrentMemberID == 0) {
        m_dialogs.plain(QStringLiteral("Warning: You must select a MEMBER prior to deleting them!"));
        ui->sedtLastName->setFocus();
        return;
    }
    if (!m_dialogs.confirm(QStringLiteral("Do you want to DELETE the current MEMBER ?")))
        return;

    ui->sDateDeleted->setDateTime(currentDateTime());
    if (ui->sDeleteReason->text().isEmpty()) {
        m_dialogs.plain(QStringLiteral("Corvane Error: Reason for Deletion must be filled!"));
        ui->sDeleteReason->setFocus();
        return;
    }
    // After a failure the editor, the reason included, stays for another try.
    if (!SetMemberDelete())
        return;
    // ClearFields lists the roll by name itself; listing it just before would only be replaced at once.
    ClearFields();
    SetButtons(false);
}

// The deletion record and the removal commit together or not at all; a member already gone at another
// desk gets no record. Gives whether the member was deleted, or found gone.
bool TfrmMainForm::SetMemberDelete()
{
    if (CurrentMemberID <= 0)
        return false;
    DeletionEntries record;
    record.lastName = ui->sedtLastName->text();
    record.firstName = ui->sedtFirstName->text();
    record.address = ui->sedtAddress->text();
    record.town = ui->sEdtTown->text();
    record.state = ui->sedtState->text();
    record.zip = ui->sedtZipCode->text();
    record.joined = ui->sEdtJoinedOFD->date();
    record.company = ui->sEdtCompany->text();
    record.joinCor = ui->sEdtJoinCor->date();
    record.reason = ui->sDeleteReason->text();
    record.deleted = currentDateTime();
    bool gone = false;
    const bool deleted =
        changeLoadedMember(MemberChangedBeforeDeletion, MemberAlreadyDeleted, [&](const RollRecord& loaded) {
            MembershipRoll::Outcome outcome = DM.roll.deleteMember(CurrentMemberID, loaded, record);
            gone = outcome.kind == MembershipRoll::Outcome::Kind::DeletedElsewhere;
            return outcome;
        });
    return deleted || gone;
}

// ---- Documents

int TfrmMainForm::currentDocumentRow() const
{
    const QModelIndex current = ui->rDBDocumentGrid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

bool TfrmMainForm::InsertDocuments(const QString& FileName)
{
    if (CurrentMemberID <= 0)
        return false;
    Query& insert = DM.FDActionQuery;
    insert.setSql(InsertDocument);
    insert.bindInteger(QStringLiteral("Param1"), CurrentMemberID);
    insert.bindText(QStringLiteral("Param2"), FileName);
    // A document of a member another desk has deleted would be recorded for nobody.
    Connection& connection = DM.FDConnection;
    bool recorded = false;
    bool memberIsThere = true;
    try {
        connection.startTransaction();
        Query member(connection, connection.forChange(LoadMember));
        member.bindInteger(QStringLiteral("Param1"), CurrentMemberID);
        member.open();
        memberIsThere = member.recordCount() > 0;
        if (memberIsThere) {
            insert.execute();
            connection.commit();
            recorded = true;
        } else {
            connection.rollback();
        }
    } catch (const std::exception& error) {
        m_dialogs.plain(EditorErrorPrefix + errorText(error));
        connection.rollback();
    }
    if (!memberIsThere)
        m_dialogs.plain(DocumentOfDeletedMember);
    PrepareDocuments();
    return recorded;
}

// The copy comes first and the row only after it: a row never names a copy that is not there.
void TfrmMainForm::BtnAddDocumentClick()
{
    if (CurrentMemberID <= 0) {
        m_dialogs.plain(QStringLiteral("Please save the new member before attaching documents."));
        return;
    }
    const QString documentsFolder = QDir::toNativeSeparators(Permissions.Documents);
    FileDialogRequest request;
    const qsizetype lastSeparator = documentsFolder.lastIndexOf(QDir::separator());
    request.initialFolder = lastSeparator >= 0 ? documentsFolder.left(lastSeparator) : QString();
    request.filters = {QStringLiteral("Files | *.*")};
    request.filterIndex = 2;
    request.fileMustExist = true;
    const std::optional<QString> chosen = m_dialogs.getOpenFileName(request);
    if (!chosen)
        return;

    const QString target = documentsFolder + QDir::separator() + QFileInfo(*chosen).fileName();
    if (target.size() > DocumentPathLength) {
        m_dialogs.plain(
            QStringLiteral("Corvane: The copy would be \"%1\", %2 characters long; the roll keeps a "
                           "document's path of at most %3. Give the file a shorter name, or choose "
                           "a shorter \"Documents\" folder in the settings. Nothing was copied.")
                .arg(target)
                .arg(target.size())
                .arg(DocumentPathLength));
        return;
    }
    if (QFileInfo::exists(target)) {
        m_dialogs.plain(QStringLiteral("Corvane: File already exists!"));
        return;
    }
    if (!QFile::copy(*chosen, target)) {
        m_dialogs.showMessage(BoxKind::Error, QStringLiteral("Corvane: Incorrect path"), BoxButton::Ok);
        return;
    }
    // An unrecorded copy would block the next attempt with "File already exists!".
    if (!InsertDocuments(target))
        QFile::remove(target);
}

void TfrmMainForm::BtnRemoveDocumentClick()
{
    const Query& documents = DM.FDGetDocuments;
    if (CurrentMemberID <= 0 || !documents.isOpen() || documents.recordCount() == 0)
        return;
    const int row = currentDocumentRow();
    const qint32 documentId = documents.value(row, DocumentIdColumn).toInt();
    const QString path = displayText(documents.value(row, DocumentNameColumn));
    if (!m_dialogs.confirm(QStringLiteral("Do you want to REMOVE the current document ") + path +
                           QLatin1Char('?')))
        return;

    Query& remove = DM.FDActionQuery;
    remove.setSql(DeleteDocument);
    remove.bindInteger(QStringLiteral("Param1"), documentId);
    if (executeInTransaction(DM.FDConnection, remove, m_dialogs, EditorErrorPrefix))
        PrepareDocuments();
}

void TfrmMainForm::OnDblClick()
{
    const Query& documents = DM.FDGetDocuments;
    if (!documents.isOpen() || documents.recordCount() == 0)
        return;
    const QString path = displayText(documents.value(currentDocumentRow(), DocumentNameColumn));
    if (QFileInfo::exists(path))
        m_dialogs.openWithShell(path);
}

void TfrmMainForm::deleteCurrentDocumentRow()
{
    const Query& documents = DM.FDGetDocuments;
    if (!documents.isOpen() || documents.recordCount() == 0)
        return;
    const int row = currentDocumentRow();
    if (m_dialogs.showMessage(BoxKind::Question, QStringLiteral("Delete record?"),
                              BoxButton::Ok | BoxButton::Cancel) != BoxButton::Ok)
        return;
    Query remove(DM.FDConnection, QStringLiteral("Delete from Documents where DocumentID = :DocumentID"));
    remove.bindInteger(QStringLiteral("DocumentID"), documents.value(row, DocumentIdColumn).toInt());
    remove.execute();
    PrepareDocuments();
}

// ---- Tools

void TfrmMainForm::Btn00517Click()
{
    // The count reads every member's ZIP code: it runs on a connection of its own while the window paints.
    Query& count = DM.FDActionQuery;
    count.setSql(CountZip00);
    count.bindText(QStringLiteral("Param1"), QStringLiteral("00"));
    m_dialogs.plain(firstTextOnWorker(count, QStringLiteral("RecCount"), this,
                                      QStringLiteral("Counting the ZIP codes ...")));
}

void TfrmMainForm::BtnAllNamesClick()
{
    // Each statement changes the whole roll: it runs on a connection of its own while the window paints.
    const QString busy = QStringLiteral("Checking all names...");
    Query& update = DM.FDActionQuery;
    update.setSql(SetAllCards);
    update.bindBoolean(QStringLiteral("Param1"), true);
    // A refused statement leaves the next to do its part; a server away would only refuse it again.
    if (executeOnWorker(update, m_dialogs, NameCheckErrorPrefix, this, busy) == WorkerOutcome::ServerAway)
        return;
    update.setSql(ClearStarredCards);
    update.bindBoolean(QStringLiteral("Param1"), false);
    update.bindText(QStringLiteral("Param2"), QStringLiteral("****"));
    if (executeOnWorker(update, m_dialogs, NameCheckErrorPrefix, this, busy) == WorkerOutcome::ServerAway)
        return;
    PrepareListBox(NameOrder);
}

void TfrmMainForm::BtnCancelNamesClick()
{
    Query& update = DM.FDActionQuery;
    update.setSql(SetAllCards);
    update.bindBoolean(QStringLiteral("Param1"), false);
    if (executeOnWorker(update, m_dialogs, NameCheckErrorPrefix, this,
                        QStringLiteral("Cancelling all names...")) == WorkerOutcome::ServerAway)
        return;
    PrepareListBox(NameOrder);
}

void TfrmMainForm::BtnDuplicatesClick()
{
    // The report reads the statement itself, page by page as they are shown, instead of holding
    // every row of the roll in the data module first.
    Query& certificates = DM.FDActionQuery;
    certificates.setSql(DuplicateCertificates);
    DM.frxDuplicates.ShowReport(m_dialogs);
}

void TfrmMainForm::BtnCloseClick()
{
    close();
}

void TfrmMainForm::OnTimer()
{
    m_statusPanels[1]->setText(clockText(currentDateTime()));
}

QString TfrmMainForm::clockText(const QDateTime& moment)
{
    return ::clockText(moment);
}
