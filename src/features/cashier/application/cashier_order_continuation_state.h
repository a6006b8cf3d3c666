#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <exception>

#include <memory>

namespace quorvale {

class CashierContinuationRepository;

// Before items are appended, a new order is opened for the same dining party, or the loaded
// order's price is changed, the loaded order is read again and the step confirmed against the
// service.
class CashierOrderContinuationState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // How a read of the loaded order ended.
    enum class Reread {
        applied, // the order, still on its table, session and party, is in the ticket
        moved, // it moved to another table, session or party: the ticket is left as it was
        stale, // the ticket, the order or the session changed meanwhile: nothing is written
        failed, // no answer, or a refusal (kept in `failure`)
    };
    struct RereadOutcome {
        Reread outcome = Reread::failed;
        std::exception_ptr failure {};
    };
    // Reads the loaded order and writes it into the ticket, keeping `submitting` set while it
    // reads; the lines not sent yet, the selection and append mode stay as they were.
    QCoro::Task<RereadOutcome> rereadLoadedOrder();
    // Before a change that re-prices the loaded order (a void, a reduction, a gift, a discount,
    // a code, a member): true once the order read now takes it. A payment of the order that is
    // pending or taken locks its price; the reason is shown and nothing is to be sent.
    QCoro::Task<bool> prepareLoadedPriceChange();

    // True when the state was read again and the continuation may go on.
    QCoro::Task<bool> prepareOrderContinuation(OrderContinuation continuation);
    QCoro::Task<bool> startNewOrderOnSameTable();
    // After the service refused an append; never fails.
    QCoro::Task<> refreshAppendFactsAfterConflict();
    // A payment of `orderId` ended while no dialog watched it, or took it in from outside the
    // ticket: a ticket that shows the order reads it again, without holding the ticket meanwhile,
    // and tells staff when the order, paid now, leaves dishes on it unsent; a draft that became
    // the order shows it in its place. Never fails; a read that brings nothing, or comes after
    // staff moved on, leaves the ticket as it was.
    QCoro::Task<> refreshLoadedOrder(qint64 orderId);

    // The order is still the one loaded in the snapshot, on the same table, session and party.
    static bool sameLoadedOrderScope(const QJsonObject &order, const CashierState &snapshot);

    // The reads of the session's client; none without one.
    std::shared_ptr<CashierContinuationRepository> repository() const;

private:
    // Ends a step with `submitting` released and the reason shown (none for a 401, which ends
    // the session); `withoutAnswerKey` names the text for a failure without an answer. False.
    bool endWithFailure(std::exception_ptr failure, const QString &withoutAnswerKey);
    bool refuse(const QString &key);
    // Writes a fresh answer of the loaded order into the ticket; the lines not sent yet, the
    // selection, append mode and `submitting` stay as they were.
    void writeRereadOrder(const QJsonObject &order);
    // True when the order was read and written into the ticket; otherwise the step ends here,
    // its reason shown.
    bool applied(const RereadOutcome &read, const QString &withoutAnswerKey);
};

} // namespace quorvale
