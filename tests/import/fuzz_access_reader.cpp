// libFuzzer target over the Access reader process's work: any file, the six tables of a roll asked
// for, every frame dropped. Build with -DCORVANE_FUZZ=ON and clang (see tests/import/fuzz/README.md).
#include "import/AccessStream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QStringLiteral("/dev/shm/corvane-fuzz-%1.mdb").arg(getpid());
    static const QStringList roll{QStringLiteral("CorMaster"),  QStringLiteral("Deletions"),
                                  QStringLiteral("NonMembers"), QStringLiteral("Documents"),
                                  QStringLiteral("noshow"),     QStringLiteral("members")};
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    ::close(fd);
    streamAccessFile(path, roll, [](const QByteArray&) {});
    ::unlink(name.constData()); // an input that crashes or hangs leaves its file for the artifact
    return 0;
}
