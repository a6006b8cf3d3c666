/*
 * Turns the figures of a discount policy into text in the terminal's language.
 * cashierDiscountPolicyErrorText parses the details of a refusal and passes the limit on to
 * discountPolicyLimitMessage, which formats its figures with the money and rate functions. Both of
 * those take their locale from discountPolicyLocale, so the numbers in one message follow the same
 * conventions.
 */
#include "features/cashier/application/cashier_discount_policy_text.h"

#include "quorvale_core/money_format.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <unicode/unum.h>

#include <memory>

namespace quorvale {

namespace {

// Zero digits give 1 and three give 1000. The result fits qint64 up to 18 digits; the caller here
// clamps to 3.
qint64 powerOfTen(int digits)
{
    qint64 factor = 1;
    for (int i = 0; i < digits; ++i)
        factor *= 10;
    return factor;
}

// Qt has no percent pattern per locale; ICU has.
std::optional<QString> icuPercent(const QLocale &locale, double fraction, int decimals)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray localeId = locale.name().toLatin1();
    const std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_PERCENT, nullptr, 0, localeId.constData(), nullptr, &status), &unum_close);
    // U_FAILURE is false for ICU's warnings, so a locale served from fallback data still formats.
    // Only a real error returns nothing and leaves the caller to format the number itself.
    if (U_FAILURE(status) || !format)
        return std::nullopt;
    // Equal minimum and maximum fix the number of decimals: 0.125 with two decimals shows 12.50,
    // not 12.5.
    unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, decimals);
    unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, decimals);
    UChar buffer[64];
    const int32_t length = unum_formatDouble(
        format.get(), fraction, buffer, int32_t(std::size(buffer)), nullptr, &status);
    // ICU returns the full length the text needs, which can exceed the buffer. A length equal to
    // the buffer size is only a warning in status, so it is tested here as well.
    if (U_FAILURE(status) || length < 0 || length >= int32_t(std::size(buffer)))
        return std::nullopt;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

} // namespace

QLocale discountPolicyLocale(const QString &langCode)
{
    const QString code = normalizePOSLocale(langCode);
    if (code == u"mi")
        return QLocale(QLocale::English, QLocale::NewZealand);
    return posLocaleFromCode(code);
}

QString discountPolicyMoney(
    const CashierDiscountPolicy &policy, qint64 amountMinor, const QString &langCode)
{
    // The minor unit is a count of decimals: 12345 is 123.45 with a unit of 2 and 12345 with a
    // unit of 0.
    const int decimals = std::clamp(policy.currencyMinorUnit, 0, 3);
    const double major = double(amountMinor) / double(powerOfTen(decimals));
    return discountPolicyLocale(langCode).toCurrencyString(
        major, currencyDisplaySign(policy.currency), decimals);
}

QString discountPolicyRate(const CashierDiscountPolicy &policy, const QString &langCode)
{
    const qint64 basisPoints = policy.maxDiscountRateBasisPoints;
    // 1000 basis points show as 10 percent without decimals; 1250 leave a remainder of 50 and show
    // as 12.50. ICU's percent style multiplies by 100 itself, so it gets the fraction 0.125, while
    // the fallback below multiplies by hand.
    const int decimals = basisPoints % 100 == 0 ? 0 : 2;
    const QLocale locale = discountPolicyLocale(langCode);
    const double fraction = double(basisPoints) / 10000.0;
    if (const std::optional<QString> text = icuPercent(locale, fraction, decimals))
        return *text;
    return locale.toString(fraction * 100.0, 'f', decimals) + locale.percent();
}

QString discountPolicyLimitMessage(
    const QString &langCode, const CashierDiscountLimitExceeded &limit)
{
    const CashierDiscountPolicy &policy = limit.policy;
    const bool rounding = limit.limitKind == u"rounding_amount";
    const QString requested = discountPolicyMoney(policy, limit.amountMinor, langCode);
    const QString amount = discountPolicyMoney(
        policy, rounding ? policy.maxRoundingAmountMinor : policy.maxDiscountAmountMinor, langCode);
    const QString rate = discountPolicyRate(policy, langCode);
    // The amount wording also serves any limit kind not named below. All three values are passed
    // whichever key is chosen.
    QString key = QStringLiteral("discount_policy.approval_amount");
    if (limit.limitKind == u"discount_percentage")
        key = QStringLiteral("discount_policy.approval_percentage");
    else if (rounding)
        key = QStringLiteral("discount_policy.approval_rounding");
    return posT(langCode, key,
        { { QStringLiteral("requested"), requested }, { QStringLiteral("amount"), amount },
            { QStringLiteral("rate"), rate } });
}

QString cashierDiscountPolicyErrorText(const QString &langCode, const PosApiException &error)
{
    // Details that are absent, not an object or not parseable as a limit fall through to the
    // general error text.
    if (error.code() == u"APPROVAL_TOKEN_REQUIRED" && error.details()
        && error.details()->isObject()) {
        if (const auto limit = CashierDiscountLimitExceeded::tryParse(error.details()->toObject()))
            return discountPolicyLimitMessage(langCode, *limit);
    }
    return posApiErrorText(langCode, error.code(), error.message());
}

} // namespace quorvale
