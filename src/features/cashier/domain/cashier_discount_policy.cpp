/*
 * Reads the service's discount policy and its refusal details strictly, giving a complete record
 * or none. The helpers turn each key into an optional, and the two parsers test those together
 * before they fill a record. The refusal parser runs the policy parser on its nested "policy"
 * object, so a bad policy also voids the refusal.
 */
#include "features/cashier/domain/cashier_discount_policy.h"

#include <QRegularExpression>

#include <cmath>

namespace quorvale {

namespace {

// A JSON integer. Qt keeps no trace of how a number was written, so 5.0 reads as 5; a real
// fraction, a text or null is refused.
std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Infinity needs the separate test, as it equals its own truncation and would pass as a whole
    // number.
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    // Qt answers the fallback when the number does not fit in 64 bits; two different fallbacks
    // tell that case apart from a real 0 or 1.
    const qint64 low = value.toInteger(0);
    // For 1e30 the two calls answer 0 and 1, so the value is refused; a real 0 answers 0 both
    // times.
    if (low != value.toInteger(1))
        return std::nullopt;
    return low;
}

std::optional<qint64> integerIn(const QJsonObject &object, const char *key, qint64 least,
    std::optional<qint64> most = std::nullopt)
{
    // A missing key yields an undefined value, which is not a number and so ends as none like any
    // other wrong kind.
    const std::optional<qint64> number = jsonInteger(object.value(QLatin1String(key)));
    // Both bounds are inclusive, and without an upper one the number is limited by 64 bits alone.
    if (!number || *number < least || (most && *number > *most))
        return std::nullopt;
    return number;
}

std::optional<bool> flag(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // No conversion takes place: 1 or "true" gives none, which keeps an unreadable flag apart from
    // a real false.
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

} // namespace

std::optional<CashierDiscountPolicy> CashierDiscountPolicy::tryParse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    static const QRegularExpression currencyPattern(QStringLiteral("^[A-Z]{3}$"));
    const QJsonValue currency = object.value(QLatin1String("currency"));
    // Ids start at 1, while the limits below start at 0, because a limit of 0 is a meaningful
    // value.
    const auto restaurant = integerIn(object, "restaurant_id", 1);
    // Required for the policy to be accepted, though the record does not keep it.
    const auto staff = integerIn(object, "staff_id", 1);
    const auto minorUnit = integerIn(object, "currency_minor_unit", 0, 3);
    const auto rate = integerIn(object, "max_discount_rate_basis_points", 0, 10000);
    const auto amount = integerIn(object, "max_discount_amount_minor", 0);
    const auto rounding = integerIn(object, "max_rounding_amount_minor", 0);
    const auto canDiscount = flag(object, "can_discount");
    const auto canRounding = flag(object, "can_rounding");
    // The optionals are dereferenced below without further tests, so each newly required field has
    // to join this condition.
    if (!restaurant || !staff || !currency.isString()
        || !currencyPattern.match(currency.toString()).hasMatch() || !minorUnit || !rate || !amount
        || !rounding || !canDiscount || !canRounding)
        return std::nullopt;
    CashierDiscountPolicy policy;
    policy.restaurantId = *restaurant;
    policy.currency = currency.toString();
    // The narrowing loses nothing, as the value was limited to 0 to 3 above.
    policy.currencyMinorUnit = int(*minorUnit);
    policy.maxDiscountRateBasisPoints = *rate;
    policy.maxDiscountAmountMinor = *amount;
    policy.maxRoundingAmountMinor = *rounding;
    policy.canDiscount = *canDiscount;
    policy.canRounding = *canRounding;
    return policy;
}

std::optional<CashierDiscountLimitExceeded> CashierDiscountLimitExceeded::tryParse(
    const QJsonObject &details)
{
    const std::optional<CashierDiscountPolicy> policy
        = CashierDiscountPolicy::tryParse(details.value(QLatin1String("policy")));
    const std::optional<qint64> amount = integerIn(details, "amount_minor", 0);
    const QJsonValue kind = details.value(QLatin1String("limit_kind"));
    // A kind that is not a text becomes empty, matches none of the three names and is refused
    // below.
    const QString kindText = kind.isString() ? kind.toString() : QString();
    if (!policy || !amount
        || (kindText != u"discount_percentage" && kindText != u"discount_amount"
            && kindText != u"rounding_amount"))
        return std::nullopt;
    return CashierDiscountLimitExceeded { kindText, *policy, *amount };
}

} // namespace quorvale
