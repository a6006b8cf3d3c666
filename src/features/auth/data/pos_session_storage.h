#pragma once

#include "features/auth/domain/pos_session_state.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class POSPreferencesStore;
class POSSecretStore;

// Where the session keeps the binding, the staff session and the sign-in preferences: plain facts
// in the preferences under "quorvale.pos.session.", every credential in the secure store.
//
// When the secure store refuses a write, the credential is held in memory for the rest of the
// run instead (never in plain text), and reads of this object find it there. A credential that
// older versions kept as a plain preference is removed from the preferences only once its
// secure copy was written.
class PosSessionStorage
{
public:
    using Clock = std::function<QDateTime()>;

    PosSessionStorage(std::shared_ptr<POSPreferencesStore> preferences,
        std::shared_ptr<POSSecretStore> secrets, Clock now = {});

    static QString key(const char *name); // "quorvale.pos.session." + name
    static QString secureRestaurantTokenKey(qint64 terminalId);

    static constexpr const char *terminalTokenKey = "quorvale.pos.session.secure.terminal_token";
    static constexpr const char *staffSessionTokenKey
        = "quorvale.pos.session.secure.staff_session_token";
    static constexpr const char *passwordKey = "quorvale.pos.session.secure.password";
    static constexpr const char *legacyTerminalTokenKey = "quorvale.pos.session.terminal_token";
    static constexpr const char *legacyStaffSessionTokenKey
        = "quorvale.pos.session.staff_session_token";
    static constexpr const char *legacyPasswordKey = "quorvale.pos.session.password";
    static constexpr const char *savedRestaurantsKey = "quorvale.pos.session.saved_restaurants_v1";
    static constexpr int maxSavedRestaurants = 8;

    // Credentials. `writeCredential` gives false when the secure store refused and the value is
    // held in memory instead; an empty value deletes the credential.
    QCoro::Task<bool> writeCredential(
        QString secureKey, QString value, std::optional<QString> legacyKey = std::nullopt);
    QCoro::Task<> deleteCredential(
        QString secureKey, std::optional<QString> legacyKey = std::nullopt);
    QCoro::Task<QString> readCredentialWithPrefsMigration(QString legacyKey, QString secureKey);

    // The API base address: a stored address other than `defaultBaseUrl` is overwritten.
    QCoro::Task<QString> restoreBaseUrl(QString defaultBaseUrl);

    // The bound terminal.
    struct StoredBinding {
        std::optional<qint64> terminalId;
        PosRestaurantAccess access; // as the terminal keys describe it, with the terminal token
    };
    QCoro::Task<StoredBinding> loadBinding();
    QCoro::Task<> persistSelectedRestaurant(QString baseUrl, PosRestaurantAccess access);
    // Removes the eleven terminal keys and the terminal token.
    QCoro::Task<> removeBinding();

    // The staff session.
    QCoro::Task<> persistStaffSession(std::optional<QDateTime> expiresAt, QStringList permissions,
        QString staffName, QString staffNo, QString token);
    QCoro::Task<> clearStaffSession();
    QCoro::Task<std::optional<PersistedStaffSession>> loadStaffSession();
    static QStringList decodePermissions(const std::optional<QString> &text);

    // The sign-in form's preferences.
    struct LoginPreference {
        QString loginId;
        QString password;
        bool remember = false;
    };
    QCoro::Task<LoginPreference> loadLoginPreference();
    QCoro::Task<> persistLoginPreference(QString loginId, QString password, bool remember);

    // The saved restaurants, newest first.
    static QList<PosRestaurantAccess> upsertSavedRestaurant(
        QList<PosRestaurantAccess> list, const PosRestaurantAccess &access);
    QCoro::Task<> saveSavedRestaurants(QList<PosRestaurantAccess> list);
    QCoro::Task<QList<PosRestaurantAccess>> loadSavedRestaurants();

private:
    QCoro::Task<QString> readSecret(QString secureKey);
    QCoro::Task<QHash<qint64, QString>> storedLegacyListTokens();

    std::shared_ptr<POSPreferencesStore> m_preferences;
    std::shared_ptr<POSSecretStore> m_secrets;
    Clock m_now;
    // Credentials the secure store refused, for this run only.
    QHash<QString, QString> m_heldInMemory;
};

} // namespace quorvale
