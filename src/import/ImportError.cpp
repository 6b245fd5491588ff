/*
 * Builds the messages of two error types. DamagedFileError names only the file and keeps its
 * detail apart for detail(); NotAccessFileError quotes the whole path.
 */
#include "import/ImportError.h"

#include <QFileInfo>

DamagedFileError::DamagedFileError(const QString& path, const QString& detail)
    : ImportError(QStringLiteral("%1 could not be read: the file is damaged (%2).")
                      .arg(QFileInfo(path).fileName(), detail)),
      m_detail(detail)
{}

NotAccessFileError::NotAccessFileError(const QString& path)
    : ImportError(
          QStringLiteral("\"%1\" is not an Access database (.accdb or .mdb) that can be read.").arg(path))
{}
