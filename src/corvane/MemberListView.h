#pragma once

#include <QAbstractItemView>

// The member list: one line selectable at a time. It reports a chosen line the way a list box does,
// on a mouse click on a line (also the line already selected) and when the keyboard moves the selection.
// Every line has the size of the first (as a QListView with uniform item sizes takes it), so the view
// places any line by arithmetic: showing, scrolling and re-listing cost the same for a million lines as
// for ten (a QListView walks every line to lay them out). It scrolls line by line, as a list box does.
class MemberListView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit MemberListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    // Whether the line last chosen was chosen with the keyboard: the focus then stays in the list,
    // so that further keys move on through the lines instead of landing in a box.
    bool choseByKeyboard() const { return m_choseByKeyboard; }
    // Makes the line the current and only selected one; with no line (or one gone), selects none.
    void highlight(const QPersistentModelIndex& line);

Q_SIGNALS:
    void lineChosen();
    // The lines were listed anew, or some came or went: a row may now hold another line.
    void linesMoved();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    int lineCount() const;
    QSize lineSize() const;
    int lineHeight() const;
    int linesPerPage() const;
    int firstShownRow() const;
    int lineWidth() const;

    mutable QSize m_lineSize;
    bool m_choseByKeyboard = false;
};
