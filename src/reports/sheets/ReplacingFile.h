#pragma once

#include <QString>

// A file written beside its target under a temporary name, that replaces the target only once it is
// whole: synced to the disk, then renamed over it. Until commit() a target that was there stays as it
// was; a file that is not committed is removed. A target that exists and is not a regular file (a
// device, a folder, a pipe) is refused rather than replaced.
class ReplacingFile
{
public:
    // Throws CorvaneError when the target may not be replaced or the temporary file cannot be made.
    explicit ReplacingFile(const QString& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const QString& target() const { return m_target; }
    // Where the content is written; open for writing as `descriptor()`.
    const QString& temporaryPath() const { return m_temporary; }
    int descriptor() const { return m_descriptor; }

    // Writes every byte, or throws CorvaneError naming the target and the reason (a full disk...).
    void write(const char* data, qsizetype size);
    // Syncs the file, checks its size and puts it in the target's place; throws on failure.
    void commit();
    // Throws CorvaneError for the target with the system's reason.
    [[noreturn]] void fail(const QString& reason) const;

private:
    QString m_target;
    QString m_temporary;
    int m_descriptor = -1;
    qint64 m_written = 0;
    bool m_committed = false;
};
