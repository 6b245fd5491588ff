/*
 * Paints a silver push button by hand. The enter and leave events keep the hover flag current and
 * request a repaint. paintEvent draws the face, shine, both borders, icon, caption and focus frame
 * in that order, each over the last. The caption takes one line when condensedToFit's stretch,
 * which goes down to 75, makes it fit; otherwise it wraps in the unchanged font.
 */
#include "gui/GlassButton.h"

#include "gui/FitText.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

GlassButton::GlassButton(QWidget* parent) : QPushButton(parent)
{
    // No window has a default button: Enter never presses one, Space presses the button with the focus.
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(32, 32));
}

void GlassButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void GlassButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void GlassButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The outer rectangle is one pixel short so that drawRect's pen stays inside the widget; inner
    // sits one pixel further in, so the two borders touch.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);

    const QColor silver(192, 192, 192);
    QColor face = isDown() ? silver.darker(115) : silver;
    // Hovering over an enabled button replaces the face, even while pressed, with the halfway mix
    // of silver and the glow colour.
    if (m_hovered && isEnabled())
        face = QColor::fromRgbF((silver.redF() + glowColor().redF()) / 2,
                                (silver.greenF() + glowColor().greenF()) / 2,
                                (silver.blueF() + glowColor().blueF()) / 2);
    painter.fillRect(inner, face);

    // The shine: a white sheen fading out over the upper half.
    QLinearGradient shine(inner.topLeft(), QPoint(inner.left(), inner.center().y()));
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 20));
    painter.fillRect(QRect(inner.topLeft(), QPoint(inner.right(), inner.center().y())), shine);

    painter.setPen(Qt::white);
    painter.drawRect(outer);
    painter.setPen(Qt::black);
    painter.drawRect(inner);

    QRect content = inner.adjusted(4, 2, -4, -2);
    const QIcon buttonIcon = icon();
    if (!buttonIcon.isNull()) {
        const QSize size = iconSize().boundedTo(content.size());
        const QRect iconRect(content.left(), content.top() + (content.height() - size.height()) / 2,
                             size.width(), size.height());
        buttonIcon.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The caption's area starts 4 pixels right of the icon and is centred in what remains.
        content.setLeft(iconRect.right() + 4);
    }
    // One line, condensed if need be; a caption too long even so wraps.
    const QFont condensed = condensedToFit(font(), text(), content.width());
    // The width is measured again because condensedToFit returns its stretch-75 font even when the
    // text still does not fit.
    const bool oneLine = QFontMetrics(condensed).horizontalAdvance(text()) <= content.width();
    painter.setFont(oneLine ? condensed : font());
    painter.setPen(isEnabled() ? QColor(Qt::white) : QColor(235, 235, 235));
    painter.drawText(content, Qt::AlignCenter | (oneLine ? Qt::TextSingleLine : Qt::TextWordWrap), text());
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(inner.adjusted(2, 2, -2, -2));
    }
}
