#pragma once

// The money model's checks: what must hold after every step, judged on the demo's own records.

#include "checkout/money_model_claim_checks.h"

namespace {

// ---- The checks -------------------------------------------------------------------------------

// Per order: what it collected (its own parts of shared payments), less what was refunded for
// it, is never above what it costs; and nothing is refunded for an order beyond what it
// collected.
std::optional<Broken> checkNothingHeldBeyondCost(const MoneyDay &day)
{
    for (const qint64 id : judgedOrders(day)) {
        if (day.refundedOf(id) > day.collectedOf(id))
            return brokenFor(day, "refunded beyond what the order collected", id);
        if (day.collectedOf(id) - day.refundedOf(id) > day.costOf(id))
            return brokenFor(day, "held beyond cost", id);
    }
    return std::nullopt;
}

bool waitsForRound(const QJsonObject &order)
{
    for (const QJsonValue &batch : order.value("item_batches").toArray()) {
        if (batch["status"].toString() == u"submitted")
            return true;
    }
    return false;
}

// An order closed with its party is paid and waits for no round: nobody could charge it later.
std::optional<Broken> checkClosedOrdersOweNothing(const MoneyDay &day)
{
    for (const qint64 id : judgedOrders(day)) {
        const QJsonObject record = day.order(id);
        if (record.value("status").toString() != u"completed"
            || record.value("table_session_party_id").toInteger() <= 0)
            continue;
        if (day.owedOf(id) > 0)
            return brokenFor(day, "a closed order owes", id);
        if (waitsForRound(record))
            return brokenFor(day, "a closed order waits for a round", id);
    }
    return std::nullopt;
}

// The orders a till's ticket calls paid as it clears: its own, and those of the bill an open split
// collected, which hands the ticket back only once every order of that bill owes nothing.
QList<qint64> clearedWith(const MoneyDay &day, Till &till)
{
    QList<qint64> orders{day.orderIdOfLabel(till.ticket().lastOrderNo)};
    if (till.split && till.split->controller().state().bill)
        orders += day.billOrders(till.split->controller().state().bill->id);
    return orders;
}

// What a till came to call paid in this step owes nothing at the service: each order it
// claims, the orders of a bill it calls paid among them. A late answer may make the till that did
// not act say so.
std::optional<Broken> checkPaidMeansPaid(MoneyDay &day)
{
    const auto owes = [&day](QList<qint64> orderIds, const char *how) -> std::optional<Broken> {
        for (const qint64 orderId : orderIds) {
            if (orderId > 0 && day.owedOf(orderId) > 0)
                return brokenFor(day, "called paid while owing", orderId, QLatin1String(how));
        }
        return std::nullopt;
    };
    for (Till &till : day.tills) {
        if (!till.till)
            continue;
        const CashierState &ticket = till.ticket();
        if (ticket.lastOrderPayment && (ticket.lastOrderPayment != till.paymentShownBefore
                                        || ticket.lastOrderNo != till.lastOrderBefore)) {
            if (auto broken = owes(clearedWith(day, till), "the ticket was cleared as paid"))
                return broken;
        }
        // Judged when the ticket came to say so, or read the order again: a ticket that showed
        // the order paid before a round was accepted elsewhere said so when it was true.
        const bool reread = day.freshRead && day.acting == &till;
        if (const qint64 shown = ticketShowsPaid(till);
            shown > 0 && (shown != till.shownPaidBefore || reread)
            && day.readSinceLastChange(till.session().terminalId, shown)) {
            if (auto broken = owes({shown}, "the ticket shows the order paid"))
                return broken;
        }
        // A dialog still open on "done" said so when it was true; a round accepted since makes
        // the order owe again, which the next Settle collects.
        if (settleSaysDone(till) && !till.settleDoneBefore) {
            const SettlementState &state = till.settle->controller().state();
            const QList<qint64> billed = state.bill ? day.billOrders(state.bill->id)
                                                    : QList<qint64>{};
            if (auto broken = owes(QList<qint64>{state.order->id} + billed,
                                   "Settle said the payment completed"))
                return broken;
        }
        // A split whose reads after its last share failed says only that its shares are paid.
        if (splitSaysDone(till) && !till.splitDoneBefore && !day.completionUnread) {
            const SplitState &state = till.split->controller().state();
            QList<qint64> claimed{state.order->id};
            if (state.bill)
                claimed += day.billOrders(state.bill->id);
            if (auto broken = owes(claimed, "the split said every share is paid"))
                return broken;
        }
    }
    return std::nullopt;
}

// MONEY_MODEL_UNCHECKED_DUE="9011 ..." leaves the Due of those orders unchecked, so that a long
// run can look past a fault already known and mended elsewhere. Empty by default.
const QList<qint64> &dueUnchecked()
{
    static const QList<qint64> orders = [] {
        QList<qint64> ids;
        for (const QString &word : qEnvironmentVariable("MONEY_MODEL_UNCHECKED_DUE")
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            ids.append(word.toLongLong());
        return ids;
    }();
    return orders;
}

int units(const QList<TicketLine> &lines)
{
    int count = 0;
    for (const TicketLine &line : lines)
        count += line.quantity;
    return count;
}

int pendingUnits(const CashierState &ticket)
{
    return units(ticket.pendingLines());
}

// The order a draft ticket already became, while the ticket holds just the lines that made it.
qint64 rememberedDraftOrder(Till &till)
{
    const CashierState &ticket = till.ticket();
    const auto &created = till.cashier().orderSubmission().attempt().createdOrder();
    if (ticket.isViewingExistingOrder() || created.id <= 0
        || pendingUnits(ticket) != units(created.lines))
        return 0;
    return created.id;
}

std::optional<Broken> dueDiffers(MoneyDay &day, const Till &till, qint64 orderId, qint64 owed)
{
    const CashierState &ticket = till.ticket();
    if (ticket.dueMinor() == owed)
        return std::nullopt;
    return brokenFor(day, "due differs from the service", orderId,
                     QStringLiteral("till %1 shows %2 due for %3 (owes %4); its ticket read bill "
                                    "%5 paid %6/%7, order collected %8/%9, \"%10\"")
                         .arg(till.name, money(ticket.dueMinor()), label(day, orderId),
                              money(owed))
                         .arg(ticket.loadedBillId)
                         .arg(money(ticket.loadedBillPaidMinor),
                              money(ticket.loadedBillTotalMinor),
                              money(ticket.loadedOrderCollectedMinor),
                              money(ticket.loadedOrderTotalMinor),
                              ticket.loadedOrderPaymentStatus));
}

// Right after the acting till read its loaded order, its Due is what that order's own record
// says it owes, party orders included; a draft that already became an order shows what that
// order owes.
std::optional<Broken> checkDueAfterRead(MoneyDay &day)
{
    Till *till = day.acting;
    // A read that showed the record as it was before a write says nothing of what it owes now,
    // nor does one made while an answer (a payment's, say) is still on its way.
    if (!till || !day.freshRead || !till->till || day.servedStale || day.heldAnswers() > 0)
        return std::nullopt;
    const CashierState &ticket = till->ticket();
    if (ticket.submitting || !ticket.submitError.isEmpty())
        return std::nullopt;
    if (const qint64 made = rememberedDraftOrder(*till); made > 0)
        return dueDiffers(day, *till, made, day.owedOf(made));
    if (!ticket.isViewingExistingOrder() || ticket.hasPendingLines())
        return std::nullopt;
    const qint64 orderId = ticket.appendOrderId;
    if (dueUnchecked().contains(orderId))
        return std::nullopt;
    qint64 owed = day.owedOf(orderId);
    if (ticket.hasLoadedBill()) {
        for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
            if (bill.id != ticket.loadedBillId)
                continue;
            // A share of a split says nothing of the whole order.
            if (bill.parentBillId > 0 || bill.items)
                return std::nullopt;
            // A party's open bill that took nothing yet is what Settle on any of its orders
            // asks; once it took money each order owes its own part.
            const bool untouched = bill.paidMinor == 0 && day.checkout->pendingOn(bill) == 0;
            if (bill.status == u"open" && bill.orderIds.size() > 1 && untouched)
                owed = std::max<qint64>(0, bill.totalMinor - bill.paidMinor);
        }
    }
    return dueDiffers(day, *till, orderId, owed);
}

// A draft becomes at most one order, and the kitchen cooks no dish more often than staff added.
std::optional<Broken> checkOneOrderPerDraft(const MoneyDay &day)
{
    const qsizetype made = day.dining->createdOrderIds().size();
    if (made > day.drafts)
        return Broken{QStringLiteral("a draft became two orders"),
                      QStringLiteral("%1 orders made of %2 drafts").arg(made).arg(day.drafts)};
    int cooked = 0;
    const QList<DemoRestaurant::PrintJob> jobs = day.restaurant->printJobs();
    // What the guests ordered themselves is cooked once the restaurant takes it: not staff's.
    QStringList guests;
    for (const qint64 id : day.guestOrders)
        guests.append(label(day, id));
    for (qsizetype i = day.jobsBefore; i < jobs.size(); ++i) {
        if (jobs.at(i).jobType != u"kitchen_ticket"
            || guests.contains(jobs.at(i).payload.value("display_number_text").toString()))
            continue;
        for (const QJsonValue &dish : jobs.at(i).payload.value("items").toArray()) {
            if (dish.isObject() && !dish.toObject().contains("parent_order_item_id"))
                cooked += dish.toObject().value("quantity").toInt(1);
        }
    }
    if (cooked > day.tappedUnits)
        return Broken { QStringLiteral("the kitchen got a line twice"),
            QStringLiteral("%1 dishes cooked, %2 added").arg(cooked).arg(day.tappedUnits) };
    return std::nullopt;
}

// Every dish staff added reached its order once, or is still on a ticket, or staff took it off;
// a line shown unsent is not a dish its order already has, save lines whose send is in doubt
// (they went, no answer told) or that a remembered draft keeps beside the order it became.
std::optional<Broken> checkLinesOnce(MoneyDay &day)
{
    const int sent = day.sentUnits();
    int shown = 0;
    int doubtful = 0;
    QStringList tickets;
    for (Till &till : day.tills) {
        const int pending = pendingUnits(till.ticket());
        const CashierOrderSubmissionAttempt &attempt = till.cashier().orderSubmission().attempt();
        int went = attempt.createdOrder().id > 0 ? units(attempt.createdOrder().lines) : 0;
        if (attempt.unconfirmedCreate())
            went += units(attempt.unconfirmedCreate()->lines);
        if (attempt.unconfirmedAppend())
            went += units(attempt.unconfirmedAppend()->lines);
        shown += pending;
        // Lines on their way (an answer not back yet) may be on the order already.
        doubtful += till.ticket().submitting ? pending : std::min(pending, went);
        tickets.append(QStringLiteral("%1 shows %2 unsent (%3 in doubt)")
                           .arg(till.name).arg(pending).arg(std::min(pending, went)));
    }
    const QString detail = QStringLiteral("%1 dishes added, %2 on orders; %3")
                               .arg(day.tappedUnits)
                               .arg(sent)
                               .arg(tickets.join(QStringLiteral(", ")));
    // A session the service expired signs the till out, which drops its ticket as a lock does.
    const bool expired = std::any_of(std::begin(day.tills), std::end(day.tills),
                                     [](Till &till) { return !till.signedIn(); });
    if (sent + shown + day.droppedInDoubt < day.tappedUnits && expired) {
        day.tappedUnits = sent + shown;
        return std::nullopt;
    }
    if (sent + shown + day.droppedInDoubt < day.tappedUnits)
        return Broken{QStringLiteral("a dish staff added vanished"), detail};
    const bool sendHeld = std::any_of(day.held.begin(), day.held.end(), [](const auto &route) {
        return route.first == "POST"
            && (route.second == u"/v2/pos/orders" || route.second == u"/v2/pos/orders/*/items");
    });
    if (sent + shown > day.tappedUnits + doubtful && !sendHeld)
        return Broken{QStringLiteral("a dish shown unsent is on its order"), detail};
    return std::nullopt;
}

// A cash movement pressed once is recorded once.
std::optional<Broken> checkCashMovedOnce(const MoneyDay &day)
{
    const QList<QJsonObject> events = day.backoffice->drawerEvents();
    for (const Movement &movement : day.movements) {
        int recorded = 0;
        for (qsizetype i = day.drawerEventsBefore; i < events.size(); ++i)
            recorded += events.at(i).value("amount_minor").toInteger() == movement.amountMinor;
        if (recorded > 1)
            return Broken { QStringLiteral("a cash movement was recorded twice"),
                QStringLiteral("%1 %2 recorded %3 times")
                    .arg(movement.cashIn ? QStringLiteral("cash in") : QStringLiteral("cash out"),
                        money(movement.amountMinor))
                    .arg(recorded) };
    }
    return std::nullopt;
}

// The shares of a split are above 0 and add up to their bill; a split family's bills each ask
// something, and together no more than their orders still owed when the family was made.
std::optional<Broken> checkShares(const MoneyDay &day)
{
    for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
        if (bill.status == u"voided")
            continue;
        const QString where = QStringLiteral("%1 of %2").arg(bill.billNo,
                                                            groupLabels(day, bill.orderIds));
        if ((bill.parentBillId > 0 || bill.items) && bill.totalMinor <= 0)
            return Broken{QStringLiteral("a split share asks nothing"),
                          QStringLiteral("%1 asks %2").arg(where, money(bill.totalMinor)),
                          groupLabels(day, bill.orderIds)};
        if (bill.payers.isEmpty() || bill.splitMode == u"none")
            continue;
        qint64 sum = 0;
        for (const DemoCheckout::Payer &payer : bill.payers) {
            if (payer.amountMinor <= 0)
                return Broken{QStringLiteral("a split share asks nothing"),
                              QStringLiteral("%1's %2 asks %3")
                                  .arg(where, payer.label, money(payer.amountMinor)),
                              groupLabels(day, bill.orderIds)};
            sum += payer.amountMinor;
        }
        if (sum != bill.totalMinor)
            return Broken{QStringLiteral("split shares differ from their bill"),
                          QStringLiteral("%1 asks %2, its shares %3")
                              .arg(where, money(bill.totalMinor), money(sum)),
                          groupLabels(day, bill.orderIds)};
    }
    return std::nullopt;
}

// The X report a till read shows as the drawer's expected cash the opening, plus cash taken,
// less cash refunds completed, plus cash in, less cash out, by the demo's records.
std::optional<Broken> checkDrawer(MoneyDay &day)
{
    if (!day.xReportShown)
        return std::nullopt;
    const QString shown = *std::exchange(day.xReportShown, std::nullopt);
    const DrawerFigures now = drawerFigures(day);
    const qint64 expected =
        day.drawerAtStart + now.takenMinor - now.handedBackMinor + now.inMinor - now.outMinor;
    if (shown != money(expected))
        return Broken{QStringLiteral("the drawer's expected cash differs"),
                      QStringLiteral("the X report expects %1; opening %2 + taken %3 - refunded "
                                     "%4 + in %5 - out %6 = %7")
                          .arg(shown, money(day.drawerAtStart), money(now.takenMinor),
                               money(now.handedBackMinor), money(now.inMinor),
                               money(now.outMinor), money(expected))};
    return std::nullopt;
}

// A Settle of an order that owes, or that the ticket offered, is never refused for want of an
// open order.
std::optional<Broken> checkSettleTakesWhatIsOwed(MoneyDay &day)
{
    if (const qint64 orderId = std::exchange(day.settleRefused, 0); orderId > 0)
        return brokenFor(day, "Settle found no open order to bill", orderId);
    return std::nullopt;
}

// A void the manager approved was sent, or staff were told why not before they asked.
std::optional<Broken> checkApprovedVoidSent(MoneyDay &day)
{
    const QString dropped = std::exchange(day.approvedVoidDropped, QString());
    if (dropped.isEmpty())
        return std::nullopt;
    return Broken{QStringLiteral("an approved void was not sent"), dropped};
}

// What a role does not hold never reaches the service: every write the demo did was allowed.
std::optional<Broken> checkRolesHeld(const MoneyDay &day)
{
    struct Needs {
        const char *method;
        const char *pattern;
        QStringList rights; // any of them
        bool approvalServes;
    };
    static const QList<Needs> table{
        {"POST", "/v2/pos/orders", {"order.create"}, false},
        {"POST", "/v2/pos/orders/*/items", {"order.add_items", "order.update"}, false},
        {"POST", "/v2/pos/orders/*/items/*/gift", {"order.gift"}, false},
        {"POST", "/v2/pos/orders/*/discounts", {"order.discount"}, false},
        {"POST", "/v2/pos/orders/*/item-adjustments", {"order.void_item"}, true},
        {"PUT", "/v2/pos/orders/*/promotion-code", {"promotion.redeem"}, false},
        {"PUT", "/v2/pos/orders/*/membership", {"membership.assign"}, false},
        {"POST", "/v2/pos/payment-transactions", {"payment.create"}, false},
        // Splits, their undoing and refunds move money as a payment does; closing a shift
        // is the manager's.
        {"POST", "/v2/pos/settlement-bills/*/split-groups", {"payment.create"}, false},
        {"PUT", "/v2/pos/settlement-bills/*/payers", {"payment.create"}, false},
        {"POST", "/v2/pos/settlement-bills/*/merge", {"payment.create"}, false},
        {"POST", "/v2/pos/payment-refunds", {"payment.create"}, false},
        {"POST", "/v2/pos/payment-refunds/*/complete", {"payment.create"}, false},
        {"POST", "/v2/pos/orders/*/cancel-unpaid", {"order.create", "order.update"}, false},
        {"POST", "/v2/pos/orders/*/item-batches/*/accept", {"order.update", "order.create"}, false},
        {"POST", "/v2/pos/orders/*/item-batches/*/reject", {"order.update", "order.create"}, false},
        {"POST", "/v2/pos/shifts/*/close", {"cashier.shift.close", "pos.shift.close"}, false},
        // Cash in and out of the drawer; whole orders accepted or rejected; a table's session
        // moved; a paid party closed; a bank transfer confirmed or rejected.
        {"POST", "/v2/pos/cash-drawer-events", {"cash_drawer.update"}, true},
        {"POST", "/v2/pos/orders/*/accept", {"order.update", "order.create"}, false},
        {"POST", "/v2/pos/orders/*/reject", {"order.update", "order.create"}, false},
        {"POST", "/v2/pos/table-sessions/*/move-table", {"order.update", "order.create"}, false},
        {"POST", "/v2/pos/table-parties/*/complete-and-close", {"payment.create", "order.update"},
         false},
        {"POST", "/v2/pos/terminals/manual-transfer-requests/*/confirm", {"payment.create"}, false},
        {"POST", "/v2/pos/terminals/manual-transfer-requests/*/reject", {"payment.create"}, false},
    };
    for (const Answer &answer : day.answers) {
        if (answer.status < 200 || answer.status >= 300)
            continue;
        for (const Needs &needs : table) {
            if (answer.method != needs.method || !FakeCloud::matches(needs.pattern, answer.path))
                continue;
            const QStringList rights = day.restaurant->auth().staffPermissions(answer.staffNo);
            const bool held = std::any_of(needs.rights.begin(), needs.rights.end(),
                [&](const QString &right) { return rights.contains(right); });
            const bool approved = needs.approvalServes
                && !answer.body.value("approval_token").toString().isEmpty();
            if (!held && !approved)
                return Broken{QStringLiteral("a forbidden write reached the service"),
                              QStringLiteral("%1 %2 by %3")
                                  .arg(QString::fromLatin1(answer.method), answer.path,
                                       answer.staffNo)};
        }
    }
    return std::nullopt;
}

// A dish on an order keeps the price it was ordered at, whatever the menu says since; and a
// dish tapped at a till that read the changed menu is shown at the menu's price.
std::optional<Broken> checkPricesKept(MoneyDay &day)
{
    if (const QString shown = std::exchange(day.menuPriceShown, QString()); !shown.isEmpty())
        return Broken{QStringLiteral("a tapped dish is not at the menu's price"), shown};
    for (const qint64 id : judgedOrders(day)) {
        for (const QJsonValue &item : day.order(id).value("items").toArray()) {
            const qint64 itemId = item["id"].toInteger();
            const qint64 price = item["unit_price_minor"].toInteger();
            const auto seen = day.itemPrices.constFind(itemId);
            if (seen == day.itemPrices.constEnd())
                day.itemPrices.insert(itemId, price);
            else if (*seen != price)
                return brokenFor(day, "a dish on an order changed its price", id,
                                 QStringLiteral("%1 was %2, now %3")
                                     .arg(item["name"].toString(), money(*seen), money(price)));
        }
    }
    return std::nullopt;
}

// Settle that says a party's order is paid closed the party at the service, or told staff it
// stays open (a round waits, or the close failed).
std::optional<Broken> checkPartyCloseTold(MoneyDay &day)
{
    for (Till &till : day.tills) {
        if (!settleSaysDone(till) || till.settleDoneBefore)
            continue;
        const SettlementState &state = till.settle->controller().state();
        if (!state.order->supportsAutomaticTableClear())
            continue;
        const bool closed = day.order(state.order->id).value("status").toString() == u"completed";
        // The done view says what is left beside the method it was paid with.
        const bool told = state.partyLeftOpen
            && till.settle->doneTitle().contains(QLatin1Char('\n'));
        if (!closed && !told)
            return brokenFor(day, "a party left open untold", state.order->id,
                             QStringLiteral("till %1's Settle says \"%2\"")
                                 .arg(till.name, till.settle->doneTitle()));
    }
    return std::nullopt;
}

// A money write whose outcome a till does not know goes again there under its first key.
std::optional<Broken> checkKeysKept(MoneyDay &day)
{
    for (Till &till : day.tills) {
        if (till.till)
            day.keys.follow(till.session().terminalId, till.settle || till.split || till.refund,
                            till.cashier().sessionGeneration());
    }
    if (const QString broken = day.keys.takeBroken(); !broken.isEmpty())
        return Broken{QStringLiteral("a write in doubt went again under a new key"), broken};
    return std::nullopt;
}

// What the dishes of an order charge now: every dish and part still on it, a guests' round
// that waits for the restaurant left out.
qint64 dishesCharged(const QJsonObject &record)
{
    qint64 sum = 0;
    for (const QJsonValue &item : record.value("items").toArray()) {
        const QString status = item["status"].toString();
        if (!closes(status) && status != u"pending_acceptance")
            sum += item["total_minor"].toInteger();
    }
    return sum;
}

// A percentage discount of the whole order takes its rate of what the order charged when it
// came: its dishes (a waiting round, voids and gifts out) with its other discounts. The welcome
// code takes its ten percent of the dishes charged, never more.
std::optional<Broken> checkRatesTaken(MoneyDay &day)
{
    for (const auto &[before, after] : std::exchange(day.rateWrites, {})) {
        const QJsonArray linesBefore = before.value("price_lines").toArray();
        qint64 charged = dishesCharged(before);
        for (const QJsonValue &line : linesBefore)
            charged += line["amount_minor"].toInteger();
        for (const QJsonValue &line : after.value("price_lines").toArray()) {
            if (linesBefore.contains(line) || line["order_item_id"].toInteger() > 0)
                continue;
            const bool code = line["metadata"]["promotion_type"].toString() == u"code";
            const qint64 rate = code ? 1000 : line["rate_basis_points"].toInteger();
            if (rate <= 0)
                continue;
            const qint64 base = code ? dishesCharged(before) : std::max<qint64>(0, charged);
            const qint64 share = (base * rate + 5000) / 10000;
            const qint64 taken = -line["amount_minor"].toInteger();
            if (code ? taken <= share : taken == share)
                continue;
            return brokenFor(day, "a rate took other than its share", after.value("id").toInteger(),
                             QStringLiteral("\"%1\" takes %2; %3% of %4 is %5")
                                 .arg(line["label"].toString(), money(taken))
                                 .arg(rate / 100.0)
                                 .arg(money(base), money(share)));
        }
    }
    return std::nullopt;
}

// The open bills of the same orders (a bill and the bills split from it) together ask no more
// than those orders still owe; a bill whose orders are all closed takes nothing.
std::optional<Broken> checkBillsAskWhatIsOwed(const MoneyDay &day)
{
    QMap<QList<qint64>, qint64> asked;
    for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
        QList<qint64> orders = bill.orderIds;
        std::sort(orders.begin(), orders.end());
        if (bill.status == u"open")
            asked[orders] += std::max<qint64>(0, bill.totalMinor - bill.paidMinor);
    }
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        qint64 owed = 0;
        bool open = false;
        for (const qint64 id : it.key()) {
            owed += day.owedOf(id);
            open = open || !closes(day.order(id).value("status").toString());
        }
        if (open && it.value() > owed)
            return brokenFor(day, "open bills ask more than their orders owe", it.key().first(),
                             QStringLiteral("they ask %1, the orders owe %2")
                                 .arg(money(it.value()), money(owed)));
    }
    return std::nullopt;
}

// The items a bill lists add up to what it asks: an open bill that took nothing yet lists what
// its orders owe, and the bills of a split by item list together what the split bill asked
// (each group's cents of rounding kept by the first).
std::optional<Broken> checkBillItemsAddUp(const MoneyDay &day)
{
    const auto itemsOf = [&day](const DemoCheckout::Bill &bill, int *count) {
        qint64 sum = 0;
        for (const QJsonValue &item : day.checkout->billRecord(bill.id).value("items").toArray()) {
            sum += item["amount_minor"].toInteger();
            ++*count;
        }
        return sum;
    };
    const QList<DemoCheckout::Bill> bills = day.checkout->bills();
    for (const DemoCheckout::Bill &bill : bills) {
        if (bill.status == u"voided" || bill.parentBillId > 0)
            continue;
        const QString where = QStringLiteral("%1 of %2").arg(bill.billNo,
                                                            groupLabels(day, bill.orderIds));
        int count = 0;
        if (!bill.items) {
            if (bill.status != u"open" || bill.paidMinor > 0 || day.checkout->pendingOn(bill) > 0)
                continue;
            const qint64 listed = itemsOf(bill, &count);
            if (listed != bill.totalMinor)
                return Broken{QStringLiteral("a bill's items differ from what it asks"),
                              QStringLiteral("%1 asks %2, its items come to %3")
                                  .arg(where, money(bill.totalMinor), money(listed)),
                              groupLabels(day, bill.orderIds)};
            continue;
        }
        qint64 listed = itemsOf(bill, &count);
        qint64 asked = bill.totalMinor;
        for (const DemoCheckout::Bill &child : bills) {
            if (child.parentBillId == bill.id && child.status != u"voided") {
                listed += itemsOf(child, &count);
                asked += child.totalMinor;
            }
        }
        if (asked < listed || asked - listed >= std::max(count, 1))
            return Broken{QStringLiteral("a bill's items differ from what it asks"),
                          QStringLiteral("%1 and its split ask %2, their items come to %3")
                              .arg(where, money(asked), money(listed)),
                          groupLabels(day, bill.orderIds)};
    }
    return std::nullopt;
}

// The manager's close and open in the day went as the records say.
std::optional<Broken> checkShiftChange(MoneyDay &day)
{
    const auto [invariant, detail] = std::exchange(day.shiftTrouble, {});
    if (invariant.isEmpty())
        return std::nullopt;
    return Broken{invariant, detail};
}

std::optional<Broken> checkStep(MoneyDay &day)
{
    // A refund a dialog made in this step, by its retry too, is its order's.
    for (Till &till : day.tills) {
        if (till.refund)
            day.attributeRefunds(till.refundOrderId);
    }
    for (auto check : {checkNothingHeldBeyondCost, checkClosedOrdersOweNothing,
                       checkOneOrderPerDraft, checkCashMovedOnce, checkRolesHeld, checkShares,
                       checkBillsAskWhatIsOwed, checkBillItemsAddUp, checkPartsAddUp}) {
        if (auto broken = check(day))
            return broken;
    }
    for (auto check : {checkClaims, checkNoMoneyWriteRefused, checkShiftChange, checkLinesOnce,
                       checkPaidMeansPaid,
                       checkDrawer,
                       checkSettleTakesWhatIsOwed, checkApprovedVoidSent, checkPricesKept,
                       checkPartyCloseTold, checkKeysKept, checkRatesTaken}) {
        if (auto broken = check(day))
            return broken;
    }
    return checkDueAfterRead(day);
}

} // namespace
