#pragma once

#include <QString>

#include <optional>

namespace quorvale {

// What the cashier types for a benefit, read as numbers.

// Money text in minor units. Without `fractionDigits` the currency's minor unit and the money
// rules of the terminal apply. With it: ASCII digits, at most one decimal point ("," counts as
// one), at least one digit before it and no more than `fractionDigits` after it; no sign, no
// blanks inside, no grouping. None for anything else and for amounts beyond 64 bits.
std::optional<qint64> parseCashierMoneyMinor(const QString &text,
    const QString &currency = QStringLiteral("EUR"),
    std::optional<int> fractionDigits = std::nullopt);

// A percentage with up to two decimals in basis points, 0.01 % (1) to 100 % (10000).
std::optional<qint64> parseCashierPercentageBasisPoints(const QString &text);

// The discount of a rate on an amount, rounded half up; the rate is capped at 100 % and the
// result is never above the amount.
qint64 percentageDiscountMinor(qint64 baseMinor, qint64 basisPoints);

} // namespace quorvale
