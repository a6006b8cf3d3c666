#pragma once

#include <QString>

namespace quorvale {

// What the terminal knows about an ISO 4217 currency. The cash rounding step is carried for
// callers; nothing here applies it.
struct CurrencyMetadata {
    int minorUnit = 2;
    qint64 roundingStepMinor = 1;

    bool operator==(const CurrencyMetadata &) const = default;
};

// Trimmed, upper-cased three-letter code; otherwise the fallback treated the same way; otherwise
// "EUR". A null code counts as empty.
QString normalizeCurrencyCode(const QString &code, const QString &fallback = QStringLiteral("EUR"));

// Codes outside the table have two digits and no rounding step.
CurrencyMetadata currencyMetadata(const QString &code);
int currencyMinorUnit(const QString &code);
// 1, 100 or 1000.
qint64 currencyMinorFactor(const QString &code);

} // namespace quorvale
