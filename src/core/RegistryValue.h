#pragma once

#include <QByteArray>
#include <QString>

// Registry type numbers, as the registry keeps them and regedit writes them in "hex(N):".
namespace RegType {
inline constexpr int Sz = 1;
inline constexpr int ExpandSz = 2;
inline constexpr int Binary = 3;
inline constexpr int DWord = 4;
} // namespace RegType

// One value under a key of the per-user settings tree.
struct RegistryValue
{
    enum class Type
    {
        String,       // REG_SZ
        ExpandString, // REG_EXPAND_SZ, kept unexpanded
        DWord,        // REG_DWORD
        Other,        // any other type (binary, multi-string, qword, ...)
    };
    Type type = Type::String;
    QString text; // String and ExpandString, without the terminating NUL
    quint32 dword = 0;
    QByteArray raw;  // Other: the bytes as stored
    int rawType = 0; // Other: the regedit type number of hex(N)

    friend bool operator==(const RegistryValue& a, const RegistryValue& b);
};

// The text of string bytes as the registry stores them (UTF-16LE); an odd last byte is dropped.
QString fromUtf16Le(const QByteArray& bytes);
// The registry's bytes of a string value: UTF-16LE and one NUL.
QByteArray toUtf16LeWithNul(const QString& text);
