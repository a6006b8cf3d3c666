#pragma once

// The money model's checks of what the dialogs claim: a payment, a share, a refund or a cash
// movement a dialog calls done is the service's record of that dialog's own write, found under
// its key, with the method and amount the dialog sent; each record is claimed once; what a
// dialog says is still owed is what the orders owe; and the parts of each payment add up to it.

#include "checkout/money_model_broken.h"

namespace {

const DemoCheckout::SettlementPayment *paymentUnderKey(const MoneyDay &day, const QByteArray &key,
                                                       QList<DemoCheckout::SettlementPayment> &all)
{
    all = day.checkout->settlementPayments();
    for (const DemoCheckout::SettlementPayment &payment : all) {
        if (!key.isEmpty() && payment.key == key)
            return &payment;
    }
    return nullptr;
}

QString methodName(const QList<CheckoutPaymentMethod> &methods, qint64 methodId)
{
    for (const CheckoutPaymentMethod &method : methods) {
        if (method.id == methodId)
            return method.displayName;
    }
    return QStringLiteral("method %1").arg(methodId);
}

// What the demo holds of the bill a write went to, for the traces.
QString paymentsOfBill(const MoneyDay &day, qint64 billId)
{
    QStringList held;
    for (const DemoCheckout::SettlementPayment &payment : day.checkout->settlementPayments()) {
        if (payment.billId == billId)
            held.append(QStringLiteral("%1 %2 %3 by %4").arg(payment.paymentNo, payment.status,
                                                            money(payment.amountMinor),
                                                            DemoBackoffice::methodCode(
                                                                payment.methodId)));
    }
    return held.isEmpty() ? QStringLiteral("no payment") : held.join(QStringLiteral(", "));
}

// A record claimed by one dialog only.
std::optional<Broken> claimOnce(MoneyDay &day, const QString &record, const QString &claimant)
{
    const QString before = day.claimedBy.value(record);
    if (!before.isEmpty() && before != claimant)
        return Broken{QStringLiteral("two dialogs claim one record"),
                      QStringLiteral("%1 claims %2, which %3 claimed").arg(claimant, record,
                                                                           before)};
    day.claimedBy.insert(record, claimant);
    return std::nullopt;
}

// A dialog that calls a payment taken: the last payment it sent is the service's record under
// that payment's key, taken, for the amount and by the method it sent.
std::optional<Broken> checkPaymentClaim(MoneyDay &day, Till &till, const char *how,
                                        const QList<CheckoutPaymentMethod> &methods,
                                        const QString &claimedMethod, qint64 orderId)
{
    const QList<MoneyWrite> sent = day.ledger.since(till.session().terminalId, till.dialogMark,
                                                    {QStringLiteral("payment")});
    if (sent.isEmpty())
        return std::nullopt;
    const MoneyWrite &write = sent.last();
    QList<DemoCheckout::SettlementPayment> all;
    const DemoCheckout::SettlementPayment *record = paymentUnderKey(day, write.key, all);
    const QString what = QStringLiteral("%1 says %2 (%3 by %4 on bill %5); the service holds %6")
                             .arg(till.dialogName, QLatin1String(how), money(write.amountMinor),
                                  methodName(methods, write.methodId))
                             .arg(write.billId)
                             .arg(paymentsOfBill(day, write.billId));
    if (!record)
        return brokenFor(day, "a dialog claims a payment the service never made", orderId, what);
    if (record->status != u"succeeded")
        return brokenFor(day, "a dialog claims a payment the service did not take", orderId,
                         what);
    if (record->amountMinor != write.amountMinor || record->methodId != write.methodId
        || record->payerId != write.payerId || record->billId != write.billId)
        return brokenFor(day, "a claimed payment differs from what was sent", orderId, what);
    if (!claimedMethod.isEmpty() && claimedMethod != methodName(methods, record->methodId))
        return brokenFor(day, "a dialog names another method than its payment's", orderId,
                         QStringLiteral("%1: it names %2").arg(what, claimedMethod));
    return claimOnce(day, record->paymentNo, till.dialogName);
}

// What a dialog says an order still owes is what the order's record owes.
std::optional<Broken> checkOwedTold(MoneyDay &day, Till &till, qint64 orderId, qint64 owedMinor,
                                    const QList<OrderStillOwed> &others)
{
    if (owedMinor != day.owedOf(orderId))
        return brokenFor(day, "a dialog says other than what is owed", orderId,
                         QStringLiteral("%1 says %2 owes %3").arg(till.dialogName,
                                                                  label(day, orderId),
                                                                  money(owedMinor)));
    for (const OrderStillOwed &other : others) {
        const qint64 otherId = day.orderIdOfLabel(other.label);
        if (otherId > 0 && other.owedMinor != day.owedOf(otherId))
            return brokenFor(day, "a dialog says other than what is owed", otherId,
                             QStringLiteral("%1 says %2 owes %3").arg(till.dialogName,
                                                                      other.label,
                                                                      money(other.owedMinor)));
    }
    return std::nullopt;
}

std::optional<Broken> checkSettleClaim(MoneyDay &day, Till &till)
{
    if (!settleSucceeded(till) || till.settleSucceededBefore)
        return std::nullopt;
    const SettlementState &state = till.settle->controller().state();
    if (!state.order)
        return std::nullopt;
    const qint64 orderId = state.order->id;
    if (auto broken = checkPaymentClaim(day, till, "the payment was taken", state.methods,
                                        state.paidWith, orderId))
        return broken;
    const bool paidHere = !day.ledger.since(till.session().terminalId, till.dialogMark,
                                            {QStringLiteral("payment")}).isEmpty();
    // Found settled with no payment of its own: what it says is what the order's record says,
    // refunds counted.
    if (!paidHere && !state.foundRefunded && state.owedMinor == 0
        && state.ordersStillOwed.isEmpty() && day.refundedOf(orderId) > 0
        && day.collectedOf(orderId) - day.refundedOf(orderId) < day.costOf(orderId))
        return brokenFor(day, "a completion names a refunded order paid", orderId,
                         QStringLiteral("%1 says \"%2\"").arg(till.dialogName,
                                                              till.settle->doneTitle()));
    return checkOwedTold(day, till, orderId, state.owedMinor, state.ordersStillOwed);
}

std::optional<Broken> checkShareClaim(MoneyDay &day, Till &till)
{
    if (!shareCollected(till) || till.shareCollectedBefore)
        return std::nullopt;
    const SplitState &state = till.split->controller().state();
    const qint64 orderId = state.order ? state.order->id : 0;
    const QList<MoneyWrite> sent = day.ledger.since(till.session().terminalId, till.dialogMark,
                                                    {QStringLiteral("payment")});
    // A share found paid by another payment is said to be: it claims no payment of its own.
    if (!state.lastPaidElsewhere) {
        if (sent.isEmpty())
            return brokenFor(day, "a share called paid that its dialog never paid", orderId,
                             QStringLiteral("%1 says a share was paid by %2")
                                 .arg(till.dialogName, state.lastMethodName));
        if (auto broken = checkPaymentClaim(day, till, "the share was paid",
                                            state.paymentMethods, state.lastMethodName, orderId))
            return broken;
    }
    // A split whose reads after its last share failed says only that its shares are paid.
    if (state.allPaidAfterLast && state.order && !day.completionUnread)
        return checkOwedTold(day, till, orderId, state.orderOwedMinor, state.ordersStillOwed);
    return std::nullopt;
}

std::optional<Broken> checkRefundClaim(MoneyDay &day, Till &till)
{
    if (!refundDone(till) || till.refundDoneBefore)
        return std::nullopt;
    const RefundState &state = till.refund->controller().state();
    const qint64 orderId = till.refundOrderId;
    const QList<MoneyWrite> sent = day.ledger.since(
        till.session().terminalId, till.dialogMark,
        {QStringLiteral("refund"), QStringLiteral("refund-complete")});
    QList<MoneyWrite> asked;
    for (const MoneyWrite &write : sent) {
        if (write.kind == u"refund")
            asked.append(write);
    }
    if (asked.isEmpty())
        return brokenFor(day, "a refund called done that its dialog never asked", orderId,
                         till.dialogName);
    const MoneyWrite &write = asked.last();
    const DemoCheckout::Refund *record = nullptr;
    const QList<DemoCheckout::Refund> refunds = day.checkout->refunds();
    for (const DemoCheckout::Refund &refund : refunds) {
        if (refund.key == write.key)
            record = &refund;
    }
    const QString what = QStringLiteral("%1 says the refund of %2 on payment %3 %4")
                             .arg(till.dialogName, money(write.amountMinor))
                             .arg(write.paymentId)
                             .arg(state.result && state.result->manualActionRequired
                                      ? QStringLiteral("waits to be handed back")
                                      : QStringLiteral("completed"));
    if (!record)
        return brokenFor(day, "a dialog claims a refund the service never made", orderId, what);
    if (record->amountMinor != write.amountMinor || record->paymentId != write.paymentId)
        return brokenFor(day, "a claimed refund differs from what was asked", orderId, what);
    const bool byHand = state.result && state.result->manualActionRequired;
    if (!byHand && record->status != u"succeeded")
        return brokenFor(day, "a dialog claims a refund the service did not complete", orderId,
                         what);
    return claimOnce(day, QStringLiteral("refund %1").arg(record->id), till.dialogName);
}

// A cash movement the dialog called recorded is the drawer's record under its key.
std::optional<Broken> checkCashClaims(MoneyDay &day)
{
    for (const CashClaim &claim : std::exchange(day.cashClaims, {})) {
        const QList<MoneyWrite> sent =
            day.ledger.since(claim.terminalId, claim.mark, {QStringLiteral("cash")});
        const QString what = QStringLiteral("%1 says %2 %3 was recorded")
                                 .arg(claim.claimant, claim.cashIn ? QStringLiteral("cash in")
                                                                   : QStringLiteral("cash out"),
                                      money(claim.amountMinor));
        if (sent.isEmpty())
            return Broken{QStringLiteral("a cash movement claimed that was never sent"), what};
        const MoneyWrite &write = sent.last();
        std::optional<QJsonObject> record;
        for (const QJsonObject &event : day.backoffice->drawerEvents()) {
            if (event.value("idempotency_key").toString().toLatin1() == write.key)
                record = event;
        }
        if (!record)
            return Broken{QStringLiteral("a dialog claims a cash movement the service never made"),
                          what};
        if (record->value("amount_minor").toInteger() != claim.amountMinor
            || record->value("event_type").toString()
                != (claim.cashIn ? QStringLiteral("cash_in") : QStringLiteral("cash_out")))
            return Broken{QStringLiteral("a claimed cash movement differs from what was sent"),
                          what};
        if (auto broken = claimOnce(
                day, QStringLiteral("drawer event %1").arg(record->value("id").toInteger()),
                claim.claimant))
            return broken;
    }
    return std::nullopt;
}

// A code whose own payment the service took is seen paid by the next check of it.
std::optional<Broken> checkCodeSeen(MoneyDay &day, Till &till)
{
    if (!till.settle || till.settle->view() != u"pending"
        || (day.checkedCode != &till && !day.codesAged) || !till.settle->controller().state().bill)
        return std::nullopt;
    // Only a check that read the code's bill could see it: a read turned away tells nothing.
    const QString billPath = QStringLiteral("/v2/pos/settlement-bills/%1")
                                 .arg(till.settle->controller().state().bill->id);
    bool read = false;
    for (qsizetype i = day.answersAtStep; i < day.answers.size(); ++i) {
        const Answer &answer = day.answers.at(i);
        read = read || (answer.method == "GET" && answer.path == billPath && answer.status == 200);
    }
    if (!read)
        return std::nullopt;
    const QList<MoneyWrite> sent = day.ledger.since(till.session().terminalId, till.dialogMark,
                                                    {QStringLiteral("payment")});
    QList<DemoCheckout::SettlementPayment> all;
    const DemoCheckout::SettlementPayment *record =
        sent.isEmpty() ? nullptr : paymentUnderKey(day, sent.last().key, all);
    if (record && record->status == u"succeeded")
        return brokenFor(day, "a dialog waits for a payment the service took",
                         till.settle->controller().state().order
                             ? till.settle->controller().state().order->id
                             : 0,
                         QStringLiteral("%1 still shows the code of %2 (%3), taken")
                             .arg(till.dialogName, record->paymentNo, money(record->amountMinor)));
    return std::nullopt;
}

// A new payment of a bill as a whole asks what the bill owes: staff confirmed what it asks now.
std::optional<Broken> checkAskedWhatIsOwed(MoneyDay &day)
{
    const QStringList asked = std::exchange(day.askedOtherThanDue, {});
    if (asked.isEmpty())
        return std::nullopt;
    return Broken{QStringLiteral("a payment asks other than its bill owes"), asked.first()};
}

// Staff who send the amount the refund dialog offered are not turned away for it by the dialog
// itself. Judged on the step that sent it, and only where nothing reached the service: the
// service may refuse it once another till gave back part of the payment meanwhile.
std::optional<Broken> checkRefundOffer(MoneyDay &day, Till &till)
{
    if (!std::exchange(till.refundFillKept, false) || !till.refund)
        return std::nullopt;
    const std::optional<CheckoutFailure> &error = till.refund->controller().state().error;
    if (!error || error->code != u"REFUND_AMOUNT_INVALID")
        return std::nullopt;
    if (!day.ledger.since(till.session().terminalId, till.dialogMark, {QStringLiteral("refund")})
             .isEmpty())
        return std::nullopt;
    return brokenFor(day, "the refund dialog offers more than it may refund", till.refundOrderId,
                     QStringLiteral("%1 offered %2")
                         .arg(till.dialogName, till.refund->amountField()->text()));
}

std::optional<Broken> checkClaims(MoneyDay &day)
{
    if (auto broken = checkAskedWhatIsOwed(day))
        return broken;
    for (Till &till : day.tills) {
        if (!till.till)
            continue;
        for (auto check : {checkSettleClaim, checkShareClaim, checkRefundClaim, checkRefundOffer,
                           checkCodeSeen}) {
            if (auto broken = check(day, till))
                return broken;
        }
    }
    return checkCashClaims(day);
}

// The parts of a payment of several orders, as those orders' records list them, add up to it.
std::optional<Broken> checkPartsAddUp(const MoneyDay &day)
{
    for (const DemoCheckout::SettlementPayment &payment : day.checkout->settlementPayments()) {
        const QList<qint64> orders = day.billOrders(payment.billId);
        if (payment.status != u"succeeded" || orders.size() <= 1)
            continue;
        qint64 parts = 0;
        QStringList each;
        for (const qint64 orderId : orders) {
            for (const QJsonValue &fact : day.order(orderId).value("payment_facts").toArray()) {
                if (fact["id"].toInteger() != payment.id)
                    continue;
                const qint64 part = fact["allocated_amount_minor"].toInteger(payment.amountMinor);
                parts += part;
                each.append(QStringLiteral("%1 %2").arg(label(day, orderId), money(part)));
            }
        }
        if (parts != payment.amountMinor)
            return brokenFor(day, "a payment's parts differ from it", orders.first(),
                             QStringLiteral("%1 of %2 in parts %3")
                                 .arg(payment.paymentNo, money(payment.amountMinor),
                                      each.join(QStringLiteral(" + "))));
    }
    return std::nullopt;
}

// The terminal sends no money write the service then refuses for a money rule, unless
// something it did not do itself changed the records since it last read them.
std::optional<Broken> checkNoMoneyWriteRefused(MoneyDay &day)
{
    for (const RefusedWrite &refused : day.ledger.takeRefused()) {
        if (refused.unforeseeable)
            continue;
        return Broken{QStringLiteral("the service refused a money write the till could foresee"),
                      QStringLiteral("terminal %1: %2 refused with %3")
                          .arg(QString::fromLatin1(refused.terminal), refused.what,
                               refused.code)};
    }
    return std::nullopt;
}

} // namespace
