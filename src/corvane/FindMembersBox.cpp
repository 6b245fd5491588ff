/*
 * A modeless find dialog. Each edit of the text reruns findMembers and refills the list with at
 * most ShownMembers rows. Each row stores its flag in a hidden role of the ID column. Enter or
 * activating a row records the current member, emits memberPicked and closes the box. The event
 * filter sends navigation keys to the list so the focus stays in the text.
 */
#include "corvane/FindMembersBox.h"

#include "database/Connection.h"
#include "database/MemberFind.h"
#include "gui/ConnectReported.h"

#include "ui_FindMembersBox.h"

#include <QKeyEvent>

namespace {

constexpr int IdColumn = 0;
// Keeping the flag in the item lets pickCurrent read it without asking the database again.
constexpr int FlaggedRole = Qt::UserRole;

} // namespace

FindMembersBox::FindMembersBox(Connection& connection, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FindMembersBox>()), m_connection(connection),
      m_dialogs(dialogs)
{
    ui->setupUi(this);
    setModal(false);
    ui->edtFind->installEventFilter(this);
    // Seven widths for eight columns, so the e-mail column keeps its default width.
    const int widths[] = {50, 100, 90, 140, 100, 70, 100};
    for (int column = 0; column < int(std::size(widths)); ++column)
        ui->LVFound->setColumnWidth(column, widths[column]);
    connectReported(ui->edtFind, &QLineEdit::textChanged, this, m_dialogs, &FindMembersBox::search);
    connectReported(ui->edtFind, &QLineEdit::returnPressed, this, m_dialogs, &FindMembersBox::pickCurrent);
    connectReported(ui->LVFound, &QTreeWidget::itemActivated, this, m_dialogs, &FindMembersBox::pickCurrent);
}

FindMembersBox::~FindMembersBox() = default;

void FindMembersBox::start()
{
    show();
    raise();
    activateWindow();
    ui->edtFind->setFocus();
    ui->edtFind->selectAll();
}

void FindMembersBox::search()
{
    // -1 means the index question has not been asked yet, so it is asked only on the first search
    // of the box.
    if (m_indexed < 0)
        m_indexed = findIsIndexed(m_connection) ? 1 : 0;
    const FoundMembers found = findMembers(m_connection, ui->edtFind->text(), ShownMembers);
    ui->LVFound->clear();
    QList<QTreeWidgetItem*> items;
    for (const FoundMember& member : found.members) {
        auto* item = new QTreeWidgetItem(QStringList{QString::number(member.id), member.lastName,
                                                     member.firstName, member.address, member.town,
                                                     member.company, member.phone, member.email});
        item->setData(IdColumn, FlaggedRole, member.flagged);
        items.append(item);
    }
    ui->LVFound->addTopLevelItems(items);
    // Making the first row current lets Enter pick it when the arrows were never used.
    if (!items.isEmpty())
        ui->LVFound->setCurrentItem(items.first());

    QString note;
    if (ui->edtFind->text().trimmed().isEmpty())
        note = QString();
    else if (found.members.isEmpty())
        note = QStringLiteral("No member holds this text.");
    else if (found.more)
        note =
            QStringLiteral("The first %1 members found by name; type more to find fewer.").arg(ShownMembers);
    else
        note = found.members.size() == 1 ? QStringLiteral("1 member found.")
                                         : QStringLiteral("%1 members found.").arg(found.members.size());
    // The unindexed note is appended even to an empty note; the trim below removes the leading
    // space that leaves.
    if (m_indexed == 0)
        note += u' ' + unindexedFindNote(m_connection);
    ui->lblFindNote->setText(note.trimmed());
}

void FindMembersBox::pickCurrent()
{
    const QTreeWidgetItem* item = ui->LVFound->currentItem();
    if (!item)
        return;
    // The ID is read back from the text of its column.
    m_pickedId = item->text(IdColumn).toInt();
    m_pickedFlagged = item->data(IdColumn, FlaggedRole).toBool();
    emit memberPicked();
    // close hides the box, and start can show it again.
    close();
}

bool FindMembersBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edtFind && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The list moves, the focus stays in the text.
            QKeyEvent moved(QEvent::KeyPress, key->key(), key->modifiers());
            // A copy of the key is delivered synchronously to the list. Returning true keeps the
            // text field from acting on it as well, for example by moving its cursor.
            QCoreApplication::sendEvent(ui->LVFound, &moved);
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
