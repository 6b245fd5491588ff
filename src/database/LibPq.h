#pragma once

// The few libpq calls the database layer makes on a server connection. libpq is not linked: Qt's
// PostgreSQL driver loads it for a server roll and the calls are looked up there, so a program on a
// roll file never loads it, nor the dozen libraries it needs (TLS, Kerberos, LDAP).

typedef struct pg_conn PGconn;

// Whether the connection is still up, by libpq's status; true when libpq is nowhere to be found.
bool serverConnectionUp(const PGconn* connection);
// Asks the server to stop the statement running on the connection (libpq's cancel request).
void cancelServerStatement(PGconn* connection);
