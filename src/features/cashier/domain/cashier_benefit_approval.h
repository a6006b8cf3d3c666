#pragma once

#include "features/cashier/domain/cashier_discount_policy.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace quorvale {

// The kind of a price change; its name is what the manager's approval records as "operation".
enum class CashierBenefitOperation { gift, itemDiscount, orderDiscount };

// "gift", "itemDiscount" or "orderDiscount".
QString cashierBenefitOperationName(CashierBenefitOperation operation);

// What a manager is asked to approve for a gift or a discount.
struct CashierBenefitApprovalRequest {
    CashierBenefitOperation operation = CashierBenefitOperation::gift;
    QString approvalType;
    QString targetType;
    qint64 targetId = 0;
    qint64 amountMinor = 0;
    QString currency; // upper case
    QString reason; // the same text the change sends
    // Which approval-free limit the change ran into; discounts only.
    std::optional<CashierDiscountLimitExceeded> limitExceeded;

    // The service's refusal details win over what the terminal asked for; what they leave out
    // keeps the terminal's values.
    static CashierBenefitApprovalRequest fromRefusal(const QJsonObject &details,
        CashierBenefitOperation operation, const QString &targetType, qint64 targetId,
        qint64 amountMinor, const QString &reason, const QString &currency);

    // A discount beyond the staff member's limits, which the cashier may also change instead.
    bool isDiscountOverride() const;

    bool operator==(const CashierBenefitApprovalRequest &) const = default;
};

// The manager step of a price change was cancelled: no token, or an empty one.
class CashierBenefitApprovalCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "manager approval cancelled"; }
};

// Asks a manager to approve a price change; completes with the approval token, or none when
// the manager step was cancelled.
using CashierBenefitApprovalCallback
    = std::function<QCoro::Task<std::optional<QString>>(CashierBenefitApprovalRequest)>;

// Asks a manager to approve moving a loaded order from one member to another.
using CashierMembershipApprovalCallback = std::function<QCoro::Task<std::optional<QString>>(
    qint64 previousMembershipId, qint64 newMembershipId)>;

// Asks the cashier whether the member coupons already redeemed on the order may be voided.
using CashierCouponVoidConfirmation = std::function<QCoro::Task<bool>(QList<qint64> couponIds)>;

} // namespace quorvale
