/*
 * For each label that has text and no buddy yet, searches the other child widgets of the label's
 * parent for the nearest input box without an accessible name and makes it the label's buddy.
 * isBox limits the candidates to edit, spin, combo, list-view and plain-text widgets.
 * distanceFromLabel scores a box beside the label by its gap and a box below by 40 plus its gap.
 */
#include "gui/BoxLabels.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdlib>
#include <limits>
#include <optional>

namespace {

bool isBox(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

// How far the box lies from where a label naming it would place it; nullopt when the label names
// something else.
std::optional<int> distanceFromLabel(const QRect& label, const QRect& box)
{
    constexpr int slack = 6;
    constexpr int widestGap = 40;
    const int labelMiddle = label.center().y();
    // Beside: the label's vertical middle lies within the box's height, give or take 6 pixels, and
    // the box starts at most 40 pixels right of the label. For example, a label ending at 100 and
    // a box starting at 112 score 12.
    if (labelMiddle >= box.top() - slack && labelMiddle <= box.bottom() + slack &&
        box.left() >= label.right() - slack && box.left() - label.right() <= widestGap)
        return box.left() - label.right();
    // Below: the left edges differ by at most 6 pixels and the box's top lies at most 12 pixels
    // under the label. A 5-pixel gap scores 45.
    if (std::abs(label.left() - box.left()) <= slack && box.top() >= label.bottom() - slack &&
        box.top() - label.bottom() <= 2 * slack)
        return widestGap + box.top() - label.bottom();
    return std::nullopt;
}

} // namespace

void giveBoxesTheirLabels(QWidget& window)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Labels already paired are skipped, so calling this again keeps earlier pairings.
        if (label->buddy() || label->text().trimmed().isEmpty() || !label->parentWidget())
            continue;
        QWidget* nearest = nullptr;
        int nearestDistance = std::numeric_limits<int>::max();
        for (QObject* sibling : label->parentWidget()->children()) {
            auto* box = qobject_cast<QWidget*>(sibling);
            if (!box || !isBox(box) || !box->accessibleName().isEmpty())
                continue;
            const std::optional<int> distance = distanceFromLabel(label->geometry(), box->geometry());
            // With strict less-than, the first child in order wins a tie.
            if (distance && *distance < nearestDistance) {
                nearest = box;
                nearestDistance = *distance;
            }
        }
        if (!nearest)
            continue;
        label->setBuddy(nearest);
        // A list or grid is named by its own name only.
        if (qobject_cast<QAbstractItemView*>(nearest))
            nearest->setAccessibleName(label->text());
    }
}
