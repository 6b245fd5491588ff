// The program version lives in a section ".corvane_version" of the program file (see
// cmake/EmbedVersion.cmake), laid out like the fixed file information of a Windows version resource.
// It is read back from the file on disk, through the ELF section table.

#include "core/Errors.h"
#include "core/uLib.h"

#include <QCoreApplication>
#include <QFile>

namespace {

constexpr quint32 FixedFileInfoSignature = 0xFEEF04BD;
constexpr char VersionSectionName[] = ".corvane_version";
// signature, structure version, file version MS and LS, product version MS and LS
constexpr quint64 MinimumVersionSize = 6 * 4;

constexpr quint32 ShtNobits = 8;
constexpr quint32 ShnXindex = 0xFFFF;

class ElfFile
{
public:
    explicit ElfFile(const QString& path) : m_path(path), m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw SystemError(QStringLiteral("Cannot open the program file \"%1\" to read its version: %2.")
                                  .arg(path, m_file.errorString()));
        m_size = quint64(m_file.size());
        const QByteArray ident = m_size >= 16 ? readAt(0, 16) : QByteArray();
        if (!ident.startsWith("\x7F"
                              "ELF") ||
            (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
            throw SystemError(
                QStringLiteral("The file \"%1\" is not a program file, so it carries no version.").arg(path));
        m_is64 = ident[4] == 2;
        m_littleEndian = ident[5] == 1;
    }

    QString version()
    {
        const QByteArray header = readAt(0, m_is64 ? 64 : 52);
        const quint64 tableOffset = m_is64 ? field(header, 0x28, 8) : field(header, 0x20, 4);
        const quint64 entrySize = field(header, m_is64 ? 0x3A : 0x2E, 2);
        quint64 count = field(header, m_is64 ? 0x3C : 0x30, 2);
        quint64 namesIndex = field(header, m_is64 ? 0x3E : 0x32, 2);
        if (tableOffset == 0)
            throw noVersion();
        if (entrySize < (m_is64 ? 64u : 40u))
            throw damaged();

        // Files with very many sections keep the real count and name-table index in section 0.
        if (count == 0 || namesIndex == ShnXindex) {
            const Section first = section(readAt(tableOffset, entrySize), 0);
            if (count == 0)
                count = first.size;
            if (namesIndex == ShnXindex)
                namesIndex = first.link;
        }
        if (count > m_size / entrySize || namesIndex >= count)
            throw damaged();
        const QByteArray table = readAt(tableOffset, count * entrySize);

        const Section names = section(table, namesIndex * entrySize);
        const QByteArray nameTable = readAt(names.offset, names.size);
        for (quint64 i = 0; i < count; ++i) {
            const Section candidate = section(table, i * entrySize);
            if (candidate.type == ShtNobits || candidate.name >= quint64(nameTable.size()) ||
                qstrcmp(nameTable.constData() + candidate.name, VersionSectionName) != 0)
                continue;
            if (candidate.size < MinimumVersionSize)
                throw damaged();
            const QByteArray info = readAt(candidate.offset, MinimumVersionSize);
            if (field(info, 0, 4) != FixedFileInfoSignature)
                throw damaged();
            const quint64 fileVersionMs = field(info, 8, 4);
            const quint64 fileVersionLs = field(info, 12, 4);
            return QStringLiteral("%1.%2.%3.%4")
                .arg(fileVersionMs >> 16)
                .arg(fileVersionMs & 0xFFFF)
                .arg(fileVersionLs >> 16)
                .arg(fileVersionLs & 0xFFFF);
        }
        throw noVersion();
    }

private:
    struct Section
    {
        quint64 name;
        quint64 type;
        quint64 offset;
        quint64 size;
        quint64 link;
    };

    Section section(const QByteArray& table, quint64 at) const
    {
        if (m_is64)
            return {field(table, at, 4), field(table, at + 4, 4), field(table, at + 0x18, 8),
                    field(table, at + 0x20, 8), field(table, at + 0x28, 4)};
        return {field(table, at, 4), field(table, at + 4, 4), field(table, at + 0x10, 4),
                field(table, at + 0x14, 4), field(table, at + 0x18, 4)};
    }

    quint64 field(const QByteArray& bytes, quint64 at, int width) const
    {
        quint64 result = 0;
        for (int i = 0; i < width; ++i) {
            const quint64 byte = quint8(bytes[qsizetype(at) + (m_littleEndian ? i : width - 1 - i)]);
            result |= byte << (8 * i);
        }
        return result;
    }

    QByteArray readAt(quint64 offset, quint64 size)
    {
        if (offset > m_size || size > m_size - offset || !m_file.seek(qint64(offset)))
            throw damaged();
        QByteArray bytes = m_file.read(qint64(size));
        if (quint64(bytes.size()) != size)
            throw damaged();
        return bytes;
    }

    SystemError noVersion() const
    {
        return SystemError(
            QStringLiteral("The program file \"%1\" carries no version information.").arg(m_path));
    }

    SystemError damaged() const
    {
        return SystemError(
            QStringLiteral("The program file \"%1\" is damaged: its version information cannot be read.")
                .arg(m_path));
    }

    QString m_path;
    QFile m_file;
    quint64 m_size = 0;
    bool m_is64 = true;
    bool m_littleEndian = true;
};

} // namespace

QString ReadFileVersion(const QString& programFilePath)
{
    return ElfFile(programFilePath).version();
}

QString GetAppVersion()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QStringLiteral("/proc/self/exe");
    return ReadFileVersion(path);
}
