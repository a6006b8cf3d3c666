#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/domain/order_item_adjustment.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace quorvale {

// Voids and reductions of submitted lines, and dishes put back on sale. An adjustment whose
// outcome is unknown is confirmed by reading the order again; until it is settled only the same
// adjustment may be sent again, under the same key and with the same manager token.
class CashierItemAdjustmentState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // One adjustment the service may or may not have done yet.
    struct Attempt {
        QString key;
        QString fingerprint;
        QString approvalToken;

        bool operator==(const Attempt &) const = default;
    };

    // `approvalToken` is empty when the staff member may adjust without a manager.
    QCoro::Task<> adjustSubmittedLine(
        QString approvalToken, TicketLine line, OrderItemAdjustmentRequest request);
    QCoro::Task<> restoreMenuItem(MenuItem item);

    const std::optional<Attempt> &attempt() const { return m_attempt; }
    // The state is discarded: an open attempt and its manager token never serve another staff
    // member's adjustment.
    void disposeItemAdjustment();

    // The catalog's dishes with the service's availability changes applied; anything but a list
    // leaves them as they are.
    static QList<MenuItem> itemsWithAvailabilityChanges(
        QList<MenuItem> items, const QJsonValue &changes);

private:
    // True when the re-read order shows the adjustment done (then it is applied and printed).
    QCoro::Task<bool> reconcileItemAdjustment(qint64 orderId, TicketLine line,
        OrderItemAdjustmentRequest request);
    void applyAdjustedOrder(const QJsonObject &order, const OrderItemAdjustmentRequest &request,
        qint64 menuItemId);
    QCoro::Task<> dispatchAdjustmentPrintJobs();

    std::optional<Attempt> m_attempt;
};

} // namespace quorvale
