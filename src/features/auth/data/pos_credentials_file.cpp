/*
 * Keeps credentials as string pairs in one JSON file and treats that file as the only state: apart
 * from the path, nothing is cached between calls. Reads and changes go through load, whose three
 * results let a change tell a file that is not there yet from one that exists but cannot be
 * opened. A change edits the loaded map and hands the whole of it to save, which prepares the
 * private folder before replacing the file.
 */
#include "features/auth/data/pos_credentials_file.h"

#include "features/auth/data/pos_secret_store.h"
#include "shared/platform/pos_atomic_file.h"
#include "shared/platform/pos_private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace quorvale {

namespace {

// Never names the value: the message may reach a screen.
[[noreturn]] void fail(const char *what)
{
    throw POSSecretStoreException(QString::fromLatin1(what));
}

} // namespace

PosCredentialsFile::PosCredentialsFile(QString path) : m_path(std::move(path)) {}

QString PosCredentialsFile::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("credentials.json"));
}

PosCredentialsFile::Load PosCredentialsFile::load(QHash<QString, QString> &entries) const
{
    entries.clear();
    QFile file(m_path);
    // An empty path, as defaultPath may give, also ends here: reads find nothing and remove
    // returns quietly, while write goes on to save and fails there.
    if (!file.exists())
        return Load::missing;
    // A file an earlier version left readable by others is made private before it is read.
    posKeepFilePrivate(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return Load::unreadable;
    // Text that does not parse gives an empty object and still counts as loaded, which is what
    // lets a later write replace it.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values that are not strings are left out of the map, so the next save drops them from
        // the file.
        if (it.value().isString())
            entries.insert(it.key(), it.value().toString());
    }
    return Load::loaded;
}

QHash<QString, QString> PosCredentialsFile::entries() const
{
    QHash<QString, QString> entries;
    load(entries);
    return entries;
}

std::optional<QString> PosCredentialsFile::read(const QString &key) const
{
    QHash<QString, QString> entries;
    load(entries);
    // An entry stored with an empty value is found and returned; only an absent key gives nullopt.
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return std::nullopt;
    return *it;
}

void PosCredentialsFile::write(const QString &key, const QString &value)
{
    QHash<QString, QString> entries;
    if (load(entries) == Load::unreadable)
        fail("The credentials file cannot be read.");
    // The contains test matters for empty values: value() gives an empty string for an absent key
    // too, so without it a new empty entry would never be saved.
    if (entries.contains(key) && entries.value(key) == value)
        return;
    entries.insert(key, value);
    save(entries);
}

void PosCredentialsFile::remove(const QString &key)
{
    QHash<QString, QString> entries;
    const Load loaded = load(entries);
    if (loaded == Load::missing)
        return;
    if (loaded == Load::unreadable)
        fail("The credentials file cannot be read.");
    // An absent key leaves the file untouched.
    if (!entries.remove(key))
        return;
    // Removing the last entry deletes the file instead of leaving an empty object behind.
    if (entries.isEmpty()) {
        if (!erase())
            fail("The credentials file cannot be removed.");
        return;
    }
    save(entries);
}

bool PosCredentialsFile::erase()
{
    return !QFile::exists(m_path) || QFile::remove(m_path);
}

void PosCredentialsFile::save(const QHash<QString, QString> &entries)
{
    if (m_path.isEmpty())
        fail("There is no data folder for the credentials file.");
    if (!posEnsurePrivateFolder(QFileInfo(m_path).absolutePath()))
        fail("The folder of the credentials file cannot be created.");

    QJsonObject object;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        object.insert(it.key(), it.value());
    // The old file stays whole when the new one cannot be written in full.
    if (posReplaceFile(m_path, QJsonDocument(object).toJson(QJsonDocument::Compact)))
        fail("The credentials file cannot be written.");
}

bool PosCredentialsFile::isPrivate() const
{
    const QFileInfo file(m_path);
    if (file.exists())
        return posIsPrivate(file.absoluteFilePath()) && posIsPrivate(file.absolutePath());
    // Made private when it is first written.
    return !QFileInfo::exists(file.absolutePath()) || posIsPrivate(file.absolutePath());
}

} // namespace quorvale
