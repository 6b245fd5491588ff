// corvane-access-reader FILE [TABLE...]: reads an Access file with libmdb and writes its tables as
// frames on standard output, for the importer that started it. It runs apart from the importer so
// that a damaged file that crashes libmdb, loops in it or eats memory takes down this process alone;
// the limits below end it when the importer's watchdog has not yet.
#include "import/AccessFrames.h"
#include "import/AccessStream.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr rlim_t AddressSpace = rlim_t(1) << 30;
constexpr rlim_t CpuSeconds = 600;
constexpr qsizetype BatchSize = 64 * 1024;

class OutputTooLarge : public std::exception
{
};

void limit(int resource, rlim_t value)
{
    const rlimit bounds{value, value};
    setrlimit(resource, &bounds);
}

void writeAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            std::_Exit(4); // the importer has gone
        data += written;
        left -= written;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        static const char usage[] = "Usage: corvane-access-reader FILE [TABLE...]\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, usage, sizeof usage - 1);
        return 2;
    }
    // The importer stops this process itself: Ctrl+C in a terminal reaches both, and the importer
    // must see a cancel, not a crash. Should the importer die, so does this process.
    std::signal(SIGINT, SIG_IGN);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 4;
    // A larger pipe lets the reader run further ahead of the importer.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1024 * 1024);
    limit(RLIMIT_AS, AddressSpace);
    limit(RLIMIT_CPU, CpuSeconds);
    limit(RLIMIT_CORE, 0);

    const QString path = QString::fromLocal8Bit(argv[1]);
    QStringList tables;
    for (int i = 2; i < argc; ++i)
        tables.append(QString::fromLocal8Bit(argv[i]));

    // Whatever a file holds comes out in frames a few times its size at most; more is a loop.
    const qint64 outputCap = qint64(256) * 1024 * 1024 + QFileInfo(path).size() * 64;
    qint64 written = 0;
    // Rows go out in batches (a write and a wake-up of the importer for each row would cost more
    // than the reading), and at least every tenth of a second, so the importer's watchdog sees the
    // progress; every other frame goes out at once.
    QByteArray pending;
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    const auto flush = [&] {
        writeAll(pending);
        pending.clear();
        sinceWrite.restart();
    };
    try {
        streamAccessFile(path, tables, [&](const QByteArray& bytes) {
            written += bytes.size();
            if (written > outputCap)
                throw OutputTooLarge();
            pending.append(bytes);
            if (frames::Kind(quint8(bytes.at(0))) != frames::Kind::Row || pending.size() >= BatchSize ||
                sinceWrite.elapsed() >= 100)
                flush();
        });
    } catch (const std::bad_alloc&) {
        pending.clear();
        writeAll(frames::frame(frames::Kind::Failed,
                               frames::textPayload(QStringLiteral("reading it needs more memory than any "
                                                                  "Access file does"))));
        return 3;
    } catch (const OutputTooLarge&) {
        flush();
        writeAll(frames::frame(frames::Kind::Failed,
                               frames::textPayload(QStringLiteral("it gives more data than a file of its "
                                                                  "size can hold"))));
        return 3;
    }
    return 0;
}
