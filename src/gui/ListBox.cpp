/*
 * Gives a view fixed-height lines through a LineDelegate, and builds the list box that reports a
 * chosen line on a click or a keyboard move.
 */
#include "gui/ListBox.h"

#include "gui/LineDelegate.h"

void setLineHeight(QAbstractItemView& view, int pixels)
{
    // Parented to the view so it is deleted with it; watch drops the kept layouts when the view's
    // style or font changes.
    auto* delegate = new LineDelegate(pixels, &view);
    delegate->watch(&view);
    view.setItemDelegate(delegate);
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setLineHeight(*this, 13);
    connect(this, &QListWidget::itemClicked, this, &ListBox::lineChosen);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const QListWidgetItem* before = currentItem();
    const QList<QListWidgetItem*> selectedBefore = selectedItems();
    QListWidget::keyPressEvent(event);
    const QList<QListWidgetItem*> selectedAfter = selectedItems();
    // Compares the current line and the selection before and after the base handler, so a key that
    // changes neither stays silent.
    if (!selectedAfter.isEmpty() && (currentItem() != before || selectedAfter != selectedBefore))
        emit lineChosen();
}
