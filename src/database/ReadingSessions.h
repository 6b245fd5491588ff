#pragma once

#include <QString>

#include <functional>
#include <memory>

class Connection;

// A report reads its rows on a thread with a connection of its own. On a server roll that connection
// is a session the server starts for it (connect, authenticate, the session's setting: tens of
// milliseconds in front of the first page), so one is kept open between reads on a thread that owns it
// (a Qt connection serves only the thread that made it) and handed to the next read. A session a read
// is given while another read holds the kept one is new, and the later of the two to end is closed. On
// a roll file a connection costs next to nothing: each read opens one of its own on a thread of its own.

// The end of a read started by runOnReadingSession.
class ReadingJob
{
public:
    virtual ~ReadingJob() = default;
    // Returns once the read has returned.
    virtual void wait() = 0;
};

// Runs `read` on another thread with a connection set to the roll at `databasePath`: on a server roll
// the kept session, open already (`kept` true: the server may have ended it while it was idle, which
// its first statement then tells), or a new one; on a roll file a new connection, not yet open.
// Returns at once. The job must be waited for before what `read` uses goes.
std::unique_ptr<ReadingJob> runOnReadingSession(const QString& databasePath,
                                                std::function<void(Connection& connection, bool kept)> read);

// Opens the kept session to a server roll ahead, off the caller's thread, once the program's own
// connection is up (the first connection completes an older roll); nothing on a roll file, or when a
// session to that roll is kept already.
void openReadingSessionAhead(const QString& databasePath);

// Closes the sessions kept idle; one busy with a read is closed when the read ends. Done by itself when
// the application object goes.
void closeReadingSessions();
