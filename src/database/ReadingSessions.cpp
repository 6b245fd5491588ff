#include "database/ReadingSessions.h"

#include "core/Worker.h"
#include "database/Connection.h"
#include "database/ServerLocation.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <vector>

namespace {

using Read = std::function<void(Connection&, bool)>;

class Completion
{
public:
    void set()
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
};

class SessionJob : public ReadingJob
{
public:
    explicit SessionJob(std::shared_ptr<Completion> done) : m_done(std::move(done)) {}
    ~SessionJob() override { SessionJob::wait(); }
    void wait() override { m_done->wait(); }

private:
    const std::shared_ptr<Completion> m_done;
};

// A read of a roll file: a connection of its own on a thread of its own, as cheap as handing one on.
class FileJob : public ReadingJob
{
public:
    FileJob(const QString& path, Read read)
        : m_worker([path, read = std::move(read)](WorkProgress&) {
              Connection connection;
              connection.setDatabasePath(path);
              read(connection, false);
          })
    {}
    void wait() override { m_worker.wait(); }

private:
    Worker m_worker;
};

class Sessions;

// A thread that owns one connection to a server roll and runs the reads it is given, one at a time.
// Its fields but the worker are guarded by the owner's mutex.
class Session
{
public:
    enum class State
    {
        Idle,
        Busy,
        Ended, // its thread has closed the connection, or is closing it, and returns
    };

    Session(Sessions& owner, QString path, bool openAhead, State state)
        : m_owner(owner), m_path(std::move(path)), m_state(state),
          m_worker([this, openAhead](WorkProgress&) { serve(openAhead); })
    {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& path() const { return m_path; }
    State state() const { return m_state; }
    void setState(State state) { m_state = state; }
    void give(Read read, std::shared_ptr<Completion> done)
    {
        m_state = State::Busy;
        m_read = std::move(read);
        m_done = std::move(done);
        m_wake.notify_one();
    }

private:
    void serve(bool openAhead);

    Sessions& m_owner;
    const QString m_path;
    State m_state;
    bool m_quit = false;
    Read m_read;
    std::shared_ptr<Completion> m_done;
    std::condition_variable m_wake;
    Worker m_worker;
};

class Sessions
{
public:
    static Sessions& instance()
    {
        // Never destroyed: the sessions are closed while the application object goes, and a session
        // still reading then ends with the process.
        static Sessions* const sessions = new Sessions;
        static std::once_flag closing;
        if (QCoreApplication::instance())
            std::call_once(closing, [] { qAddPostRoutine([] { instance().close(true); }); });
        return *sessions;
    }

    std::unique_ptr<ReadingJob> run(const QString& path, Read read)
    {
        auto done = std::make_shared<Completion>();
        std::vector<std::unique_ptr<Session>> gone;
        {
            const std::lock_guard lock(m_mutex);
            letGoOtherThan(path, gone);
            Session* session = idleSession(path);
            if (!session)
                session =
                    m_sessions
                        .emplace_back(std::make_unique<Session>(*this, path, false, Session::State::Busy))
                        .get();
            session->give(std::move(read), done);
        }
        return std::make_unique<SessionJob>(std::move(done));
    }

    void openAhead(const QString& path)
    {
        std::vector<std::unique_ptr<Session>> gone;
        const std::lock_guard lock(m_mutex);
        letGoOtherThan(path, gone);
        if (m_closed || std::any_of(m_sessions.begin(), m_sessions.end(),
                                    [&path](const auto& session) { return session->path() == path; }))
            return;
        m_sessions.emplace_back(std::make_unique<Session>(*this, path, true, Session::State::Idle));
    }

    // After a read: true when the session is kept for the next.
    bool readEnded(Session& ended)
    {
        const std::lock_guard lock(m_mutex);
        const bool another = std::any_of(m_sessions.begin(), m_sessions.end(), [&ended](const auto& session) {
            return session.get() != &ended && session->state() == Session::State::Idle &&
                   session->path() == ended.path();
        });
        ended.setState(m_closed || another ? Session::State::Ended : Session::State::Idle);
        return ended.state() == Session::State::Idle;
    }

    void close(bool forGood)
    {
        std::vector<std::unique_ptr<Session>> gone;
        const std::lock_guard lock(m_mutex);
        m_closed = m_closed || forGood;
        letGoOtherThan(QString(), gone);
    }

    std::mutex& mutex() { return m_mutex; }

private:
    Session* idleSession(const QString& path) const
    {
        if (m_closed)
            return nullptr;
        for (const auto& session : m_sessions)
            if (session->state() == Session::State::Idle && session->path() == path)
                return session.get();
        return nullptr;
    }

    // Moves out the ended sessions, and the idle ones to another roll than `path`, to be destroyed (each
    // waiting for its thread) once the lock is let go: `gone` is declared before the caller's lock.
    void letGoOtherThan(const QString& path, std::vector<std::unique_ptr<Session>>& gone)
    {
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            Session& session = **it;
            if (session.state() == Session::State::Ended ||
                (session.state() == Session::State::Idle && session.path() != path)) {
                gone.push_back(std::move(*it));
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::list<std::unique_ptr<Session>> m_sessions;
    bool m_closed = false;
};

Session::~Session()
{
    {
        const std::lock_guard lock(m_owner.mutex());
        m_quit = true;
        m_wake.notify_one();
    }
    m_worker.wait();
}

void Session::serve(bool openAhead)
{
    Connection connection;
    connection.setDatabasePath(m_path);
    if (openAhead) {
        try {
            connection.open();
        } catch (const std::exception&) {
            // The first read opens it again and tells why it cannot.
        }
    }
    for (;;) {
        Read read;
        std::shared_ptr<Completion> done;
        {
            std::unique_lock lock(m_owner.mutex());
            m_wake.wait(lock, [this] { return m_read || m_quit; });
            if (!m_read)
                return;
            read = std::move(m_read);
            m_read = nullptr;
            done = std::move(m_done);
        }
        try {
            read(connection, connection.isOpen());
        } catch (...) {
            // A read tells its own failures; the session goes on.
        }
        const bool kept = m_owner.readEnded(*this);
        done->set();
        if (!kept)
            return;
    }
}

} // namespace

std::unique_ptr<ReadingJob> runOnReadingSession(const QString& databasePath,
                                                std::function<void(Connection& connection, bool kept)> read)
{
    if (!isServerLocation(databasePath))
        return std::make_unique<FileJob>(databasePath, std::move(read));
    return Sessions::instance().run(databasePath, std::move(read));
}

void openReadingSessionAhead(const QString& databasePath)
{
    if (isServerLocation(databasePath))
        Sessions::instance().openAhead(databasePath);
}

void closeReadingSessions()
{
    Sessions::instance().close(false);
}
