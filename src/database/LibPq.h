#pragma once

// The few libpq calls the database layer makes on a server connection. libpq is not linked: Qt's
// PostgreSQL driver loads it for a server roll and the calls are looked up there, so a program on a
// roll file never loads it, nor the dozen libraries it needs (TLS, Kerberos, LDAP).

#include <QtGlobal>

typedef struct pg_conn PGconn;

// Whether the connection is still up, by libpq's status; true when libpq is nowhere to be found.
bool serverConnectionUp(const PGconn* connection);
// Asks the server to stop the statement running on the connection (libpq's cancel request).
void cancelServerStatement(PGconn* connection);

class QSqlDatabase;

// A libpq function by its name, looked up where Qt's driver loaded the library (loading it when it was
// not); nullptr when libpq is nowhere to be found.
QFunctionPointer libpqFunction(const char* name);
template <typename Function> Function libpqCall(const char* name)
{
    return reinterpret_cast<Function>(libpqFunction(name));
}

// The libpq connection under an open server connection of Qt's driver; nullptr for any other.
PGconn* serverConnectionOf(const QSqlDatabase& database);
// The server process of the connection's session (0 when it is not up): a notice tells the process
// that sent it.
int serverSessionProcess(const PGconn* connection);
