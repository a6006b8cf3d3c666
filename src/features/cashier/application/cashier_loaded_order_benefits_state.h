#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class CashierBenefitsController;
class PosApiException;

// Price changes of a loaded order on the service: member, promotion code, order discount, item
// discount and item gift, each written back into the ticket from the order it answers with.
// A change whose outcome is uncertain keeps its idempotency key, so that trying the same change
// again sends the same key; it reads the order back to see whether the change went through.
class CashierLoadedOrderBenefitsState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // True when the change is on the order.
    QCoro::Task<bool> updateLoadedOrderMember(CashierCouponVoidConfirmation confirmCouponVoid,
        qint64 couponId, qint64 membershipId, CashierMembershipApprovalCallback approve);
    QCoro::Task<bool> validateAndApplyLoadedOrderPromotionCode(QString code);
    QCoro::Task<> clearLoadedOrderPromotionCode();
    QCoro::Task<> applyLoadedOrderDiscount(qint64 amountMinor, QString discountType,
        qint64 rateBasisPoints, QString reason, CashierBenefitApprovalCallback approve);
    QCoro::Task<> clearLoadedOrderDiscount();
    QCoro::Task<> applyLoadedOrderItemDiscount(
        qint64 amountMinor, QString reason, CashierBenefitApprovalCallback approve);
    QCoro::Task<> clearLoadedOrderItemDiscount();
    QCoro::Task<bool> applyLoadedOrderItemGift(
        QString reason, QString reasonCode, CashierBenefitApprovalCallback approve);
    QCoro::Task<> clearLoadedOrderItemGift();

    // The key of the change that failed with an uncertain outcome; empty when none is pending.
    const QString &pendingLoadedMutationKey() const { return m_pendingKey; }

private:
    // One change of the loaded order, from its guard to its outcome.
    struct Change {
        std::shared_ptr<CashierBenefitsController> service;
        qint64 orderId = 0;
        quint64 session = 0;
        // The controller; a change resumed after it is gone touches nothing.
        QPointer<QObject> alive;
    };
    // What an uncertain outcome looks for on the order read back.
    struct Expected {
        std::optional<qint64> membershipId {};
        std::optional<QString> promotionCode {};
    };

    // The guard: the benefit service exists and the loaded order's price may change now; else
    // the reason is shown and nothing is sent.
    std::optional<Change> startChange();
    // True while the change may write: the controller lives, the session is the same and the
    // same order is loaded. Otherwise the change ends here, releasing `submitting` when the
    // state is still the one it set it in.
    static bool proceed(CashierLoadedOrderBenefitsState *self, const Change &change);
    void begin(const Change &change);
    QString loadedMutationKey(const QString &description);
    void completeLoadedMutation();
    // Writes an order answer and has the table board read again; a malformed one throws.
    void write(const QJsonObject &order);
    void succeed();
    // Ends a change that failed without an answer of the service to show.
    void release(const Change &change, bool withNetworkText);
    QCoro::Task<bool> finishLoadedMutationError(
        Change change, PosApiException error, Expected expected);
    // The manager's token, trimmed, when the ticket may still change once the manager decided;
    // empty when the step was cancelled or the change cannot start any more (`change` is then
    // none, and the guard said why).
    QCoro::Task<QString> approvedThenGuarded(
        QCoro::Task<std::optional<QString>> asking, std::optional<Change> &change);
    // Reads the order again before anything is sent: false, with `change` emptied, when a
    // payment of it is pending or taken (the reason shown) or the read did not tell.
    QCoro::Task<bool> rereadBeforeChange(std::optional<Change> &change);
    // Asks the manager (`ask`) when `needed`, reads the order again, then begins the change;
    // false when nobody can be asked, nobody approved, or the change cannot start any more.
    // `token` gets the manager's token, and stays empty when none was needed.
    using AskManager = std::function<QCoro::Task<std::optional<QString>>()>;
    QCoro::Task<bool> beginApproved(
        std::optional<Change> &change, bool needed, AskManager ask, QString &token);
    QCoro::Task<> voidMemberCoupons(Change change, QList<qint64> couponIds);
    QCoro::Task<QJsonObject> updateMembershipWithCouponRecovery(Change change,
        CashierCouponVoidConfirmation confirm, qint64 membershipId, QString token, QString key);
    QCoro::Task<bool> setPromotionCode(QString code);
    // One new discount or gift after the voids of what it replaces. When something is to be
    // voided and the change may well need a manager (a gift, no known policy, or beyond the
    // policy), the manager is asked before anything is sent, so that a cancel leaves the order
    // as it was; otherwise the service is tried first and the manager asked when it says so.
    // Gives false when nothing was changed or the change failed.
    struct Replacement {
        QList<qint64> voids;
        QString voidReason;
        CashierBenefitOperation operation = CashierBenefitOperation::gift;
        qint64 amountMinor = 0;
        QString discountType; // empty for a gift
        qint64 rateBasisPoints = 0;
        qint64 targetId = 0;
        QString targetType;
        QString reason;
        QString keyDescription;
        // Sends the change with a token ("" for none) under the key.
        std::function<QCoro::Task<QJsonObject>(
            std::shared_ptr<CashierBenefitsController>, QString token, QString key)>
            send;
    };
    QCoro::Task<bool> replaceBenefit(
        Replacement replacement, CashierBenefitApprovalCallback approve);
    // Whether the staff member's own limits may not cover the change.
    bool mayNeedManager(const Replacement &replacement) const;
    QCoro::Task<> voidCurrentLoadedAdjustment(qint64 adjustmentId, QString reason);

    QString m_pendingDescription;
    QString m_pendingKey;
};

} // namespace quorvale
