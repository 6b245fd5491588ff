/*
 * Runs the reader as a child process and turns the frames it writes on standard output into a
 * table list and row-by-row tables. Private owns the process and a byte buffer: fill waits for
 * bytes while watching for cancellation, exit and silence, and next cuts one frame off the front
 * of the buffer. The stream is read only forward: open takes the first frame, openTable skips
 * frames up to the header of the wanted table, and each IsolatedTable pulls its rows from the same
 * Private, which a generation counter ties to one table at a time.
 */
#include "import/IsolatedAccessFile.h"

#include "import/AccessFrames.h"
#include "import/ImportError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <csignal>
#include <cstring>

namespace {

// Each wait on the pipe is cut at this length, so the cancel check and the watchdog get a turn
// between waits.
constexpr int WaitSliceMs = 40;
constexpr qsizetype MessagesCap = 64 * 1024;

// Turns the signal that ended the reader into the reason given in DamagedFileError; any signal not
// named here is shown by its system description.
QString signalDetail(int signal)
{
    switch (signal) {
    case SIGXCPU:
        return QStringLiteral("reading it took longer than ten minutes");
    case SIGABRT:
    case SIGTRAP: // GLib's way to stop when an allocation fails
        return QStringLiteral("the reader gave up on it, having run out of memory or found it inconsistent");
    default:
        return QStringLiteral("the reader crashed on it (%1)").arg(QString::fromLocal8Bit(strsignal(signal)));
    }
}

struct Frame
{
    frames::Kind kind;
    QByteArray payload;
};

} // namespace

struct IsolatedAccessFile::Private
{
    QString path;
    QStringList wanted;
    Options options;
    QProcess process;
    QByteArray buffer;
    QByteArray messages;
    QString format;
    QStringList tables;
    // The table whose rows come now: its generation, and whether its end has come.
    int generation = 0;
    bool tableOpen = false;
    bool finished = false;

    [[noreturn]] void damaged(const QString& detail)
    {
        stop();
        throw DamagedFileError(path, detail);
    }

    // damaged, the cancel path, open and the destructor call this; it does nothing once the
    // process has ended.
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    void keepMessages()
    {
        // All of the error output is read even past the cap, so anything beyond 64 KiB is dropped
        // rather than left to pile up.
        const QByteArray more = process.readAllStandardError();
        if (messages.size() < MessagesCap)
            messages.append(more.left(MessagesCap - messages.size()));
    }

    // Waits until the buffer holds count bytes.
    void fill(qsizetype count)
    {
        // Measures the time since bytes last arrived, not since the wait began, so a slow but
        // steady reader is never cut off.
        QElapsedTimer quiet;
        quiet.start();
        while (buffer.size() < count) {
            const QByteArray more = process.readAllStandardOutput();
            if (!more.isEmpty()) {
                buffer.append(more);
                quiet.restart();
                continue;
            }
            keepMessages();
            // A cancel comes first: the reader may have been stopped by the same Ctrl+C.
            if (options.waiting && options.waiting()) {
                stop();
                throw ImportCancelled();
            }
            if (process.state() == QProcess::NotRunning) {
                // Output written just before exit may still be unread; if it completes the wanted
                // bytes, the answer is used.
                buffer.append(process.readAllStandardOutput());
                if (buffer.size() >= count)
                    return;
                // On a crash the exit code is passed to signalDetail as the signal number.
                if (process.exitStatus() == QProcess::CrashExit)
                    damaged(signalDetail(process.exitCode()));
                damaged(QStringLiteral("the reader stopped without an answer"));
            }
            if (quiet.elapsed() > options.watchdogMs)
                damaged(QStringLiteral("reading it got no further for %1 seconds")
                            .arg(double(options.watchdogMs) / 1000.0));
            process.waitForReadyRead(WaitSliceMs);
        }
    }

    Frame next()
    {
        fill(frames::HeaderSize);
        // Header as read here: byte 0 is the kind and the next four bytes are the payload length,
        // little-endian; bytes 0x10 0x00 0x00 0x00 give 16, so fill then waits for HeaderSize + 16
        // bytes.
        const auto kind = frames::Kind(quint8(buffer.at(0)));
        quint32 length = 0;
        std::memcpy(&length, buffer.constData() + 1, sizeof length);
        length = qFromLittleEndian(length);
        // Checked before waiting for the payload, so a garbled length never makes fill wait for,
        // or buffer, more than MaxPayload bytes.
        if (length > frames::MaxPayload)
            damaged(QStringLiteral("the reader's answer could not be understood"));
        fill(frames::HeaderSize + qsizetype(length));
        Frame frame{kind, buffer.mid(frames::HeaderSize, qsizetype(length))};
        buffer.remove(0, frames::HeaderSize + qsizetype(length));
        // A Failed frame carries the reader's own reason; an empty or unreadable one falls back to
        // the general message.
        if (frame.kind == frames::Kind::Failed) {
            const std::optional<QString> detail = frames::parseText(frame.payload);
            damaged(detail && !detail->isEmpty()
                        ? *detail
                        : QStringLiteral("the reader's answer could not be understood"));
        }
        return frame;
    }

    [[noreturn]] void notUnderstood()
    {
        damaged(QStringLiteral("the reader's answer could not be understood"));
    }
};

namespace {

class IsolatedTable : public SourceTable
{
public:
    IsolatedTable(IsolatedAccessFile::Private& file, frames::TableHeader header)
        : m_file(file), m_header(std::move(header)), m_generation(file.generation)
    {}

    QString name() const override { return m_header.name; }
    const QList<SourceColumn>& columns() const override { return m_header.columns; }
    qint64 rowCount() const override { return m_header.rowCount; }

    bool next(QList<QVariant>& values) override
    {
        // A table that a later openTable has superseded, that has reached its end, or that comes
        // after the Finished frame reads nothing, so it can never consume another table's frames.
        if (m_generation != m_file.generation || !m_file.tableOpen || m_file.finished)
            return false;
        const Frame frame = m_file.next();
        if (frame.kind == frames::Kind::TableEnd) {
            m_file.tableOpen = false;
            return false;
        }
        // Any other frame kind, or a row whose value count differs from the header's column count,
        // is taken as damage.
        if (frame.kind != frames::Kind::Row || !frames::parseRow(frame.payload, values) ||
            values.size() != m_header.columns.size())
            m_file.notUnderstood();
        return true;
    }

private:
    IsolatedAccessFile::Private& m_file;
    frames::TableHeader m_header;
    int m_generation;
};

} // namespace

IsolatedAccessFile::IsolatedAccessFile(const QString& path, const QStringList& wanted, Options options)
    : d(std::make_unique<Private>())
{
    d->path = path;
    d->wanted = wanted;
    d->options = std::move(options);
}

IsolatedAccessFile::IsolatedAccessFile(const QString& path, const QStringList& wanted)
    : IsolatedAccessFile(path, wanted, Options())
{}

void IsolatedAccessFile::open()
{
    const QString& path = d->path;
    if (!QFileInfo(path).isFile())
        throw ImportError(QStringLiteral("The Access file \"%1\" does not exist.").arg(path));
    const QString program = d->options.program.isEmpty() ? readerProgram() : d->options.program;
    if (program.isEmpty())
        throw ImportError(QStringLiteral("The Access reader (corvane-access-reader) is not installed beside "
                                         "this program."));
    d->process.setProcessChannelMode(QProcess::SeparateChannels);
    // Reading its input gives end of file at once, so the reader never blocks on input.
    d->process.setStandardInputFile(QProcess::nullDevice());
    d->process.start(program, QStringList{QFileInfo(path).absoluteFilePath()} + d->wanted);
    if (!d->process.waitForStarted(10000))
        throw ImportError(QStringLiteral("The Access reader \"%1\" cannot be started: %2")
                              .arg(program, d->process.errorString()));
    // next can already raise DamagedFileError or ImportCancelled here if the reader fails or the
    // user cancels before the first answer.
    const Frame frame = d->next();
    if (frame.kind == frames::Kind::NotAccess) {
        d->stop();
        throw NotAccessFileError(path);
    }
    // The first answer must be Opened with a payload that parses; any other frame is not
    // understood.
    const std::optional<frames::Opened> opened =
        frame.kind == frames::Kind::Opened ? frames::parseOpened(frame.payload) : std::nullopt;
    if (!opened)
        d->notUnderstood();
    d->format = opened->format;
    d->tables = opened->tables;
}

IsolatedAccessFile::~IsolatedAccessFile()
{
    d->stop();
}

QString IsolatedAccessFile::formatName() const
{
    return d->format;
}

QStringList IsolatedAccessFile::tableNames() const
{
    return d->tables;
}

std::unique_ptr<SourceTable> IsolatedAccessFile::openTable(const QString& name)
{
    // The rows of a table read only in part, and the tables not asked for, are passed over.
    for (;;) {
        if (d->finished)
            break;
        const Frame frame = d->next();
        if (frame.kind == frames::Kind::Finished) {
            d->finished = true;
            break;
        }
        if (frame.kind == frames::Kind::Row || frame.kind == frames::Kind::TableEnd)
            continue;
        std::optional<frames::TableHeader> header =
            frame.kind == frames::Kind::Table ? frames::parseTable(frame.payload) : std::nullopt;
        if (!header)
            d->notUnderstood();
        // Every header advances the generation, even the header of a table that is passed over, so
        // any IsolatedTable handed out earlier stops returning rows.
        ++d->generation;
        d->tableOpen = true;
        if (header->name.compare(name, Qt::CaseInsensitive) == 0)
            return std::make_unique<IsolatedTable>(*d, std::move(*header));
    }
    // Reached once the stream has finished without a matching header; this includes a table that
    // appeared earlier in the stream and any request made after Finished.
    throw ImportError(QStringLiteral("The Access file has no table \"%1\".").arg(name));
}

QString IsolatedAccessFile::readerMessages() const
{
    d->keepMessages();
    return QString::fromUtf8(d->messages);
}

QString IsolatedAccessFile::readerProgram()
{
    const QString name = QStringLiteral("corvane-access-reader");
    const QDir here(QCoreApplication::applicationDirPath());
    // Candidates are tried in order, with a build-tree path added last when the build defines one;
    // the first executable regular file wins and is returned with links resolved, and none gives
    // an empty string, which open reports as not installed.
    QStringList candidates{here.filePath(name), here.filePath(QStringLiteral("../libexec/corvane/") + name)};
#ifdef CORVANE_ACCESS_READER_BUILT
    candidates.append(QStringLiteral(CORVANE_ACCESS_READER_BUILT));
#endif
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}
