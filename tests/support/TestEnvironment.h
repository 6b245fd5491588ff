#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the per-user config and data folders of this process at a fresh temporary folder,
// so a test never sees the settings or data of the machine it runs on.
class PgTestServer;

class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString registryFile() const;

    // Writes the settings key with the four values (any argument may be left empty to omit it).
    void writeSettings(const QString& dataPath, const QString& reports = QString(),
                       const QString& backups = QString(), const QString& documents = QString());
    // True when the tests run on a PostgreSQL server (CORVANE_TEST_ENGINE=postgresql) rather than on
    // SQLite files.
    static bool onServer();
    // The throwaway server of this test program, started on first use.
    static PgTestServer& server();

    // Creates a database file from the schema and returns its path; on the server, a new empty roll,
    // and the DataPath address that names it.
    QString createDatabase(const QString& fileName = QStringLiteral("corvane.db"));

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};

// At the start of a test of what only a SQLite file does (its pragmas, locks, damage, its engine):
// skipped where the suite runs on a server.
#define CORVANE_SQLITE_FILE_ONLY()                                                                           \
    do {                                                                                                     \
        if (TestEnvironment::onServer())                                                                     \
            QSKIP("what a SQLite file does by itself");                                                      \
    } while (false)
