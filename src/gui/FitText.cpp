#include "gui/FitText.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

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
        // Measured again after each step: the room a caption needs is not quite its text's advance.
        QFont font = widget->font();
        for (int stretch = 99; stretch >= 75 && shortfall(*widget) > 0; --stretch) {
            font.setStretch(stretch);
            widget->setFont(font);
        }
    }
}
