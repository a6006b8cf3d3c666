#pragma once

#include "core/scope.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class POSPreferencesStore;

// A plain string store over the terminal's key-value preferences.
class PlatformThemeStore
{
public:
    explicit PlatformThemeStore(POSPreferencesStore &preferences);
    virtual ~PlatformThemeStore() = default;

    virtual QCoro::Task<std::optional<QString>> getString(QString key);
    virtual QCoro::Task<> setString(QString key, QString value);

private:
    POSPreferencesStore &m_preferences;
};

// Where the cashier skin is kept: one key per device, so every restaurant and staff member on
// this terminal sees the same skin. A failing store fails the operation.
class ThemeRepository
{
public:
    ThemeRepository(std::unique_ptr<PlatformThemeStore> store, QString terminalKeyPart,
                    QString staffKeyPart);

    QString key() const;

    // The stored key; a missing or unknown one is replaced by the default skin's key.
    QCoro::Task<QString> loadThemeKey();
    // Stores `key`, or the default skin's key when `key` is unknown.
    QCoro::Task<> saveThemeKey(QString key);

private:
    std::unique_ptr<PlatformThemeStore> m_store;
    QString m_terminalKeyPart;
    QString m_staffKeyPart;
};

extern const Provider<ThemeRepository> themeRepositoryProvider;

} // namespace quorvale
