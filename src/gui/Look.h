#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// The two skins built into the programs; "Windows 10 (internal)" is the active one.
namespace Look {
inline const QString ActiveSkin = QStringLiteral("Windows 10 (internal)");
QStringList builtInSkins();
// Applies a built-in skin to the whole application; an unknown name changes nothing and gives false.
bool applySkin(QApplication& application, const QString& skinName);
// The parts of applying a skin: its style sheet (empty for an unknown name), and the fonts the windows
// name that are not installed replaced by ones that keep to the room the windows give their texts.
QString styleSheet(const QString& skinName);
void substituteMissingFonts();
} // namespace Look
