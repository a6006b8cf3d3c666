#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace quorvale {

// The order is part of the contract: the session gate picks its screen by it.
enum class PosSessionPhase { loading, unpaired, locked, selectingRestaurant, authenticated, demo };
enum class PosLoginMethod { pin, password };

QString posSessionPhaseName(PosSessionPhase phase);
QString posLoginMethodName(PosLoginMethod method);

// One binding of this device to a restaurant's terminal.
struct PosRestaurantAccess {
    qint64 restaurantId = 0;
    QString restaurantName;
    qint64 terminalId = 0;
    QString terminalName;
    QString currency = QStringLiteral("EUR");
    QString timezone = QStringLiteral("UTC");
    QString businessDayCutoverTime = QStringLiteral("00:00:00");
    QString dateFormatPreference = QStringLiteral("auto");
    QString timeFormatPreference = QStringLiteral("auto");
    QString effectiveDateFormat = QStringLiteral("yyyy_mm_dd");
    QString effectiveTimeFormat = QStringLiteral("hour_24");
    // In memory only; never written by toJson.
    QString terminalToken;
    QString staffSessionToken;
    QStringList permissions;

    QString displayName() const;
    QJsonObject toJson() const;
    static std::optional<PosRestaurantAccess> fromJson(const QJsonValue &value);

    bool operator==(const PosRestaurantAccess &) const = default;
};

// What a restore reads back from storage.
struct PersistedStaffSession {
    QString staffSessionToken;
    QString staffName;
    QString staffNo;
    QStringList permissions;
    bool operator==(const PersistedStaffSession &) const = default;
};

QString normalizePOSApiBaseUrl(const std::optional<QString> &text);
QString posDefaultApiBaseUrl();

// The one record that tells every screen where the terminal stands.
struct PosSessionState {
    PosSessionPhase phase = PosSessionPhase::loading;
    QString baseUrl = posDefaultApiBaseUrl();
    qint64 terminalId = 0;
    qint64 restaurantId = 0;
    QString restaurantName;
    QString terminalName;
    QString currency = QStringLiteral("EUR");
    QString timezone = QStringLiteral("UTC");
    QString businessDayCutoverTime = QStringLiteral("00:00:00");
    QString dateFormatPreference = QStringLiteral("auto");
    QString timeFormatPreference = QStringLiteral("auto");
    QString effectiveDateFormat = QStringLiteral("yyyy_mm_dd");
    QString effectiveTimeFormat = QStringLiteral("hour_24");
    QString staffName;
    QString staffNo;
    QStringList permissions;
    QList<PosRestaurantAccess> pendingRestaurants;
    QList<PosRestaurantAccess> savedRestaurants;
    QString savedLoginId;
    QString savedPassword;
    bool rememberPassword = false;
    bool busy = false;
    QString error;
    QString errorField;

    bool operator==(const PosSessionState &) const = default;
};

// A text field that a binding, the session record and the stored terminal keys share; `key` is
// its name in the saved list and after "quorvale.pos.session." in the preferences.
struct PosAccessTextField {
    const char *key;
    QString PosRestaurantAccess::*access;
    QString PosSessionState::*state;
};

// The nine text fields of a binding: the two names, then the seven regional settings.
std::span<const PosAccessTextField> posAccessTextFields();
// The seven regional settings alone (currency to effective time format).
std::span<const PosAccessTextField> posAccessRegionalFields();

// The record with the binding's terminal, restaurant and regional fields; nothing else changes.
PosSessionState withBinding(PosSessionState state, const PosRestaurantAccess &access);
// The binding that the record describes, without credentials.
PosRestaurantAccess bindingOf(const PosSessionState &state);

// `base` updated from a terminal object of the service: "restaurant_id" and "id" (terminal id)
// as integers, "restaurant_name", "name" (terminal name) and the seven regional settings as
// non-blank texts; whatever is absent keeps the base's value.
PosRestaurantAccess withTerminalObject(PosRestaurantAccess base, const QJsonObject &terminal);

// An ISO 8601 instant as UTC; a text without an offset is taken as UTC. Blank or unreadable text
// gives nothing.
std::optional<QDateTime> posParseUtcInstant(const QString &text);

QList<PosRestaurantAccess> parsePOSRestaurantAccesses(const QJsonObject &answer,
    const QJsonObject &fallbackTerminal = {}, const QStringList &fallbackPermissions = {},
    const QString &fallbackTerminalToken = {}, const QString &fallbackStaffSessionToken = {});

} // namespace quorvale
