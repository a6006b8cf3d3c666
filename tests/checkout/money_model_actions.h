#pragma once

// The money model's actions: what staff, guests, providers and the network do, one table.

#include "checkout/money_model_checks.h"

namespace {

// ---- Helpers of the actions ---------------------------------------------------------------

// A dish a tap adds without choices, among the first few of the menu.
std::optional<MenuItem> plainDish(const CashierState &ticket, Rng &rng)
{
    QList<MenuItem> dishes;
    for (const MenuItem &item : ticket.items) {
        if (!item.soldOut && !item.hasConfiguration() && dishes.size() < 5)
            dishes.append(item);
    }
    if (dishes.isEmpty())
        return std::nullopt;
    return rng.pick(dishes);
}

// What a dish costs on the menu now, as the service's menus answer has it.
qint64 menuPriceOf(const MoneyDay &day, qint64 menuItemId)
{
    const QJsonValue changed = day.dining->dishChanges(DemoRestaurant::harbourRestaurantId)
                                   .value(QString::number(menuItemId))["unit_price_minor"];
    if (changed.isDouble())
        return changed.toInteger();
    const QJsonObject menus = DemoCatalog::menus(DemoRestaurant::harbourRestaurantId,
        QStringLiteral("en"), QStringLiteral("dine_in"), 0, QString());
    for (const QJsonValue &menu : menus.value("items").toArray()) {
        for (const QJsonValue &category : menu["categories"].toArray()) {
            for (const QJsonValue &dish : category["items"].toArray()) {
                if (dish["menu_item_id"].toInteger() == menuItemId)
                    return dish["unit_price_minor"].toInteger();
            }
        }
    }
    return -1;
}

// A tap on a dish: what it adds to the ticket counts as added by staff, and a tap on an empty
// ticket begins a draft. A new line of a till that read the menu since it last changed carries
// the menu's price.
bool tapDish(MoneyDay &day, Till &till, Rng &rng)
{
    const std::optional<MenuItem> dish = plainDish(till.ticket(), rng);
    if (!dish)
        return false;
    const bool beginsDraft = !till.ticket().hasLoadedOrder() && !till.ticket().hasPendingLines();
    const int before = pendingUnits(till.ticket());
    const qsizetype linesBefore = till.ticket().lines.size();
    till.cashier().addItemWithConfiguration(*dish, {});
    const int added = pendingUnits(till.ticket()) - before;
    day.tappedUnits += added;
    if (beginsDraft && added > 0)
        ++day.drafts;
    if (day.menuChanges > 0 && till.menuSeen == day.menuChanges
        && till.ticket().lines.size() > linesBefore) {
        const TicketLine &line = till.ticket().lines.last();
        const qint64 price = menuPriceOf(day, line.menuItemId);
        if (line.unitPriceMinor != price)
            day.menuPriceShown = QStringLiteral("till %1 added %2 at %3, the menu says %4")
                                     .arg(till.name, line.name, money(line.unitPriceMinor),
                                          money(price));
    }
    return true;
}

FiscalRecipientSelection finalConsumer()
{
    return {true, std::nullopt};
}

QCoro::Task<FiscalRecipientSelection> noInvoice(std::optional<CheckoutFiscalRecipient>, QString,
                                                CheckoutFiscalPolicy)
{
    co_return finalConsumer();
}

std::optional<DiningTable> tableOfOrder(const Till &till, const QJsonObject &order)
{
    const qint64 tableId = order.value("table_id").toInteger();
    for (const DiningTable &table : till.ticket().tables) {
        if (tableId > 0 && table.tableId == tableId)
            return table;
    }
    return std::nullopt;
}

// Chooses a payment method the way a cashier taps its card: cash, card or QR.
std::optional<int> methodIndex(const QList<CheckoutPaymentMethod> &methods, qint64 methodId)
{
    for (qsizetype i = 0; i < methods.size(); ++i) {
        if (methods.at(i).id == methodId)
            return int(i);
    }
    return std::nullopt;
}

qint64 chooseMethod(Rng &rng)
{
    const int roll = rng.below(100);
    return roll < 45 ? DemoBackoffice::cashMethodId
        : roll < 75  ? DemoBackoffice::cardMethodId
                     : DemoBackoffice::qrMethodId;
}

// What the provider and the network do to the payment about to be sent.
struct PaymentWeather {
    bool held = false; // the card provider answers "pending"
    bool lost = false; // the answer never arrives
};

PaymentWeather paymentWeather(MoneyDay &day, Rng &rng, qint64 methodId)
{
    PaymentWeather weather{methodId == DemoBackoffice::cardMethodId && rng.chance(30),
                           rng.chance(15)};
    day.checkout->setHoldPaymentsPending(weather.held);
    if (weather.lost)
        day.cloud().dropAnswers("POST", QStringLiteral("/v2/pos/payment-transactions"), 1);
    return weather;
}

void clearWeather(MoneyDay &day)
{
    day.checkout->setHoldPaymentsPending(false);
    day.cloud().stopDroppingAnswers("POST", QStringLiteral("/v2/pos/payment-transactions"));
}

QString cashText(qint64 dueMinor, Rng &rng)
{
    // The exact amount, or a round note above it.
    qint64 received = dueMinor;
    if (rng.chance(35))
        received = (dueMinor / 1000 + 1 + rng.below(3)) * 1000;
    return formatCashTenderInput(received, QStringLiteral("EUR"));
}

// ---- The actions --------------------------------------------------------------------------------
// Each returns false when it found nothing to do; the step is then not taken.

// The till's ticket can take an order in: no dialog over it, nothing unsent, nothing going.
bool mayLoad(Till &till)
{
    return !till.dialogOpen() && !till.ticket().submitting && !till.ticket().hasPendingLines();
}

// The open orders the day played with (not completed, not closed), those `also` allows.
QList<qint64> openPlayedOrders(const MoneyDay &day,
                               const std::function<bool(const QJsonObject &)> &also = {})
{
    QList<qint64> open;
    for (const qint64 id : day.playedOrders()) {
        const QJsonObject record = day.order(id);
        if (!closes(record.value("status").toString())
            && record.value("status").toString() != u"completed" && (!also || also(record)))
            open.append(id);
    }
    return open;
}

QCoro::Task<> loadIntoTicket(MoneyDay &day, Till &till, qint64 id)
{
    const QJsonObject record = day.order(id);
    day.act(till);
    day.touched.insert(id);
    co_await till.cashier().memberAndBill().loadOrderIntoTicket(
        id, record.value("display_number_text").toString(), tableOfOrder(till, record));
    day.freshRead = true;
}

// Staff open an order into the ticket: from the table board, the open bills or the Orders tab.
QCoro::Task<bool> actLoad(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!mayLoad(till))
        co_return false;
    const QList<qint64> open = openPlayedOrders(day);
    if (open.isEmpty())
        co_return false;
    co_await loadIntoTicket(day, till, rng.pick(open));
    co_return true;
}

// A new ticket: takeaway, or dine-in at a free table, with a dish or two.
QCoro::Task<bool> actDraft(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting || till.ticket().hasPendingLines())
        co_return false;
    QList<DiningTable> free;
    for (const DiningTable &table : till.ticket().tables) {
        if (table.sessionId == 0 && table.canStartNewTicket())
            free.append(table);
    }
    if (till.ticket().hasLoadedOrder() && free.isEmpty())
        co_return false;
    day.act(till);
    if (till.ticket().hasLoadedOrder() || (rng.chance(40) && !free.isEmpty())) {
        co_await till.cashier().orderContext().selectTable(rng.pick(free), std::nullopt);
    } else {
        till.cashier().orderContext().setOrderType(QStringLiteral("takeaway"));
    }
    if (!day.settle() || till.ticket().catalogStatus != CatalogStatus::ready)
        co_return true;
    for (int dishes = 1 + rng.below(2); dishes > 0; --dishes)
        tapDish(day, till, rng);
    co_return true;
}

// One more dish: on the draft, or added to the loaded order (append), or a new order for the
// same table when the loaded one takes nothing more.
QCoro::Task<bool> actTap(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting
        || (!ticket.hasLoadedOrder() && !ticket.hasPendingLines()))
        co_return false;
    const bool continues = ticket.isViewingExistingOrder() && !ticket.hasPendingLines();
    const OrderContinuation continuation = ticket.orderContinuation();
    if (continues
        && (continuation == OrderContinuation::blocked
            || (continuation == OrderContinuation::append
                && !till.cashier().memberAndBill().mayAddItems())))
        co_return false;
    day.act(till);
    if (continues) {
        if (continuation == OrderContinuation::append) {
            const bool prepared
                = co_await till.cashier().orderContinuation().prepareOrderContinuation(
                    continuation);
            if (!prepared)
                co_return true;
            till.cashier().memberAndBill().enterAppendMode();
        } else {
            const bool started
                = co_await till.cashier().orderContinuation().startNewOrderOnSameTable();
            if (!started)
                co_return true;
        }
    }
    tapDish(day, till, rng);
    co_return true;
}

// A dish of the unsent lines taken off, or one unit less.
QCoro::Task<bool> actUntap(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const QList<TicketLine> pending = till.ticket().pendingLines();
    if (till.dialogOpen() || till.ticket().submitting || pending.isEmpty())
        co_return false;
    day.act(till);
    const TicketLine line = rng.pick(pending);
    const int before = pendingUnits(till.ticket());
    if (rng.chance(50))
        till.cashier().decrementLine(line.id);
    else
        till.cashier().removeLine(line.id);
    day.tappedUnits += pendingUnits(till.ticket()) - before;
    co_return true;
}

// Submit: the draft becomes an order, or the additions go to the loaded order.
QCoro::Task<bool> actSubmit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || !till.ticket().canSubmit())
        co_return false;
    day.act(till);
    const qint64 loaded = till.ticket().appendOrderId;
    co_await till.cashier().orderSubmission().submitOrder(day.approval(till, rng));
    if (loaded > 0)
        day.touched.insert(loaded);
    day.freshRead = true;
    co_return true;
}

// The adjustment form filled as staff chose, for the line as the order has it now.
QCoro::Task<std::optional<OrderItemAdjustmentRequest>>
filledAdjustmentForm(OrderItemAdjustmentRequest request, OrderItemAdjustmentDialogInput input)
{
    if (input.line.quantity <= 1)
        request.action = OrderItemAdjustmentAction::voidItem;
    request.quantityDelta
        = request.action == OrderItemAdjustmentAction::voidItem ? input.line.quantity : 1;
    co_return request;
}

// The manager asked at the till; what she gave is kept for the checks.
QCoro::Task<std::optional<QString>> askApproval(MoneyDay &day, Till &till,
                                                ManagerApprovalPrompt prompt, bool grant,
                                                QString &token)
{
    QCoro::Task<std::optional<QString>> asking = day.askManager(till, std::move(prompt), grant);
    const std::optional<QString> approved = co_await std::move(asking);
    token = approved.value_or(QString());
    co_return approved;
}

// A sent line voided or reduced by one, with the manager's approval where the role needs it.
QCoro::Task<bool> actVoid(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting || !ticket.isViewingExistingOrder()
        || ticket.hasPendingLines() || loadedOrderItemsFinanciallyLocked(ticket))
        co_return false;
    const QList<TicketLine> sent = ticket.submittedLines();
    if (sent.isEmpty())
        co_return false;
    day.act(till);
    const TicketLine line = rng.pick(sent);
    OrderItemAdjustmentRequest request;
    request.action = line.quantity > 1 && rng.chance(60) ? OrderItemAdjustmentAction::reduceQuantity
                                                         : OrderItemAdjustmentAction::voidItem;
    request.reason = OrderItemAdjustmentReason::customerCancel;
    request.reasonText = QStringLiteral("Guest changed their mind");
    const qint64 orderId = ticket.appendOrderId;
    day.touched.insert(orderId);
    // The minus sign's own flow: staff fill its form as chosen, and the manager comes when asked.
    QString token;
    bool lockedBefore = false;
    OrderItemAdjustmentPrompts prompts;
    prompts.blocked = [](QString, bool) -> QCoro::Task<> { co_return; };
    prompts.form = [request](OrderItemAdjustmentDialogInput input) {
        return filledAdjustmentForm(request, std::move(input));
    };
    prompts.approval = [&](ManagerApprovalPrompt prompt) {
        // What the service's record said of the order's price when she was asked.
        lockedBefore = DemoBackoffice::priceLocked(day.order(orderId));
        return askApproval(day, till, std::move(prompt), rng.chance(85), token);
    };
    const int sentBefore = day.adjustmentsSent;
    QCoro::Task<> flow = adjustSubmittedTicketLine(std::move(prompts), &till.cashier(), line.id);
    co_await std::move(flow);
    day.freshRead = true;
    // The manager was asked and approved: the void goes, or the form's end says why it did not;
    // a price lock that stood before she was asked is read before she is.
    if (!token.isEmpty() && day.adjustmentsSent == sentBefore && !day.servedStale
        && (lockedBefore || till.ticket().submitError.isEmpty()))
        day.approvedVoidDropped = QStringLiteral("%1 on %2, the ticket then says \"%3\"")
                                      .arg(line.name, label(day, orderId),
                                           till.ticket().submitError.left(80));
    co_return true;
}

// Ten percent as the benefits dialog's Order tab works it out: of what the ticket comes to, less
// a valid promotion's discount.
qint64 tenPercentOff(const CashierState &ticket)
{
    const qint64 promotion = ticket.promotionPreviewStatus == CashierPromotionPreviewStatus::valid
        ? ticket.promotionPreviewDiscountMinor
        : 0;
    return percentageDiscountMinor(std::max<qint64>(0, ticket.billableMinor() - promotion), 1000);
}

// A price benefit: an order or line discount, a gift, the promotion code or the member's coupon,
// on the draft or on the loaded order, as far as the role and the order's price allow.
QCoro::Task<bool> actBenefit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting)
        co_return false;
    const CashierBenefitsCapabilities may = cashierBenefitsCapabilities(till.session(), ticket);
    const bool loaded = ticket.isViewingExistingOrder();
    if (!loaded && !ticket.hasDraftOnlyTicket())
        co_return false;
    QStringList kinds;
    if (may.canEditDiscount)
        kinds << "order discount" << "line discount";
    if (may.canEditGift)
        kinds << "gift";
    if (may.canEditPromotion)
        kinds << "code";
    if (!loaded && till.session().permissions.contains(QLatin1String("membership.assign")))
        kinds << "member";
    if (kinds.isEmpty())
        co_return false;
    day.act(till);
    const QString kind = rng.pick(kinds);
    const QList<TicketLine> lines = loaded ? ticket.submittedLines() : ticket.pendingLines();
    if (!lines.isEmpty())
        till.cashier().selectLine(rng.pick(lines).id);
    const qint64 amount = 100 * (1 + rng.below(6));
    const QString reason = QStringLiteral("Regular guest");
    CashierLoadedOrderBenefitsState &benefits = till.cashier().loadedOrderBenefits();
    if (loaded) {
        const qint64 orderId = ticket.appendOrderId;
        const qsizetype answeredBefore = day.answers.size();
        day.touched.insert(orderId);
        if (kind == u"order discount") {
            const bool rate = rng.chance(30);
            co_await benefits.applyLoadedOrderDiscount(rate ? tenPercentOff(ticket) : amount,
                rate ? QStringLiteral("percentage") : QStringLiteral("fixed"), rate ? 1000 : 0,
                reason, day.approval(till, rng));
        } else if (kind == u"line discount") {
            co_await benefits.applyLoadedOrderItemDiscount(amount, reason, day.approval(till, rng));
        } else if (kind == u"gift") {
            co_await benefits.applyLoadedOrderItemGift(reason, QStringLiteral("loyal_customer"),
                                                       day.approval(till, rng));
        } else {
            co_await benefits.validateAndApplyLoadedOrderPromotionCode(
                QString::fromLatin1(DemoBenefits::welcomeCode));
        }
        // A manager who declines stops the change before the order is read.
        day.freshRead = day.readOrderSince(answeredBefore, orderId);
        co_return true;
    }
    if (kind == u"order discount") {
        till.cashier().applyBillAdjustment(amount, QStringLiteral("fixed"), 0, reason);
    } else if (kind == u"line discount") {
        till.cashier().applySelectedLineDiscount(amount, reason);
    } else if (kind == u"gift") {
        till.cashier().applySelectedLineGift(reason, QStringLiteral("loyal_customer"));
    } else if (kind == u"code") {
        co_await till.cashier().benefits().validateAndApplyPromotionCode(
            QString::fromLatin1(DemoBenefits::welcomeCode));
    } else {
        till.cashier().memberAndBill().selectMember(DemoBenefits::regularMemberId,
            QStringLiteral("M-000501"), QStringLiteral("Lena Fischer"), QStringLiteral("gold"), 320,
            DemoBenefits::fiveOffCouponId, QStringLiteral("€5.00 off"), QStringLiteral("FIVE"));
    }
    co_return true;
}

// The loaded order's ticket shows a benefit staff could take off.
bool hasBenefitOn(Till &till)
{
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting || !ticket.isViewingExistingOrder()
        || ticket.hasPendingLines())
        return false;
    const QList<TicketLine> sent = ticket.submittedLines();
    return ticket.billAdjustmentMinor > 0 || ticket.hasPromotionCode()
        || std::any_of(sent.begin(), sent.end(), [](const TicketLine &line) {
               return line.isGift || line.discountMinor > 0;
           });
}

// A benefit taken off the loaded order: its discount, a line's discount or gift, or its code. With
// none on either till's ticket, staff first open an order that has one.
QCoro::Task<bool> actBenefitOff(MoneyDay &day, Rng &rng)
{
    Till *at = day.pickTillWhere(rng, hasBenefitOn);
    if (!at) {
        at = day.pickTillWhere(rng, mayLoad);
        const QList<qint64> priced = openPlayedOrders(day, [](const QJsonObject &record) {
            return !record.value("adjustments").toArray().isEmpty()
                || !record.value("price_lines").toArray().isEmpty();
        });
        if (!at || priced.isEmpty())
            co_return false;
        co_await loadIntoTicket(day, *at, rng.pick(priced));
        if (!hasBenefitOn(*at))
            co_return true;
    }
    Till &till = *at;
    const CashierState &ticket = till.ticket();
    // What the benefits dialog offers this staff member to take off.
    const CashierBenefitsCapabilities may = cashierBenefitsCapabilities(till.session(), ticket);
    QStringList kinds;
    if (ticket.billAdjustmentMinor > 0 && may.canEditDiscount)
        kinds << "order discount";
    if (ticket.hasPromotionCode() && may.canEditPromotion)
        kinds << "code";
    QList<TicketLine> discounted;
    QList<TicketLine> gifted;
    for (const TicketLine &line : ticket.submittedLines()) {
        if (line.isGift)
            gifted.append(line);
        else if (line.discountMinor > 0)
            discounted.append(line);
    }
    if (!discounted.isEmpty() && may.canEditDiscount)
        kinds << "line discount";
    if (!gifted.isEmpty() && may.canEditGift)
        kinds << "gift";
    if (kinds.isEmpty())
        co_return false;
    day.act(till);
    const qint64 orderId = ticket.appendOrderId;
    const qsizetype answeredBefore = day.answers.size();
    day.touched.insert(orderId);
    const QString kind = rng.pick(kinds);
    CashierLoadedOrderBenefitsState &benefits = till.cashier().loadedOrderBenefits();
    if (kind == u"order discount") {
        co_await benefits.clearLoadedOrderDiscount();
    } else if (kind == u"code") {
        co_await benefits.clearLoadedOrderPromotionCode();
    } else if (kind == u"line discount") {
        till.cashier().selectLine(rng.pick(discounted).id);
        co_await benefits.clearLoadedOrderItemDiscount();
    } else {
        till.cashier().selectLine(rng.pick(gifted).id);
        co_await benefits.clearLoadedOrderItemGift();
    }
    day.freshRead = day.readOrderSince(answeredBefore, orderId);
    co_return true;
}

// The loaded order's member set, changed to another or taken off; a change or removal is the
// manager's call, and a coupon already redeemed is voided with the cashier's consent.
QCoro::Task<bool> actMember(MoneyDay &day, Rng &rng)
{
    const auto mayAssign = [](Till &till) {
        return till.session().permissions.contains(QLatin1String("membership.assign"));
    };
    Till *at = day.pickTillWhere(rng, [&mayAssign](Till &till) {
        const CashierState &ticket = till.ticket();
        return mayAssign(till) && !till.dialogOpen() && !ticket.submitting
            && ticket.isViewingExistingOrder() && !ticket.hasPendingLines();
    });
    // With no order open at a till that may, staff open one first.
    if (!at) {
        at = day.pickTillWhere(rng, [&mayAssign](Till &till) {
            return mayAssign(till) && mayLoad(till);
        });
        const QList<qint64> open = openPlayedOrders(day);
        if (!at || open.isEmpty())
            co_return false;
        co_await loadIntoTicket(day, *at, rng.pick(open));
        if (!at->ticket().isViewingExistingOrder() || at->ticket().hasPendingLines())
            co_return true;
    }
    Till &till = *at;
    const CashierState &ticket = till.ticket();
    QList<qint64> choices{DemoBenefits::regularMemberId, DemoBenefits::otherMemberId, 0};
    choices.removeAll(ticket.memberId);
    day.act(till);
    const qint64 orderId = ticket.appendOrderId;
    const qsizetype answeredBefore = day.answers.size();
    day.touched.insert(orderId);
    const qint64 member = rng.pick(choices);
    const bool grant = rng.chance(85);
    const auto confirm = [](QList<qint64>) -> QCoro::Task<bool> { co_return true; };
    const auto approve = [&day, &till, orderId, grant](qint64, qint64)
        -> QCoro::Task<std::optional<QString>> {
        ManagerApprovalPrompt prompt;
        prompt.approvalType = QStringLiteral("membership_change");
        prompt.reason = QStringLiteral("Member change");
        prompt.targetId = orderId;
        prompt.targetType = QStringLiteral("order");
        prompt.title = QStringLiteral("Change the order's member");
        return day.askManager(till, prompt, grant);
    };
    co_await till.cashier().loadedOrderBenefits().updateLoadedOrderMember(confirm, 0, member,
                                                                         approve);
    day.freshRead = day.readOrderSince(answeredBefore, orderId);
    co_return true;
}

// The back office changes a dish staff tap often (its price, its name or both), and a till
// reads its menu again as the change's realtime notice has it do. Dishes already on orders
// keep their price; what is tapped there from now on costs the new one.
QCoro::Task<bool> actMenu(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const std::optional<MenuItem> dish = plainDish(till.ticket(), rng);
    if (!dish || till.ticket().submitting)
        co_return false;
    const qint64 now = menuPriceOf(day, dish->menuItemId);
    const int kind = rng.below(3); // the price, the name, or both
    std::optional<qint64> price;
    if (kind != 1)
        price = std::max<qint64>(100, now + QList<qint64>{-250, -100, 120, 300}.at(rng.below(4)));
    const QString name = kind != 0 ? QStringLiteral("%1 (%2)").arg(dish->name.section(
                                                                     QStringLiteral(" ("), 0, 0))
                                         .arg(day.menuChanges + 1)
                                   : QString();
    if (!day.dining->changeDish(DemoRestaurant::harbourRestaurantId, dish->menuItemId, price,
                                name))
        co_return false;
    ++day.menuChanges;
    day.act(till);
    till.scope().read(posRealtimeCashierProvider).loadCatalog(true);
    if (day.settle() && till.ticket().catalogStatus == CatalogStatus::ready)
        till.menuSeen = day.menuChanges;
    day.note = QStringLiteral("%1 now %2%3, till %4 reads the menu")
                   .arg(dish->name, price ? money(*price) : money(now),
                        name.isEmpty() ? QString() : QStringLiteral(" as ") + name, till.name);
    co_return true;
}

// Staff switch the till's language: dish names change, what went to the service does not.
QCoro::Task<bool> actLanguage(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.ticket().submitting)
        co_return false;
    day.act(till);
    const QStringList languages{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("zh")};
    const QString code = languages.at(rng.below(int(languages.size())));
    co_await till.cashier().setLanguage(code);
    co_return true;
}

} // namespace
