/*
 * Writes a file's new content under a hidden temporary name in the target's folder, and moves it
 * over the target only in commit, after syncing it and checking its size. The constructor refuses
 * an existing target that is not a regular file and creates the temporary file. write adds bytes
 * through the temporary file's descriptor, and commit closes the file, renames it and syncs the
 * folder. The destructor removes a temporary file that was never committed, and every failure goes
 * through fail, which throws.
 */
#include "reports/sheets/ReplacingFile.h"

#include "core/Errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ReplacingFile::ReplacingFile(const QString& target) : m_target(target)
{
    const QByteArray targetName = QFile::encodeName(target);
    struct stat status
    {
    };
    // A target that does not exist yet passes; only an existing one that is not a regular file is
    // refused.
    if (::stat(targetName.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        fail(QStringLiteral("it is not a regular file, and is left as it is"));
    const QFileInfo info(target);
    // The temporary file sits in the target's folder so the rename stays on one file system; for
    // /tmp/list.csv the pattern is /tmp/.list.csv.XXXXXX, whose X's mkstemp replaces in place.
    QByteArray pattern = QFile::encodeName(info.absolutePath() + u'/' + u'.' + info.fileName()) + ".XXXXXX";
    m_descriptor = ::mkstemp(pattern.data());
    if (m_descriptor < 0)
        fail(systemReason(errno));
    m_temporary = QFile::decodeName(pattern);
    // A new file gets the permissions any program's new file gets, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_descriptor, 0666 & ~mask);
}

ReplacingFile::~ReplacingFile()
{
    // The descriptor is -1 after commit, so it is not closed twice.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // After commit the temporary name no longer exists; before commit, the half-written file is
    // removed.
    if (!m_committed && !m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
}

void ReplacingFile::write(const char* data, qsizetype size)
{
    while (size > 0) {
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped,
        // and an interrupted call is retried.
        const ssize_t written = ::write(m_descriptor, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(systemReason(errno));
        }
        data += written;
        size -= written;
        // commit compares the file's size with this total.
        m_written += written;
    }
}

void ReplacingFile::commit()
{
    // The writer may have written through its own handle of the temporary file: its size is read here.
    struct stat status
    {
    };
    if (::fsync(m_descriptor) != 0 || ::fstat(m_descriptor, &status) != 0)
        fail(systemReason(errno));
    // A file shorter than the bytes written through this object, or an empty file, is not put in
    // place.
    if (status.st_size < m_written || status.st_size == 0)
        fail(QStringLiteral("the file came out shorter than what was written"));
    const int closed = ::close(m_descriptor);
    // Cleared before the result is checked, so the destructor does not close the descriptor again.
    m_descriptor = -1;
    if (closed != 0)
        fail(systemReason(errno));
    // Checked again: the target may have changed while the file was written.
    struct stat targetStatus
    {
    };
    const QByteArray targetName = QFile::encodeName(m_target);
    if (::stat(targetName.constData(), &targetStatus) == 0 && !S_ISREG(targetStatus.st_mode))
        fail(QStringLiteral("it is not a regular file, and is left as it is"));
    if (::rename(QFile::encodeName(m_temporary).constData(), targetName.constData()) != 0)
        fail(systemReason(errno));
    // From here on the target is replaced; a folder that cannot be opened or synced neither fails
    // nor undoes the commit.
    m_committed = true;
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ReplacingFile::fail(const QString& reason) const
{
    // For example: "Cannot write /tmp/list.csv: No space left on device."
    throw CorvaneError(
        QStringLiteral("Cannot write %1: %2.").arg(QDir::toNativeSeparators(m_target), reason));
}
