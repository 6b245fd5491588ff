#pragma once

// The processes this test program has started and that still run (or wait to be reaped): after an
// import, no Access reader may be left.
#include <QDir>
#include <QFile>
#include <QStringList>

inline QStringList runningChildren()
{
    QStringList children;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (file.open(QIODevice::ReadOnly))
            children += QString::fromLatin1(file.readAll()).split(u' ', Qt::SkipEmptyParts);
    }
    return children;
}
