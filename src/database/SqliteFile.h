#pragma once

#include "core/Errors.h"

#include <QString>
#include <QStringList>

struct sqlite3;

// The engine failed on a named database file. The message names the file; engineText() holds the
// engine's own words and code() its extended result code.
class SqliteFileError : public DatabaseError
{
public:
    SqliteFileError(const QString& message, const QString& engineText, int code)
        : DatabaseError(message), m_engineText(engineText), m_code(code)
    {}
    const QString& engineText() const { return m_engineText; }
    int code() const { return m_code; }

private:
    QString m_engineText;
    int m_code;
};

// One SQLite database file opened directly through the engine, closed when the handle goes. The file
// is named by a file: URI, so no path is special to the engine (":memory:", an empty name, '?' or
// '#' in a name), and only ReadWriteCreate may make a file that is not there.
class SqliteFile
{
public:
    enum class Mode
    {
        ReadOnly,
        ReadWrite,
        ReadWriteCreate,
    };

    // Raises SqliteFileError when the engine cannot open the file.
    SqliteFile(const QString& path, Mode mode, int busyTimeoutMs);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // The URI the engine (or Qt's driver with QSQLITE_OPEN_URI) opens the file by in that mode.
    static QString uri(const QString& path, Mode mode);

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

    // Runs the statements; a failure raises SqliteFileError naming the file.
    void execute(const char* sql);
    // The first column of every row the statement gives.
    QStringList firstColumn(const char* sql);

    // An error for the engine's last failure on this handle, its message starting with what.
    SqliteFileError lastError(const QString& what) const;

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// The file as the person at the screen writes it (the platform's separators).
QString nativePath(const QString& path);

// The engine's last failure on a connection, in words for the person at the screen. A damaged file,
// or one that is not a database, is named with what to do about it; any other failure is the
// engine's own text.
QString engineFailureText(sqlite3* db);
