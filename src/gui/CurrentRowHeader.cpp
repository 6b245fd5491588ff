/*
 * Replaces a grid's vertical header with a narrow one. It repaints when the current cell moves or
 * the model resets. Each section is drawn as a plain header section, and only markedRow's section
 * gets a triangle on top.
 */
#include "gui/CurrentRowHeader.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>

CurrentRowHeader::CurrentRowHeader(QTableView& grid) : QHeaderView(Qt::Vertical, &grid), m_grid(grid)
{
    setObjectName(QStringLiteral("rowIndicator"));
    setSectionsClickable(true);
    grid.setVerticalHeader(this);
    const auto repaint = [this] { viewport()->update(); };
    // Only the selection model and the model present at construction are watched; ones set on the
    // grid later trigger no repaint.
    if (QItemSelectionModel* selection = grid.selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, repaint);
    if (QAbstractItemModel* rows = grid.model())
        connect(rows, &QAbstractItemModel::modelReset, this, repaint);
}

int CurrentRowHeader::markedRow() const
{
    if (!m_grid.model() || m_grid.model()->rowCount() == 0)
        return -1;
    const QModelIndex current = m_grid.currentIndex();
    return current.isValid() ? current.row() : 0;
}

QSize CurrentRowHeader::sizeHint() const
{
    return QSize(12, QHeaderView::sizeHint().height());
}

void CurrentRowHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    if (logicalIndex != markedRow())
        return;
    // The triangle is 5 pixels wide and 9 high, centred on the section, with its tip pointing
    // right.
    const QPointF centre = QRectF(rect).center();
    QPainterPath triangle;
    triangle.moveTo(centre.x() - 2.5, centre.y() - 4.5);
    triangle.lineTo(centre.x() + 2.5, centre.y());
    triangle.lineTo(centre.x() - 2.5, centre.y() + 4.5);
    triangle.closeSubpath();
    // Saving and restoring keeps antialiasing off for the other sections this painter draws.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, palette().color(QPalette::WindowText));
    painter->restore();
}
