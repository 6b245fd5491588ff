/*
 * Keeps the per-user settings tree in one file in regedit export text and turns key paths into
 * section names under the root key. Every read opens and parses the whole file again. Every change
 * goes through update, which takes a lock file, rereads the file, lets a change function edit the
 * parsed RegistryFile, and replaces the file through a QSaveFile only when that function reports a
 * change. Setting a value refuses a missing key. Only createKey may create a missing folder.
 */
#include "core/RegistryStore.h"

#include "core/Errors.h"
#include "core/RegFileFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <functional>

namespace {

// Every section name in the file starts with this root, and sectionOf is the only place that adds
// it.
const QString RootKey = QStringLiteral("HKEY_CURRENT_USER");

// A writer holds the lock for a few milliseconds; one that holds it this long has died.
constexpr int StaleLockMs = 10000;
// How long tryLock waits for another writer before update gives up with a RegistryError.
constexpr int LockWaitMs = 5000;

// For example, "Software\X" becomes "HKEY_CURRENT_USER\Software\X", and an empty path names the
// root section itself.
QString sectionOf(const QString& keyPath)
{
    return keyPath.isEmpty() ? RootKey : RootKey + QLatin1Char('\\') + keyPath;
}

// Turns the lock's error into the reason part of update's message. LockFailedError means another
// process still holds a lock that is not yet stale.
QString lockProblem(const QLockFile& lock, const QString& lockPath)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("another program is changing it (lock file \"%1\")").arg(lockPath);
    case QLockFile::PermissionError:
        return QStringLiteral("the lock file \"%1\" cannot be created: permission denied").arg(lockPath);
    default:
        return QStringLiteral("the lock file \"%1\" cannot be created").arg(lockPath);
    }
}

} // namespace

RegistryStore::RegistryStore(QString filePath) : m_filePath(std::move(filePath)) {}

// Appends a fixed subfolder and file name to Qt's writable generic config folder.
QString RegistryStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tavrel Software/user.reg");
}

RegistryStore& RegistryStore::user()
{
    // The location follows the environment at each call, so a changed XDG_CONFIG_HOME takes effect.
    static RegistryStore store{QString()};
    store.m_filePath = defaultFilePath();
    return store;
}

// A missing file reads as an empty tree, so a first run finds no keys instead of failing. Open and
// read failures throw with Qt's reason, and errors in the text come from RegistryFile::parse.
RegistryFile RegistryStore::readFile() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return RegistryFile::empty(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw RegistryError(QStringLiteral("The settings file \"%1\" cannot be read: %2.")
                                .arg(m_filePath, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll gives back whatever it got, so the error check catches a read that failed partway.
    if (file.error() != QFileDevice::NoError)
        throw RegistryError(QStringLiteral("The settings file \"%1\" cannot be read: %2.")
                                .arg(m_filePath, file.errorString()));
    return RegistryFile::parse(bytes, m_filePath);
}

// The order is folder, lock, read, change, write. Reading only after the lock is taken keeps a
// concurrent writer's change from being overwritten.
void RegistryStore::update(const std::function<bool(RegistryFile&)>& change, bool mayCreateFolder)
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // With no folder and mayCreateFolder false, the change runs on an empty tree first. If it
    // reports no change, nothing is created. If it throws, the throw passes out. Only a reported
    // change goes on to create the folder.
    if (!QFileInfo(folder).isDir()) {
        if (!mayCreateFolder) {
            // No folder, so no file: the change sees the empty tree and refuses when it needs a key.
            RegistryFile empty = RegistryFile::empty(m_filePath);
            if (!change(empty))
                return;
        }
        if (!QDir().mkpath(folder))
            throw RegistryError(
                QStringLiteral("The folder \"%1\" for the settings file cannot be created.").arg(folder));
    }

    // The lock file sits beside the settings file. It is released when lock leaves scope, which
    // happens after the write or on any throw.
    const QString lockPath = m_filePath + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    // A lock older than StaleLockMs is taken over instead of waited on.
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs))
        throw RegistryError(QStringLiteral("The settings file \"%1\" cannot be written: %2.")
                                .arg(m_filePath, lockProblem(lock, lockPath)));

    RegistryFile registryFile = readFile();
    if (!change(registryFile))
        return;
    // A reference into registryFile, which lives until the end of the function.
    const QByteArray& bytes = registryFile.bytes();

    // Written beside the file and renamed over it only when all of it is on disk.
    QSaveFile file(m_filePath);
    QString problem;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        problem = file.errorString();
    } else if (file.write(bytes) != bytes.size()) {
        // A short write sets no error of its own (a full disk, a file size limit).
        problem = file.error() != QFileDevice::NoError
                      ? file.errorString()
                      : QStringLiteral("only part of it could be written (the disk may be full)");
        // Discards the temporary file, so the old settings file stays as it was.
        file.cancelWriting();
    } else if (!file.commit()) {
        problem = file.errorString();
    }
    if (!problem.isEmpty())
        throw RegistryError(
            QStringLiteral("The settings file \"%1\" cannot be written: %2.").arg(m_filePath, problem));
}

// Each call reads and parses the whole file.
bool RegistryStore::keyExists(const QString& keyPath) const
{
    return readFile().document().findKey(sectionOf(keyPath)) != nullptr;
}

// Gives nullopt both for a missing key and for a missing value under an existing key.
std::optional<RegistryValue> RegistryStore::value(const QString& keyPath, const QString& name) const
{
    const RegistryFile file = readFile();
    const RegistryKeyEntry* key = file.document().findKey(sectionOf(keyPath));
    if (!key)
        return std::nullopt;
    const RegistryNamedValue* entry = key->findValue(name);
    if (!entry)
        return std::nullopt;
    return entry->value;
}

void RegistryStore::setString(const QString& keyPath, const QString& name, const QString& text)
{
    RegistryValue value;
    value.type = RegistryValue::Type::String;
    value.text = text;
    setValue(keyPath, name, value);
}

void RegistryStore::setExpandString(const QString& keyPath, const QString& name, const QString& text)
{
    RegistryValue value;
    value.type = RegistryValue::Type::ExpandString;
    value.text = text;
    setValue(keyPath, name, value);
}

void RegistryStore::setDWord(const QString& keyPath, const QString& name, quint32 dword)
{
    RegistryValue value;
    value.type = RegistryValue::Type::DWord;
    value.dword = dword;
    setValue(keyPath, name, value);
}

// The lambda runs synchronously inside update, so capturing by reference is enough. A missing key
// throws before anything is written. The result of file.setValue decides whether update writes the
// file.
void RegistryStore::setValue(const QString& keyPath, const QString& name, const RegistryValue& value)
{
    update(
        [&](RegistryFile& file) {
            const QString section = sectionOf(keyPath);
            if (!file.document().findKey(section))
                throw RegistryError(
                    QStringLiteral("The key \"%1\" does not exist in the settings file \"%2\".")
                        .arg(keyPath, m_filePath));
            return file.setValue(section, name, value);
        },
        false);
}

void RegistryStore::createKey(const QString& keyPath)
{
    // The only caller that passes true, so only creating a key can make the folder of a new file.
    update([&](RegistryFile& file) { return file.addKey(sectionOf(keyPath)); }, true);
}

void RegistryStore::deleteKey(const QString& keyPath)
{
    // When the folder is missing, the removal runs on the empty tree, finds nothing and writes
    // nothing.
    update([&](RegistryFile& file) { return file.removeKeyTree(sectionOf(keyPath)); }, false);
}
