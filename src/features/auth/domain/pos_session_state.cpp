/*
 * Carries a terminal's binding between server answers, its JSON form and the session state. A
 * table of member pointers drives the copying of the text fields in both directions, so the
 * functions that loop over it pick up a new row without changes. The ids and the two names are
 * handled apart where their JSON keys differ. The two readers that build an access from scratch
 * tolerate missing texts but reject one without a positive restaurant id. Beside them stand
 * helpers for UTC times, enum names and the API base URL.
 */
#include "features/auth/domain/pos_session_state.h"

#include "core/json_readers.h"
#include "pos_build_config.h"

namespace quorvale {

namespace {

// In the order of the JSON form of a binding.
const PosAccessTextField kAccessTextFields[] = {
    { "restaurant_name", &PosRestaurantAccess::restaurantName, &PosSessionState::restaurantName },
    { "terminal_name", &PosRestaurantAccess::terminalName, &PosSessionState::terminalName },
    { "currency", &PosRestaurantAccess::currency, &PosSessionState::currency },
    { "timezone", &PosRestaurantAccess::timezone, &PosSessionState::timezone },
    { "business_day_cutover_time", &PosRestaurantAccess::businessDayCutoverTime,
        &PosSessionState::businessDayCutoverTime },
    { "date_format_preference", &PosRestaurantAccess::dateFormatPreference,
        &PosSessionState::dateFormatPreference },
    { "time_format_preference", &PosRestaurantAccess::timeFormatPreference,
        &PosSessionState::timeFormatPreference },
    { "effective_date_format", &PosRestaurantAccess::effectiveDateFormat,
        &PosSessionState::effectiveDateFormat },
    { "effective_time_format", &PosRestaurantAccess::effectiveTimeFormat,
        &PosSessionState::effectiveTimeFormat },
};

// Returns the first value that json::intValue() accepts, so callers list their sources by
// precedence. An accepted 0 also ends the search; it does not give way to a later 7.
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

std::span<const PosAccessTextField> posAccessTextFields()
{
    return kAccessTextFields;
}

std::span<const PosAccessTextField> posAccessRegionalFields()
{
    // Skips restaurant_name and terminal_name, which must therefore stay the first two rows, so
    // that currency is the first regional field. Callers treat the two names themselves, since
    // some JSON objects give them under other keys.
    return posAccessTextFields().subspan(2);
}

// Copies the ids and the table's texts only. Other members of the state keep their values, and the
// tokens and permissions of the access are not transferred.
PosSessionState withBinding(PosSessionState state, const PosRestaurantAccess &access)
{
    state.terminalId = access.terminalId;
    state.restaurantId = access.restaurantId;
    for (const auto &field : posAccessTextFields())
        state.*field.state = access.*field.access;
    return state;
}

// The reverse of withBinding() over the same fields; tokens and permissions of the result stay at
// their defaults.
PosRestaurantAccess bindingOf(const PosSessionState &state)
{
    PosRestaurantAccess access;
    access.terminalId = state.terminalId;
    access.restaurantId = state.restaurantId;
    for (const auto &field : posAccessTextFields())
        access.*field.access = state.*field.state;
    return access;
}

// Overlays the terminal object on base: a value that is absent or cannot be read leaves the old
// one in place. In this object the plain id and name are the terminal's own, while the
// restaurant's carry a prefix.
PosRestaurantAccess withTerminalObject(PosRestaurantAccess base, const QJsonObject &terminal)
{
    if (auto id = json::intValue(terminal.value(QLatin1String("restaurant_id"))))
        base.restaurantId = *id;
    if (auto id = json::intValue(terminal.value(QLatin1String("id"))))
        base.terminalId = *id;
    if (auto name = json::stringValue(terminal.value(QLatin1String("restaurant_name"))))
        base.restaurantName = *name;
    if (auto name = json::stringValue(terminal.value(QLatin1String("name"))))
        base.terminalName = *name;
    for (const auto &field : posAccessRegionalFields()) {
        if (auto text = json::stringValue(terminal.value(QLatin1String(field.key))))
            base.*field.access = *text;
    }
    return base;
}

std::optional<QDateTime> posParseUtcInstant(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without an offset is parsed as local time. Changing the spec before toUTC() relabels
    // the same clock time as UTC, so 12:00 stays 12:00; a text with 12:00+02:00 skips this step
    // and becomes 10:00 UTC.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    return parsed.toUTC();
}

QString posSessionPhaseName(PosSessionPhase phase)
{
    // Indexed by the enum value, so the order and number of names must match PosSessionPhase.
    static const char *names[]
        = { "loading", "unpaired", "locked", "selectingRestaurant", "authenticated", "demo" };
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

// Tokens and permissions are left out of the result, so this form alone does not restore them.
QJsonObject PosRestaurantAccess::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("restaurant_id"), restaurantId);
    out.insert(QStringLiteral("restaurant_name"), restaurantName);
    out.insert(QStringLiteral("terminal_id"), terminalId);
    out.insert(QStringLiteral("terminal_name"), terminalName);
    for (const auto &field : posAccessRegionalFields())
        out.insert(QLatin1String(field.key), this->*field.access);
    return out;
}

std::optional<PosRestaurantAccess> PosRestaurantAccess::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PosRestaurantAccess access;
    // A missing id becomes 0 and fails the same test as a negative one. Both ids are required
    // here, whereas a missing text merely leaves its field empty or at its default.
    access.restaurantId = json::intValue(object.value(QLatin1String("restaurant_id"))).value_or(0);
    access.terminalId = json::intValue(object.value(QLatin1String("terminal_id"))).value_or(0);
    if (access.restaurantId <= 0 || access.terminalId <= 0)
        return std::nullopt;
    access.restaurantName
        = json::stringValue(object.value(QLatin1String("restaurant_name"))).value_or(QString());
    access.terminalName
        = json::stringValue(object.value(QLatin1String("terminal_name"))).value_or(QString());
    for (const auto &field : posAccessRegionalFields()) {
        if (auto text = json::stringValue(object.value(QLatin1String(field.key))))
            access.*field.access = *text;
    }
    access.terminalToken
        = json::stringValue(object.value(QLatin1String("terminal_token"))).value_or(QString());
    return access;
}

QList<PosRestaurantAccess> parsePOSRestaurantAccesses(const QJsonObject &answer,
    const QJsonObject &fallbackTerminal, const QStringList &fallbackPermissions,
    const QString &fallbackTerminalToken, const QString &fallbackStaffSessionToken)
{
    QList<PosRestaurantAccess> out;
    QJsonValue listValue;
    // The first key that is present and not null wins, even if its value is no array: an object
    // under "restaurants" gives an empty list, although "stores" may hold an array.
    for (const char *key : { "restaurants", "restaurant_accesses", "stores" }) {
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
        // The restaurant's data may be nested or lie flat in the entry; in the flat case the
        // entry's own id and name are read as the restaurant's.
        const QJsonObject restaurant = entry.contains(QLatin1String("restaurant"))
            ? json::objectValue(entry.value(QLatin1String("restaurant")))
            : entry;
        // The fallback stands in only when the entry has no terminal key at all; the two objects
        // are not merged.
        const QJsonObject terminal = entry.contains(QLatin1String("terminal"))
            ? json::objectValue(entry.value(QLatin1String("terminal")))
            : fallbackTerminal;

        PosRestaurantAccess access;
        access.restaurantId = firstInt({ entry.value(QLatin1String("restaurant_id")),
                                           restaurant.value(QLatin1String("restaurant_id")),
                                           restaurant.value(QLatin1String("id")) })
                                  .value_or(0);
        // Only this entry is dropped and the rest of the list is still read. A flat entry with
        // nothing but an id of 7 passes, since the third source supplies it.
        if (access.restaurantId < 1)
            continue;
        const QStringList own = json::stringList(entry.value(QLatin1String("permissions")));
        access.permissions = own.isEmpty() ? fallbackPermissions : own;
        access.restaurantName = firstString({ entry.value(QLatin1String("restaurant_name")),
                                                restaurant.value(QLatin1String("restaurant_name")),
                                                restaurant.value(QLatin1String("name")) })
                                    .value_or(QString());
        // Stays 0 if no source has it: unlike fromJson(), this function keeps an access without a
        // terminal id.
        access.terminalId = firstInt(
            { entry.value(QLatin1String("terminal_id")),
                terminal.value(QLatin1String("terminal_id")), terminal.value(QLatin1String("id")) })
                                .value_or(0);
        access.terminalName = firstString({ entry.value(QLatin1String("terminal_name")),
                                              terminal.value(QLatin1String("terminal_name")),
                                              terminal.value(QLatin1String("name")) })
                                  .value_or(QString());
        for (const auto &field : posAccessRegionalFields()) {
            const QLatin1String key(field.key);
            if (auto text
                = firstString({ entry.value(key), restaurant.value(key), terminal.value(key) }))
                access.*field.access = *text;
        }
        access.terminalToken = json::stringValue(entry.value(QLatin1String("terminal_token")))
                                   .value_or(fallbackTerminalToken);
        access.staffSessionToken
            = json::stringValue(entry.value(QLatin1String("staff_session_token")))
                  .value_or(fallbackStaffSessionToken);
        out.append(access);
    }
    return out;
}

} // namespace quorvale
