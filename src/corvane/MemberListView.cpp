#include "corvane/MemberListView.h"

#include <QKeyEvent>

MemberListView::MemberListView(QWidget* parent) : QListView(parent)
{
    connect(this, &QAbstractItemView::clicked, this, &MemberListView::lineChosen);
}

void MemberListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex() != before && selectionModel() && selectionModel()->hasSelection())
        emit lineChosen();
}
