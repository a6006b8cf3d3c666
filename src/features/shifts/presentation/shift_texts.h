#pragma once

#include "features/shifts/domain/shift_payment_reconciliation.h"

#include <QString>

namespace quorvale {

// The name staff know a payment method by: the restaurant's own name, else a known code's
// name, else the code itself.
QString shiftPaymentMethodLabel(const QString &langCode, const ShiftPaymentMethodBalance &row);

// Why a method that is not counted here needs no count.
QString shiftReconciliationPolicyText(
    const QString &langCode, const ShiftPaymentMethodBalance &row, bool opening);

} // namespace quorvale
