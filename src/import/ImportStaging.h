#pragma once

#include <QString>
#include <QStringList>

// The hidden folder beside the new roll in which an import makes everything it makes: the roll, the
// refused-rows file and the document copies (".NAME.PID.importing"). They are moved into place at
// the end, the roll last; what is moved before it is first listed in the folder, so that the next
// import can take it back if this one is killed midway. An import that stops removes the folder.
class ImportStaging
{
public:
    // Creates the folder; raises ImportError when it cannot.
    explicit ImportStaging(const QString& target);
    ~ImportStaging(); // removes the folder and everything in it
    ImportStaging(const ImportStaging&) = delete;
    ImportStaging& operator=(const ImportStaging&) = delete;

    const QString& folder() const { return m_folder; }
    QString rollPath() const;
    QString refusedRowsPath() const;
    QString documentsFolder() const;
    // Lists the files about to be moved out of the folder before the roll; raises ImportError.
    void listMovedFiles(const QStringList& paths);

private:
    QString m_folder;
};

// Removes, from the folder the new roll goes into, what imports whose process is gone left there:
// their staging folders, with the files they had moved out before the roll (the roll never got
// there), and the hidden partial rolls of older versions. Gives the names of what was removed.
QStringList removeDeadImports(const QString& target);
