/*
 * Copies documents in two stages. copy stages each found source file under a numbered name and
 * reserves a free name in the target folder. moveIntoPlace later moves every staged file to its
 * reserved name. m_copies records each copy in order, and m_done maps a lower-case file name to
 * its reserved path so that repeated names reuse one copy; removeCopies and undoLastCopy take
 * copies back.
 */
#include "import/DocumentCopier.h"

#include "import/ImportError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString documentFileName(const QString& storedPath)
{
    const QString path = storedPath.trimmed();
    qsizetype start = 0;
    // The name starts after whichever comes last of a backslash, a slash or a colon.
    // "C:\docs\deed.pdf" and "C:deed.pdf" both give "deed.pdf". When none is present, lastIndexOf
    // gives -1 and the start stays 0.
    for (const QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        start = std::max(start, path.lastIndexOf(separator) + 1);
    const QString name = path.mid(start);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    }
    return name;
}

DocumentCopier::DocumentCopier(const QString& sourceFolder, const QString& targetFolder,
                               const QString& stagingFolder)
    : m_sourceFolder(sourceFolder), m_targetFolder(QDir::toNativeSeparators(targetFolder)),
      m_stagingFolder(stagingFolder)
{
    // The map is a snapshot taken here, so files added to the source folder later are found only
    // by their exact name.
    QDirIterator files(sourceFolder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        files.next();
        m_sourceByLowerName.insert(files.fileName().toLower(), files.fileName());
    }
}

QString DocumentCopier::findSource(const QString& fileName) const
{
    // An exact match is tried on disk first; only then is the name looked up without regard to
    // case.
    if (QFileInfo(QDir(m_sourceFolder).filePath(fileName)).isFile())
        return QDir(m_sourceFolder).filePath(fileName);
    const auto found = m_sourceByLowerName.constFind(fileName.toLower());
    return found == m_sourceByLowerName.constEnd() ? QString() : QDir(m_sourceFolder).filePath(*found);
}

QString DocumentCopier::freeTargetName(const QString& fileName) const
{
    const QString folder = m_targetFolder + QDir::separator();
    // A path counts as taken when it exists on disk or is reserved by a pending copy, compared
    // without regard to case.
    const auto taken = [this](const QString& path) {
        if (QFileInfo::exists(path))
            return true;
        return std::any_of(m_copies.begin(), m_copies.end(), [&path](const Copy& copy) {
            return copy.final.compare(path, Qt::CaseInsensitive) == 0;
        });
    };
    if (!taken(folder + fileName))
        return folder + fileName;
    // The number goes before the extension; a name without one ("Ms.", ".profile") keeps every
    // character and gets the number at its end.
    const QFileInfo info(fileName);
    // Only the last suffix is split off, so "archive.tar.gz" becomes "archive.tar (2).gz".
    const bool hasExtension = !info.completeBaseName().isEmpty() && !info.suffix().isEmpty();
    const QString base = hasExtension ? info.completeBaseName() : fileName;
    const QString suffix = hasExtension ? QLatin1Char('.') + info.suffix() : QString();
    for (int n = 2;; ++n) {
        const QString candidate = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!taken(candidate))
            return candidate;
    }
}

std::optional<QString> DocumentCopier::copy(const QString& storedPath)
{
    const QString name = documentFileName(storedPath);
    if (name.isEmpty())
        return std::nullopt;
    const auto done = m_done.constFind(name.toLower());
    if (done != m_done.constEnd())
        return *done;
    const QString source = findSource(name);
    if (source.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(m_stagingFolder))
        throw ImportError(QStringLiteral("The folder \"%1\" cannot be created.").arg(m_stagingFolder));
    const QString target = freeTargetName(name);
    // Staged files are named by a counter that never goes down, so they cannot collide even after
    // undoLastCopy.
    const QString staged = QDir(m_stagingFolder).filePath(QString::number(++m_stagedNumber));
    if (!QFile::copy(source, staged))
        throw ImportError(
            QStringLiteral("The document \"%1\" cannot be copied to \"%2\".").arg(source, m_stagingFolder));
    // Appending reserves the target at once, so a later document with the same name gets the next
    // number.
    m_copies.append({staged, target, false});
    m_done.insert(name.toLower(), target);
    return target;
}

QStringList DocumentCopier::finalPaths() const
{
    QStringList paths;
    for (const Copy& copy : m_copies)
        paths.append(copy.final);
    return paths;
}

void DocumentCopier::moveIntoPlace()
{
    if (m_copies.isEmpty())
        return;
    if (!QDir().mkpath(m_targetFolder))
        throw ImportError(
            QStringLiteral("The documents folder \"%1\" cannot be created.").arg(m_targetFolder));
    for (Copy& copy : m_copies) {
        // A rename within one file system, a copy across two; QFile never overwrites either way.
        bool moved = QFile::rename(copy.staged, copy.final);
        // When the rename fails and a file already exists at the final path, no copy is tried. The
        // copy counts as not moved, and everything is taken back.
        if (!moved && !QFileInfo::exists(copy.final)) {
            moved = QFile::copy(copy.staged, copy.final);
            if (moved)
                QFile::remove(copy.staged);
        }
        if (!moved) {
            // removeCopies deletes the final files of copies already moved and the staged files of
            // the rest, then forgets them all.
            removeCopies();
            throw ImportError(
                QStringLiteral("The document copy \"%1\" cannot be put in place.").arg(copy.final));
        }
        copy.moved = true;
    }
}

void DocumentCopier::removeCopies()
{
    for (const Copy& copy : std::as_const(m_copies))
        QFile::remove(copy.moved ? copy.final : copy.staged);
    m_copies.clear();
    m_done.clear();
}

void DocumentCopier::undoLastCopy()
{
    if (m_copies.isEmpty())
        return;
    const Copy copy = m_copies.takeLast();
    QFile::remove(copy.staged);
    for (auto it = m_done.begin(); it != m_done.end(); ++it) {
        // The entry is found by its value, the reserved path, because the key is the lower-cased
        // file name.
        if (*it == copy.final) {
            m_done.erase(it);
            break;
        }
    }
}
