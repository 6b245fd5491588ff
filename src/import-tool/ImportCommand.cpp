/*
 * Parses the command-line arguments into an import request, opens the source database in an
 * isolated reader and runs the import. Progress goes to err, the summary goes to out, and the
 * outcome becomes the exit code. A process-wide atomic flag, set through requestImportCancel, is
 * polled both while the reader is waited for and between import steps. Any exception ends in
 * ImportFailed, after the reader's messages have been shown.
 */
#include "import-tool/ImportCommand.h"

#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "import/ImportError.h"
#include "import/IsolatedAccessFile.h"
#include "import/RollImport.h"

#include <atomic>

namespace {

// The flag must be lock-free so that storing to it from a signal handler is allowed; the code only
// stores to it and loads from it.
std::atomic<bool> g_cancelRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

const char* const Usage =
    "Usage: corvane-import SOURCE [--database TARGET] [--documents DIR] [--verbose]\n"
    "Makes a new Corvane roll from the Access roll SOURCE (.accdb or .mdb); the source is only read.\n"
    "  --database TARGET  the new roll (it must not exist); default: beside SOURCE, named like it, .db\n"
    "  --documents DIR    the old documents folder: each document is copied into the configured\n"
    "                     documents folder and its row is given the new path\n"
    "  --verbose          also show the warnings of the Access reader (libmdb)\n"
    "Exit code 0: all imported; 1: rows refused or documents missing; 2: nothing imported.\n";

// Gives an empty text when the user settings hold no such value, which leaves the request's
// documents target empty.
QString configuredDocumentsFolder()
{
    const std::optional<RegistryValue> value =
        RegistryStore::user().value(CorvaneKey, QStringLiteral("Documents"));
    return value ? value->text : QString();
}

} // namespace

void requestImportCancel() noexcept
{
    g_cancelRequested.store(true);
}

int runImportCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    ImportRequest request;
    bool verbose = false;
    // Example: "a.mdb --database b.db" sets the source, then the target. A second bare path, an
    // unknown "--x", or "--database" as the last argument prints the usage and returns
    // ImportFailed.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool takesValue = argument == u"--database" || argument == u"--documents";
        if (argument == u"--verbose") {
            verbose = true;
        } else if (takesValue && i + 1 < arguments.size()) {
            (argument == u"--database" ? request.targetPath : request.documentsSource) = arguments.at(++i);
        } else if (!takesValue && !argument.startsWith(u"--") && request.sourcePath.isEmpty()) {
            request.sourcePath = argument;
        } else {
            err << Usage;
            return ImportFailed;
        }
    }
    if (request.sourcePath.isEmpty()) {
        err << Usage;
        return ImportFailed;
    }
    if (request.targetPath.isEmpty())
        request.targetPath = defaultTargetFor(request.sourcePath);

    std::unique_ptr<IsolatedAccessFile> source;
    // Prints the reader's warnings only with --verbose and only once a reader has been made. It is
    // called on both the success path and the failure path.
    const auto showReaderMessages = [&] {
        if (!verbose || !source)
            return;
        const QString messages = source->readerMessages();
        if (!messages.isEmpty())
            err << "Warnings of the Access reader:\n" << messages << (messages.endsWith(u'\n') ? "" : "\n");
    };
    try {
        if (!request.documentsSource.isEmpty())
            request.documentsTarget = configuredDocumentsFolder();
        IsolatedAccessFile::Options options;
        options.waiting = [] { return g_cancelRequested.load(); };
        source = std::make_unique<IsolatedAccessFile>(request.sourcePath, rollTableNames(), options);
        source->open();
        ImportObserver observer;
        // Prints a header line only when the reported table changes, so repeated reports for one
        // table give one line. The flush puts the line on screen at once.
        observer.progress = [&err, last = QString()](const TableReport& table) mutable {
            if (table.table != last) {
                err << "Copying " << table.table << " (" << table.expected << " rows)\n";
                err.flush();
                last = table.table;
            }
        };
        observer.cancelled = [] { return g_cancelRequested.load(); };
        observer.notice = [&err](const QString& text) {
            err << text << '\n';
            err.flush();
        };
        const ImportSummary summary = importRoll(*source, request, observer);
        showReaderMessages();
        out << summary.text() << '\n';
        return summary.complete() ? ImportComplete : ImportIncomplete;
    } catch (const std::exception& error) {
        showReaderMessages();
        err << "corvane-import: " << errorText(error) << '\n';
        return ImportFailed;
    }
}
