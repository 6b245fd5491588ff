/*
 * Registry string helpers that report a missing key with a message box instead of an error, plus a
 * check for plain whole numbers.
 */
#include "core/uLib.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/RegistryStore.h"

namespace {

void showKeyNotFound(Dialogs& dialogs)
{
    // The answer makes no difference: the caller goes on either way.
    dialogs.showMessage(BoxKind::Information, QStringLiteral("Key not found! Call SUPPORT!"),
                        BoxButton::Ok | BoxButton::Cancel);
}

// Stored text may carry NULs inside it, and only the part before the first one counts: "ab\0cd"
// gives "ab".
QString upToFirstNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

QString ReadRegString(Dialogs& dialogs, const QString& keyPath, const QString& valueName)
{
    return ReadRegString(dialogs, RegistryStore::user(), keyPath, valueName);
}

QString ReadRegString(Dialogs& dialogs, RegistryStore& store, const QString& keyPath,
                      const QString& valueName)
{
    // The file is read twice, once for the key and once for the value.
    if (!store.keyExists(keyPath)) {
        showKeyNotFound(dialogs);
        return QStringLiteral("N/A");
    }
    const std::optional<RegistryValue> value = store.value(keyPath, valueName);
    // A missing value gives an empty text, which is distinct from the "N/A" given for a missing
    // key.
    if (!value)
        return QString();
    switch (value->type) {
    case RegistryValue::Type::String:
    case RegistryValue::Type::ExpandString:
        return upToFirstNul(value->text);
    case RegistryValue::Type::Other:
        // A string value with an odd number of bytes is still a string; its last byte is dropped.
        if (value->rawType == RegType::Sz || value->rawType == RegType::ExpandSz)
            return upToFirstNul(fromUtf16Le(value->raw));
        break;
    case RegistryValue::Type::DWord:
        break;
    }
    // Reached by DWord values and by raw types other than 1 and 2.
    throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(valueName));
}

bool WriteRegString(Dialogs& dialogs, const QString& keyPath, const QString& valueName, const QString& text)
{
    return WriteRegString(dialogs, RegistryStore::user(), keyPath, valueName, text);
}

bool WriteRegString(Dialogs& dialogs, RegistryStore& store, const QString& keyPath, const QString& valueName,
                    const QString& text)
{
    // Because the key is checked first, setString raises its missing-key error only if the key
    // vanished in between.
    if (!store.keyExists(keyPath)) {
        showKeyNotFound(dialogs);
        return false;
    }
    try {
        store.setString(keyPath, valueName, text);
    } catch (const RegistryError& error) {
        // Wraps every RegistryError from the write, including lock and disk failures, under the
        // value's name.
        throw RegistryError(
            QStringLiteral("Failed to set data for '%1': %2").arg(valueName, error.message()));
    }
    return true;
}

// Characters up to code 32 are trimmed only to find the bounds for the empty and leading-zero
// checks. "0" is true, "007" is false, "" and "   " are false, and " 5" is false.
bool IsWholeNumber(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    if (first == last)
        return false;
    if (last - first > 1 && text[first] == QLatin1Char('0'))
        return false;
    // The digits are checked on the untrimmed text, so surrounding blanks make it false as well.
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}
