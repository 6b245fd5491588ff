#include "import/DocumentCopier.h"

#include "import/ImportError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString documentFileName(const QString& storedPath)
{
    const QString path = storedPath.trimmed();
    qsizetype start = 0;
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

DocumentCopier::DocumentCopier(const QString& sourceFolder, const QString& targetFolder)
    : m_sourceFolder(sourceFolder), m_targetFolder(QDir::toNativeSeparators(targetFolder))
{
    QDirIterator files(sourceFolder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        files.next();
        m_sourceByLowerName.insert(files.fileName().toLower(), files.fileName());
    }
}

QString DocumentCopier::findSource(const QString& fileName) const
{
    if (QFileInfo(QDir(m_sourceFolder).filePath(fileName)).isFile())
        return QDir(m_sourceFolder).filePath(fileName);
    const auto found = m_sourceByLowerName.constFind(fileName.toLower());
    return found == m_sourceByLowerName.constEnd() ? QString() : QDir(m_sourceFolder).filePath(*found);
}

QString DocumentCopier::freeTargetName(const QString& fileName) const
{
    const QString folder = m_targetFolder + QDir::separator();
    if (!QFileInfo::exists(folder + fileName))
        return folder + fileName;
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName().isEmpty() ? fileName : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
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
    if (!QDir().mkpath(m_targetFolder))
        throw ImportError(
            QStringLiteral("The documents folder \"%1\" cannot be created.").arg(m_targetFolder));
    const QString target = freeTargetName(name);
    if (!QFile::copy(source, target))
        throw ImportError(
            QStringLiteral("The document \"%1\" cannot be copied to \"%2\".").arg(source, target));
    m_copies.append(target);
    m_done.insert(name.toLower(), target);
    return target;
}

void DocumentCopier::removeCopies()
{
    for (const QString& copy : std::as_const(m_copies))
        QFile::remove(copy);
    m_copies.clear();
    m_done.clear();
}

void DocumentCopier::undoLastCopy()
{
    if (m_copies.isEmpty())
        return;
    const QString copy = m_copies.takeLast();
    QFile::remove(copy);
    for (auto it = m_done.begin(); it != m_done.end(); ++it) {
        if (*it == copy) {
            m_done.erase(it);
            break;
        }
    }
}
