#pragma once

// The money model's actions that move money, or decide what an order costs, at the tills and
// beyond them: Settle, splits, refunds, rounds, another terminal, cash, locks.

#include "checkout/money_model_actions.h"

namespace {

// The same staff member signs in again with the PIN, at the demo's harbour restaurant.
QCoro::Task<> signInAgain(Till &till)
{
    PosSessionController &session = till.scope().read(posSessionControllerProvider);
    co_await session.login(QStringLiteral("en"), QString::fromLatin1(till.staffNo),
                           PosLoginMethod::pin, QString::fromLatin1(till.pin));
    const QList<PosRestaurantAccess> choices = session.state().pendingRestaurants;
    for (const PosRestaurantAccess &access : choices) {
        if (access.restaurantId == DemoRestaurant::harbourRestaurantId)
            co_await session.selectLoginRestaurant(access);
    }
    till.till->cashier = &till.scope().read(cashierControllerProvider);
}

void openSettleDialog(MoneyDay &day, Till &till, Rng &rng, qint64 orderId)
{
    till.settle = std::make_unique<SettlementDialogState>(
        till.scope().hold(settlementControllerProvider),
        till.scope().read(checkoutCashierOperationsProvider), orderId);
    till.settle->setLangCode(QStringLiteral("en"));
    till.settle->setRecipientPicker(noInvoice);
    till.settle->setApproval(day.approval(till, rng));
    day.opened(till, "Settle");
}

void openSplitDialog(MoneyDay &day, Till &till, Rng &rng, qint64 orderId)
{
    auto controller = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                        orderId);
    till.split = std::make_unique<SplitDialogState>(controller);
    till.split->setLangCode(QStringLiteral("en"));
    till.split->setRecipientPicker(noInvoice);
    till.split->setApproval(day.approval(till, rng));
    day.opened(till, "split");
}

// Settle found no open order to bill for an order that owes (nobody could charge it), or for
// the order the ticket offered it on, a draft's remembered order among them (staff are stuck).
void noteSettleRefused(MoneyDay &day, Till &till, qint64 target, bool offeredByTicket)
{
    if (!till.settle || target <= 0 || (!offeredByTicket && day.owedOf(target) == 0))
        return;
    const std::optional<CheckoutFailure> &error = till.settle->controller().state().error;
    if (error && error->code == u"BILL_ORDERS_INVALID"
        && error->message == u"No open order to bill.")
        day.settleRefused = target;
}

// Settle under the ticket, as its button opens it (a split partly collected continues in the
// split dialog), or Settle on an order picked in the Orders tab.
QCoro::Task<bool> actSettle(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    const CashierState ticket = till.ticket();
    const bool fromTicket = rng.chance(70);
    qint64 orderId = 0;
    bool split = false;
    if (fromTicket) {
        const QList<TicketCommand> commands = ticketCommands(ticket, till.session(), {});
        const auto settle = std::find_if(commands.begin(), commands.end(),
            [](const TicketCommand &c) { return c.key == u"ticket-action-settlement"; });
        if (settle == commands.end() || !settle->enabled)
            co_return false;
        orderId = ticket.shouldSettleExistingOrder() ? ticket.appendOrderId : 0;
        split = orderId > 0 && ticket.shouldPromptSplitSettlement();
    } else {
        orderId = rng.pick(day.playedOrders());
        if (!day.summary(orderId).canSettle())
            co_return false;
    }
    day.act(till);
    if (orderId > 0)
        day.touched.insert(orderId);
    // The order Settle is for: the ticket's, or the one its draft became already.
    const qint64 target =
        orderId > 0 ? orderId : till.cashier().orderSubmission().attempt().createdOrder().id;
    if (split) {
        openSplitDialog(day, till, rng, orderId);
        co_await till.split->prepare();
    } else {
        openSettleDialog(day, till, rng, orderId);
        co_await till.settle->prepare();
        // Closed meanwhile, when its answers came late.
        if (till.settle && till.settle->controller().state().order)
            day.touched.insert(till.settle->controller().state().order->id);
        noteSettleRefused(day, till, target, fromTicket);
    }
    co_return true;
}

// A payment in the open Settle dialog: cash (exact or with change), card or QR.
QCoro::Task<bool> actPay(MoneyDay &day, Rng &rng)
{
    Till *at = day.pickTillWhere(rng, [](Till &till) {
        return till.settle && till.settle->view() == u"methods";
    });
    if (!at)
        co_return false;
    Till &till = *at;
    day.act(till);
    SettlementController &controller = till.settle->controller();
    const qint64 methodId = chooseMethod(rng);
    const std::optional<int> index = methodIndex(controller.state().methods, methodId);
    if (!index)
        co_return true;
    till.settle->selectMethod(*index);
    if (controller.state().selectedMethod && controller.state().selectedMethod->isCash()
        && controller.state().bill)
        controller.updateCashReceived(cashText(controller.state().bill->dueMinor(), rng));
    paymentWeather(day, rng, methodId);
    co_await till.settle->submitPayment();
    clearWeather(day);
    co_return true;
}

// Check payment (a code shown) or Refresh (a payment in doubt), in the open Settle dialog.
QCoro::Task<bool> actCheck(MoneyDay &day, Rng &rng)
{
    Till *at = day.pickTillWhere(rng, [](Till &till) {
        const QString view = till.settle ? till.settle->view() : QString();
        return view == u"pending" || view == u"reconciliation" || view == u"error";
    });
    if (!at)
        co_return false;
    Till &till = *at;
    // The dialog's own buttons; what they start runs until the step settles.
    const QString view = till.settle->view();
    if (view == u"pending")
        till.settle->checkPayment();
    else if (view == u"reconciliation")
        till.settle->reconcile();
    else if (view == u"error")
        till.settle->retry();
    else
        co_return false;
    day.act(till);
    // Retry prepares the settlement anew: with no payment of its own kept, it claims only what
    // it sends from now on.
    if (view == u"error" && !till.settle->controller().paymentKey())
        day.opened(till, "Settle");
    if (view == u"pending")
        day.checkedCode = &till;
    co_return true;
}

// Time passes for the pending payments: a check falls due, or the code runs out.
QCoro::Task<bool> actTime(MoneyDay &day, Rng &rng)
{
    if (day.clock.sleepers() == 0)
        co_return false;
    day.clock.advance(rng.chance(25) ? std::chrono::minutes(16) : std::chrono::seconds(3));
    day.codesAged = true;
    co_return true;
}

// Staff close the open dialog (Settle, split, refund or cash) whatever it shows.
QCoro::Task<bool> actClose(MoneyDay &day, Rng &rng)
{
    Till *at = day.pickTillWhere(rng, [](Till &till) { return till.dialogOpen(); });
    if (!at)
        co_return false;
    Till &till = *at;
    day.act(till);
    if (till.settle) {
        const bool draft = till.ticket().hasDraftOnlyTicket();
        till.settle->close();
        till.settle.reset();
        day.freshRead = draft;
    } else if (till.split) {
        const bool draft = till.ticket().hasDraftOnlyTicket();
        till.split->close();
        till.split.reset();
        // A draft sent as an order here is read back into the ticket.
        day.freshRead = draft;
    } else if (till.refund) {
        till.refund->close(false);
        till.refund.reset();
    } else {
        till.cash.reset();
        till.cashMovement = -1;
    }
    co_return true;
}

// The guests and the providers: a code paid, a held card confirmed, declined or a code run out.
QCoro::Task<bool> actProvider(MoneyDay &day, Rng &rng)
{
    const int roll = rng.below(100);
    const int ended = roll < 55 ? day.checkout->confirmPendingPayments()
        : roll < 80             ? day.checkout->failPendingPayments()
                                : day.checkout->expirePendingQrPayments();
    day.acting = nullptr;
    day.ledger.foreignChange();
    co_return ended > 0;
}

// Split from the ticket or the Orders tab: the dialog open on its configuration, or null.
QCoro::Task<Till *> openSplit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return nullptr;
    qint64 orderId = 0;
    if (rng.chance(60)) {
        if (!till.ticket().canSplitFromTicket())
            co_return nullptr;
        orderId = till.ticket().appendOrderId;
    } else {
        orderId = rng.pick(day.playedOrders());
        if (!day.summary(orderId).canSettle())
            co_return nullptr;
    }
    day.act(till);
    day.touched.insert(orderId);
    openSplitDialog(day, till, rng, orderId);
    co_await till.split->prepare();
    // Closed meanwhile, when its answers came late.
    co_return till.split ? &till : nullptr;
}

// A split in equal shares or typed amounts.
QCoro::Task<bool> actSplit(MoneyDay &day, Rng &rng)
{
    Till *till = co_await openSplit(day, rng);
    if (!till)
        co_return false;
    if (till->split->view() != u"configure")
        co_return true;
    if (rng.chance(50)) {
        till->split->selectMode(int(SplitCheckoutMode::equal));
        till->split->changeGuests(rng.below(2));
    } else {
        till->split->selectMode(int(SplitCheckoutMode::amount));
        const SplitState &state = till->split->controller().state();
        const qint64 total = state.totalMinor();
        if (state.shares.size() >= 2 && total > 2) {
            const qint64 first = 1 + rng.below(int(total - 1));
            till->split->controller().setShareAmount(0, first);
            till->split->controller().setShareAmount(1, total - first);
        }
    }
    co_await till->split->submit();
    co_return true;
}

// A split by item (a line or two on their own, the rest beside them) or by who ordered.
QCoro::Task<bool> actSplitItems(MoneyDay &day, Rng &rng)
{
    Till *till = co_await openSplit(day, rng);
    if (!till)
        co_return false;
    if (till->split->view() != u"configure")
        co_return true;
    SplitController &split = till->split->controller();
    if (rng.chance(30) && split.ordererAvailability().isAvailable()) {
        till->split->selectMode(int(SplitCheckoutMode::byOrderer));
        for (int row = 0; row < split.state().sharedAssignments.size(); ++row)
            till->split->assignSharedItem(row, QStringLiteral("equal"));
    } else {
        till->split->selectMode(int(SplitCheckoutMode::byItem));
        const qsizetype lines = split.state().splitLines.size();
        if (lines > 0) {
            const int first = rng.below(int(lines));
            split.pickLine(first, split.state().splitLines.at(first).remainingQty());
            split.addCurrentItemGroup();
            for (int i = 0; i < split.state().splitLines.size(); ++i)
                split.pickLine(i, split.state().splitLines.at(i).remainingQty());
            split.addCurrentItemGroup();
        }
    }
    co_await till->split->submit();
    co_return true;
}

// The open split goes back to editing: its bills become one again, as far as nothing was paid.
QCoro::Task<bool> actUnsplit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!till.split || !till.split->canReturnToEdit())
        co_return false;
    day.act(till);
    co_await till.split->controller().returnBillFamilyToEdit();
    co_return true;
}

// A dish added to the loaded order and not sent, then Settle or Split from the Orders tab (or
// the table's order list) on that very order.
QCoro::Task<bool> actSettleOwn(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting || !ticket.isViewingExistingOrder())
        co_return false;
    const qint64 orderId = ticket.appendOrderId;
    if (!day.summary(orderId).canSettle())
        co_return false;
    if (!ticket.hasPendingLines()) {
        if (ticket.orderContinuation() != OrderContinuation::append
            || !till.cashier().memberAndBill().mayAddItems())
            co_return false;
        day.act(till);
        const bool prepared = co_await till.cashier().orderContinuation().prepareOrderContinuation(
            OrderContinuation::append);
        if (!prepared)
            co_return true;
        till.cashier().memberAndBill().enterAppendMode();
        tapDish(day, till, rng);
        if (!till.ticket().hasPendingLines() || till.ticket().appendOrderId != orderId)
            co_return true;
    }
    day.act(till);
    day.touched.insert(orderId);
    if (rng.chance(30)) {
        openSplitDialog(day, till, rng, orderId);
        co_await till.split->prepare();
    } else {
        openSettleDialog(day, till, rng, orderId);
        co_await till.settle->prepare();
        noteSettleRefused(day, till, orderId, false);
    }
    co_return true;
}

// The X report of the open shift, as its dialog shows it.
QCoro::Task<bool> actXReport(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || !till.signedIn())
        co_return false;
    day.act(till);
    XReportDialogState report(till.scope());
    co_await report.load();
    const QVariantList rows = report.cashRows();
    if (report.report() && !rows.isEmpty())
        day.xReportShown = rows.last().toMap().value("value").toString();
    co_return true;
}

// The next share of the open split, by any method; or the acknowledgement of a paid share.
QCoro::Task<bool> actShare(MoneyDay &day, Rng &rng)
{
    Till *at = day.pickTillWhere(rng, [](Till &till) {
        return till.split
            && (till.split->view() == u"paymentComplete" || till.split->view() == u"collecting");
    });
    if (!at)
        co_return false;
    Till &till = *at;
    day.act(till);
    if (till.split->view() == u"paymentComplete") {
        till.split->acknowledge();
        if (!till.split->isOpen())
            till.split.reset();
        co_return true;
    }
    SplitController &controller = till.split->controller();
    const qint64 methodId = chooseMethod(rng);
    const std::optional<int> index = methodIndex(controller.state().paymentMethods, methodId);
    if (!index)
        co_return true;
    till.split->chooseMethod(*index);
    if (methodId == DemoBackoffice::cashMethodId && controller.state().currentShare())
        controller.updateCashReceived(
            cashText(controller.state().currentShare()->amountMinor, rng));
    paymentWeather(day, rng, methodId);
    co_await till.split->collect();
    clearWeather(day);
    co_return true;
}

// The paid orders a refund can be asked of.
QList<qint64> refundableOrders(const MoneyDay &day)
{
    QList<qint64> paidOrders{DemoCheckout::paidOrderId};
    for (const qint64 id : day.playedOrders()) {
        const QString status = day.order(id).value("payment_status").toString();
        if (status == u"paid" || status == u"partially_paid" || status == u"partially_refunded")
            paidOrders.append(id);
    }
    return paidOrders;
}

// The refund dialog opened on an order and loaded.
QCoro::Task<> openRefund(MoneyDay &day, Till &till, qint64 orderId)
{
    day.act(till);
    day.touched.insert(orderId);
    till.refund = std::make_unique<RefundDialogState>(till.scope().hold(refundControllerProvider),
                                                      orderId, QStringLiteral("EUR"));
    till.refundOrderId = orderId;
    till.refundFillKept = false;
    day.opened(till, "refund");
    till.refund->setLangCode(QStringLiteral("en"));
    co_await till.refund->load();
}

// The form filled for one of the payments it offers (`paymentId`, or any): in full as the dialog
// offers it, or half of what the payment itself still holds. False when it offers none.
bool fillRefund(Till &till, Rng &rng, qint64 paymentId = 0)
{
    if (!till.refund)
        return false;
    const QList<CheckoutPaymentFact> payments
        = till.refund->controller().state().refundablePayments;
    int index = -1;
    for (int i = 0; i < payments.size(); ++i) {
        if (payments.at(i).id == paymentId)
            index = i;
    }
    if (index < 0 && (paymentId > 0 || payments.isEmpty()))
        return false;
    if (index < 0)
        index = rng.below(int(payments.size()));
    till.refund->selectPayment(index);
    const CheckoutPaymentFact payment = payments.at(index);
    till.refundFillKept = rng.chance(50);
    if (!till.refundFillKept) {
        const qint64 refundable = payment.amountMinor - payment.refundedAmountMinor;
        till.refund->amountField()->setText(
            formatCashTenderInput(std::max<qint64>(1, refundable / 2), QStringLiteral("EUR")));
    }
    till.refund->reasonField()->setText(QStringLiteral("Cold soup"));
    return true;
}

// A refund of a paid order's payment, in full or in part, its answer sometimes lost.
QCoro::Task<bool> actRefund(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen())
        co_return false;
    const qint64 orderId = rng.pick(refundableOrders(day));
    if (!day.summary(orderId).canRefund())
        co_return false;
    co_await openRefund(day, till, orderId);
    if (!fillRefund(till, rng))
        co_return true;
    const bool lost = rng.chance(20);
    day.checkout->setDropRefundAnswers(lost);
    co_await till.refund->submit();
    day.checkout->setDropRefundAnswers(false);
    day.attributeRefunds(orderId);
    co_return true;
}

// The open refund finished: Retry for one in doubt, or the cash handed back confirmed.
QCoro::Task<bool> actRefundDone(MoneyDay &day, Rng &rng)
{
    // A refund its dialog found not made is sent again as it was, under its key.
    const auto notMade = [](Till &till) {
        const RefundState &state = till.refund->controller().state();
        return till.refund->view() == u"form" && state.error
            && state.error->code == u"REFUND_NOT_MADE";
    };
    Till *at = day.pickTillWhere(rng, [&notMade](Till &till) {
        return till.refund
            && (till.refund->view() == u"reconciliation" || till.refund->manualActionRequired()
                || notMade(till));
    });
    if (!at)
        co_return false;
    Till &till = *at;
    if (till.refund->view() == u"reconciliation")
        till.refund->retry();
    else if (till.refund->manualActionRequired())
        till.refund->confirmManualRefund();
    else if (notMade(till))
        till.refund->confirm();
    else
        co_return false;
    day.act(till);
    // What a retry or a completion made is the same order's refund.
    day.attributeRefunds(till.refundOrderId);
    co_return true;
}

// The unpaid order waiting for its payment is cancelled from its table's orders.
QCoro::Task<bool> actCancel(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen())
        co_return false;
    const qint64 orderId
        = rng.chance(50) ? DemoCashier::payFirstOrderId : rng.pick(day.playedOrders());
    const QList<OpenOrderAction> offered =
        openOrderActions(QStringLiteral("en"), day.order(orderId), 0, false);
    const bool offersCancel = std::any_of(offered.begin(), offered.end(),
        [](const OpenOrderAction &a) { return a.id == u"cancel-unpaid" && a.enabled; });
    if (!offersCancel)
        co_return false;
    day.act(till);
    day.touched.insert(orderId);
    const std::shared_ptr<OrdersRepository> orders = till.scope().read(ordersRepositoryProvider);
    if (!orders)
        co_return true;
    try {
        co_await orders->cancelPendingPayment(
            orderId, QStringLiteral("customer_left_without_payment"));
    } catch (...) {
        // Refused: the order stays as it is.
    }
    co_return true;
}

// The order waiting for its payment before the kitchen takes it: staff collect the payment from
// the Orders tab, which opens Settle on it (the other till may cancel it meanwhile).
QCoro::Task<bool> actCollect(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    const qint64 orderId = DemoCashier::payFirstOrderId;
    const QList<OpenOrderAction> offered =
        openOrderActions(QStringLiteral("en"), day.order(orderId), 0, false);
    if (std::none_of(offered.begin(), offered.end(), [](const OpenOrderAction &a) {
            return a.id == u"collect-payment" && a.enabled;
        }))
        co_return false;
    day.act(till);
    day.touched.insert(orderId);
    openSettleDialog(day, till, rng, orderId);
    co_await till.settle->prepare();
    noteSettleRefused(day, till, orderId, false);
    co_return true;
}

// A guests' round from the table's code accepted or rejected in the Orders tab.
QCoro::Task<bool> actRound(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen())
        co_return false;
    // The table order seeded with two rounds first, then any order the guests sent one to.
    QList<qint64> orderIds{DemoBackoffice::orderWithAdditionId};
    for (const qint64 id : day.playedOrders()) {
        if (!orderIds.contains(id))
            orderIds.append(id);
    }
    QList<std::pair<qint64, QString>> waiting;
    for (const qint64 id : std::as_const(orderIds)) {
        for (const QJsonValue &batch : day.order(id).value("item_batches").toArray()) {
            if (batch["status"].toString() == u"submitted")
                waiting.append({id, batch["batch_no"].toString()});
        }
    }
    if (waiting.isEmpty())
        co_return false;
    day.act(till);
    const auto [orderId, batch] = rng.pick(waiting);
    day.touched.insert(orderId);
    const std::shared_ptr<OrdersRepository> orders = till.scope().read(ordersRepositoryProvider);
    if (!orders)
        co_return true;
    try {
        if (rng.chance(50))
            co_await orders->acceptItemBatch(orderId, batch);
        else
            co_await orders->rejectItemBatch(orderId, batch, QStringLiteral("Sold out"));
    } catch (...) {
        // Refused or unanswered: the round stays as the service has it.
    }
    co_return true;
}

// The guests at a table send a round from their phones to any open dine-in order, a party's
// among them, whatever its payment: it waits for the restaurant.
QCoro::Task<bool> actGuests(MoneyDay &day, Rng &rng)
{
    QList<qint64> open;
    for (const qint64 id : day.playedOrders()) {
        const QJsonObject record = day.order(id);
        const QString status = record.value("status").toString();
        if (record.value("order_type").toString() == u"dine_in" && !closes(status)
            && status != u"completed")
            open.append(id);
    }
    if (open.isEmpty())
        co_return false;
    const qint64 orderId = rng.pick(open);
    const qint64 price = QList<qint64>{420, 840, 1480}.at(rng.below(3));
    const QString batch = day.backoffice->addGuestRound(orderId, QStringLiteral("Jasmine tea"),
                                                        price);
    if (batch.isEmpty())
        co_return false;
    for (const QJsonValue &item : day.order(orderId).value("items").toArray()) {
        if (item["add_batch_no"].toString() == batch)
            day.foreignItems.insert(item["id"].toInteger());
    }
    day.touched.insert(orderId);
    day.acting = nullptr;
    day.ledger.foreignChange();
    day.note = QStringLiteral("guests of %1 send %2 (%3)").arg(label(day, orderId), batch,
                                                              money(price));
    co_return true;
}

// Another terminal adds a dish to an open order, straight at the service: mostly one whose own
// or party payment is under way, which the tills' price lock does not stop.
QCoro::Task<bool> actElsewhere(MoneyDay &day, Rng &rng)
{
    QList<qint64> open;
    QList<qint64> paying;
    for (const qint64 id : day.playedOrders()) {
        const QJsonObject record = day.order(id);
        const QString status = record.value("status").toString();
        if (closes(status) || status == u"completed"
            || record.value("payment_status").toString() != u"unpaid")
            continue;
        open.append(id);
        for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
            if (bill.orderIds.contains(id) && bill.status == u"open"
                && day.checkout->pendingOn(bill) > 0)
                paying.append(id);
        }
    }
    Till &till = day.tills[rng.below(2)];
    const std::optional<MenuItem> dish = plainDish(till.ticket(), rng);
    // Counted as added once the service answers; an answer held back would count it late.
    const bool late = std::any_of(day.held.begin(), day.held.end(), [](const auto &route) {
        return route.first == "POST" && route.second == u"/v2/pos/orders/*/items";
    });
    if (open.isEmpty() || !dish || late)
        co_return false;
    const qint64 orderId = !paying.isEmpty() && rng.chance(70) ? rng.pick(paying) : rng.pick(open);
    const int before = day.sentUnits();
    QJsonObject line;
    line.insert("menu_id", dish->menuId);
    line.insert("category_id", dish->menuCategoryId);
    line.insert("menu_item_id", dish->menuItemId);
    line.insert("quantity", 1);
    QJsonArray items;
    items.append(line);
    day.keys.standIn(true);
    try {
        co_await till.till->client()->addOrderItems(orderId, items);
    } catch (...) {
        // Refused: the order took nothing.
    }
    day.keys.standIn(false);
    day.ledger.foreignChange();
    day.tappedUnits += day.sentUnits() - before;
    day.touched.insert(orderId);
    day.acting = nullptr;
    day.note
        = QStringLiteral("another terminal adds %1 to %2").arg(dish->name, label(day, orderId));
    co_return true;
}

QCoro::Task<> handOverTill(MoneyDay &day, Till &till, QByteArray staffNo, QByteArray pin);

// Lock, and the same staff member signs in again with the PIN.
QCoro::Task<bool> actLock(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    day.act(till);
    // What staff leave unsent on a ticket they lock is theirs to drop.
    co_await handOverTill(day, till, till.staffNo, till.pin);
    co_return true;
}

// Another staff member takes over the till: what the one leaving had unsent is theirs to drop.
// The dishes a ticket shows unsent as it is let go: of them, those that went already (a draft
// sent as an order by Settle) and those whose send is in doubt are not dropped by staff.
struct LinesLeaving {
    int unsent = 0;
    int went = 0;
    int inDoubt = 0;
};

LinesLeaving linesLeaving(Till &till)
{
    const CashierOrderSubmissionAttempt &attempt = till.cashier().orderSubmission().attempt();
    LinesLeaving lines;
    lines.unsent = pendingUnits(till.ticket());
    lines.went = std::min(lines.unsent,
                          attempt.createdOrder().id > 0 ? units(attempt.createdOrder().lines) : 0);
    int doubt = till.ticket().submitting ? lines.unsent : 0;
    if (attempt.unconfirmedCreate())
        doubt += units(attempt.unconfirmedCreate()->lines);
    if (attempt.unconfirmedAppend())
        doubt += units(attempt.unconfirmedAppend()->lines);
    lines.inDoubt = std::min(doubt, lines.unsent - lines.went);
    return lines;
}

// `kept` of the ticket's unsent dishes stayed on it; the rest left with the screen.
void letGo(MoneyDay &day, const LinesLeaving &lines, int kept)
{
    const int dropped = std::max(0, lines.unsent - kept);
    day.tappedUnits -= std::max(0, dropped - lines.went - lines.inDoubt);
    day.droppedInDoubt += std::min(lines.inDoubt, dropped);
}

QCoro::Task<> handOverTill(MoneyDay &day, Till &till, QByteArray staffNo, QByteArray pin)
{
    const LinesLeaving lines = linesLeaving(till);
    till.scope().read(posSessionControllerProvider).signOut();
    till.staffNo = staffNo;
    till.pin = pin;
    co_await signInAgain(till);
    letGo(day, lines, pendingUnits(till.ticket()));
}

// The waiter takes over a till for a while (orders, rounds, no money), or hands it back.
QCoro::Task<bool> actWaiter(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    day.act(till);
    const bool waiting = till.staffNo == DemoRestaurant::waiterStaffNo;
    // Named first: g++ 12 frees temporaries of a co_await's operand twice.
    const QByteArray staffNo =
        waiting ? till.regularStaffNo : QByteArray(DemoRestaurant::waiterStaffNo);
    const QByteArray pin = waiting ? till.regularPin : QByteArray(DemoRestaurant::waiterPin);
    co_await handOverTill(day, till, staffNo, pin);
    day.note = QStringLiteral("%1 works at till %2").arg(QString::fromLatin1(till.staffNo),
                                                         till.name);
    co_return true;
}

QCoro::Task<> submitMovement(MoneyDay &day, Till &till, Rng &rng, int lost = 0)
{
    if (lost > 0)
        day.cloud().dropAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"), lost);
    else if (rng.chance(25))
        day.cloud().dropAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"), 1);
    co_await till.cash->submitMovement();
    day.cloud().stopDroppingAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"));
    if (till.cash->recorded()) {
        const Movement &movement = day.movements[till.cashMovement];
        day.cashClaims.append({till.session().terminalId, movement.mark, movement.amountMinor,
                               movement.cashIn,
                               QStringLiteral("%1's cash dialog").arg(till.name)});
        day.movements[till.cashMovement].confirmed = true;
        till.cash.reset();
        till.cashMovement = -1;
    }
}

QCoro::Task<> pressMovement(MoneyDay &day, Till &till, Rng &rng, int lost = 0);

// The shift menu offers cash in and out at this till, to the staff member working it.
bool offersCash(Till &till)
{
    const QList<ShiftMenuEntry> entries = shiftMenuEntries(
        QStringLiteral("en"), mayMoveCash(till.session().permissions));
    return till.signedIn()
        && std::any_of(entries.begin(), entries.end(), [](const ShiftMenuEntry &entry) {
               return entry.action == ShiftMenuAction::cash && entry.enabled;
           });
}

// A new cash in or out, told apart by its amount; its answer sometimes lost.
QCoro::Task<bool> actCash(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || !offersCash(till))
        co_return false;
    co_await pressMovement(day, till, rng);
    co_return true;
}

// A new movement pressed at the till, with `lost` of its answers lost (else now and then one).
QCoro::Task<> pressMovement(MoneyDay &day, Till &till, Rng &rng, int lost)
{
    day.act(till);
    Movement movement{500 + 100 * qint64(day.movements.size()) + rng.below(50), rng.chance(50),
                      QStringLiteral("Float %1").arg(day.movements.size())};
    movement.till = day.lastTill;
    movement.mark = day.ledger.mark(till.session().terminalId);
    day.movements.append(movement);
    till.cash = std::make_unique<CashManagementDialogState>(till.scope());
    till.cashMovement = int(day.movements.size() - 1);
    till.cash->setCashIn(movement.cashIn);
    till.cash->amountField()->setText(
        formatCashTenderInput(movement.amountMinor, QStringLiteral("EUR")));
    till.cash->reasonField()->setText(movement.reason);
    co_await submitMovement(day, till, rng, lost);
}

// The same movement submitted again unchanged at the till it was pressed at, as the screen asks
// after a lost answer: in its dialog, or in a new one after it was closed.
QCoro::Task<bool> actCashAgain(MoneyDay &day, Rng &rng)
{
    if (day.movements.isEmpty() || day.movements.last().confirmed)
        co_return false;
    Till &till = day.tills[day.movements.last().till];
    if ((till.dialogOpen() && !till.cash) || !offersCash(till))
        co_return false;
    day.act(till);
    if (!till.cash) {
        const int index = int(day.movements.size() - 1);
        const Movement movement = day.movements.at(index);
        till.cash = std::make_unique<CashManagementDialogState>(till.scope());
        till.cashMovement = index;
        till.cash->setCashIn(movement.cashIn);
        till.cash->amountField()->setText(
            formatCashTenderInput(movement.amountMinor, QStringLiteral("EUR")));
        till.cash->reasonField()->setText(movement.reason);
    }
    co_await submitMovement(day, till, rng);
    co_return true;
}

} // namespace
