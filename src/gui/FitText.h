#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The font condensed just enough for the text to take at most `width` pixels on one line, down to three
// quarters of its natural width; the font unchanged when the text fits. Rooms were made for Tahoma, and
// the font that stands in for it where it is missing can be wider.
QFont condensedToFit(const QFont& font, const QString& text, int width);

// Condenses the captions of the labels, radio buttons and check boxes inside `window` that their room
// would cut off. Call once the window's widgets have their places.
void fitCaptions(QWidget& window);
