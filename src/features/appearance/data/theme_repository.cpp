/*
 * Keeps the chosen cashier skin as one string in the terminal's preferences. Loading and saving
 * both check the key against the known presets and fall back to the first preset. Loading also
 * stores that fallback, so a read can cause a write and can fail because of it.
 */
#include "features/appearance/data/theme_repository.h"

#include "shared/preferences/pos_preferences_store.h"
#include "shared/theme/cashier_skin_theme.h"

namespace quorvale {

namespace {

// The preset list must not be empty, and its order matters: the first entry is the default.
QString defaultSkinKey()
{
    return cashierSkinPresets().constFirst().key;
}

} // namespace

const Provider<ThemeRepository> themeRepositoryProvider{
    {"themeRepositoryProvider"}, [](Scope &scope) {
        // The same parts on every device: the skin follows the device, not the pairing or the
        // staff member.
        return std::make_unique<ThemeRepository>(
            std::make_unique<PlatformThemeStore>(scope.read(posPreferencesStoreProvider)),
            QStringLiteral("unpaired-terminal"), QStringLiteral("unpaired-staff"));
    }};

PlatformThemeStore::PlatformThemeStore(POSPreferencesStore &preferences)
    : m_preferences(preferences)
{
}

QCoro::Task<std::optional<QString>> PlatformThemeStore::getString(QString key)
{
    return m_preferences.getString(std::move(key));
}

QCoro::Task<> PlatformThemeStore::setString(QString key, QString value)
{
    return m_preferences.setString(std::move(key), std::move(value));
}

ThemeRepository::ThemeRepository(std::unique_ptr<PlatformThemeStore> store,
                                 QString terminalKeyPart, QString staffKeyPart)
    : m_store(std::move(store)), m_terminalKeyPart(std::move(terminalKeyPart)),
      m_staffKeyPart(std::move(staffKeyPart))
{
}

QString ThemeRepository::key() const
{
    // With the provider's parts this gives quorvale.pos.theme.unpaired-terminal.unpaired-staff.
    // Changing a part leaves skins already stored under the old key unread.
    return QStringLiteral("quorvale.pos.theme.") + m_terminalKeyPart + QLatin1Char('.')
        + m_staffKeyPart;
}

QCoro::Task<QString> ThemeRepository::loadThemeKey()
{
    const QString k = key();
    auto reading = m_store->getString(k);
    const std::optional<QString> stored = co_await std::move(reading);
    if (stored && isSupportedCashierSkinKey(*stored))
        co_return *stored;
    // Reached when nothing is stored or when the stored key names no known skin, such as a preset
    // since removed.
    const QString fallback = defaultSkinKey();
    auto writing = m_store->setString(k, fallback);
    co_await std::move(writing);
    co_return fallback;
}

QCoro::Task<> ThemeRepository::saveThemeKey(QString key)
{
    const QString value = isSupportedCashierSkinKey(key) ? key : defaultSkinKey();
    // The parameter hides the method of the same name, hence this->key().
    auto writing = m_store->setString(this->key(), value);
    co_await std::move(writing);
}

} // namespace quorvale
