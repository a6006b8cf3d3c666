/*
 * Stores typed preferences as tagged text in an INI settings file. Each read parses the whole file
 * and looks one key up; the getters then accept only a value that carries their own tag. Setters
 * and removal meet in write, which refuses a nameless key and passes one change to
 * posEditSettingsFile, where the file is parsed, edited in memory and replaced. Only the file name
 * is kept between calls.
 */
#include "shared/preferences/platform_pos_preferences_store.h"

#include "shared/platform/pos_atomic_file.h"
#include "shared/platform/pos_private_files.h"
#include "shared/preferences/pos_ini_document.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

namespace quorvale {

namespace {

// The settings file keeps flags, numbers and texts alike as bare text, so after a restart
// "true" or "42" could be read as any of them. Each value is therefore stored as text behind a
// tag that names its type; a read through the wrong type finds no value.
const QLatin1String textTag("text:");
const QLatin1String boolTag("bool:");
const QLatin1String intTag("int:");

[[noreturn]] void fail(const char *action, const QString &why)
{
    throw std::runtime_error(std::string("preferences could not be ") + action + ": "
                             + why.toStdString());
}

// The file as it is on disk; empty when there is none yet.
QByteArray readFile(const QString &fileName, const char *action)
{
    QFile file(fileName);
    // A missing file gives no bytes, which parse to an empty document: before the first write a
    // key reads as absent instead of failing.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(action, QStringLiteral("the settings file is not accessible"));
    return file.readAll();
}

PosIniDocument parseFile(const QString &fileName, const char *action)
{
    std::optional<PosIniDocument> document = PosIniDocument::parse(readFile(fileName, action));
    if (!document)
        fail(action, QStringLiteral("the settings file is malformed"));
    return std::move(*document);
}

} // namespace

void posEditSettingsFile(const QString &fileName,
                         const std::function<bool(PosIniDocument &)> &edit)
{
    const QByteArray before = readFile(fileName, "written");
    std::optional<PosIniDocument> document = PosIniDocument::parse(before);
    if (!document)
        fail("written", QStringLiteral("the settings file is malformed"));
    if (!edit(*document)) {
        fail("written",
             QStringLiteral("the settings file cannot be changed without changing other settings"));
    }
    // Removing an unset key, or storing a value already written the same way, ends here and
    // neither creates the folder nor replaces the file.
    if (document->bytes() == before)
        return;
    if (!posEnsurePrivateFolder(QFileInfo(fileName).absolutePath()))
        fail("written", QStringLiteral("the settings folder cannot be created"));
    if (const std::optional<QString> why = posReplaceFile(fileName, document->bytes()))
        fail("written", *why);
}

const Provider<POSPreferencesStore> posPreferencesStoreProvider{
    {"posPreferencesStoreProvider"},
    [](Scope &) { return std::make_unique<PlatformPOSPreferencesStore>(); }};

// A relative name is resolved once, here, so a later change of the working directory does not move
// the store to another file.
PlatformPOSPreferencesStore::PlatformPOSPreferencesStore(QString fileName)
    : m_fileName(fileName.isEmpty() ? defaultFileName() : QFileInfo(fileName).absoluteFilePath())
{
}

QString PlatformPOSPreferencesStore::defaultFileName()
{
    // QSettings builds the path from the organization and application names, so they must be set
    // before a store is made without a file name.
    return QSettings().fileName();
}

std::optional<QString> PlatformPOSPreferencesStore::stored(const QString &key) const
{
    return parseFile(m_fileName, "read").text(PosIniDocument::normalizedKey(key));
}

void PlatformPOSPreferencesStore::write(const QString &key, const std::optional<QString> &value)
{
    // Normalizing drops only the empty parts between slashes: "/\/" becomes "\", which the check
    // below strips to nothing and refuses too.
    const QString name = PosIniDocument::normalizedKey(key);
    // QSettings reads a key without a name ("", "/") as the root: removing it would remove
    // every preference.
    if (QString(name).remove(QLatin1Char('\\')).isEmpty()) {
        throw std::invalid_argument(value ? "a preference without a key cannot be written"
                                          : "a preference without a key cannot be removed");
    }
    posEditSettingsFile(m_fileName, [&](PosIniDocument &document) {
        return value ? document.setText(name, *value) : document.remove(name);
    });
}

QCoro::Task<std::optional<QString>> PlatformPOSPreferencesStore::getString(QString key)
{
    const std::optional<QString> text = stored(key);
    // A text "42" is stored as "text:42", so getInt finds no "int:" and reports the key as absent.
    // A bare "text:" is an empty string, not an absent one.
    if (!text || !text->startsWith(textTag))
        co_return std::nullopt;
    co_return text->sliced(textTag.size());
}

QCoro::Task<> PlatformPOSPreferencesStore::setString(QString key, QString value)
{
    write(key, QString(textTag) + value);
    co_return;
}

QCoro::Task<std::optional<bool>> PlatformPOSPreferencesStore::getBool(QString key)
{
    const std::optional<QString> text = stored(key);
    // An absent key equals neither text and falls through to the end, as does another spelling
    // such as "bool:1".
    if (text == QString(boolTag + QLatin1String("true")))
        co_return true;
    if (text == QString(boolTag + QLatin1String("false")))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<> PlatformPOSPreferencesStore::setBool(QString key, bool value)
{
    write(key, QString(boolTag) + (value ? "true" : "false"));
    co_return;
}

QCoro::Task<std::optional<qint64>> PlatformPOSPreferencesStore::getInt(QString key)
{
    const std::optional<QString> text = stored(key);
    if (!text || !text->startsWith(intTag))
        co_return std::nullopt;
    bool ok = false;
    // The conversion fails for an empty rest and for a number outside 64 bits, such as
    // "int:9223372036854775808"; the key then reads as absent.
    const qint64 number = text->sliced(intTag.size()).toLongLong(&ok, 10);
    if (!ok)
        co_return std::nullopt;
    co_return number;
}

QCoro::Task<> PlatformPOSPreferencesStore::setInt(QString key, qint64 value)
{
    write(key, QString(intTag) + QString::number(value));
    co_return;
}

QCoro::Task<> PlatformPOSPreferencesStore::remove(QString key)
{
    write(key, std::nullopt);
    co_return;
}

} // namespace quorvale
