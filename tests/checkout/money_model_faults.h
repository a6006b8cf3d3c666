#pragma once

// The money model's faults: answers lost, refused, late or stale, and sessions that expire.

#include "checkout/money_model_order_actions.h"

namespace {

// The routes whose next request the model may lose or refuse.
struct FaultRoute {
    const char *method;
    const char *pattern;
};
const QList<FaultRoute> faultRoutes{
    {"POST", "/v2/pos/orders"},
    {"POST", "/v2/pos/orders/*/items"},
    {"POST", "/v2/pos/payment-transactions"},
    {"POST", "/v2/pos/settlement-bills"},
    {"GET", "/v2/pos/orders/*"},
    {"GET", "/v2/pos/settlement-bills/*"},
    {"POST", "/v2/pos/payment-refunds"},
    {"POST", "/v2/pos/cash-drawer-events"},
    {"POST", "/v2/pos/orders/*/item-adjustments"},
    {"POST", "/v2/pos/orders/*/discounts"},
    {"PUT", "/v2/pos/settlement-bills/*/payers"},
};

// The next `count` requests of a route meet a fault: 0 lost, 1 503, 2 429, 3 a key in progress,
// 4 an expired session (401), 5 a role without the right (403).
void injectFault(MoneyDay &day, const FaultRoute &route, int kind, int count)
{
    const QByteArray method = route.method;
    const QString pattern = QString::fromLatin1(route.pattern);
    day.faults.append({method, pattern});
    day.acting = nullptr;
    day.note = QStringLiteral("%1x %2 %3 %4")
                   .arg(count)
                   .arg(QStringList{"lost", "503", "429", "409", "401", "403"}.at(kind),
                        QString::fromLatin1(method), pattern);
    if (kind == 0) {
        day.cloud().dropAnswers(method, pattern, count);
        return;
    }
    const int status = QList<int>{0, 503, 429, 409, 401, 403}.at(kind);
    const QString code = QStringList{"", "SERVICE_UNAVAILABLE", "RATE_LIMITED",
                                     "IDEMPOTENCY_KEY_IN_PROGRESS", "UNAUTHORIZED",
                                     "PERMISSION_DENIED"}.at(kind);
    const QString text = QStringList{"", "Try again later.", "Too many requests.",
                                     "The same request is in progress.", "Sign in first.",
                                     "This staff role is missing the required permission."}
                             .at(kind);
    day.cloud().refuseNext(method, pattern, FakeReply::error(status, code, text), count);
}

// The next request of a route is lost or turned away: no answer, 503, 429 or a key in progress.
QCoro::Task<bool> actFault(MoneyDay &day, Rng &rng)
{
    const FaultRoute route = rng.pick(faultRoutes);
    // One answer, or a few in a row: a retry may meet the same fate.
    const int count = 1 + rng.below(3);
    injectFault(day, route, rng.below(4), count);
    co_return true;
}

// The routes beyond the first table that a lost or refused answer may meet: the split's groups
// and its undoing, the member, the code, a gift, round decisions, a cancel, a refund's
// completion and a party's close; and the first table's again.
const QList<FaultRoute> moreFaultRoutes = faultRoutes + QList<FaultRoute>{
    {"POST", "/v2/pos/settlement-bills/*/split-groups"},
    {"POST", "/v2/pos/settlement-bills/*/merge"},
    {"PUT", "/v2/pos/orders/*/membership"},
    {"PUT", "/v2/pos/orders/*/promotion-code"},
    {"POST", "/v2/pos/orders/*/items/*/gift"},
    {"POST", "/v2/pos/orders/*/item-batches/*/accept"},
    {"POST", "/v2/pos/orders/*/item-batches/*/reject"},
    {"POST", "/v2/pos/orders/*/cancel-unpaid"},
    {"POST", "/v2/pos/payment-refunds/*/complete"},
    {"POST", "/v2/pos/table-parties/*/complete-and-close"},
};

// The next request of one of the wider routes is lost or turned away, or meets a session that
// expired (401: the till is signed out, and staff sign in again before its next step).
QCoro::Task<bool> actTrouble(MoneyDay &day, Rng &rng)
{
    const FaultRoute route = rng.pick(moreFaultRoutes);
    const int kind = rng.below(6);
    injectFault(day, route, kind, kind == 4 ? 1 : 1 + rng.below(3));
    co_return true;
}

// While Settle is open on a party's order, the party's close that its payment ends with is lost
// or turned away (503, a conflict, a role without the right).
QCoro::Task<bool> actPartyTrouble(MoneyDay &day, Rng &rng)
{
    const bool settling = std::any_of(std::begin(day.tills), std::end(day.tills), [](Till &till) {
        const SettlementState *state = till.settle ? &till.settle->controller().state() : nullptr;
        return state && state->order && state->order->supportsAutomaticTableClear()
            && (till.settle->view() == u"methods" || till.settle->view() == u"pending");
    });
    if (!settling)
        co_return false;
    injectFault(day, {"POST", "/v2/pos/table-parties/*/complete-and-close"},
                QList<int>{0, 1, 3, 5}.at(rng.below(4)), 1 + rng.below(2));
    co_return true;
}

// The routes whose answers may come late: writes that move money or change what an order
// costs, and the reads that follow them.
const QList<FaultRoute> lateRoutes{
    {"POST", "/v2/pos/payment-transactions"},
    {"POST", "/v2/pos/settlement-bills"},
    {"GET", "/v2/pos/settlement-bills/*"},
    {"GET", "/v2/pos/orders/*"},
    {"POST", "/v2/pos/orders/*/items"},
    {"POST", "/v2/pos/orders"},
    {"PUT", "/v2/pos/settlement-bills/*/payers"},
    {"POST", "/v2/pos/settlement-bills/*/split-groups"},
    {"POST", "/v2/pos/payment-refunds"},
    {"POST", "/v2/pos/orders/*/discounts"},
    {"POST", "/v2/pos/orders/*/item-batches/*/accept"},
};

// From now on the answers of a route wait (the service did the work): they arrive when a later
// step lets them through, after staff moved on or pressed again.
QCoro::Task<bool> actLate(MoneyDay &day, Rng &rng)
{
    if (!day.held.isEmpty())
        co_return false;
    const FaultRoute route = rng.pick(lateRoutes);
    day.held.append({QByteArray(route.method), QString::fromLatin1(route.pattern)});
    day.cloud().hold(route.method, QString::fromLatin1(route.pattern));
    day.acting = nullptr;
    day.note = QStringLiteral("answers of %1 %2 wait").arg(QLatin1String(route.method),
                                                          QLatin1String(route.pattern));
    co_return true;
}

// As `late`, for a route the last two steps used: the next press of the same kind meets it
// (a read-back held while staff press again, say).
QCoro::Task<bool> actLateAgain(MoneyDay &day, Rng &rng)
{
    if (!day.held.isEmpty())
        co_return false;
    QList<FaultRoute> used;
    for (qsizetype i = day.answersBeforeLastStep; i < day.answers.size(); ++i) {
        const Answer &answer = day.answers.at(i);
        for (const FaultRoute &route : lateRoutes) {
            const bool seen = std::any_of(used.begin(), used.end(), [&route](const FaultRoute &r) {
                return r.pattern == route.pattern && r.method == route.method;
            });
            if (!seen && answer.method == route.method
                && FakeCloud::matches(QLatin1String(route.pattern), answer.path))
                used.append(route);
        }
    }
    if (used.isEmpty())
        co_return false;
    const FaultRoute route = rng.pick(used);
    day.held.append({QByteArray(route.method), QString::fromLatin1(route.pattern)});
    day.cloud().hold(route.method, QString::fromLatin1(route.pattern));
    day.acting = nullptr;
    day.note = QStringLiteral("answers of %1 %2 wait, as the last steps used it")
                   .arg(QLatin1String(route.method), QLatin1String(route.pattern));
    co_return true;
}

// The answers that waited arrive: one of them, or all of them and the route answers at once
// again.
QCoro::Task<bool> actRelease(MoneyDay &day, Rng &rng)
{
    if (day.held.isEmpty())
        co_return false;
    const auto [method, pattern] = day.held.first();
    day.acting = nullptr;
    if (rng.chance(50) && day.cloud().heldCount(method, pattern) > 0) {
        day.cloud().releaseOne(method, pattern);
        day.note = QStringLiteral("one late answer of %1 arrives").arg(pattern);
    } else {
        day.cloud().releaseAll(method, pattern);
        day.held.clear();
        day.note = QStringLiteral("late answers of %1 arrive").arg(pattern);
    }
    co_return true;
}

// The service records the next write to an order (or a payment of its bill) but its next read
// of that order still shows the record as it was before.
QCoro::Task<bool> actStale(MoneyDay &day, Rng &)
{
    if (day.staleArmed)
        co_return false;
    day.staleArmed = true;
    day.acting = nullptr;
    co_return true;
}

// ---- The reads that follow a payment ------------------------------------------------------------

int succeededPayments(const MoneyDay &day)
{
    const QList<DemoCheckout::SettlementPayment> payments = day.checkout->settlementPayments();
    return int(std::count_if(payments.begin(), payments.end(),
                             [](const DemoCheckout::SettlementPayment &payment) {
                                 return payment.status == u"succeeded";
                             }));
}

// Once a payment succeeded after the fault was armed, the next read of an order, or of the
// orders of a table session (as a party's are read), is turned away.
void refuseReadsAfterPayment(MoneyDay &day)
{
    QList<FakeCloud::Route> routes = day.cloud().routes();
    for (FakeCloud::Route &route : routes) {
        const bool orderRead = route.pattern == u"/v2/pos/orders/*";
        if (route.method != "GET" || (!orderRead && route.pattern != u"/v2/pos/orders"))
            continue;
        route.handler = [&day, orderRead, read = route.handler](const RecordedRequest &request) {
            const int which = orderRead ? 1 : 2;
            if ((day.readsRefusedAfterPayment & which) == 0
                || (!orderRead && !request.query.hasQueryItem(QStringLiteral("table_session_id")))
                || succeededPayments(day) <= day.paymentsBeforeRefusedReads)
                return read(request);
            day.readsRefusedAfterPayment &= ~which;
            day.completionUnread = true;
            // A read whose connection closes unanswered is sent again by the network layer:
            // only a refusal fails it.
            return day.readsRateLimited
                ? FakeReply::error(429, QStringLiteral("RATE_LIMITED"),
                                   QStringLiteral("Too many requests."))
                : FakeReply::error(503, QStringLiteral("SERVICE_UNAVAILABLE"),
                                   QStringLiteral("Try again later."));
        };
    }
    day.cloud().restoreRoutes(routes);
}

// While Settle or a split is open, the reads that follow its next payment are turned away: the
// order's own, its party's orders, or both.
QCoro::Task<bool> actReadsRefused(MoneyDay &day, Rng &rng)
{
    const bool paying = std::any_of(std::begin(day.tills), std::end(day.tills),
                                    [](Till &till) { return till.settle || till.split; });
    if (!paying || day.readsRefusedAfterPayment != 0)
        co_return false;
    if (!std::exchange(day.refusedReadsWrapped, true))
        refuseReadsAfterPayment(day);
    day.readsRefusedAfterPayment = 1 + rng.below(3);
    day.readsRateLimited = rng.chance(50);
    day.paymentsBeforeRefusedReads = succeededPayments(day);
    day.acting = nullptr;
    day.note = QStringLiteral("after the next payment, %1 %2")
                   .arg(QStringList{"", "the order's read", "the party's read", "both reads"}.at(
                            day.readsRefusedAfterPayment),
                        day.readsRateLimited ? QStringLiteral("429") : QStringLiteral("503"));
    co_return true;
}

} // namespace

namespace {

// ---- Two tills at one bill -------------------------------------------------------------------

// The till's money dialog at the point of sending: Settle at its methods, a split collecting,
// or a refund's form with a payment to give back.
bool aboutToSend(Till &till)
{
    return (till.settle && till.settle->view() == u"methods")
        || (till.split && till.split->view() == u"collecting")
        || (till.refund && till.refund->view() == u"form"
            && !till.refund->controller().state().refundablePayments.isEmpty());
}

// Two tills write to one bill or one payment while one of them is in doubt: one till's payment,
// share or refund is turned away unmade (503) or its answer is lost, and the other till then
// pays the same bill, collects the same share or refunds the same payment. What the first
// till's dialog says next is judged by the service's record of its own write.
// Staff open a dialog about to send at a free till, with the other till free too: Settle or a
// split of an order that owes, or a refund of a paid one. Null when none opened so.
QCoro::Task<Till *> openToSend(MoneyDay &day, Rng &rng, bool &opened)
{
    const auto free = [](Till &till) {
        return !till.dialogOpen() && !till.ticket().submitting && till.signedIn();
    };
    Till *at = day.pickTillWhere(rng, free);
    if (!at || !free(at == &day.tills[0] ? day.tills[1] : day.tills[0]))
        co_return nullptr;
    Till &till = *at;
    const int kind = rng.below(3);
    if (kind == 2) {
        const qint64 orderId = rng.pick(refundableOrders(day));
        if (!day.summary(orderId).canRefund())
            co_return nullptr;
        opened = true;
        co_await openRefund(day, till, orderId);
        co_return aboutToSend(till) ? &till : nullptr;
    }
    QList<qint64> payable;
    for (const qint64 id : day.playedOrders()) {
        if (day.summary(id).canSettle())
            payable.append(id);
    }
    if (payable.isEmpty())
        co_return nullptr;
    const qint64 orderId = rng.pick(payable);
    opened = true;
    day.act(till);
    day.touched.insert(orderId);
    if (kind == 0) {
        openSettleDialog(day, till, rng, orderId);
        co_await till.settle->prepare();
    } else {
        openSplitDialog(day, till, rng, orderId);
        co_await till.split->prepare();
        if (till.split && till.split->view() == u"configure") {
            till.split->selectMode(int(SplitCheckoutMode::equal));
            till.split->changeGuests(rng.below(2));
            co_await till.split->submit();
        }
    }
    co_return aboutToSend(till) ? &till : nullptr;
}

QCoro::Task<bool> actContend(MoneyDay &day, Rng &rng)
{
    Till *first = day.pickTillWhere(rng, aboutToSend);
    bool opened = false;
    if (!first)
        first = co_await openToSend(day, rng, opened);
    if (!first)
        co_return opened;
    Till &other = first == &day.tills[0] ? day.tills[1] : day.tills[0];
    if (other.dialogOpen() || other.ticket().submitting || !other.signedIn())
        co_return opened;
    const bool refund = first->refund != nullptr;
    const QByteArray method = "POST";
    const QString route = refund ? QStringLiteral("/v2/pos/payment-refunds")
                                 : QStringLiteral("/v2/pos/payment-transactions");
    const bool unmade = rng.chance(70);
    day.act(*first);
    if (unmade)
        day.cloud().refuseNext(method, route,
                               FakeReply::error(503, QStringLiteral("SERVICE_UNAVAILABLE"),
                                                QStringLiteral("Try again later.")));
    else
        day.cloud().dropAnswers(method, route, 1);
    qint64 orderId = 0;
    qint64 paymentId = 0;
    if (first->settle) {
        SettlementController &controller = first->settle->controller();
        orderId = controller.state().order ? controller.state().order->id : 0;
        const std::optional<int> index =
            methodIndex(controller.state().methods, chooseMethod(rng));
        if (index) {
            first->settle->selectMethod(*index);
            if (controller.state().selectedMethod && controller.state().selectedMethod->isCash()
                && controller.state().bill)
                controller.updateCashReceived(cashText(controller.state().bill->dueMinor(), rng));
            co_await first->settle->submitPayment();
        }
    } else if (first->split) {
        SplitController &controller = first->split->controller();
        orderId = controller.state().order ? controller.state().order->id : 0;
        const qint64 methodId = chooseMethod(rng);
        const std::optional<int> index = methodIndex(controller.state().paymentMethods, methodId);
        if (index) {
            first->split->chooseMethod(*index);
            if (methodId == DemoBackoffice::cashMethodId && controller.state().currentShare())
                controller.updateCashReceived(
                    cashText(controller.state().currentShare()->amountMinor, rng));
            co_await first->split->collect();
        }
    } else if (fillRefund(*first, rng)) {
        orderId = first->refundOrderId;
        paymentId = first->refund->controller().state().selected
            ? first->refund->controller().state().selected->id
            : 0;
        co_await first->refund->submit();
        day.attributeRefunds(orderId);
    }
    day.cloud().stopRefusing(method, route);
    day.cloud().stopDroppingAnswers(method, route);
    day.note = QStringLiteral("till %1's %2 %3; till %4 writes to the same")
                   .arg(first->name, refund ? QStringLiteral("refund") : QStringLiteral("payment"),
                        unmade ? QStringLiteral("turned away unmade") : QStringLiteral("lost"),
                        other.name);
    if (orderId <= 0 || !first->till)
        co_return true;
    // The other till, meanwhile, on the same order.
    if (refund) {
        if (!day.summary(orderId).canRefund())
            co_return true;
        co_await openRefund(day, other, orderId);
        if (fillRefund(other, rng, paymentId)) {
            co_await other.refund->submit();
            day.attributeRefunds(orderId);
        }
        co_return true;
    }
    if (!day.summary(orderId).canSettle())
        co_return true;
    if (first->split && rng.chance(60)) {
        day.act(other);
        openSplitDialog(day, other, rng, orderId);
        co_await other.split->prepare();
        if (other.split && other.split->view() == u"collecting") {
            SplitController &controller = other.split->controller();
            const std::optional<int> card =
                methodIndex(controller.state().paymentMethods, DemoBackoffice::cardMethodId);
            if (card) {
                other.split->chooseMethod(*card);
                co_await other.split->collect();
            }
        }
        co_return true;
    }
    day.act(other);
    openSettleDialog(day, other, rng, orderId);
    co_await other.settle->prepare();
    if (other.settle && other.settle->view() == u"methods") {
        SettlementController &controller = other.settle->controller();
        const std::optional<int> index = methodIndex(
            controller.state().methods,
            rng.chance(70) ? DemoBackoffice::cardMethodId : DemoBackoffice::cashMethodId);
        if (index) {
            other.settle->selectMethod(*index);
            if (controller.state().selectedMethod && controller.state().selectedMethod->isCash()
                && controller.state().bill)
                controller.updateCashReceived(cashText(controller.state().bill->dueMinor(), rng));
            co_await other.settle->submitPayment();
        }
    }
    co_return true;
}

// A payment's answer waits while its work is done, and the till's next try of it is turned
// away: a key still in progress, a server failure or too many requests.
QCoro::Task<bool> actResendRefused(MoneyDay &day, Rng &rng)
{
    const QString route = QStringLiteral("/v2/pos/payment-transactions");
    if (day.cloud().heldCount("POST", route) == 0)
        co_return false;
    const int kind = QList<int>{3, 1, 2}.at(rng.below(3));
    injectFault(day, {"POST", "/v2/pos/payment-transactions"}, kind, 1 + rng.below(2));
    co_return true;
}

} // namespace
