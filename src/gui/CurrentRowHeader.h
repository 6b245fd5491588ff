#pragma once

#include <QHeaderView>

class QTableView;

// The row indicator of a data grid: a narrow column left of the rows whose only mark is a triangle
// beside the current row (the first row while none has been chosen).
class CurrentRowHeader : public QHeaderView
{
    Q_OBJECT
public:
    // Becomes the grid's vertical header; call after the grid has its model.
    explicit CurrentRowHeader(QTableView& grid);

    // The row that carries the mark; -1 when the grid has no rows.
    int markedRow() const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QTableView& m_grid;
};
