#include "gui/ListBox.h"

#include <QStyledItemDelegate>

namespace {

class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
    }

private:
    int m_height;
};

} // namespace

void setLineHeight(QAbstractItemView& view, int pixels)
{
    view.setItemDelegate(new FixedHeightDelegate(pixels, &view));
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
    if (!selectedAfter.isEmpty() && (currentItem() != before || selectedAfter != selectedBefore))
        emit lineChosen();
}
