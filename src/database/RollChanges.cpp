/*
 * Turns the two ways of noticing another writer into one changedElsewhere signal. follow() first
 * stops any earlier following. On a roll file it then starts a timer whose ticks compare the
 * connection's data version with the last one seen. On a server roll it makes a ServerListener,
 * whose notices are forwarded and whose start of listening is reported as a change of anything.
 */
#include "database/RollChanges.h"

#include "database/Connection.h"
#include "database/LibPq.h"
#include "database/ServerListener.h"
#include "database/ServerLocation.h"

RollChanges::RollChanges(Connection& connection, QObject* parent) : QObject(parent), m_connection(connection)
{
    connect(&m_fileLook, &QTimer::timeout, this, &RollChanges::lookAtFile);
}

RollChanges::~RollChanges() = default;

void RollChanges::follow(int fileLookMs)
{
    stop();
    if (!isServerLocation(m_connection.databasePath())) {
        // -1 stands for a closed connection: once the connection opens, the first version read
        // that differs from -1 is reported as a change.
        m_fileVersion = m_connection.isOpen() ? m_connection.dataVersion() : -1;
        m_fileLookFailed = false;
        m_fileLook.start(fileLookMs);
        return;
    }
    Connection* connection = &m_connection;
    m_listener =
        std::make_unique<ServerListener>(parseServerLocation(m_connection.databasePath()), [connection] {
            return serverSessionProcess(serverConnectionOf(connection->database()));
        });
    connect(m_listener.get(), &ServerListener::notified, this, &RollChanges::changedElsewhere);
    // What was committed while nobody listened (the program's start, the server away) is looked for.
    connect(m_listener.get(), &ServerListener::listening, this,
            [this] { Q_EMIT changedElsewhere(QString(), 0); });
    m_listener->start();
}

void RollChanges::stop()
{
    m_fileLook.stop();
    m_listener.reset();
}

bool RollChanges::listening() const
{
    return m_listener && m_listener->isListening();
}

bool RollChanges::rollWithinReach() const
{
    return !m_listener || m_listener->isListening();
}

int RollChanges::listeningSession() const
{
    return m_listener ? m_listener->sessionProcess() : 0;
}

void RollChanges::lookAtFile()
{
    // A closed connection is not looked at and leaves the version and the failure flag as they
    // were.
    if (!m_connection.isOpen())
        return;
    qint64 version = -1;
    try {
        version = m_connection.dataVersion();
    } catch (const std::exception&) {
        m_fileLookFailed = true;
        return;
    }
    // A file that could not be looked at a moment ago may have changed meanwhile.
    if (version == m_fileVersion && !m_fileLookFailed)
        return;
    m_fileVersion = version;
    m_fileLookFailed = false;
    Q_EMIT changedElsewhere(QString(), 0);
}
