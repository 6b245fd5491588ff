#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The file name that a stored document path ends in, whether the path was written on Windows
// ("C:\ProgramData\Corvane\Documents\deed.pdf") or here. Empty when no safe name is left: a name
// never holds a separator, a drive, a control character, and is never "." or "..".
QString documentFileName(const QString& storedPath);

// Copies the documents of an old roll, found by file name in the folder brought over from the old
// machine, into the documents folder of this one. The copies are made in a staging folder and moved
// into the documents folder only when the import is done (moveIntoPlace), so an import that stops
// leaves no copy behind. A name taken already in the target gets a number ("deed (2).pdf", "Ms. (2)"),
// so no file there is ever overwritten. Each source file is copied once, however many rows name it.
class DocumentCopier
{
public:
    DocumentCopier(const QString& sourceFolder, const QString& targetFolder, const QString& stagingFolder);

    // The path the row should hold now, or nothing when the file is not in the source folder.
    // Raises ImportError when a file that is there cannot be copied.
    std::optional<QString> copy(const QString& storedPath);

    int copiedCount() const { return int(m_copies.size()); }
    // Removes the copy made last, for a row the roll refused after its document was copied.
    void undoLastCopy();
    // The paths the copies will have in the documents folder.
    QStringList finalPaths() const;
    // Moves the copies to their places. Raises ImportError when one cannot be moved; those moved
    // already are taken back.
    void moveIntoPlace();
    // Removes every copy made, staged or moved, for an import that does not finish.
    void removeCopies();

private:
    struct Copy
    {
        QString staged;
        QString final;
        bool moved = false;
    };

    QString findSource(const QString& fileName) const;
    QString freeTargetName(const QString& fileName) const;

    QString m_sourceFolder;
    QString m_targetFolder;
    QString m_stagingFolder;
    QHash<QString, QString> m_sourceByLowerName; // the source folder's files, found without regard to case
    QHash<QString, QString> m_done;              // stored path's file name (lower case) -> new path
    QList<Copy> m_copies;
    int m_stagedNumber = 0;
};
