#pragma once

#include <QString>

// Outside text that a message quotes back (a typed value, a line of a list): a long one is cut after its
// first 40 characters and ends with an ellipsis, so the box stays readable whatever was typed.
inline QString echoedValue(const QString& value)
{
    constexpr qsizetype Shown = 40;
    return value.size() <= Shown ? value : value.left(Shown) + QChar(0x2026);
}
