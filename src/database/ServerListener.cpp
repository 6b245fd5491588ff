/*
 * Keeps a libpq connection of its own to the roll's server, made without blocking and driven by
 * socket notifiers on Qt's event loop, that LISTENs on one channel and emits the change notices
 * other sessions send within this session's schema. connectNow starts the connection, socketReady
 * polls it until startListening sends LISTEN and asks for the current schema, and readInput then
 * takes the answers, emits listening once all results are in, and hands notices to deliverNotices.
 * Any failure goes to lost, which drops the connection and waits before connectNow runs again.
 * drop is where the notifier and connection are torn down.
 */
#include "database/ServerListener.h"

#include "database/LibPq.h"
#include "database/ServerDatabase.h"

#include <QByteArrayList>
#include <QSocketNotifier>

#include <algorithm>
#include <vector>

#include <libpq-fe.h>

namespace {

// The wait before connecting again after a loss: 250 ms after the first, doubled after each
// further loss in a row (250, 500, 1000, 2000, 2000…), and back to the first once listening
// succeeds.
constexpr int FirstPauseMs = 250;
constexpr int LongestPauseMs = 2000;
// How often lookWhileAway checks whether to connect again, so a pause ends within about 250 ms of
// its length.
constexpr int AwayLookMs = 250;
// A connection not through its handshake within 10 s is treated as lost.
constexpr int ConnectLimitMs = 10000;

const char* const Channel = "corvane_roll";

// libpq's asynchronous calls, looked up once.
struct LibPqListening
{
    // Each call is looked up by name; found() checks all of them for null, and start connects only
    // when it holds.
    PGconn* (*connectStartParams)(const char* const*, const char* const*, int) =
        libpqCall<PGconn* (*)(const char* const*, const char* const*, int)>("PQconnectStartParams");
    PostgresPollingStatusType (*connectPoll)(PGconn*) =
        libpqCall<PostgresPollingStatusType (*)(PGconn*)>("PQconnectPoll");
    ConnStatusType (*status)(const PGconn*) = libpqCall<ConnStatusType (*)(const PGconn*)>("PQstatus");
    int (*socket)(const PGconn*) = libpqCall<int (*)(const PGconn*)>("PQsocket");
    int (*setNonBlocking)(PGconn*, int) = libpqCall<int (*)(PGconn*, int)>("PQsetnonblocking");
    int (*sendQuery)(PGconn*, const char*) = libpqCall<int (*)(PGconn*, const char*)>("PQsendQuery");
    int (*flush)(PGconn*) = libpqCall<int (*)(PGconn*)>("PQflush");
    int (*consumeInput)(PGconn*) = libpqCall<int (*)(PGconn*)>("PQconsumeInput");
    int (*isBusy)(PGconn*) = libpqCall<int (*)(PGconn*)>("PQisBusy");
    PGresult* (*getResult)(PGconn*) = libpqCall<PGresult* (*)(PGconn*)>("PQgetResult");
    ExecStatusType (*resultStatus)(const PGresult*) =
        libpqCall<ExecStatusType (*)(const PGresult*)>("PQresultStatus");
    char* (*value)(const PGresult*, int, int) = libpqCall<char* (*)(const PGresult*, int, int)>("PQgetvalue");
    void (*clear)(PGresult*) = libpqCall<void (*)(PGresult*)>("PQclear");
    PGnotify* (*notifies)(PGconn*) = libpqCall<PGnotify* (*)(PGconn*)>("PQnotifies");
    void (*freeMemory)(void*) = libpqCall<void (*)(void*)>("PQfreemem");
    void (*finish)(PGconn*) = libpqCall<void (*)(PGconn*)>("PQfinish");

    bool found() const
    {
        return connectStartParams && connectPoll && status && socket && setNonBlocking && sendQuery &&
               flush && consumeInput && isBusy && getResult && resultStatus && value && clear && notifies &&
               freeMemory && finish;
    }
};

const LibPqListening& pq()
{
    static const LibPqListening calls;
    return calls;
}

} // namespace

// The away timer repeats until connectNow stops it; the connect limit fires once per attempt.
ServerListener::ServerListener(ServerLocation location, std::function<int()> ownSession, QObject* parent)
    : QObject(parent), m_location(std::move(location)), m_ownSession(std::move(ownSession))
{
    m_away.setInterval(AwayLookMs);
    connect(&m_away, &QTimer::timeout, this, &ServerListener::lookWhileAway);
    m_connectLimit.setSingleShot(true);
    m_connectLimit.setInterval(ConnectLimitMs);
    connect(&m_connectLimit, &QTimer::timeout, this, &ServerListener::lost);
}

ServerListener::~ServerListener()
{
    drop();
}

void ServerListener::start()
{
    if (pq().found())
        connectNow();
}

int ServerListener::sessionProcess() const
{
    return isListening() ? serverSessionProcess(m_connection) : 0;
}

void ServerListener::connectNow()
{
    // Whatever connection is open or being made is finished first, and the away timer stopped so
    // it cannot start another attempt.
    drop();
    m_away.stop();
    // The keywords as the program's own connection gives them (the options of the address included);
    // never expanded as a connection string, so no value can name another keyword.
    QByteArrayList keys;
    QByteArrayList values;
    const auto add = [&keys, &values](const QByteArray& key, const QString& value) {
        // The first value given for a key wins, so an option of the address such as "host=a"
        // outweighs location.host; empty values are left out so libpq falls back to its defaults.
        if (value.isEmpty() || keys.contains(key))
            return;
        keys.append(key);
        values.append(value.toUtf8());
    };
    for (const QString& option : m_location.options)
        add(option.section(u'=', 0, 0).toUtf8(), option.section(u'=', 1));
    add("host", m_location.host);
    add("port", m_location.port > 0 ? QString::number(m_location.port) : QString());
    add("dbname", m_location.database);
    add("user", m_location.user);
    add("password", rememberedServerPassword(m_location).value_or(QString()));
    add("fallback_application_name", QStringLiteral("corvane-listener"));
    // A network that drops the connection without a word is noticed within a minute or so.
    add("keepalives_idle", QStringLiteral("30"));
    add("keepalives_interval", QStringLiteral("10"));
    add("keepalives_count", QStringLiteral("3"));
    // Both arrays end with a null pointer; the byte arrays they point into outlive the call.
    std::vector<const char*> keyList;
    std::vector<const char*> valueList;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        keyList.push_back(keys.at(i).constData());
        valueList.push_back(values.at(i).constData());
    }
    keyList.push_back(nullptr);
    valueList.push_back(nullptr);
    m_connection = pq().connectStartParams(keyList.data(), valueList.data(), 0);
    // A connection libpq could not even begin goes straight to the pause and retry.
    if (!m_connection || pq().status(m_connection) == CONNECTION_BAD) {
        lost();
        return;
    }
    m_phase = Phase::Connecting;
    m_connectLimit.start();
    // libpq's connection begins as though its poll had asked to write.
    watchSocket(true);
}

void ServerListener::watchSocket(bool forWriting)
{
    const int socket = pq().socket(m_connection);
    const QSocketNotifier::Type type = forWriting ? QSocketNotifier::Write : QSocketNotifier::Read;
    // The notifier is replaced only when the socket or the direction waited on changes.
    if (m_notifier && m_notifier->socket() == socket && m_notifier->type() == type)
        return;
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // deleteLater, since this may run inside that notifier's own activated signal.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (socket < 0) {
        lost();
        return;
    }
    m_notifier = new QSocketNotifier(socket, type, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServerListener::socketReady);
}

void ServerListener::socketReady()
{
    if (!m_connection)
        return;
    if (m_phase != Phase::Connecting) {
        readInput();
        return;
    }
    // Each poll tells which direction to wait on next; OK means the session is up.
    switch (pq().connectPoll(m_connection)) {
    case PGRES_POLLING_OK:
        startListening();
        return;
    case PGRES_POLLING_READING:
        watchSocket(false);
        return;
    case PGRES_POLLING_WRITING:
        watchSocket(true);
        return;
    default:
        lost();
        return;
    }
}

void ServerListener::startListening()
{
    m_connectLimit.stop();
    // Both statements go in one query: LISTEN answers COMMAND_OK, the SELECT one row holding the
    // schema that notices are matched against.
    const QByteArray statement = QByteArrayLiteral("LISTEN ") + Channel + "; SELECT current_schema()";
    if (pq().setNonBlocking(m_connection, 1) != 0 || !pq().sendQuery(m_connection, statement.constData())) {
        lost();
        return;
    }
    m_phase = Phase::Starting;
    m_schema.clear();
    // flush gives 1 while part of the query is still queued, so the socket is watched for writing
    // until it is all out.
    const int flushed = pq().flush(m_connection);
    if (flushed < 0) {
        lost();
        return;
    }
    // What is left to send goes out as the socket takes it (see readInput).
    watchSocket(flushed == 1);
}

void ServerListener::readInput()
{
    // While writing, each readiness pushes more of the query; once flush gives 0 the notifier
    // turns to reading.
    if (m_notifier && m_notifier->type() == QSocketNotifier::Write) {
        const int flushed = pq().flush(m_connection);
        if (flushed < 0)
            lost();
        else if (flushed == 0)
            watchSocket(false);
        return;
    }
    if (!pq().consumeInput(m_connection) || pq().status(m_connection) != CONNECTION_OK) {
        lost();
        return;
    }
    if (m_phase == Phase::Starting) {
        bool refused = false;
        bool done = false;
        // Results are taken only while libpq holds a whole one; a null result ends the query, and
        // otherwise the next readiness goes on.
        while (!pq().isBusy(m_connection)) {
            PGresult* result = pq().getResult(m_connection);
            if (!result) {
                done = true;
                break;
            }
            const ExecStatusType status = pq().resultStatus(result);
            if (status == PGRES_TUPLES_OK)
                m_schema = QString::fromUtf8(pq().value(result, 0, 0));
            else if (status != PGRES_COMMAND_OK)
                refused = true;
            pq().clear(result);
        }
        if (refused) {
            lost();
            return;
        }
        if (done) {
            m_phase = Phase::Listening;
            // Listening again resets the pause, so the next loss waits the first pause only.
            m_pauseMs = 0;
            Q_EMIT listening();
        }
    }
    deliverNotices();
}

void ServerListener::deliverNotices()
{
    const int own = m_ownSession ? m_ownSession() : 0;
    while (m_connection) {
        PGnotify* notice = pq().notifies(m_connection);
        if (!notice)
            break;
        // "table id schema": the key is empty for a change of several rows.
        const QString payload = QString::fromUtf8(notice->extra);
        const int sender = notice->be_pid;
        pq().freeMemory(notice);
        // Notices from this program's own session, or from another schema, are skipped; section 2
        // takes the rest of the payload after the second space.
        if (sender == own || payload.section(u' ', 2) != m_schema)
            continue;
        // "members 42 public" emits ("members", 42) when the schema is public; "members  public"
        // emits id 0.
        Q_EMIT notified(payload.section(u' ', 0, 0), payload.section(u' ', 1, 1).toLongLong());
    }
}

void ServerListener::lost()
{
    drop();
    m_pauseMs = m_pauseMs == 0 ? FirstPauseMs : std::min(2 * m_pauseMs, LongestPauseMs);
    // The session number at the loss lets lookWhileAway connect early once the program's own
    // connection has been made anew.
    m_ownSessionWhenLost = m_ownSession ? m_ownSession() : 0;
    m_awayFor.start();
    m_away.start();
}

void ServerListener::lookWhileAway()
{
    const int own = m_ownSession ? m_ownSession() : 0;
    // Connects after the pause, or sooner when the own session is up under a different number.
    if (m_awayFor.elapsed() >= m_pauseMs || (own != 0 && own != m_ownSessionWhenLost))
        connectNow();
}

void ServerListener::drop()
{
    m_connectLimit.stop();
    if (m_notifier) {
        // Off the event loop before libpq closes the socket under it.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    // The pointer is cleared so socketReady and deliverNotices find no connection until the next
    // connectNow.
    if (m_connection)
        pq().finish(m_connection);
    m_connection = nullptr;
    m_phase = Phase::Away;
}
