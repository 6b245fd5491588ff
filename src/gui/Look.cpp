#include "gui/Look.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

// The resource initialiser has to be named outside any namespace.
static void initLookResources()
{
    Q_INIT_RESOURCE(look);
}

// Tahoma is seldom installed off Windows. The system's sans that would stand in for it is wider than
// the room the windows give their labels; Liberation Sans keeps to it.
void Look::substituteMissingFonts()
{
    const QString tahoma = QStringLiteral("Tahoma");
    const QString liberation = QStringLiteral("Liberation Sans");
    if (!QFontDatabase::hasFamily(tahoma) && QFontDatabase::hasFamily(liberation))
        QFont::insertSubstitution(tahoma, liberation);
}

QStringList Look::builtInSkins()
{
    return {QStringLiteral("Windows 8 (internal)"), QStringLiteral("Windows 10 (internal)")};
}

QString Look::styleSheet(const QString& skinName)
{
    initLookResources();
    if (!builtInSkins().contains(skinName))
        return QString();
    QFile sheet(QStringLiteral(":/skins/%1.qss").arg(skinName));
    if (!sheet.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(sheet.readAll());
}

bool Look::applySkin(QApplication& application, const QString& skinName)
{
    substituteMissingFonts();
    const QString sheet = styleSheet(skinName);
    if (sheet.isEmpty())
        return false;
    application.setStyleSheet(sheet);
    return true;
}
