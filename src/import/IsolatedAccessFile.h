#pragma once

#include "import/TableSource.h"

#include <QByteArray>
#include <functional>
#include <memory>

// An Access file read by the reader process corvane-access-reader, so that what a damaged file does
// to libmdb (a crash, an endless loop, memory without end) stays in that process. The tables come
// over a pipe as frames (AccessFrames.h). When the reader crashes, hits one of its limits, sends
// what cannot be understood or gives nothing for the watchdog's time while it is waited for, it is
// killed and DamagedFileError ("NAME could not be read: the file is damaged (...)") is raised.
class IsolatedAccessFile : public TableSource
{
public:
    struct Options
    {
        // How long the reader may give nothing while it is waited for.
        int watchdogMs = 5000;
        // Called every few tens of milliseconds while the reader is waited for (a window keeps
        // answering here); true stops the import: the reader is killed, ImportCancelled raised.
        std::function<bool()> waiting;
        // The reader program; empty: found beside the running program (readerProgram()).
        QString program;
    };

    // The reader will read path for the tables wanted (found without regard to case; openTable
    // takes them in this order).
    IsolatedAccessFile(const QString& path, const QStringList& wanted, Options options);
    IsolatedAccessFile(const QString& path, const QStringList& wanted);
    ~IsolatedAccessFile() override; // kills the reader if it still runs
    IsolatedAccessFile(const IsolatedAccessFile&) = delete;
    IsolatedAccessFile& operator=(const IsolatedAccessFile&) = delete;

    // Starts the reader and takes the file's table list. Raises ImportError when the file is missing
    // or is not an Access database, DamagedFileError when its tables cannot be listed.
    void open();

    QString formatName() const;
    QStringList tableNames() const override;
    std::unique_ptr<SourceTable> openTable(const QString& name) override;

    // What the reader wrote on its error output (libmdb's warnings), cut at 64 KiB.
    QString readerMessages() const;

    // The installed reader: beside the running program, in ../libexec/corvane, or in the build tree.
    static QString readerProgram();

    struct Private;

private:
    std::unique_ptr<Private> d;
};
