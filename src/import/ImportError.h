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
