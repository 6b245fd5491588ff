#pragma once

#include <QByteArray>
#include <QString>

// A settings file as regedit on Windows exports it: UTF-16LE with a byte-order mark.
inline QByteArray utf16LeWithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}
