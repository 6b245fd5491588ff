#pragma once

// The damaged inputs the fuzzer found, kept small: each is a text file of the bytes it changes in a
// roll-shaped copy of a sample (RollShapedSample.h):
//
//     # what it did to the reader
//     base jet4            the roll-shaped copy it was found from, or a file of the sample folder
//     size 274432          the length of the damaged file (cut or padded with zero bytes)
//     at 1a2b 00ff10       bytes (hex) written at an offset (hex)
//
// tests/import/damaged/make-patch.py writes one from an input the fuzzer found.
#include "RollShapedSample.h"

#include <QFile>
#include <QString>

inline bool applyDamagePatch(const QString& sampleFolder, const QString& patchFile, const QString& damaged)
{
    QFile patch(patchFile);
    if (!patch.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes;
    for (const QByteArray& raw : patch.readAll().split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.first().isEmpty() || words.first().startsWith('#'))
            continue;
        if (words.first() == "base" && words.size() == 2) {
            const QString name = QString::fromLatin1(words.at(1));
            const bool variant = !rollShapedVariant(name).sample.isEmpty();
            const QString base = variant ? damaged + QStringLiteral(".base") : sampleFolder + u'/' + name;
            if (variant && !makeRollShaped(sampleFolder, name, base))
                return false;
            QFile file(base);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            bytes = file.readAll();
            if (variant)
                file.remove();
        } else if (words.first() == "size" && words.size() == 2) {
            bytes.resize(words.at(1).toLongLong(), '\0');
        } else if (words.first() == "at" && words.size() == 3) {
            bool ok = false;
            const qsizetype offset = words.at(1).toLongLong(&ok, 16);
            const QByteArray values = QByteArray::fromHex(words.at(2));
            if (!ok || offset < 0 || offset + values.size() > bytes.size())
                return false;
            bytes.replace(offset, values.size(), values);
        } else {
            return false;
        }
    }
    QFile out(damaged);
    return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
