#pragma once

#include "import/TableSource.h"

#include <memory>

// An Access database file (Jet 3 .mdb, Jet 4 .mdb, ACE .accdb) opened read-only through libmdb.
// Texts come back as Unicode whatever their storage (Jet 3 code page, Jet 4 UTF-16, compressed or
// not); numbers, yes/no and currency as typed values; date-times are converted from the stored
// double here, so dates before 1900 and up to the year 9999 come through.
class AccessFile : public TableSource
{
public:
    // Raises ImportError when the file is missing or is not an Access database.
    explicit AccessFile(const QString& path);
    ~AccessFile() override;
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    // "Jet 3", "Jet 4" or "ACE".
    QString formatName() const;

    QStringList tableNames() const override;
    std::unique_ptr<SourceTable> openTable(const QString& name) override;

    struct Private;

private:
    std::unique_ptr<Private> d;
};
