#include "gui/FitToScreen.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Room for the frame the window manager puts around a window, which is not known before it is shown.
QMargins expectedFrame(const QWidget& window)
{
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QMargins(border, title + border, border, border);
}

} // namespace

bool fitToScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen || window.layout())
        return false;
    const QRect room = screen->availableGeometry();
    const QMargins frame = expectedFrame(window);
    const QSize whole = window.size();
    if (whole.width() + frame.left() + frame.right() <= room.width() &&
        whole.height() + frame.top() + frame.bottom() <= room.height())
        return false;

    // Moving the controls into the scroll area would lose their tab order: it is kept and set again.
    QList<QWidget*> tabOrder;
    for (QWidget* next = window.nextInFocusChain(); next && next != &window; next = next->nextInFocusChain())
        tabOrder.append(next);

    auto* content = new QWidget;
    content->setObjectName(window.objectName() + QStringLiteral("Content"));
    content->setFixedSize(whole);
    const QObjectList children = window.children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        const bool shown = !widget->isHidden();
        widget->setParent(content);
        widget->setVisible(shown);
    }

    auto* scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("fitToScreenScrollArea"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The controls inside are the stops of the tab order, not the area around them.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(content);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i), tabOrder.at(i + 1));

    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize largest(whole.width() + bar, whole.height() + bar);
    const QSize fits(std::min(largest.width(), room.width() - frame.left() - frame.right()),
                     std::min(largest.height(), room.height() - frame.top() - frame.bottom()));
    window.setMinimumSize(QSize(std::min(200, fits.width()), std::min(150, fits.height())));
    window.setMaximumSize(largest);
    window.resize(fits);
    // A window's position is that of its frame.
    window.move(room.left() + (room.width() - fits.width() - frame.left() - frame.right()) / 2, room.top());
    return true;
}
