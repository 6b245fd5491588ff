#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the per-user config and data folders of this process at a fresh temporary folder,
// so a test never sees the settings or data of the machine it runs on.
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
    // Creates a database file from the schema and returns its path.
    QString createDatabase(const QString& fileName = QStringLiteral("corvane.db"));

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};
