#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class Connection;
class ServerListener;

// How a desk learns that another desk changed the roll, one way for both engines. On a server roll the
// server tells each committed change to a session of the desk's own that listens (ServerListener): no
// look at the roll while nothing changes, none while another desk's change is uncommitted, and no
// attempt of the program's own connection while the server is away. On a roll file a look at the file's
// data version every half second (the file is local, the look costs next to nothing).
class RollChanges : public QObject
{
    Q_OBJECT
public:
    explicit RollChanges(Connection& connection, QObject* parent = nullptr);
    ~RollChanges() override;
    RollChanges(const RollChanges&) = delete;
    RollChanges& operator=(const RollChanges&) = delete;

    // Follows the roll the connection is open on, from now on (made again when called again).
    void follow(int fileLookMs = 500);
    void stop();
    // On a server roll: true while the server's notices come in.
    bool listening() const;
    // Whether a look at the roll that failed is worth another try soon: on a file always, on a server
    // while its notices come in (the server is there: a session of the program's that it ended is made
    // again by the next statement, while trying a server that is away would only wait for it).
    bool rollWithinReach() const;
    // The server process of the listening session (0 when none): tests end it to see it come back.
    int listeningSession() const;

Q_SIGNALS:
    // Another desk (or another connection of this program) committed a change: of `table` (its name in
    // lower case), of the row whose key is `id` or of several rows (id 0). An empty table when anything may
    // have changed: a file's data version moved, or the server's notices were missed for a while.
    void changedElsewhere(const QString& table, qint64 id);

private:
    void lookAtFile();

    Connection& m_connection;
    std::unique_ptr<ServerListener> m_listener;
    QTimer m_fileLook;
    qint64 m_fileVersion = -1;
    bool m_fileLookFailed = false;
};
