#pragma once

#include <QDialog>
#include <optional>

class QAbstractItemView;
class QListWidget;
class QPushButton;

// What the secondary windows share: their frame (system menu, and the minimise and maximise boxes
// only where asked), the pictures of their glass buttons, the keyboard, and reading the ID back from a
// list line.
namespace SecondaryWindow {
void setFrame(QDialog& window, bool withMinMaxBoxes);
void setButtonImage(QPushButton* button, const QIcon& icon);
// Escape closes the window only while none of its boxes holds text the user has typed: a press of
// the key never drops an entry. (Enter does nothing in a box: no window has a default button.)
void keepTypedText(QDialog& window);
// The ID standing before the first blank of the selected line; nullopt when no line is selected.
// A line whose ID is not a number raises ConversionError.
std::optional<int> selectedLineId(const QListWidget& list);
std::optional<int> selectedLineId(const QAbstractItemView& list);
} // namespace SecondaryWindow
