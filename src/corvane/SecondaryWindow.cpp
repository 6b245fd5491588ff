#include "corvane/SecondaryWindow.h"

#include "core/Errors.h"

#include <QListWidget>
#include <QPushButton>

void SecondaryWindow::setFrame(QDialog& window, bool withMinMaxBoxes)
{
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

std::optional<int> SecondaryWindow::selectedLineId(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const QString line = selected.constFirst()->text();
    const QString token = line.left(line.indexOf(QLatin1Char(' ')));
    bool ok = false;
    const int id = token.toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(token));
    return id;
}
