#pragma once

#include "core/Errors.h"

#include <QString>

// The message of the RegistryError a call raises, or a marker text when it raises none.
template <typename Call> QString registryErrorOf(Call call)
{
    try {
        call();
    } catch (const RegistryError& error) {
        return error.message();
    }
    return QStringLiteral("(no RegistryError)");
}
