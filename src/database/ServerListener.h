#pragma once

#include "database/ServerLocation.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;
typedef struct pg_conn PGconn;

// A session of its own on a server roll that listens for the roll's notices of committed changes
// (schema-postgresql-notify.sql). It never waits on the server: it connects, listens and reads only as
// its socket is ready (libpq's asynchronous calls under a QSocketNotifier), on the thread that made it.
// When the server goes away it connects again after a pause that grows from a quarter of a second to
// two seconds, and at once when the program's own session on the roll is up again.
class ServerListener : public QObject
{
    Q_OBJECT
public:
    // `ownSession` gives the server process of the program's own session on the roll (0 while it is
    // not up): its notices are not told, and its coming back ends a pause.
    ServerListener(ServerLocation location, std::function<int()> ownSession, QObject* parent = nullptr);
    ~ServerListener() override;
    ServerListener(const ServerListener&) = delete;
    ServerListener& operator=(const ServerListener&) = delete;

    void start();
    bool isListening() const { return m_phase == Phase::Listening; }
    // The server process of the listening session (0 while there is none).
    int sessionProcess() const;

Q_SIGNALS:
    // Another session committed a change of the table (lower case), of the row with key `id`, or of
    // several rows (id 0).
    void notified(const QString& table, qint64 id);
    // Listening from now on; what was committed before may not have been told.
    void listening();

private:
    enum class Phase
    {
        Away,
        Connecting,
        Starting,
        Listening,
    };
    void connectNow();
    void watchSocket(bool forWriting);
    void socketReady();
    void readInput();
    void startListening();
    void deliverNotices();
    // The connection could not be made or was lost: dropped, and made again after a pause.
    void lost();
    void drop();
    void lookWhileAway();

    const ServerLocation m_location;
    const std::function<int()> m_ownSession;
    PGconn* m_connection = nullptr;
    Phase m_phase = Phase::Away;
    QSocketNotifier* m_notifier = nullptr;
    QString m_schema;
    // While away: the pause before the next try, and the program's session when the listener was lost.
    QTimer m_away;
    QElapsedTimer m_awayFor;
    int m_pauseMs = 0;
    int m_ownSessionWhenLost = 0;
    // A connection that neither succeeds nor fails (a host that drops every packet) is given up.
    QTimer m_connectLimit;
};
