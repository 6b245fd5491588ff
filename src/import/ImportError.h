#pragma once

#include "core/Errors.h"

// The import cannot start or cannot go on: the source is not a roll, the target exists, a file
// cannot be written.
class ImportError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// The person stopped the import; nothing was left behind.
class ImportCancelled : public ImportError
{
public:
    ImportCancelled() : ImportError(QStringLiteral("The import was cancelled; no roll was created.")) {}
};

// The source file is there and looks like an Access file, but what it holds cannot be read: "NAME
// could not be read: the file is damaged (DETAIL)." The detail says what failed, in plain words.
class DamagedFileError : public ImportError
{
public:
    DamagedFileError(const QString& path, const QString& detail);
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

// The file is not an Access database at all.
class NotAccessFileError : public ImportError
{
public:
    explicit NotAccessFileError(const QString& path);
};
