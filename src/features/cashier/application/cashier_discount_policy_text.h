#pragma once

#include "features/cashier/domain/cashier_discount_policy.h"

#include <QLocale>
#include <QString>

namespace quorvale {

class PosApiException;

// The texts of the discount policy follow the screen's language, money and percentages
// included: the one place the terminal formats numbers in another locale than English.

// The locale a terminal language formats numbers in ("mi" as New Zealand English).
QLocale discountPolicyLocale(const QString &langCode);

// An amount in the policy's own currency and minor unit: the currency's sign and exactly the
// policy's decimals, placed as the language places them.
QString discountPolicyMoney(
    const CashierDiscountPolicy &policy, qint64 amountMinor, const QString &langCode);
// The policy's maximum rate as a percentage: whole when the basis points are a multiple of 100,
// with two decimals otherwise.
QString discountPolicyRate(const CashierDiscountPolicy &policy, const QString &langCode);

// Which limit a refusal ran into, worded from the limit's own policy.
QString discountPolicyLimitMessage(
    const QString &langCode, const CashierDiscountLimitExceeded &limit);
// The text for a refused price change: the limit message when the refusal names one, else the
// service error's own text.
QString cashierDiscountPolicyErrorText(const QString &langCode, const PosApiException &error);

} // namespace quorvale
