/*
 * Draws the utility's pictures with QPainter instead of loading image files. Each public function
 * hands a painting lambda to drawn, which runs it on transparent square pixmaps of five sizes and
 * gathers them into one QIcon, so the icon can be taken at whichever of those sizes fits. Every
 * picture starts with the drum from paintDrum in the lower left and adds its own sign at the upper
 * right. All coordinates are fractions of the side s, so one lambda serves every size.
 */
#include "setwarden/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A database drum filling the lower left of the square, leaving room for a sign at the upper right.
void paintDrum(QPainter& p, qreal s, QColor colour)
{
    // The body spans 0.08 to 0.66 of the side across and 0.22 to 0.92 down; at s = 32 that is a
    // 18.56 by 22.4 rectangle at (2.56, 7.04).
    const QRectF body(s * 0.08, s * 0.22, s * 0.58, s * 0.7);
    // The lid is the height of the end ellipses; the straight sides run between the centres of the
    // top and bottom ellipses, half a lid in from each end.
    const qreal lid = s * 0.16;
    QPainterPath drum;
    drum.moveTo(body.left(), body.top() + lid / 2);
    drum.lineTo(body.left(), body.bottom() - lid / 2);
    // From 180 through 360 degrees is the lower half of the bottom ellipse, drawn left to right.
    drum.arcTo(QRectF(body.left(), body.bottom() - lid, body.width(), lid), 180, 180);
    drum.lineTo(body.right(), body.top() + lid / 2);
    // The negative sweep runs clockwise from the right through the bottom, so the outline's top
    // follows the front half of the lid, which the lighter ellipse is then drawn over.
    drum.arcTo(QRectF(body.left(), body.top(), body.width(), lid), 0, -180);
    // The outline is 1 pixel wide at 32 and scales with the side.
    p.setPen(QPen(colour.darker(160), s / 32));
    p.setBrush(colour);
    p.drawPath(drum);
    p.setBrush(colour.lighter(140));
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), lid));
    p.setBrush(Qt::NoBrush);
    for (const qreal band : {0.35, 0.62}) {
        const qreal y = body.top() + body.height() * band;
        // Unlike QPainterPath::arcTo, drawArc takes sixteenths of a degree, hence the factor 16;
        // each band is the lower half of an ellipse at 35 % and 62 % of the body's height.
        p.drawArc(QRectF(body.left(), y - lid / 2, body.width(), lid), 180 * 16, 180 * 16);
    }
}

QPixmap canvas(int size)
{
    // The pixmap is filled because a new QPixmap's contents are undefined; transparency keeps the
    // corners around the drawing clear.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon drawn(void (*paint)(QPainter&, qreal))
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap = canvas(size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, size);
        // Painting must end before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon SetwardenPictures::windowIcon()
{
    return drawn([](QPainter& p, qreal s) {
        paintDrum(p, s, QColor(70, 120, 190));
        // A key: the settings the utility keeps.
        const QColor gold(210, 160, 30);
        p.setPen(QPen(gold.darker(150), s / 32));
        p.setBrush(gold);
        // The key's bow sits at the upper right; the shaft starts at its bottom edge (0.36) and
        // runs down past the drum, with two teeth to its right at 0.62 and 0.78.
        p.drawEllipse(QRectF(s * 0.6, s * 0.06, s * 0.3, s * 0.3));
        p.setPen(QPen(gold, s / 10, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(s * 0.75, s * 0.36), QPointF(s * 0.75, s * 0.9));
        p.drawLine(QPointF(s * 0.75, s * 0.78), QPointF(s * 0.88, s * 0.78));
        p.drawLine(QPointF(s * 0.75, s * 0.62), QPointF(s * 0.86, s * 0.62));
    });
}

QIcon SetwardenPictures::backupPicture()
{
    return drawn([](QPainter& p, qreal s) {
        paintDrum(p, s, QColor(70, 120, 190));
        // A green arrow leading out of the drum: the copy.
        const QColor green(30, 140, 50);
        p.setPen(QPen(green, s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The shaft starts at 0.55, inside the drum's right edge at 0.66, so the arrow seems to
        // leave the drum; the two shorter strokes form its head at 0.9.
        p.drawLine(QPointF(s * 0.55, s * 0.5), QPointF(s * 0.9, s * 0.5));
        p.drawLine(QPointF(s * 0.9, s * 0.5), QPointF(s * 0.76, s * 0.36));
        p.drawLine(QPointF(s * 0.9, s * 0.5), QPointF(s * 0.76, s * 0.64));
    });
}

QIcon SetwardenPictures::compactPicture()
{
    return drawn([](QPainter& p, qreal s) {
        paintDrum(p, s, QColor(70, 120, 190));
        // Two arrows pressing together: the compaction.
        const QColor orange(220, 110, 20);
        p.setPen(QPen(orange, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Both arrows lie on x = 0.8: one points down to 0.36 and the other up to 0.64, their tips
        // facing each other across the gap.
        p.drawLine(QPointF(s * 0.8, s * 0.04), QPointF(s * 0.8, s * 0.36));
        p.drawLine(QPointF(s * 0.68, s * 0.24), QPointF(s * 0.8, s * 0.36));
        p.drawLine(QPointF(s * 0.92, s * 0.24), QPointF(s * 0.8, s * 0.36));
        p.drawLine(QPointF(s * 0.8, s * 0.96), QPointF(s * 0.8, s * 0.64));
        p.drawLine(QPointF(s * 0.68, s * 0.76), QPointF(s * 0.8, s * 0.64));
        p.drawLine(QPointF(s * 0.92, s * 0.76), QPointF(s * 0.8, s * 0.64));
    });
}
