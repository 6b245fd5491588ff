#include "database/LibPq.h"

#include <QLibrary>

#include <libpq-fe.h>

namespace {

template <typename Function> Function libpqFunction(const char* name)
{
    return reinterpret_cast<Function>(QLibrary::resolve(QStringLiteral("pq"), 5, name));
}

} // namespace

bool serverConnectionUp(const PGconn* connection)
{
    static const auto status = libpqFunction<ConnStatusType (*)(const PGconn*)>("PQstatus");
    return !status || status(connection) == CONNECTION_OK;
}

void cancelServerStatement(PGconn* connection)
{
    static const auto getCancel = libpqFunction<PGcancel* (*)(PGconn*)>("PQgetCancel");
    static const auto cancel = libpqFunction<int (*)(PGcancel*, char*, int)>("PQcancel");
    static const auto freeCancel = libpqFunction<void (*)(PGcancel*)>("PQfreeCancel");
    if (!getCancel || !cancel || !freeCancel)
        return;
    if (PGcancel* request = getCancel(connection)) {
        char failure[256];
        cancel(request, failure, int(sizeof failure));
        freeCancel(request);
    }
}
