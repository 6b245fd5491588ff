#include "common/Look.h"

#include <QApplication>
#include <QFile>

QStringList Look::builtInSkins()
{
    return {QStringLiteral("Windows 8 (internal)"), QStringLiteral("Windows 10 (internal)")};
}

bool Look::applySkin(QApplication& application, const QString& skinName)
{
    Q_INIT_RESOURCE(look);
    if (!builtInSkins().contains(skinName))
        return false;
    QFile sheet(QStringLiteral(":/skins/%1.qss").arg(skinName));
    if (!sheet.open(QIODevice::ReadOnly))
        return false;
    application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
