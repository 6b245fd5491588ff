/*
 * Lays out, paints, scrolls and selects the member list by arithmetic on one shared line size.
 * lineSize() measures the first line once through the delegate and caches it, and every geometry
 * method turns a row into pixels as (row minus first shown row) times the line height. The
 * vertical scroll bar holds a row number, not pixels, so firstShownRow() reads it directly; the
 * horizontal one holds pixels. setModel() ties the model's row signals to linesMoved and a delayed
 * relayout, and the cached size is dropped on a new model or a reset. Clicks and keyboard moves
 * both end in lineChosen, and choseByKeyboard() tells which it was.
 */
#include "corvane/MemberListView.h"

#include "corvane/MemberListAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

MemberListView::MemberListView(QWidget* parent) : QAbstractItemView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A function-local static runs its initializer once per process, so the first list built
    // installs the accessibility factory and later lists do not install it again.
    static const bool readable = [] {
        QAccessible::installFactory(memberListAccessible);
        return true;
    }();
    Q_UNUSED(readable);
    // Any click on a line counts as a mouse choice, including a click on the line already
    // selected.
    connect(this, &QAbstractItemView::clicked, this, [this] {
        m_choseByKeyboard = false;
        emit lineChosen();
    });
}

void MemberListView::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    // The cached size belonged to the previous model's first line, so it is measured again on
    // first use.
    m_lineSize = QSize();
    emit linesMoved();
    if (!model)
        return;
    // The base view repaints changed lines; a change in the number of lines moves the scroll bar.
    const auto relayout = [this] {
        emit linesMoved();
        scheduleDelayedItemsLayout();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(model, &QAbstractItemModel::rowsMoved, this, relayout);
    connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
    // A reset may replace the first line itself, so unlike the other changes it also drops the
    // cached line size.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        emit linesMoved();
        m_lineSize = QSize();
        scheduleDelayedItemsLayout();
    });
}

int MemberListView::lineCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// The size the delegate gives the first line; every line has it.
QSize MemberListView::lineSize() const
{
    if (m_lineSize.isValid())
        return m_lineSize;
    // This fallback is not cached, so the first line that arrives later gets measured.
    if (lineCount() == 0)
        return QSize(0, std::max(1, fontMetrics().height()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = model()->index(0, 0, rootIndex());
    const QSize size = itemDelegateForIndex(first)->sizeHint(option, first);
    // The height is kept at least 1 because linesPerPage, indexAt, setSelection and paintEvent
    // divide by it.
    m_lineSize = QSize(std::max(0, size.width()), std::max(1, size.height()));
    return m_lineSize;
}

int MemberListView::lineHeight() const
{
    return lineSize().height();
}

int MemberListView::linesPerPage() const
{
    // Only whole lines count: a 100-pixel viewport with 18-pixel lines gives 5. The result is
    // never below 1, so page moves always advance.
    return std::max(1, viewport()->height() / lineHeight());
}

int MemberListView::firstShownRow() const
{
    return verticalScrollBar()->value();
}

int MemberListView::lineWidth() const
{
    return std::max(viewport()->width(), lineSize().width());
}

void MemberListView::doItemsLayout()
{
    QAbstractItemView::doItemsLayout();
    // Row positions come only from arithmetic, so any line may now show another row and the whole
    // viewport is repainted.
    viewport()->update();
}

void MemberListView::updateGeometries()
{
    const int count = lineCount();
    const int page = linesPerPage();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(page);
    // The last top row still leaves a full page below it: 1000 lines at 20 per page give a range
    // of 0 to 980, and the last page shows rows 980 to 999.
    verticalScrollBar()->setRange(0, std::max(0, count - page));
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, lineSize().width() - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void MemberListView::scrollContentsBy(int dx, int dy)
{
    // A vertical step moves whole rows, so everything is repainted. A horizontal step shifts the
    // painted pixels, and only the uncovered strip is painted again.
    if (dy != 0)
        viewport()->update();
    else
        viewport()->scroll(dx, 0);
}

QRect MemberListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0)
        return {};
    const int height = lineHeight();
    return QRect(-horizontalOffset(), (index.row() - firstShownRow()) * height, lineWidth(), height);
}

void MemberListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int top = firstShownRow();
    const int page = linesPerPage();
    int value = top;
    switch (hint) {
    case PositionAtTop:
        value = row;
        break;
    case PositionAtBottom:
        value = row - page + 1;
        break;
    case PositionAtCenter:
        value = row - page / 2;
        break;
    case EnsureVisible:
        // If the row is already on the page, the top stays. A row below the page becomes its last
        // line: with top 10, page 5 and row 17, the new top is 13.
        if (row < top)
            value = row;
        else if (row >= top + page)
            value = row - page + 1;
        break;
    }
    // setValue clamps to the scroll range, so with a 10-line page PositionAtBottom on row 2 ends
    // at top row 0.
    verticalScrollBar()->setValue(value);
}

QModelIndex MemberListView::indexAt(const QPoint& point) const
{
    // Negative y is rejected first, because integer division rounds toward zero and y = -5 would
    // otherwise map to the top row. x is not checked, so any point within a line's height hits
    // that line.
    if (point.y() < 0 || !model())
        return {};
    const int row = firstShownRow() + point.y() / lineHeight();
    return row < lineCount() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

QModelIndex MemberListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = lineCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current line the row starts at -1. Up and Page Up then go to row 0, Down goes to row
    // 0, and Page Down goes to row linesPerPage() - 1.
    int row = current.isValid() ? current.row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = row + 1;
        break;
    case MovePageUp:
        row = row < 0 ? 0 : row - linesPerPage();
        break;
    case MovePageDown:
        row = row + linesPerPage();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        return current;
    }
    // Clamping keeps every move inside the list, so Page Down near the end stops on the last line.
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

int MemberListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int MemberListView::verticalOffset() const
{
    // The base view expects pixels here, so the row number is turned back into a pixel offset.
    return firstShownRow() * lineHeight();
}

bool MemberListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void MemberListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int count = lineCount();
    if (!selectionModel() || count == 0)
        return;
    const QRect area = rect.normalized();
    const int top = firstShownRow();
    const int first = std::clamp(top + area.top() / lineHeight(), 0, count - 1);
    const int last = std::clamp(top + area.bottom() / lineHeight(), 0, count - 1);
    // A rectangle that starts below the last line selects nothing, which a clearing command turns
    // into no selection. For example, 3 lines of 20 pixels from row 0 end at y = 60, so a press at
    // y = 70 clears.
    if (area.top() >= (count - top) * lineHeight()) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())), command);
}

QRegion MemberListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int top = firstShownRow();
    // bottom is one past the last whole line, so a partly shown line at the foot is also included.
    const int bottom = top + linesPerPage();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || range.bottom() < top || range.top() > bottom)
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        region +=
            QRect(0, (first - top) * lineHeight(), viewport()->width(), (last - first + 1) * lineHeight());
    }
    return region;
}

void MemberListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int count = lineCount();
    if (count == 0)
        return;
    const int height = lineHeight();
    const int top = firstShownRow();
    // Only lines that cross the exposed rectangle are painted: with 20-pixel lines, top row 10 and
    // an exposed band from y 45 to 90, rows 12 to 14 are painted.
    const int from = top + std::max(0, event->rect().top() / height);
    const int to = std::min(count - 1, top + event->rect().bottom() / height);
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selection = selectionModel();
    QStyleOptionViewItem common;
    initViewItemOption(&common);
    if (!isEnabled())
        common.state &= ~QStyle::State_Enabled;
    const bool focused = hasFocus();
    for (int row = from; row <= to; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = common;
        option.rect = visualRect(index);
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void MemberListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QAbstractItemView::keyPressEvent(event);
    // The signal is emitted only when the key moved the current line and a line is selected, so
    // keys that leave the line in place report nothing.
    if (currentIndex() != before && selectionModel() && selectionModel()->hasSelection()) {
        m_choseByKeyboard = true;
        emit lineChosen();
    }
}

// A screen reader follows the keyboard from line to line.
void MemberListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid() && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void MemberListView::highlight(const QPersistentModelIndex& line)
{
    // A selection model must exist, which the base view creates in setModel. A persistent index
    // turns invalid when its row is removed, and the selection is then cleared.
    if (line.isValid())
        selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}
