#pragma once

#include <QString>

#include <optional>

namespace quorvale {

// Amounts are whole minor units of a currency (cents, fils; the unit itself for a currency
// without decimals). These helpers are the only place that turns them into text and back, and
// always in English (United States) conventions, whatever the UI language.

// The largest amount typed input may give: 2^53 - 1 minor units.
inline constexpr qint64 maxTypedAmountMinor = 9007199254740991;

// Plain decimal text for edit fields: "-0.05", "1500", "1.234". No symbol, no grouping, "." as
// the decimal separator.
QString minorToMajorString(qint64 minor, const QString &currencyCode);

// Display text with the currency's sign and grouping: "€1,234.50", "-$0.05", "IDR12,000.00".
QString formatMoneyMinor(qint64 minor, const QString &currencyCode);

// The sign the display text puts before an amount of the currency: its common sign ("€", "$",
// "zł") where staff recognise one, else the code itself.
QString currencyDisplaySign(const QString &currencyCode);

// What staff typed, in minor units; absent for anything that is not a plain non-negative amount
// with at most the currency's decimals, or that exceeds maxTypedAmountMinor. Spaces anywhere are
// ignored, and a lone "," is read as the decimal separator.
std::optional<qint64> tryParseMajorToMinor(const QString &text, const QString &currencyCode);

// How many currency formatters the process has built so far (one per currency ever formatted).
int moneyFormatterCount();

} // namespace quorvale
