#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <memory>

namespace quorvale {

class CashierContinuationRepository;

// Before items are appended or a new order is opened for the same dining party, the loaded
// order is read again and its continuation confirmed against the service.
class CashierOrderContinuationState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // True when the state was read again and the continuation may go on.
    QCoro::Task<bool> prepareOrderContinuation(OrderContinuation continuation);
    QCoro::Task<bool> startNewOrderOnSameTable();
    // After the service refused an append; never fails.
    QCoro::Task<> refreshAppendFactsAfterConflict();

    // The order is still the one loaded in the snapshot, on the same table, session and party.
    static bool sameLoadedOrderScope(const QJsonObject &order, const CashierState &snapshot);

    // The reads of the session's client; none without one.
    std::shared_ptr<CashierContinuationRepository> repository() const;
};

} // namespace quorvale
