// The program version lives in a section ".corvane_version" of the program file (see
// cmake/EmbedVersion.cmake), laid out like the fixed file information of a Windows version resource.
// It is read back from the file on disk, through the ELF section table, in the file's own class
// (32 or 64 bits) and byte order.

#include "core/Errors.h"
#include "core/uLib.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <elf.h>

namespace {

// The value that opens the fixed file information. A section without it counts as damaged.
constexpr quint32 FixedFileInfoSignature = 0xFEEF04BD;
constexpr char VersionSectionName[] = ".corvane_version";

// The start of the fixed file information, as far as the version needs it.
struct FixedFileInfoStart
{
    quint32 signature;
    quint32 structVersion;
    quint32 fileVersionMs;
    quint32 fileVersionLs;
    quint32 productVersionMs;
    quint32 productVersionLs;
};

// Pairs the file-header and section-header types of one ELF class, so versionOf is written once
// and serves both 32 and 64 bits.
template <typename FileHeader, typename SectionHeader> struct ElfClass
{
    using Header = FileHeader;
    using Section = SectionHeader;
};
using Elf32 = ElfClass<Elf32_Ehdr, Elf32_Shdr>;
using Elf64 = ElfClass<Elf64_Ehdr, Elf64_Shdr>;

// The constructor checks the identity bytes and records the class and byte order. version() then
// walks the section table. Any read that runs past the file or comes back short raises the
// "damaged" error.
class ElfFile
{
public:
    explicit ElfFile(const QString& path) : m_path(path), m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw SystemError(QStringLiteral("Cannot open the program file \"%1\" to read its version: %2.")
                                  .arg(path, m_file.errorString()));
        m_size = quint64(m_file.size());
        // A file shorter than the identity bytes gets an empty ident, which fails the magic check
        // below.
        const QByteArray ident = m_size >= EI_NIDENT ? readAt(0, EI_NIDENT) : QByteArray();
        if (!ident.startsWith(QByteArrayView(ELFMAG, SELFMAG)) ||
            (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) ||
            (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
            throw SystemError(
                QStringLiteral("The file \"%1\" is not a program file, so it carries no version.").arg(path));
        m_is64 = ident[EI_CLASS] == ELFCLASS64;
        m_littleEndian = ident[EI_DATA] == ELFDATA2LSB;
    }

    QString version() { return m_is64 ? versionOf<Elf64>() : versionOf<Elf32>(); }

private:
    // Reads the file header, loads the whole section table in one read, and fetches the
    // section-name table. It then scans for the section named .corvane_version.
    template <typename Elf> QString versionOf()
    {
        using Section = typename Elf::Section;
        const auto header = readAt<typename Elf::Header>(0);
        const quint64 tableOffset = get(header.e_shoff);
        const quint64 entrySize = get(header.e_shentsize);
        quint64 count = get(header.e_shnum);
        quint64 namesIndex = get(header.e_shstrndx);
        // An offset of 0 means the file has no section table, so it has no version.
        if (tableOffset == 0)
            throw noVersion();
        // Entries smaller than a section header would make each section read run into the next
        // one.
        if (entrySize < sizeof(Section))
            throw damaged();

        // Files with very many sections keep the real count and name-table index in section 0.
        if (count == 0 || namesIndex == SHN_XINDEX) {
            const auto first = readAt<Section>(tableOffset);
            if (count == 0)
                count = get(first.sh_size);
            if (namesIndex == SHN_XINDEX)
                namesIndex = get(first.sh_link);
        }
        // Bounding count by m_size / entrySize keeps count * entrySize within the file size, so it
        // cannot overflow. The names index must point at a real entry.
        if (count > m_size / entrySize || namesIndex >= count)
            throw damaged();
        const QByteArray table = readAt(tableOffset, count * entrySize);
        const auto section = [&](quint64 index) {
            return fromBytes<Section>(QByteArrayView(table).sliced(qsizetype(index * entrySize)));
        };

        const Section names = section(namesIndex);
        const QByteArray nameTable = readAt(get(names.sh_offset), get(names.sh_size));
        for (quint64 i = 0; i < count; ++i) {
            const Section candidate = section(i);
            const quint64 name = get(candidate.sh_name);
            // NOBITS sections hold no bytes in the file, and a name offset outside the name table
            // cannot be read, so both are skipped.
            if (get(candidate.sh_type) == SHT_NOBITS || name >= quint64(nameTable.size()) ||
                qstrcmp(nameTable.constData() + name, VersionSectionName) != 0)
                continue;
            if (get(candidate.sh_size) < sizeof(FixedFileInfoStart))
                throw damaged();
            const auto info = readAt<FixedFileInfoStart>(get(candidate.sh_offset));
            if (get(info.signature) != FixedFileInfoSignature)
                throw damaged();
            const quint32 fileVersionMs = get(info.fileVersionMs);
            const quint32 fileVersionLs = get(info.fileVersionLs);
            return QStringLiteral("%1.%2.%3.%4")
                .arg(fileVersionMs >> 16)
                .arg(fileVersionMs & 0xFFFF)
                .arg(fileVersionLs >> 16)
                .arg(fileVersionLs & 0xFFFF);
        }
        throw noVersion();
    }

    // A field of the file, in the byte order the file declares.
    template <typename Field> Field get(Field field) const
    {
        return m_littleEndian ? qFromLittleEndian(field) : qFromBigEndian(field);
    }

    // memcpy has no alignment needs on the source bytes. Every caller passes at least
    // sizeof(Struct) bytes: readAt reads exactly that many, and section() slices at index *
    // entrySize, with entrySize >= sizeof(Section) and index < count.
    template <typename Struct> static Struct fromBytes(QByteArrayView bytes)
    {
        Struct result;
        std::memcpy(&result, bytes.data(), sizeof(Struct));
        return result;
    }

    template <typename Struct> Struct readAt(quint64 offset)
    {
        return fromBytes<Struct>(readAt(offset, sizeof(Struct)));
    }

    QByteArray readAt(quint64 offset, quint64 size)
    {
        // The bound is written as size > m_size - offset, after checking offset <= m_size, so the
        // check cannot overflow the way offset + size could.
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
    // Uses the application's own path when a QCoreApplication exists, and otherwise the kernel's
    // link to the running executable.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QStringLiteral("/proc/self/exe");
    return ReadFileVersion(path);
}
