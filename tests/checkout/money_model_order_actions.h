#pragma once

// The money model's actions around whole orders and the day: guests' orders accepted or
// rejected, the shift closed and opened, a table's session moved, a terminal restarted.

#include "checkout/money_model_money_actions.h"

#include "features/cashier/presentation/rejected_order_refund.h"
#include "features/cashier/presentation/table_board_dialogs.h"
#include "features/realtime/application/pos_realtime_controller.h"

namespace {

// Guests at a table order from its code: a whole order that waits for the restaurant.
QCoro::Task<bool> actGuestOrder(MoneyDay &day, Rng &rng)
{
    if (day.guestOrders.size() >= 3 || rng.chance(30))
        co_return false;
    // At a table whose party has orders already (a party's order among them), or at a table of
    // its own.
    const QList<qint64> parties = openPlayedOrders(day, [](const QJsonObject &order) {
        return order.value("table_session_party_id").toInteger() > 0
            && order.value("order_type").toString() == u"dine_in";
    });
    const QJsonObject record = !parties.isEmpty() && rng.chance(60)
        ? day.backoffice->addGuestOrderAt(rng.pick(parties))
        : day.backoffice->addGuestOrder(DemoRestaurant::harbourRestaurantId);
    const qint64 id = record.value("id").toInteger();
    if (id <= 0)
        co_return false;
    day.guestOrders.append(id);
    for (const QJsonValue &item : day.order(id).value("items").toArray())
        day.foreignItems.insert(item["id"].toInteger());
    day.ledger.foreignChange();
    day.acting = nullptr;
    day.note = QStringLiteral("guests order %1").arg(label(day, id));
    co_return true;
}

// The orders a till's lists offer to accept or reject as a whole.
QList<qint64> decidableOrders(const MoneyDay &day)
{
    QList<qint64> orders;
    for (const qint64 id : day.playedOrders() + QList<qint64>{DemoCashier::payFirstOrderId}) {
        const QList<OpenOrderAction> offered =
            openOrderActions(QStringLiteral("en"), day.order(id), 0, false);
        if (!orders.contains(id)
            && std::any_of(offered.begin(), offered.end(), [](const OpenOrderAction &a) {
                   return (a.id == u"accept" || a.id == u"reject") && a.enabled;
               }))
            orders.append(id);
    }
    return orders;
}

// A whole guests' order accepted or rejected, from the table's orders or from its notice: a
// party's order among them, and the order paid before the kitchen takes it.
// A rejected order that kept what its guest paid: the terminal says so and staff refund it there,
// payment by payment, for what the terminal read it kept.
QCoro::Task<> refundWhatARejectedOrderKept(MoneyDay &day, Till &till, qint64 orderId)
{
    QCoro::Task<qint64> reading = moneyKeptByOrder(till.scope().read(ordersRepositoryProvider),
                                                   orderId, day.order(orderId));
    qint64 kept = co_await std::move(reading);
    if (kept <= 0)
        co_return;
    day.note += QStringLiteral("; it kept %1, refunded at once").arg(money(kept));
    for (int payments = 0; kept > 0 && payments < 4; ++payments) {
        co_await openRefund(day, till, orderId);
        const QList<CheckoutPaymentFact> offered =
            till.refund->controller().state().refundablePayments;
        if (offered.isEmpty())
            break;
        till.refund->selectPayment(0);
        const qint64 amount = std::min(kept, offered.first().refundableMinor());
        till.refund->amountField()->setText(formatCashTenderInput(amount, QStringLiteral("EUR")));
        till.refund->reasonField()->setText(QStringLiteral("Order rejected"));
        co_await till.refund->submit();
        if (till.refund->manualActionRequired())
            co_await till.refund->controller().completeManualRefund();
        day.attributeRefunds(orderId);
        const bool done = till.refund->view() == u"done";
        till.refund->close(false);
        till.refund.reset();
        if (!done)
            break;
        kept -= amount;
    }
}

QCoro::Task<bool> actDecide(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || !till.signedIn())
        co_return false;
    const QList<qint64> waiting = decidableOrders(day);
    if (waiting.isEmpty())
        co_return false;
    const qint64 orderId = rng.pick(waiting);
    const bool accept = rng.chance(55);
    day.act(till);
    day.touched.insert(orderId);
    PosRealtimeController &realtime = till.scope().read(posRealtimeControllerProvider);
    std::optional<PosRealtimeNotice> notice;
    for (const PosRealtimeNotice &shown : realtime.state().notices) {
        if (shown.orderId == orderId && shown.eventType == u"order.created")
            notice = shown;
    }
    day.note = QStringLiteral("till %1 %2 %3 from %4")
                   .arg(till.name, accept ? QStringLiteral("accepts") : QStringLiteral("rejects"),
                        label(day, orderId),
                        notice ? QStringLiteral("its notice") : QStringLiteral("the list"));
    try {
        if (notice && rng.chance(60)) {
            if (accept)
                co_await realtime.acceptOrderNotice(*notice);
            else
                co_await realtime.rejectOrderNotice(*notice);
        } else {
            const std::shared_ptr<OrdersRepository> orders =
                till.scope().read(ordersRepositoryProvider);
            if (!orders)
                co_return true;
            if (accept)
                co_await orders->accept(orderId);
            else
                co_await orders->reject(orderId, QStringLiteral("Kitchen closed"));
        }
    } catch (...) {
        // Refused or unanswered: the order stays as the service has it.
    }
    if (!accept) {
        QCoro::Task<> refunding = refundWhatARejectedOrderKept(day, till, orderId);
        co_await std::move(refunding);
    }
    co_return true;
}

// The manager reads the X report and closes the shift: both expect in the drawer what the
// demo's records put there.
std::optional<Broken> closeTheShift(MoneyDay &day, Till &till)
{
    XReportDialogState report(till.scope());
    await(report.load());
    const QVariantList rows = report.cashRows();
    if (report.report() && !rows.isEmpty())
        day.xReportShown = rows.last().toMap().value("value").toString();
    if (auto broken = checkDrawer(day))
        return broken;
    const DrawerFigures now = drawerFigures(day);
    const qint64 expected =
        day.drawerAtStart + now.takenMinor - now.handedBackMinor + now.inMinor - now.outMinor;
    const std::optional<QJsonObject> closed =
        await(till.scope().read(shiftControllerProvider).closeShift(expected, QJsonArray()));
    if (!closed)
        return Broken{QStringLiteral("the shift did not close"),
                      till.scope().read(shiftControllerProvider).state().error};
    const qint64 closedAt = expectedCashOf(*closed);
    if (closedAt != expected)
        return Broken{QStringLiteral("the drawer's expected cash differs"),
                      QStringLiteral("the close report expects %1, the records %2")
                          .arg(money(closedAt), money(expected))};
    return std::nullopt;
}

// The manager closes the shift at her till and opens the next one, in the middle of the day:
// writes in doubt at either till stay in doubt across it.
QCoro::Task<bool> actShift(MoneyDay &day, Rng &rng)
{
    Till *at = day.pickTillWhere(rng, [](Till &till) {
        return till.staffNo == DemoRestaurant::managerStaffNo && till.signedIn()
            && !till.settle && !till.split && !till.refund;
    });
    if (!at || day.shiftsClosed >= 2)
        co_return false;
    Till &till = *at;
    // Now and then while a cash movement is in doubt at a till: its answers were lost.
    if (rng.chance(50) && (day.movements.isEmpty() || day.movements.last().confirmed)) {
        Till &mover = day.tills[rng.below(2)];
        if (!mover.dialogOpen() && offersCash(mover)) {
            co_await pressMovement(day, mover, rng, 2);
            if (mover.cash) {
                mover.cash.reset();
                mover.cashMovement = -1;
            }
        }
    }
    day.act(till);
    if (const std::optional<Broken> broken = closeTheShift(day, till)) {
        day.shiftTrouble = {broken->invariant, broken->detail};
        co_return true;
    }
    ShiftController &shift = till.scope().read(shiftControllerProvider);
    const qint64 opening = 10000 + 1000 * rng.below(10);
    const DrawerFigures before = drawerFigures(day);
    const bool opened = co_await shift.openShift(opening, {});
    if (!opened) {
        day.shiftTrouble = {QStringLiteral("the next shift did not open"), shift.state().error};
        co_return true;
    }
    // The new shift's drawer starts from its opening float.
    day.drawerAtStart = opening - before.takenMinor + before.handedBackMinor - before.inMinor
        + before.outMinor;
    ++day.shiftsClosed;
    // The other till learns of the new shift as its next read of the shift tells it.
    for (Till &other : day.tills) {
        if (&other != &till && other.signedIn())
            co_await other.scope().read(shiftControllerProvider).refresh();
    }
    day.note = QStringLiteral("till %1 closes the shift and opens the next with %2")
                   .arg(till.name, money(opening));
    co_return true;
}

// A table's session moved to a free table from the board.
QCoro::Task<bool> actMove(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting || !till.signedIn())
        co_return false;
    QList<DiningTable> seated;
    for (const DiningTable &table : till.ticket().tables) {
        if (table.sessionId > 0)
            seated.append(table);
    }
    const QList<DiningTable> targets = moveTableTargets(till.ticket().tables);
    if (seated.isEmpty() || targets.isEmpty())
        co_return false;
    const DiningTable from = rng.pick(seated);
    const DiningTable to = rng.pick(targets);
    day.act(till);
    const std::optional<QString> error =
        co_await till.cashier().orderContext().moveTableSession(from.sessionId, to.tableId);
    day.note = QStringLiteral("till %1 moves %2 to %3%4")
                   .arg(till.name, from.name, to.name,
                        error ? QStringLiteral(": ") + *error : QString());
    co_return true;
}

// The terminal's process ends and a new one starts in its place, over the same settings,
// credentials and local queue; the same staff member goes on. What was on its screens is gone:
// a dialog's money in doubt, a ticket's unsent dishes.
QCoro::Task<bool> actRestart(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierOrderSubmissionAttempt &attempt = till.cashier().orderSubmission().attempt();
    const bool midway = till.dialogOpen() || till.ticket().submitting
        || attempt.unconfirmedCreate() || attempt.unconfirmedAppend();
    if (!midway && !rng.chance(10))
        co_return false;
    day.act(till);
    // Dishes whose send is under way or in doubt may be on an order or not; the others are
    // dropped with the screen.
    const LinesLeaving lines = linesLeaving(till);
    const QString was = describeTillScreens(till);
    till.settle.reset();
    till.split.reset();
    till.refund.reset();
    till.cash.reset();
    till.cashMovement = -1;
    // A cash movement in doubt there is not pressed again: its key went with the process.
    for (Movement &movement : day.movements) {
        if (&day.tills[movement.till] == &till)
            movement.confirmed = true;
    }
    day.keys.forget(till.session().terminalId);
    till.till->restart();
    if (!till.signedIn())
        co_await signInAgain(till);
    co_await till.scope().read(shiftControllerProvider).refresh();
    letGo(day, lines, 0);
    day.note = QStringLiteral("till %1 restarts (%2)").arg(till.name, was);
    co_return true;
}

} // namespace

namespace {

// The order a till's ticket shows is paid in full at the other till, by card, and now and then
// given back in full there too: the ticket learns of it only when it reads the order again.
QCoro::Task<bool> actSettledElsewhere(MoneyDay &day, Rng &rng)
{
    Till *shown = day.pickTillWhere(rng, [&day](Till &till) {
        return till.ticket().isViewingExistingOrder()
            && day.summary(till.ticket().appendOrderId).canSettle();
    });
    if (!shown)
        co_return false;
    Till &other = shown == &day.tills[0] ? day.tills[1] : day.tills[0];
    if (other.dialogOpen() || other.ticket().submitting || !other.signedIn())
        co_return false;
    const qint64 orderId = shown->ticket().appendOrderId;
    day.act(other);
    day.touched.insert(orderId);
    openSettleDialog(day, other, rng, orderId);
    co_await other.settle->prepare();
    if (!other.settle || other.settle->view() != u"methods")
        co_return true;
    SettlementController &controller = other.settle->controller();
    const std::optional<int> card =
        methodIndex(controller.state().methods, DemoBackoffice::cardMethodId);
    if (!card)
        co_return true;
    other.settle->selectMethod(*card);
    co_await other.settle->submitPayment();
    day.note = QStringLiteral("till %1 takes %2 by card").arg(other.name, label(day, orderId));
    if (!rng.chance(50) || !other.till)
        co_return true;
    // Given back in full at that terminal, outside any dialog of the model's tills.
    const std::shared_ptr<PosApiClient> client = other.till->client();
    day.keys.standIn(true);
    for (const DemoCheckout::SettlementPayment &payment : day.checkout->paymentsOf(orderId)) {
        const qint64 left = payment.amountMinor - payment.reservedMinor;
        if (payment.status != u"succeeded" || payment.methodId != DemoBackoffice::cardMethodId
            || left <= 0 || day.sharedPayment(payment) || !client)
            continue;
        try {
            co_await client->createRefund(payment.id, left, QStringLiteral("Order returned"),
                                          QStringLiteral("elsewhere-refund-%1").arg(payment.id));
        } catch (...) {
            // Refused: nothing went back.
        }
    }
    day.keys.standIn(false);
    day.attributeRefunds(orderId);
    day.ledger.foreignChange();
    day.note += QStringLiteral(" and gives it back");
    co_return true;
}

} // namespace
