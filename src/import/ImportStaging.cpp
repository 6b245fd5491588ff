/*
 * Keeps each import's output in a hidden folder named after the target and this process's id, and
 * clears away the folders that imports whose process has gone left behind. ImportStaging creates
 * the folder on construction and removes it on destruction, and listMovedFiles writes the list of
 * files about to leave the folder. removeDeadImports relies on the same two names, RollName and
 * MovedList, so both sides agree on what a leftover folder holds and which outside files it names.
 */
#include "import/ImportStaging.h"

#include "import/ImportError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString RollName = QStringLiteral("roll.db");
const QString MovedList = QStringLiteral("moved.list");

bool processAlive(qint64 pid)
{
    // A pid of zero or below would make kill address a process group, and one beyond pid_t's range
    // would wrap in the cast; neither counts as a live import.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only asks whether the process exists; EPERM means it exists under another user, so
    // it counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

ImportStaging::ImportStaging(const QString& target)
{
    const QFileInfo info(target);
    // For target /x/club.db and process 4242 this gives /x/.club.db.4242.importing.
    m_folder = info.dir().filePath(
        QStringLiteral(".%1.%2.importing").arg(info.fileName()).arg(QCoreApplication::applicationPid()));
    // Anything already under this name is cleared first, so the import starts from an empty
    // folder.
    QDir(m_folder).removeRecursively();
    if (!QDir().mkpath(m_folder))
        throw ImportError(
            QStringLiteral("The folder \"%1\" cannot be created beside the new roll.").arg(m_folder));
}

ImportStaging::~ImportStaging()
{
    QDir(m_folder).removeRecursively();
}

QString ImportStaging::rollPath() const
{
    return QDir(m_folder).filePath(RollName);
}

QString ImportStaging::refusedRowsPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("refused.csv"));
}

QString ImportStaging::documentsFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("documents"));
}

void ImportStaging::listMovedFiles(const QStringList& paths)
{
    QSaveFile list(QDir(m_folder).filePath(MovedList));
    // QSaveFile writes a temporary file and renames it on commit, so the list is there whole or
    // not at all; an empty list gives an empty file.
    if (!list.open(QIODevice::WriteOnly) || list.write(paths.join(u'\n').toUtf8()) < 0 || !list.commit())
        throw ImportError(QStringLiteral("The folder \"%1\" cannot be written.").arg(m_folder));
}

QStringList removeDeadImports(const QString& target)
{
    static const QRegularExpression leftover(
        QStringLiteral(R"(^\..+\.(\d+)\.importing(-journal|-wal|-shm)?$)"));
    const QDir folder = QFileInfo(target).dir();
    QStringList removed;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QRegularExpressionMatch match = leftover.match(name);
        // The pid comes from the name; the entries of a running process, this one's included, are
        // left alone.
        if (!match.hasMatch() || processAlive(match.captured(1).toLongLong()))
            continue;
        const QString path = folder.filePath(name);
        const QFileInfo info(path);
        // Only this user's own leftovers: in a shared folder another's list must not name our files.
        if (info.ownerId() != ::getuid())
            continue;
        // A link is removed as a file, so whatever it points to is never walked.
        if (info.isDir() && !info.isSymLink()) {
            const QDir staging(path);
            // The roll is moved out last: while it is still here, what was moved before it belongs
            // to no roll.
            if (QFileInfo::exists(staging.filePath(RollName))) {
                QFile list(staging.filePath(MovedList));
                if (list.open(QIODevice::ReadOnly)) {
                    for (const QString& moved :
                         QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                        const QFileInfo copy(moved);
                        if (copy.isFile() && !copy.isSymLink() && copy.ownerId() == ::getuid())
                            QFile::remove(moved);
                    }
                }
            }
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
        removed.append(name);
    }
    return removed;
}
