#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorvale {

// The signed-in staff member's approval-free limits for price changes at this terminal. The
// service enforces them; the terminal only shows them. A limit of 0 allows nothing without
// approval.
struct CashierDiscountPolicy {
    qint64 restaurantId = 0;
    QString currency;
    int currencyMinorUnit = 2; // digits after the decimal point, 0 to 3
    qint64 maxDiscountRateBasisPoints = 0; // 10000 = 100 %
    qint64 maxDiscountAmountMinor = 0;
    qint64 maxRoundingAmountMinor = 0;
    bool canDiscount = false;
    bool canRounding = false;

    // All or nothing: a missing key, a value of another kind (a fraction, a text, null) or one
    // out of range gives none.
    static std::optional<CashierDiscountPolicy> tryParse(const QJsonValue &value);

    bool operator==(const CashierDiscountPolicy &) const = default;
};

// Why the service refused a price change with "APPROVAL_TOKEN_REQUIRED": which limit, the
// policy it was measured against, and the amount that was asked for.
struct CashierDiscountLimitExceeded {
    QString limitKind; // "discount_percentage", "discount_amount" or "rounding_amount"
    CashierDiscountPolicy policy;
    qint64 amountMinor = 0;

    // From the refusal's details; none unless all three read.
    static std::optional<CashierDiscountLimitExceeded> tryParse(const QJsonObject &details);

    bool operator==(const CashierDiscountLimitExceeded &) const = default;
};

} // namespace quorvale
