#include "features/auth/domain/pos_session_state.h"

#include "core/json_readers.h"
#include "pos_build_config.h"

namespace quorvale {

namespace {

struct TextField {
    const char *key;
    QString PosRestaurantAccess::*member;
};

// The nine text fields of a binding, in the order of its JSON form.
const TextField kAccessTextFields[] = {
    {"currency", &PosRestaurantAccess::currency},
    {"timezone", &PosRestaurantAccess::timezone},
    {"business_day_cutover_time", &PosRestaurantAccess::businessDayCutoverTime},
    {"date_format_preference", &PosRestaurantAccess::dateFormatPreference},
    {"time_format_preference", &PosRestaurantAccess::timeFormatPreference},
    {"effective_date_format", &PosRestaurantAccess::effectiveDateFormat},
    {"effective_time_format", &PosRestaurantAccess::effectiveTimeFormat},
};

std::optional<qint64> firstInt(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &value : values) {
        if (auto number = json::intValue(value))
            return number;
    }
    return std::nullopt;
}

std::optional<QString> firstString(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &value : values) {
        if (auto text = json::stringValue(value))
            return text;
    }
    return std::nullopt;
}

} // namespace

QString posSessionPhaseName(PosSessionPhase phase)
{
    static const char *names[] = {"loading", "unpaired", "locked", "selectingRestaurant",
                                  "authenticated", "demo"};
    return QStringLiteral("PosSessionPhase.") + QLatin1String(names[static_cast<int>(phase)]);
}

QString posLoginMethodName(PosLoginMethod method)
{
    return method == PosLoginMethod::pin ? QStringLiteral("PosLoginMethod.pin")
                                         : QStringLiteral("PosLoginMethod.password");
}

QString posDefaultApiBaseUrl()
{
    return QString::fromUtf8(build::defaultApiBaseUrl);
}

QString normalizePOSApiBaseUrl(const std::optional<QString> &)
{
    // The terminal only ever talks to the endpoint it was built for; whatever was stored or
    // given is replaced by it.
    return posDefaultApiBaseUrl();
}

QString PosRestaurantAccess::displayName() const
{
    if (restaurantName.isEmpty())
        return QStringLiteral("Restaurant #") + QString::number(restaurantId);
    return restaurantName;
}

QJsonObject PosRestaurantAccess::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("restaurant_id"), restaurantId);
    out.insert(QStringLiteral("restaurant_name"), restaurantName);
    out.insert(QStringLiteral("terminal_id"), terminalId);
    out.insert(QStringLiteral("terminal_name"), terminalName);
    for (const auto &field : kAccessTextFields)
        out.insert(QLatin1String(field.key), this->*field.member);
    return out;
}

std::optional<PosRestaurantAccess> PosRestaurantAccess::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PosRestaurantAccess access;
    access.restaurantId = json::intValue(object.value(QLatin1String("restaurant_id"))).value_or(0);
    access.terminalId = json::intValue(object.value(QLatin1String("terminal_id"))).value_or(0);
    if (access.restaurantId <= 0 || access.terminalId <= 0)
        return std::nullopt;
    access.restaurantName =
        json::stringValue(object.value(QLatin1String("restaurant_name"))).value_or(QString());
    access.terminalName =
        json::stringValue(object.value(QLatin1String("terminal_name"))).value_or(QString());
    for (const auto &field : kAccessTextFields) {
        if (auto text = json::stringValue(object.value(QLatin1String(field.key))))
            access.*field.member = *text;
    }
    access.terminalToken =
        json::stringValue(object.value(QLatin1String("terminal_token"))).value_or(QString());
    return access;
}

QList<PosRestaurantAccess> parsePOSRestaurantAccesses(const QJsonObject &answer,
                                                      const QJsonObject &fallbackTerminal,
                                                      const QStringList &fallbackPermissions,
                                                      const QString &fallbackTerminalToken,
                                                      const QString &fallbackStaffSessionToken)
{
    QList<PosRestaurantAccess> out;
    QJsonValue listValue;
    for (const char *key : {"restaurants", "restaurant_accesses", "stores"}) {
        const QJsonValue candidate = answer.value(QLatin1String(key));
        if (!candidate.isUndefined() && !candidate.isNull()) {
            listValue = candidate;
            break;
        }
    }
    if (!listValue.isArray())
        return out;

    for (const QJsonValue &element : listValue.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QJsonObject restaurant = entry.contains(QLatin1String("restaurant"))
            ? json::objectValue(entry.value(QLatin1String("restaurant")))
            : entry;
        const QJsonObject terminal = entry.contains(QLatin1String("terminal"))
            ? json::objectValue(entry.value(QLatin1String("terminal")))
            : fallbackTerminal;

        PosRestaurantAccess access;
        access.restaurantId = firstInt({entry.value(QLatin1String("restaurant_id")),
                                        restaurant.value(QLatin1String("restaurant_id")),
                                        restaurant.value(QLatin1String("id"))})
                                  .value_or(0);
        if (access.restaurantId < 1)
            continue;
        const QStringList own = json::stringList(entry.value(QLatin1String("permissions")));
        access.permissions = own.isEmpty() ? fallbackPermissions : own;
        access.restaurantName = firstString({entry.value(QLatin1String("restaurant_name")),
                                             restaurant.value(QLatin1String("restaurant_name")),
                                             restaurant.value(QLatin1String("name"))})
                                    .value_or(QString());
        access.terminalId = firstInt({entry.value(QLatin1String("terminal_id")),
                                      terminal.value(QLatin1String("terminal_id")),
                                      terminal.value(QLatin1String("id"))})
                                .value_or(0);
        access.terminalName = firstString({entry.value(QLatin1String("terminal_name")),
                                           terminal.value(QLatin1String("terminal_name")),
                                           terminal.value(QLatin1String("name"))})
                                  .value_or(QString());
        for (const auto &field : kAccessTextFields) {
            const QLatin1String key(field.key);
            if (auto text = firstString({entry.value(key), restaurant.value(key),
                                         terminal.value(key)}))
                access.*field.member = *text;
        }
        access.terminalToken = json::stringValue(entry.value(QLatin1String("terminal_token")))
                                   .value_or(fallbackTerminalToken);
        access.staffSessionToken =
            json::stringValue(entry.value(QLatin1String("staff_session_token")))
                .value_or(fallbackStaffSessionToken);
        out.append(access);
    }
    return out;
}

} // namespace quorvale
