/*
 * Isolates each test from the machine. The constructor saves XDG_CONFIG_HOME and XDG_DATA_HOME,
 * points them at subfolders of a temporary folder, and the destructor puts the old values back.
 * Settings are written through the user registry store. Databases are either SQLite files in the
 * temporary folder or rolls on one process-wide PostgreSQL server; each roll is cloned from a
 * template that is built from the schema on first use.
 */
#include "TestEnvironment.h"

#include "PgTestServer.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "database/Schema.h"
#include "database/ServerDatabase.h"

#include <QDir>
#include <QtTest>

TestEnvironment::TestEnvironment()
    : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldData(qgetenv("XDG_DATA_HOME"))
{
    // On failure the macro returns from the constructor, so the variables are not redirected.
    QVERIFY2(m_dir.isValid(), "cannot make a temporary folder");
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

TestEnvironment::~TestEnvironment()
{
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

QString TestEnvironment::registryFile() const
{
    return RegistryStore::defaultFilePath();
}

void TestEnvironment::writeSettings(const QString& dataPath, const QString& reports, const QString& backups,
                                    const QString& documents)
{
    RegistryStore& store = RegistryStore::user();
    // The key is created first, so it exists even when all four values are null.
    store.createKey(CorvaneKey);
    const std::pair<const char*, QString> values[] = {
        {"DataPath", dataPath}, {"Reports", reports}, {"Backups", backups}, {"Documents", documents}};
    for (const auto& [name, value] : values) {
        // The default arguments are null and so are skipped; an explicit empty string such as
        // QStringLiteral("") is not null and is written as an empty value.
        if (!value.isNull())
            store.setString(CorvaneKey, QString::fromLatin1(name), value);
    }
}

bool TestEnvironment::onServer()
{
    // This is an exact byte match: unset, or any other spelling such as "PostgreSQL", means
    // SQLite.
    return qgetenv("CORVANE_TEST_ENGINE") == "postgresql";
}

PgTestServer& TestEnvironment::server()
{
    // The server is built once per process, on the first call, and shared by every
    // TestEnvironment. `qFatal` ends the whole test program rather than failing one test.
    static PgTestServer server;
    if (!server.start())
        qFatal("The tests run on PostgreSQL, but the test server did not start: %s",
               qPrintable(server.errorText()));
    return server;
}

namespace {

// Each roll is a copy of one made from the schema once per test program, which is much quicker
// than running the schema for every test.
QString createServerRoll()
{
    // The static initialiser runs the schema only once per process.
    static const bool templateMade = [] {
        const QString name = QStringLiteral("rolltemplate");
        const QString uri = TestEnvironment::server().createDatabase(name);
        {
            QSqlDatabase db = openServerDatabase(QStringLiteral("schema-") + name, parseServerLocation(uri));
            createServerSchema(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("schema-") + name);
        return true;
    }();
    Q_UNUSED(templateMade);
    // The counter gives roll1, roll2 and so on, unique within this process.
    static int counter = 0;
    return TestEnvironment::server().createDatabase(QStringLiteral("roll%1").arg(++counter),
                                                    QStringLiteral("rolltemplate"));
}

} // namespace

QString TestEnvironment::createDatabase(const QString& fileName)
{
    // On the server, `fileName` is ignored and the roll's address is returned instead of a path.
    if (onServer())
        return createServerRoll();
    const QString file = m_dir.filePath(fileName);
    createDatabaseFile(file);
    return file;
}
