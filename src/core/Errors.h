#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure the programs raise carries a sentence meant for the person at the screen.
class CorvaneError : public std::exception
{
public:
    explicit CorvaneError(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The settings store could not be read or written, or holds a value of the wrong type.
class RegistryError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// The database refused a statement, or could not be reached.
class DatabaseError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// A text could not be turned into the number or date it should hold.
class ConversionError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// An operating-system call failed (file access, the program's own file).
class SystemError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// Compaction or repair of a database file failed inside the database engine.
class MaintenanceError : public CorvaneError
{
    using CorvaneError::CorvaneError;
};

// The maintenance could not start because another program is using the database: nothing is wrong
// with the file.
class DatabaseInUseError : public MaintenanceError
{
    using MaintenanceError::MaintenanceError;
};

// The text of any exception, for the message boxes that show it after their prefix.
inline QString errorText(const std::exception& error)
{
    if (auto* corvane = dynamic_cast<const CorvaneError*>(&error))
        return corvane->message();
    return QString::fromLocal8Bit(error.what());
}
