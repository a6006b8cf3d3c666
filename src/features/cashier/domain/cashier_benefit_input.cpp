/*
 * Converts what the cashier types into integers and computes percentage discounts, using integer
 * arithmetic throughout the code here. Percentages reuse the money parser with two decimals, which
 * makes their result basis points.
 */
#include "features/cashier/domain/cashier_benefit_input.h"

#include "quorvale_core/money_format.h"

#include <QRegularExpression>

#include <limits>

namespace quorvale {

namespace {

// Decimal digits as a number; none when it does not fit in 64 bits.
std::optional<qint64> digitsValue(QStringView digits)
{
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined; value * 10 + digit fits
        // exactly when this comparison is false.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<qint64> parseCashierMoneyMinor(
    const QString &text, const QString &currency, std::optional<int> fractionDigits)
{
    if (!fractionDigits)
        return tryParseMajorToMinor(text, currency);
    const int digits = *fractionDigits;
    QString normalized = text.trimmed();
    normalized.replace(u',', u'.');
    if (normalized.isEmpty() || digits < 0)
        return std::nullopt;
    // ASCII only: a digit of another script is not a digit here.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(?:\\.[0-9]*)?$"));
    if (!pattern.match(normalized).hasMatch())
        return std::nullopt;
    const qsizetype point = normalized.indexOf(u'.');
    const QStringView whole = QStringView(normalized).first(point < 0 ? normalized.size() : point);
    const QStringView fraction
        = point < 0 ? QStringView() : QStringView(normalized).sliced(point + 1);
    // Surplus decimals are refused rather than rounded: "1.234" with two digits gives none.
    if (fraction.size() > digits)
        return std::nullopt;
    const std::optional<qint64> integer = digitsValue(whole);
    if (!integer)
        return std::nullopt;
    qint64 result = *integer;
    for (int i = 0; i < digits; ++i) {
        // Missing decimals count as zeros, so "12,5" with two digits goes from 12 to 125 to 1250.
        const int digit = i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0;
        if (result > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        result = result * 10 + digit;
    }
    return result;
}

std::optional<qint64> parseCashierPercentageBasisPoints(const QString &text)
{
    // The currency has no effect here because the digit count is given. "12.5" reads as 1250 basis
    // points; "0" and "100.01" parse but fail the range test below.
    const std::optional<qint64> value = parseCashierMoneyMinor(text, QStringLiteral("EUR"), 2);
    if (!value || *value < 1 || *value > 10000)
        return std::nullopt;
    return value;
}

qint64 percentageDiscountMinor(qint64 baseMinor, qint64 basisPoints)
{
    if (baseMinor < 1 || basisPoints < 1)
        return 0;
    const qint64 rate = std::min<qint64>(basisPoints, 10000);
    // Split so that no product leaves 64 bits: base = whole * 10000 + rest.
    const qint64 whole = baseMinor / 10000;
    const qint64 rest = baseMinor % 10000;
    // Adding 5000 before the division rounds halves up. For 12345 at 1500 basis points, whole is 1
    // and rest is 2345, giving 1500 + 352 = 1852 for an exact 1851.75.
    return whole * rate + (rest * rate + 5000) / 10000;
}

} // namespace quorvale
