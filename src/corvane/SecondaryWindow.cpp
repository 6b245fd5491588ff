/*
 * Holds the helpers the secondary windows share: a frame with only the listed title-bar hints and
 * 32-pixel button icons. An event filter keeps Escape from closing a window while a box holds
 * typed text. The leading ID of a line is read back from either a list widget or an item view's
 * selection.
 */
#include "corvane/SecondaryWindow.h"

#include "core/Errors.h"
#include "gui/EchoedValue.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Sees the keys that the focused control leaves to the window.
class TypedTextKeeper : public QObject
{
public:
    explicit TypedTextKeeper(QDialog& window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Swallowing the key press keeps the dialog from closing. isModified holds only for text
        // the user edited, so text the program set does not block Escape.
        if (watched == &m_window && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) && holdsTypedText())
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool holdsTypedText() const
    {
        const QList<QLineEdit*> boxes = m_window.findChildren<QLineEdit*>();
        return std::any_of(boxes.begin(), boxes.end(),
                           [](const QLineEdit* box) { return box->isModified() && !box->text().isEmpty(); });
    }

    QDialog& m_window;
};

} // namespace

void SecondaryWindow::setFrame(QDialog& window, bool withMinMaxBoxes)
{
    // CustomizeWindowHint limits the title bar to the hints listed here.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (withMinMaxBoxes)
        flags |= Qt::WindowMinMaxButtonsHint;
    window.setWindowFlags(flags);
    window.setSizeGripEnabled(true);
}

void SecondaryWindow::setButtonImage(QPushButton* button, const QIcon& icon)
{
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
}

void SecondaryWindow::keepTypedText(QDialog& window)
{
    window.installEventFilter(new TypedTextKeeper(window));
}

namespace {

std::optional<int> lineId(const QString& line)
{
    // With no blank, indexOf gives -1 and left takes the whole line: "42 Smith John" and "42" both
    // give 42.
    const QString token = line.left(line.indexOf(QLatin1Char(' ')));
    bool ok = false;
    const int id = token.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(echoedValue(token)));
    return id;
}

} // namespace

std::optional<int> SecondaryWindow::selectedLineId(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return lineId(selected.constFirst()->text());
}

std::optional<int> SecondaryWindow::selectedLineId(const QAbstractItemView& list)
{
    // A view without a selection model counts as having nothing selected.
    const QModelIndexList selected =
        list.selectionModel() ? list.selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return std::nullopt;
    return lineId(selected.constFirst().data().toString());
}
