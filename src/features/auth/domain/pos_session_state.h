#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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

QList<PosRestaurantAccess> parsePOSRestaurantAccesses(
    const QJsonObject &answer, const QJsonObject &fallbackTerminal = {},
    const QStringList &fallbackPermissions = {}, const QString &fallbackTerminalToken = {},
    const QString &fallbackStaffSessionToken = {});

} // namespace quorvale
