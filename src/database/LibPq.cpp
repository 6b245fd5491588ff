/*
 * Calls libpq through the library that Qt's PostgreSQL driver loads, without linking it. Each
 * wrapper looks up its functions by name once, into function-local statics, and returns a fixed
 * fallback when libpq or a function is missing. serverConnectionOf digs the PGconn out of the
 * driver's handle; the other calls take that pointer.
 */
#include "database/LibPq.h"

#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

QFunctionPointer libpqFunction(const char* name)
{
    // QLibrary::resolve takes the library by name and major version 5, loading it when it is not
    // loaded yet, and gives nullptr when the library or the symbol cannot be found.
    return QLibrary::resolve(QStringLiteral("pq"), 5, name);
}

PGconn* serverConnectionOf(const QSqlDatabase& database)
{
    if (!database.isOpen())
        return nullptr;
    const QVariant h = database.driver()->handle();
    // The driver names its handle's type in one of two spellings, and both are accepted; a handle
    // of any other type is not a libpq connection.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

int serverSessionProcess(const PGconn* connection)
{
    static const auto status = libpqCall<ConnStatusType (*)(const PGconn*)>("PQstatus");
    static const auto process = libpqCall<int (*)(const PGconn*)>("PQbackendPID");
    // The result is also 0 when either function could not be found.
    if (!connection || !status || !process || status(connection) != CONNECTION_OK)
        return 0;
    return process(connection);
}

bool serverConnectionUp(const PGconn* connection)
{
    static const auto status = libpqCall<ConnStatusType (*)(const PGconn*)>("PQstatus");
    // A missing PQstatus counts the connection as up, so callers never take it for lost.
    return !status || status(connection) == CONNECTION_OK;
}

void cancelServerStatement(PGconn* connection)
{
    static const auto getCancel = libpqCall<PGcancel* (*)(PGconn*)>("PQgetCancel");
    static const auto cancel = libpqCall<int (*)(PGcancel*, char*, int)>("PQcancel");
    static const auto freeCancel = libpqCall<void (*)(PGcancel*)>("PQfreeCancel");
    if (!getCancel || !cancel || !freeCancel)
        return;
    if (PGcancel* request = getCancel(connection)) {
        char failure[256];
        // The error text written into failure is not read, and the request is freed whatever
        // cancel returns.
        cancel(request, failure, int(sizeof failure));
        freeCancel(request);
    }
}
