#include "gui/FitText.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

QFont condensedToFit(const QFont& font, const QString& text, int width)
{
    QFont condensed = font;
    for (int stretch = 100; stretch >= 75; --stretch) {
        condensed.setStretch(stretch);
        if (QFontMetrics(condensed).horizontalAdvance(text) <= width)
            return condensed;
    }
    return condensed;
}

namespace {

// The width a caption has on the widget.
int roomOf(QWidget& widget)
{
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->contentsRect().width();
    return widget.width();
}

// The pixels the widget needs beyond its room when its caption is on one line; 0 when it fits.
int shortfall(QWidget& widget)
{
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return 0;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        return std::max(0, needed - label->contentsRect().width());
    }
    return std::max(0, widget.sizeHint().width() - widget.width());
}

QString captionOf(const QWidget& widget)
{
    if (auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    return QString();
}

} // namespace

void fitCaptions(QWidget& window)
{
    window.ensurePolished();
    for (QLayout* layout : window.findChildren<QLayout*>())
        layout->activate();
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool captioned = qobject_cast<QLabel*>(widget) || (qobject_cast<QAbstractButton*>(widget) &&
                                                                 !qobject_cast<QPushButton*>(widget));
        const QString caption = captionOf(*widget);
        if (!captioned || caption.isEmpty())
            continue;
        const int missing = shortfall(*widget);
        if (missing == 0)
            continue;
        // The widest stretch from 99 down to 75 at which the caption fits (75 if none), measured at
        // each step tried: the room a caption needs is not quite its text's advance. A caption's width
        // follows its stretch, so the steps start at the stretch its shortfall suggests instead of at
        // 99: each stretch tried is a font made.
        QFont font = widget->font();
        const auto fitsAt = [&](int stretch) {
            font.setStretch(stretch);
            widget->setFont(font);
            return shortfall(*widget) == 0;
        };
        const int room = roomOf(*widget);
        int stretch = std::clamp(100 * room / std::max(1, room + missing), 75, 99);
        if (fitsAt(stretch)) {
            while (stretch < 99 && fitsAt(stretch + 1))
                ++stretch;
            fitsAt(stretch);
        } else {
            while (stretch > 75 && !fitsAt(--stretch)) {
            }
        }
    }
}
