#include "shared/preferences/platform_pos_preferences_store.h"

#include "shared/platform/pos_private_files.h"

#include <QSettings>

#include <stdexcept>

namespace quorvale {

namespace {

// QSettings keeps flags, numbers and texts alike as bare text in its files, so after a restart
// "true" or "42" could be read as any of them. Each value is therefore stored as text behind a
// tag that names its type; a read through the wrong type finds no value.
const QLatin1String textTag("text:");
const QLatin1String boolTag("bool:");
const QLatin1String intTag("int:");

std::unique_ptr<QSettings> open(const QString &fileName)
{
    if (fileName.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

void syncPrivately(QSettings &settings)
{
    settings.sync();
    posKeepFilePrivate(settings.fileName());
}

void throwOnFailure(const QSettings &settings, const char *action)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw std::runtime_error(std::string("preferences could not be ") + action
                                 + ": the settings file is not accessible");
    case QSettings::FormatError:
        throw std::runtime_error(std::string("preferences could not be ") + action
                                 + ": the settings file is malformed");
    }
    throw std::runtime_error(std::string("preferences could not be ") + action);
}

// The stored text after `tag`; absent when the key is unset or holds another type.
std::optional<QString> readTagged(const QString &fileName, const QString &key,
                                  QLatin1String tag)
{
    auto settings = open(fileName);
    const QVariant stored = settings->value(key);
    throwOnFailure(*settings, "read");
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    if (!text.startsWith(tag))
        return std::nullopt;
    return text.sliced(tag.size());
}

void writeTagged(const QString &fileName, const QString &key, QLatin1String tag,
                 const QString &payload)
{
    auto settings = open(fileName);
    settings->setValue(key, QString(tag + payload));
    syncPrivately(*settings);
    throwOnFailure(*settings, "written");
}

} // namespace

const Provider<POSPreferencesStore> posPreferencesStoreProvider{
    {"posPreferencesStoreProvider"},
    [](Scope &) { return std::make_unique<PlatformPOSPreferencesStore>(); }};

PlatformPOSPreferencesStore::PlatformPOSPreferencesStore(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QCoro::Task<std::optional<QString>> PlatformPOSPreferencesStore::getString(QString key)
{
    co_return readTagged(m_fileName, key, textTag);
}

QCoro::Task<> PlatformPOSPreferencesStore::setString(QString key, QString value)
{
    writeTagged(m_fileName, key, textTag, value);
    co_return;
}

QCoro::Task<std::optional<bool>> PlatformPOSPreferencesStore::getBool(QString key)
{
    const std::optional<QString> text = readTagged(m_fileName, key, boolTag);
    if (text == QLatin1String("true"))
        co_return true;
    if (text == QLatin1String("false"))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<> PlatformPOSPreferencesStore::setBool(QString key, bool value)
{
    writeTagged(m_fileName, key, boolTag,
                value ? QStringLiteral("true") : QStringLiteral("false"));
    co_return;
}

QCoro::Task<std::optional<qint64>> PlatformPOSPreferencesStore::getInt(QString key)
{
    const std::optional<QString> text = readTagged(m_fileName, key, intTag);
    if (!text)
        co_return std::nullopt;
    bool ok = false;
    const qint64 number = text->toLongLong(&ok, 10);
    if (!ok)
        co_return std::nullopt;
    co_return number;
}

QCoro::Task<> PlatformPOSPreferencesStore::setInt(QString key, qint64 value)
{
    writeTagged(m_fileName, key, intTag, QString::number(value));
    co_return;
}

QCoro::Task<> PlatformPOSPreferencesStore::remove(QString key)
{
    // QSettings reads a key without a name ("", "/") as the root: removing it would remove every
    // preference.
    const QString name = QString(key).remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    if (name.isEmpty())
        throw std::invalid_argument("a preference without a key cannot be removed");
    auto settings = open(m_fileName);
    settings->remove(key);
    syncPrivately(*settings);
    throwOnFailure(*settings, "written");
    co_return;
}

} // namespace quorvale
