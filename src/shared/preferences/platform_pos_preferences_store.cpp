#include "shared/preferences/platform_pos_preferences_store.h"

#include <QSettings>

namespace quorvale {

namespace {
// Values are written as typed variants so that a flag and a number read back as what they were.
std::unique_ptr<QSettings> open(const QString &fileName)
{
    if (fileName.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

void write(const QString &fileName, const QString &key, const QVariant &value)
{
    auto settings = open(fileName);
    settings->setValue(key, value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw std::runtime_error("preferences could not be written");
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
    const QVariant value = open(m_fileName)->value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> PlatformPOSPreferencesStore::setString(QString key, QString value)
{
    write(m_fileName, key, value);
    co_return;
}

QCoro::Task<std::optional<bool>> PlatformPOSPreferencesStore::getBool(QString key)
{
    const QVariant value = open(m_fileName)->value(key);
    if (!value.isValid())
        co_return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        co_return value.toBool();
    // INI files keep flags as the words true and false.
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        co_return true;
    if (text == QLatin1String("false"))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<> PlatformPOSPreferencesStore::setBool(QString key, bool value)
{
    write(m_fileName, key, value);
    co_return;
}

QCoro::Task<std::optional<qint64>> PlatformPOSPreferencesStore::getInt(QString key)
{
    const QVariant value = open(m_fileName)->value(key);
    if (!value.isValid())
        co_return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        co_return std::nullopt;
    co_return number;
}

QCoro::Task<> PlatformPOSPreferencesStore::setInt(QString key, qint64 value)
{
    write(m_fileName, key, QVariant::fromValue(value));
    co_return;
}

QCoro::Task<> PlatformPOSPreferencesStore::remove(QString key)
{
    auto settings = open(m_fileName);
    settings->remove(key);
    settings->sync();
    co_return;
}

} // namespace quorvale
