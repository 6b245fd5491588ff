/*
 * Provides screen-reader access to MemberListView. A list interface reports one item interface per
 * model row. Item interfaces are made on demand, registered with QAccessible and cached by row.
 * All of them are deleted when the view emits linesMoved or when the list interface is destroyed.
 * memberListAccessible is the factory that maps the view's class name to the list interface.
 */
#include "corvane/MemberListAccessible.h"

#include "corvane/MemberListView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

namespace {

class MemberListInterface;

class MemberLineInterface : public QAccessibleInterface
{
public:
    MemberLineInterface(MemberListView* view, int row) : m_view(view), m_row(row) {}

    // The QPointer becomes null once the view is destroyed, and a row beyond the current row count
    // is invalid.
    bool isValid() const override { return m_view && m_view->model() && m_row < m_view->model()->rowCount(); }
    // A line has no QObject of its own; it exists only as a row of the view.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return QString();
        // The name is the display text of column 0 of the row.
        return index().data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The rect is clipped to the viewport, so a row scrolled out of view gives an empty rect,
        // which state reports as invisible and offscreen.
        const QRect line = m_view->visualRect(index()).intersected(m_view->viewport()->rect());
        if (line.isEmpty())
            return {};
        // Mapped to screen coordinates, as accessibility clients expect.
        return QRect(m_view->viewport()->mapToGlobal(line.topLeft()), line.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.focusable = true;
        const QModelIndex line = index();
        const QItemSelectionModel* selection = m_view->selectionModel();
        state.selected = selection && selection->isSelected(line);
        state.focused = m_view->hasFocus() && m_view->currentIndex() == line;
        state.invisible = rect().isEmpty();
        state.offscreen = state.invisible;
        return state;
    }

    int row() const { return m_row; }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<MemberListView> m_view;
    int m_row;
};

class MemberListInterface : public QAccessibleWidget
{
public:
    explicit MemberListInterface(MemberListView* view)
        : QAccessibleWidget(view, QAccessible::List),
          m_relisted(QObject::connect(view, &MemberListView::linesMoved, view, [this] { dropLines(); }))
    {}
    ~MemberListInterface() override
    {
        QObject::disconnect(m_relisted);
        dropLines();
    }

    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Reusing the cached id returns the same interface for a row on every call.
        if (const auto known = m_lines.constFind(index); known != m_lines.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto* line = new MemberLineInterface(view(), index);
        // Registering passes ownership to QAccessible; dropLines deletes the interface again by
        // its id.
        m_lines.insert(index, QAccessible::registerAccessibleInterface(line));
        return line;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Any interface that is not a line of this list gives -1.
        if (const auto* line = dynamic_cast<const MemberLineInterface*>(child))
            return line->row();
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y are screen coordinates, so they are mapped into the viewport first.
        const QPoint inside = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex line = view()->indexAt(inside);
        return line.isValid() ? child(line.row()) : nullptr;
    }

    // After the lines move, a cached row would name a different member, so every line interface is
    // deleted and rebuilt on demand.
    void dropLines()
    {
        for (const QAccessible::Id id : std::as_const(m_lines))
            QAccessible::deleteAccessibleInterface(id);
        m_lines.clear();
    }

private:
    MemberListView* view() const { return static_cast<MemberListView*>(widget()); }

    // Line interfaces by row; a line's row holds until the lines move.
    mutable QHash<int, QAccessible::Id> m_lines;
    QMetaObject::Connection m_relisted;
};

} // namespace

QAccessibleInterface* memberListAccessible(const QString& className, QObject* object)
{
    // The widget check comes before the static_cast, and a match on the class name is taken to
    // mean a MemberListView.
    if (className == QLatin1String("MemberListView") && object && object->isWidgetType())
        return new MemberListInterface(static_cast<MemberListView*>(object));
    return nullptr;
}
