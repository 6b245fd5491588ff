/*
 * Compares registry values by the fields their type uses and converts between QString and the
 * registry's UTF-16LE string bytes.
 */
#include "core/RegistryValue.h"

#include <QStringDecoder>
#include <QStringEncoder>

// Fields the type does not use are ignored, so two DWord values with different leftover text still
// compare equal.
bool operator==(const RegistryValue& a, const RegistryValue& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case RegistryValue::Type::String:
    case RegistryValue::Type::ExpandString:
        return a.text == b.text;
    case RegistryValue::Type::DWord:
        return a.dword == b.dword;
    case RegistryValue::Type::Other:
        return a.rawType == b.rawType && a.raw == b.raw;
    }
    return false;
}

QString fromUtf16Le(const QByteArray& bytes)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf16LE,
                                  QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Only whole code units are decoded: 5 bytes give the text of the first 4.
    return decoder.decode(QByteArrayView(bytes).first(bytes.size() - bytes.size() % 2));
}

QByteArray toUtf16LeWithNul(const QString& text)
{
    auto encoder = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
    // The NUL is added before encoding, so "ab" becomes 6 bytes ending in two zero bytes.
    return encoder.encode(text + QChar(u'\0'));
}
