/*
 * Applies one of the built-in skins by loading its style sheet from the compiled-in resources. An
 * unknown name or an unreadable resource leaves the application's style unchanged and returns
 * false.
 */
#include "common/Look.h"

#include <QApplication>
#include <QFile>

// The resource initialiser has to be named outside any namespace.
static void initLookResources()
{
    Q_INIT_RESOURCE(look);
}

QStringList Look::builtInSkins()
{
    return {QStringLiteral("Windows 8 (internal)"), QStringLiteral("Windows 10 (internal)")};
}

bool Look::applySkin(QApplication& application, const QString& skinName)
{
    initLookResources();
    if (!builtInSkins().contains(skinName))
        return false;
    QFile sheet(QStringLiteral(":/skins/%1.qss").arg(skinName));
    if (!sheet.open(QIODevice::ReadOnly))
        return false;
    application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
