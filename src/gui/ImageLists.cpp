/*
 * Paints the button pictures in code rather than loading them. One helper draws a chosen glyph
 * into a transparent square pixmap, using antialiased strokes whose width and coordinates scale
 * with the side. The list builders call that helper with a fixed size and colour for each slot.
 * The large list is first filled with blank pictures, so the unused slots between the named
 * indices still hold an icon, and then the named slots are overwritten. The program icon is built
 * separately, at four sizes in one QIcon, so that Qt can pick the nearest.
 */
#include "gui/ImageLists.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The shapes paintGlyph can draw; Blank gives a fully transparent square.
enum class Glyph
{
    Blank,
    Plus,
    Minus,
    Disk,
    Printer,
    Cross,
    Back,
    Arrow,
};

QIcon paintGlyph(Glyph glyph, int size, QColor colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    // Blank returns before a painter is opened, so its pixmap stays fully transparent.
    if (glyph == Glyph::Blank)
        return QIcon(pixmap);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal w = s / 8;
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    case Glyph::Plus:
        p.drawLine(QPointF(s / 2, s * 0.18), QPointF(s / 2, s * 0.82));
        p.drawLine(QPointF(s * 0.18, s / 2), QPointF(s * 0.82, s / 2));
        break;
    case Glyph::Minus:
        p.drawLine(QPointF(s * 0.18, s / 2), QPointF(s * 0.82, s / 2));
        break;
    case Glyph::Disk:
        // Filled shapes use a half-width outline and a lighter fill, then paint white parts over
        // it; the order matters because later rectangles cover earlier ones.
        p.setPen(QPen(colour, w / 2));
        p.setBrush(colour.lighter(150));
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), w / 2, w / 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.15, s * 0.4, s * 0.25));
        break;
    case Glyph::Printer:
        p.setPen(QPen(colour, w / 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.3));
        p.setBrush(colour.lighter(150));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.4, s * 0.8, s * 0.35), w / 2, w / 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.65, s * 0.4, s * 0.25));
        break;
    case Glyph::Cross:
        p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
        p.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
        break;
    case Glyph::Back: {
        QPainterPath path;
        path.moveTo(s * 0.75, s * 0.75);
        // A curve from the lower right rising to the left; the two short lines from its end form
        // the arrowhead.
        path.cubicTo(s * 0.75, s * 0.3, s * 0.5, s * 0.3, s * 0.25, s * 0.3);
        p.drawPath(path);
        p.drawLine(QPointF(s * 0.25, s * 0.3), QPointF(s * 0.4, s * 0.15));
        p.drawLine(QPointF(s * 0.25, s * 0.3), QPointF(s * 0.4, s * 0.45));
        break;
    }
    case Glyph::Arrow:
        p.drawLine(QPointF(s * 0.2, s / 2), QPointF(s * 0.8, s / 2));
        p.drawLine(QPointF(s * 0.8, s / 2), QPointF(s * 0.55, s * 0.25));
        p.drawLine(QPointF(s * 0.8, s / 2), QPointF(s * 0.55, s * 0.75));
        break;
    // Blank has already returned above; it is listed so that the switch names every enumerator.
    case Glyph::Blank:
        break;
    }
    return QIcon(pixmap);
}

} // namespace

QList<QIcon> ImageLists::makeLarge()
{
    QList<QIcon> icons;
    // All LargeCount (11) slots are filled first, because CancelImage is index 10. Slots 5 to 9
    // must exist for icons[10] to be valid, and they stay blank.
    for (int i = 0; i < LargeCount; ++i)
        icons.append(paintGlyph(Glyph::Blank, 32, Qt::black));
    icons[AddImage] = paintGlyph(Glyph::Plus, 32, QColor(0, 120, 0));
    icons[DeleteImage] = paintGlyph(Glyph::Minus, 32, QColor(180, 0, 0));
    icons[SaveImage] = paintGlyph(Glyph::Disk, 32, QColor(0, 70, 160));
    icons[PrintImage] = paintGlyph(Glyph::Printer, 32, QColor(60, 60, 60));
    icons[CloseImage] = paintGlyph(Glyph::Cross, 32, QColor(180, 0, 0));
    icons[CancelImage] = paintGlyph(Glyph::Back, 32, QColor(160, 90, 0));
    return icons;
}

QList<QIcon> ImageLists::makeSmall()
{
    // The order follows the Small enum: ToolImage 0, RemoveDocumentImage 1, AddDocumentImage 2.
    return {paintGlyph(Glyph::Arrow, 16, QColor(0, 70, 160)), paintGlyph(Glyph::Minus, 16, QColor(180, 0, 0)),
            paintGlyph(Glyph::Plus, 16, QColor(0, 120, 0))};
}

QIcon ImageLists::programIcon()
{
    QIcon icon;
    // Each size adds one pixmap: a red disc, with white bars from 0.42 to 0.58 of the side
    // crossing at the centre.
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(QPen(QColor(120, 0, 0), s / 24));
        p.setBrush(QColor(200, 20, 20));
        p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.42, s * 0.2, s * 0.16, s * 0.6));
        p.drawRect(QRectF(s * 0.2, s * 0.42, s * 0.6, s * 0.16));
        // The painter is ended before the pixmap is handed to the icon, so the painting is
        // complete when it is added.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
