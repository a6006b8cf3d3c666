#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quorvale {

// What a manager is asked to approve for a gift or a discount.
struct CashierBenefitApprovalRequest;

// Asks a manager to approve a price change; completes with the approval token, or none when
// the manager step was cancelled.
using CashierBenefitApprovalCallback
    = std::function<QCoro::Task<std::optional<QString>>(const CashierBenefitApprovalRequest &)>;

// Asks a manager to approve moving a loaded order from one member to another.
using CashierMembershipApprovalCallback = std::function<QCoro::Task<std::optional<QString>>(
    qint64 previousMembershipId, qint64 newMembershipId)>;

// Asks the cashier whether the member coupons already redeemed on the order may be voided.
using CashierCouponVoidConfirmation = std::function<QCoro::Task<bool>(QList<qint64> couponIds)>;

} // namespace quorvale
