#include "demo/demo_checkout.h"

#include "core/json_readers.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace quorvale::test {

namespace {

FakeReply refused(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

qint64 idInPath(const QString &path, int segment)
{
    return json::intValue(path.section(QLatin1Char('/'), segment, segment)).value_or(0);
}

// An order's items, one of each, numbered from the order's id.
QJsonArray orderItemsJson(qint64 orderId, const QList<std::pair<QString, qint64>> &lines)
{
    QJsonArray items;
    qint64 itemId = orderId * 10;
    for (const auto &[name, amountMinor] : lines) {
        items.append(QJsonObject{{"id", ++itemId},
                                 {"name", name},
                                 {"quantity", 1},
                                 {"total_minor", amountMinor},
                                 {"status", "active"}});
    }
    return items;
}

} // namespace

DemoCheckout::DemoCheckout(DemoRestaurant &restaurant)
    : QObject(&restaurant), m_restaurant(restaurant)
{
    // Each with what was paid for, as the order list's detail shows it.
    m_orders = {
        {paidOrderId, QStringLiteral("A-101"),
         {{cardPaymentId, QStringLiteral("PAY-7001"), QStringLiteral("card"), 2450, 0, 0},
          {cashPaymentId, QStringLiteral("PAY-7002"), QStringLiteral("cash"), 1200, 0, 0}},
         {{QStringLiteral("Beef noodle soup"), 1290},
          {QStringLiteral("Pork dumplings (6)"), 840},
          {QStringLiteral("Jasmine tea (pot)"), 900},
          {QStringLiteral("Sesame balls"), 410},
          {QStringLiteral("Steamed rice"), 210}}},
        {reservedOrderId, QStringLiteral("A-102"),
         {{7003, QStringLiteral("PAY-7003"), QStringLiteral("card"), 1250, 0, 250}},
         {{QStringLiteral("Roast duck rice"), 1250}}},
        {refundedOrderId, QStringLiteral("A-103"),
         {{7004, QStringLiteral("PAY-7004"), QStringLiteral("card"), 900, 900, 900}},
         {{QStringLiteral("Jasmine tea (pot)"), 900}}},
    };
    seedOpenOrders();
    seedSplitBills();
    const auto bind = [this](FakeReply (DemoCheckout::*handler)(const RecordedRequest &, QString &)) {
        return [this, handler](const RecordedRequest &request, QString &note) {
            if (!signedIn(request))
                return refused(401, "UNAUTHORIZED", "Sign in again.");
            return (this->*handler)(request, note);
        };
    };
    // By their exact paths, so that the back office's orders stay its own.
    for (const Order &order : std::as_const(m_orders))
        m_restaurant.route("GET", QStringLiteral("/v2/pos/orders/%1").arg(order.id),
                           bind(&DemoCheckout::getOrder));
    for (const OpenOrder &order : std::as_const(m_openOrders)) {
        m_restaurant.route("GET", QStringLiteral("/v2/pos/orders/%1").arg(order.id),
                           bind(&DemoCheckout::getOpenOrder));
    }
    m_restaurant.route("POST", QStringLiteral("/v2/pos/orders/*/payment-confirmation-print"),
                       bind(&DemoCheckout::paymentConfirmationPrint));
    m_restaurant.route("GET", QStringLiteral("/v2/pos/fiscal-policy"),
                       bind(&DemoCheckout::fiscalPolicy));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/settlement-bills"),
                       bind(&DemoCheckout::createBill));
    m_restaurant.route("GET", QStringLiteral("/v2/pos/settlement-bills/*"),
                       bind(&DemoCheckout::getBill));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-transactions"),
                       bind(&DemoCheckout::createPayment));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/table-parties/*/complete-and-close"),
                       bind(&DemoCheckout::completeAndCloseParty));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-refunds"),
                   bind(&DemoCheckout::createRefund));
    m_restaurant.route("PUT", QStringLiteral("/v2/pos/settlement-bills/*/payers"),
                       bind(&DemoCheckout::replacePayers));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/settlement-bills/*/merge"),
                       bind(&DemoCheckout::mergeBills));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/settlement-bills/*/split-groups"),
                       bind(&DemoCheckout::splitGroups));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-refunds/*/complete"),
                   bind(&DemoCheckout::completeRefund));
}

bool DemoCheckout::signedIn(const RecordedRequest &request)
{
    return m_restaurant.caller(request).staff != nullptr;
}

const DemoCheckout::Order *DemoCheckout::order(qint64 id) const
{
    for (const Order &order : m_orders) {
        if (order.id == id)
            return &order;
    }
    return nullptr;
}

DemoCheckout::Payment *DemoCheckout::payment(qint64 id, Order **owner)
{
    for (Order &order : m_orders) {
        for (Payment &payment : order.payments) {
            if (payment.id == id) {
                if (owner)
                    *owner = &order;
                return &payment;
            }
        }
    }
    return nullptr;
}

QJsonObject DemoCheckout::orderJson(const Order &order) const
{
    QJsonArray facts;
    qint64 paid = 0;
    qint64 refunded = 0;
    for (const Payment &payment : order.payments) {
        facts.append(QJsonObject{{"id", payment.id},
                                 {"payment_no", payment.paymentNo},
                                 {"provider", payment.provider},
                                 {"status", "succeeded"},
                                 {"amount_minor", payment.amountMinor},
                                 {"refunded_amount_minor", payment.refundedMinor},
                                 {"reserved_refund_amount_minor", payment.reservedMinor}});
        paid += payment.amountMinor;
        refunded += payment.refundedMinor;
    }
    const QString paymentStatus = refunded <= 0 ? QStringLiteral("paid")
        : refunded < paid                       ? QStringLiteral("partially_refunded")
                                                : QStringLiteral("refunded");
    const QJsonArray items = orderItemsJson(order.id, order.items);
    return {{"id", order.id},
            {"items", items},
            {"display_number", order.displayNumber},
            {"order_no", QStringLiteral("ORD-%1").arg(order.id)},
            {"currency", "EUR"},
            {"status", "completed"},
            {"payment_status", paymentStatus},
            {"order_type", "takeaway"},
            {"total_minor", paid},
            {"payment_facts", facts}};
}

QJsonObject DemoCheckout::refundJson(const Refund &refund) const
{
    return {{"id", refund.id},
            {"refund_no", QStringLiteral("RF-%1").arg(refund.id)},
            {"status", refund.status},
            {"amount_minor", refund.amountMinor},
            {"payment_transaction_id", refund.paymentId},
            {"manual_action_required", refund.manual && refund.status != "succeeded"}};
}

bool DemoCheckout::replayed(const RecordedRequest &request, FakeReply &reply, QString &note) const
{
    const QByteArray key = request.header("Idempotency-Key");
    const auto it = m_answers.constFind(key);
    if (key.isEmpty() || it == m_answers.constEnd())
        return false;
    if (it->request != request.method + ' ' + request.path.toUtf8() + ' ' + request.body) {
        note = QStringLiteral("key reused for another request");
        reply = refused(422, "IDEMPOTENCY_KEY_REUSED",
                        "This idempotency key was used for another request.");
        return true;
    }
    note = QStringLiteral("repeated key: the first answer again");
    reply.status = it->status.toInt();
    reply.body = it->body;
    return true;
}

void DemoCheckout::remember(const RecordedRequest &request, const FakeReply &reply)
{
    const QByteArray key = request.header("Idempotency-Key");
    if (key.isEmpty())
        return;
    m_answers.insert(key, {request.method + ' ' + request.path.toUtf8() + ' ' + request.body,
                           QByteArray::number(reply.status), reply.body});
}

FakeReply DemoCheckout::getOrder(const RecordedRequest &request, QString &note)
{
    if (!signedIn(request))
        return refused(401, "UNAUTHORIZED", "Sign in again.");
    const Order *found = order(idInPath(request.path, 4));
    if (!found) {
        note = QStringLiteral("no such order");
        return refused(404, "NOT_FOUND", "Order not found.");
    }
    return FakeReply::json(orderJson(*found));
}

FakeReply DemoCheckout::createRefund(const RecordedRequest &request, QString &note)
{
    if (!signedIn(request))
        return refused(401, "UNAUTHORIZED", "Sign in again.");
    FakeReply reply;
    if (replayed(request, reply, note))
        return reply;
    const QJsonObject body = request.json();
    const qint64 amount = json::intValue(body.value("amount_minor")).value_or(0);
    const QString reason = json::text(body.value("reason"));
    Order *owner = nullptr;
    Payment *paid =
        payment(json::intValue(body.value("payment_transaction_id")).value_or(0), &owner);
    if (!paid) {
        reply = refused(404, "NOT_FOUND", "Payment not found.");
    } else if (reason.isEmpty()) {
        reply = refused(422, "REFUND_REASON_REQUIRED", "A refund needs a reason.");
    } else if (amount < 1 || amount > paid->amountMinor - paid->reservedMinor) {
        reply = refused(422, "REFUND_AMOUNT_INVALID", "The amount exceeds what can be refunded.");
    } else {
        Refund refund;
        refund.id = m_nextRefundId++;
        refund.paymentId = paid->id;
        refund.amountMinor = amount;
        refund.manual = paid->provider == QLatin1String("cash");
        // A card refund goes through the provider at once; cash is handed back by staff.
        refund.status = refund.manual ? QStringLiteral("pending") : QStringLiteral("succeeded");
        paid->reservedMinor += amount;
        if (!refund.manual)
            paid->refundedMinor += amount;
        m_refunds.append(refund);
        syncListing(owner->id);
        note = QStringLiteral("refund %1 of %2 on %3: %4, reason \"%5\"")
                   .arg(refund.id)
                   .arg(amount)
                   .arg(paid->paymentNo, refund.status, reason);
        reply = FakeReply::json(refundJson(refund), 201);
    }
    remember(request, reply);
    return reply;
}

FakeReply DemoCheckout::completeRefund(const RecordedRequest &request, QString &note)
{
    if (!signedIn(request))
        return refused(401, "UNAUTHORIZED", "Sign in again.");
    FakeReply reply;
    if (replayed(request, reply, note))
        return reply;
    const qint64 id = idInPath(request.path, 4);
    Refund *refund = nullptr;
    for (Refund &candidate : m_refunds) {
        if (candidate.id == id)
            refund = &candidate;
    }
    if (!refund) {
        reply = refused(404, "NOT_FOUND", "Refund not found.");
    } else if (!refund->manual) {
        reply = refused(409, "REFUND_NOT_MANUAL", "This refund needs no manual completion.");
    } else {
        // Completing twice records the completion once.
        if (refund->status != QLatin1String("succeeded")) {
            refund->status = QStringLiteral("succeeded");
            Order *owner = nullptr;
            if (Payment *paid = payment(refund->paymentId, &owner)) {
                paid->refundedMinor += refund->amountMinor;
                syncListing(owner->id);
            }
        }
        ++refund->completions;
        note = QStringLiteral("manual refund %1 completed").arg(refund->id);
        reply = FakeReply::json(refundJson(*refund));
    }
    remember(request, reply);
    return reply;
}

// ---- Settlement -------------------------------------------------------------------------------

qint64 DemoCheckout::OpenOrder::totalMinor() const
{
    qint64 total = 0;
    for (const auto &item : items)
        total += item.second;
    return total;
}

void DemoCheckout::seedOpenOrders()
{
    m_openOrders = {
        {tableOrderId, QStringLiteral("C01"), QStringLiteral("dine_in"), tablePartyId,
         QStringLiteral("Table 12"),
         {{QStringLiteral("Beef noodle soup"), 1290},
          {QStringLiteral("Hot and sour soup"), 690},
          {QStringLiteral("Chrysanthemum tea"), 370}}},
        {takeawayOrderId, QStringLiteral("C02"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Sesame noodles"), 1090},
          {QStringLiteral("Lemon iced tea"), 390},
          {QStringLiteral("Sesame balls"), 410}}},
        {partyOrderId, QStringLiteral("C03"), QStringLiteral("dine_in"), sharedPartyId,
         QStringLiteral("Table 14"),
         {{QStringLiteral("Pork dumplings (6)"), 840}, {QStringLiteral("Pork dumplings (6)"), 840}}},
        {secondPartyOrderId, QStringLiteral("C04"), QStringLiteral("dine_in"), sharedPartyId,
         QStringLiteral("Table 14"),
         {{QStringLiteral("Mango pudding"), 480}, {QStringLiteral("Mango pudding"), 480}}},
        {qrPayOrderId, QStringLiteral("C07"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Wonton noodles"), 990}, {QStringLiteral("Soy milk"), 290}}},
    };
}

DemoCheckout::OpenOrder *DemoCheckout::openOrder(qint64 id)
{
    for (OpenOrder &order : m_openOrders) {
        if (order.id == id)
            return &order;
    }
    return nullptr;
}

DemoCheckout::Bill *DemoCheckout::bill(qint64 id)
{
    for (Bill &candidate : m_bills) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

bool DemoCheckout::shiftOpen(const RecordedRequest &request) const
{
    const auto *backoffice = m_restaurant.findChild<DemoBackoffice *>();
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    return backoffice && who.terminal && backoffice->openShift(who.terminal->restaurantId);
}

QJsonObject DemoCheckout::openOrderJson(const OpenOrder &order) const
{
    const QJsonArray items = orderItemsJson(order.id, order.items);
    QJsonArray billFacts;
    QJsonValue active = QJsonValue::Null;
    for (const Bill &candidate : m_bills) {
        if (!candidate.orderIds.contains(order.id))
            continue;
        billFacts.append(QJsonObject{{"id", candidate.id}, {"status", candidate.status}});
        if (candidate.status == QLatin1String("open"))
            active = QJsonObject{{"id", candidate.id}, {"status", candidate.status}};
    }
    QJsonObject json{{"id", order.id},
                     {"display_number_text", order.label},
                     {"order_no", QStringLiteral("ORD-%1").arg(order.id)},
                     {"currency", "EUR"},
                     {"status", order.paymentStatus == QLatin1String("paid") ? "completed"
                                                                              : "accepted"},
                     {"payment_status", order.paymentStatus},
                     {"order_type", order.orderType},
                     {"order_source", "pos"},
                     {"total_minor", order.totalMinor()},
                     {"items", items},
                     {"bill_facts", billFacts},
                     {"active_settlement_bill", active}};
    if (order.partyId > 0) {
        json.insert("checkout_mode", "postpaid");
        json.insert("table_session_party_id", order.partyId);
        json.insert("table_name", order.tableName);
    } else {
        json.insert("checkout_mode", "prepaid");
        json.insert("pickup_code", order.label);
    }
    return json;
}

QJsonObject DemoCheckout::billJson(const Bill &bill) const
{
    QJsonArray payers;
    for (const Payer &payer : bill.payers) {
        payers.append(QJsonObject{{"id", payer.id},
                                  {"payer_label", payer.label},
                                  {"payer_amount_minor", payer.amountMinor},
                                  {"payment_transaction_id", payer.paymentTransactionId}});
    }
    QJsonArray items;
    for (const QJsonObject &item : billItems(bill))
        items.append(item);
    return {{"id", bill.id},
            {"bill_no", bill.billNo},
            {"currency", "EUR"},
            {"status", bill.status},
            {"split_mode", bill.splitMode},
            {"total_minor", bill.totalMinor},
            {"paid_minor", bill.paidMinor},
            {"items", items},
            {"payers", payers},
            {"parent_bill_id", bill.parentBillId > 0 ? QJsonValue(bill.parentBillId) : QJsonValue()}};
}

FakeReply DemoCheckout::getOpenOrder(const RecordedRequest &request, QString &note)
{
    const OpenOrder *order = openOrder(idInPath(request.path, 4));
    if (!order)
        return refused(404, "ORDER_NOT_FOUND", "No such order.");
    note = QStringLiteral("order %1, %2").arg(order->label, order->paymentStatus);
    return FakeReply::json(openOrderJson(*order));
}

FakeReply DemoCheckout::fiscalPolicy(const RecordedRequest &request, QString &note)
{
    const qint64 total = request.query.queryItemValue(QStringLiteral("total_minor")).toLongLong();
    const bool identity = total >= identityRequiredFromMinor;
    note = identity ? QStringLiteral("a named invoice is required for %1").arg(total)
                    : QStringLiteral("simplified invoice for %1").arg(total);
    return FakeReply::json({{"invoice_available", true},
                            {"identity_required", identity},
                            {"supported_identifier_types", QJsonArray{"nif", "nie", "passport"}}});
}

FakeReply DemoCheckout::createBill(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    if (replayed(request, reply, note))
        return reply;
    const QJsonObject body = request.json();
    const qint64 partyId = json::intValue(body.value("table_session_party_id")).value_or(0);
    QList<qint64> orderIds;
    if (partyId > 0) {
        for (const OpenOrder &order : std::as_const(m_openOrders)) {
            if (order.partyId == partyId && order.paymentStatus != QLatin1String("paid"))
                orderIds.append(order.id);
        }
    } else {
        for (const QJsonValue &id : body.value("order_ids").toArray()) {
            const qint64 orderId = json::intValue(id).value_or(0);
            if (openOrder(orderId))
                orderIds.append(orderId);
        }
    }
    if (orderIds.isEmpty()) {
        note = QStringLiteral("nothing to bill");
        reply = refused(422, "BILL_ORDERS_INVALID", "No open order to bill.");
    } else {
        Bill created;
        created.id = m_nextBillId++;
        created.billNo = QStringLiteral("B-%1").arg(created.id);
        created.partyId = partyId;
        created.orderIds = orderIds;
        created.status = QStringLiteral("open");
        for (const qint64 orderId : std::as_const(orderIds))
            created.totalMinor += openOrder(orderId)->totalMinor();
        m_bills.append(created);
        note = QStringLiteral("bill %1 of %2 for %3 order(s)")
                   .arg(created.billNo)
                   .arg(created.totalMinor)
                   .arg(orderIds.size());
        reply = FakeReply::json(billJson(created), 201);
    }
    remember(request, reply);
    return reply;
}

FakeReply DemoCheckout::getBill(const RecordedRequest &request, QString &note)
{
    const Bill *found = bill(idInPath(request.path, 4));
    if (!found)
        return refused(404, "BILL_NOT_FOUND", "No such bill.");
    note = QStringLiteral("bill %1: %2 of %3 paid")
               .arg(found->billNo)
               .arg(found->paidMinor)
               .arg(found->totalMinor);
    return FakeReply::json(billJson(*found));
}

void DemoCheckout::credit(Bill &target, const SettlementPayment &payment)
{
    target.paidMinor += payment.amountMinor;
    if (target.paidMinor < target.totalMinor)
        return;
    target.status = QStringLiteral("paid");
    QStringList labels;
    QJsonArray blocks{QJsonObject{{"type", "text"}, {"text", "Harbour Noodle Bar"},
                                  {"align", "center"}, {"size", "large"}, {"bold", true}},
                      QJsonObject{{"type", "text"}, {"text", "Receipt"}, {"align", "center"}}};
    for (const qint64 orderId : std::as_const(target.orderIds)) {
        if (OpenOrder *order = openOrder(orderId)) {
            if (orderStillOwes(orderId))
                continue;
            order->paymentStatus = QStringLiteral("paid");
            syncListing(orderId);
            labels.append(order->label);
            for (const auto &item : order->items) {
                blocks.append(QJsonObject{
                    {"type", "key_value"},
                    {"left", item.first},
                    {"right", QStringLiteral("EUR %1").arg(double(item.second) / 100, 0, 'f', 2)}});
            }
        }
    }
    blocks.append(QJsonObject{{"type", "key_value"},
                              {"left", "Total"},
                              {"right", QStringLiteral("EUR %1")
                                            .arg(double(target.totalMinor) / 100, 0, 'f', 2)},
                              {"bold", true}});
    if (payment.changeMinor > 0) {
        blocks.append(QJsonObject{{"type", "key_value"},
                                  {"left", "Change"},
                                  {"right", QStringLiteral("EUR %1")
                                                .arg(double(payment.changeMinor) / 100, 0, 'f', 2)}});
    }
    const qint64 job =
        m_restaurant.addJob(DemoRestaurant::harbourRestaurantId, QStringLiteral("receipt"),
                            {{"display_number_text", labels.join(QStringLiteral(", "))},
                             {"document", QJsonObject{{"blocks", blocks}}}});
    // The terminal hears that print work waits, as for every queued job.
    if (auto *realtime = m_restaurant.findChild<DemoRealtime *>())
        realtime->service().raise(DemoRealtime::terminalOf(DemoRestaurant::harbourRestaurantId),
                                  QStringLiteral("print.task.created"), {{"print_job_id", job}},
                                  true);
}

FakeReply DemoCheckout::createPayment(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    if (replayed(request, reply, note)) {
        if (m_dropPaymentAnswers)
            reply.drop = true;
        return reply;
    }
    const QJsonObject body = request.json();
    const qint64 methodId = json::intValue(body.value("payment_method_id")).value_or(0);
    const qint64 amount = json::intValue(body.value("amount_minor")).value_or(0);
    const QJsonObject allocation = body.value("allocations").toArray().first().toObject();
    Bill *target = bill(json::intValue(allocation.value("target_id")).value_or(0));
    const bool cash = methodId == DemoBackoffice::cashMethodId;
    const qint64 received = json::intValue(body.value("received_amount_minor")).value_or(amount);
    const bool knownMethod = cash || methodId == DemoBackoffice::cardMethodId
        || methodId == DemoBackoffice::transferMethodId || methodId == DemoBackoffice::qrMethodId;
    if (!shiftOpen(request)) {
        note = QStringLiteral("no shift open");
        reply = refused(409, "SHIFT_REQUIRED", "Open a shift before taking payments.");
    } else if (!target || target->status != QLatin1String("open")) {
        note = QStringLiteral("no open bill");
        reply = refused(409, "BILL_NOT_OPEN", "This bill is not open for payment.");
    } else if (!knownMethod) {
        reply = refused(422, "PAYMENT_METHOD_INVALID", "Unknown payment method.");
    } else if (amount < 1 || amount > target->totalMinor - target->paidMinor) {
        note = QStringLiteral("amount %1 on a due of %2")
                   .arg(amount)
                   .arg(target->totalMinor - target->paidMinor);
        reply = refused(422, "PAYMENT_AMOUNT_INVALID", "The amount exceeds what is due.");
    } else if (cash && received < amount) {
        reply = refused(422, "CASH_RECEIVED_INSUFFICIENT", "The cash received does not cover it.");
    } else {
        SettlementPayment payment;
        payment.id = m_nextPaymentId++;
        payment.billId = target->id;
        payment.methodId = methodId;
        payment.amountMinor = amount;
        payment.receivedMinor = cash ? received : 0;
        payment.changeMinor = cash ? received - amount : 0;
        payment.fiscalRecipient = body.value("fiscal_recipient").toObject();
        payment.payerId =
            json::intValue(allocation.value("settlement_bill_payer_id")).value_or(0);
        QJsonObject answer{{"id", payment.id},
                           {"payment_no", QStringLiteral("PAY-%1").arg(payment.id)},
                           {"amount_minor", amount}};
        if (methodId == DemoBackoffice::qrMethodId) {
            payment.status = QStringLiteral("pending");
            const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(15 * 60);
            answer.insert("client_action",
                          QJsonObject{{"type", "qr"},
                                      {"qr_payload",
                                       QStringLiteral("QVPAY:%1:%2:EUR").arg(payment.id).arg(amount)},
                                      {"expires_at", expires.toString(Qt::ISODate)}});
            // The guest scans and pays on the phone a while later.
            QPointer<DemoCheckout> self(this);
            const qint64 paymentId = payment.id;
            if (m_qrGuestDelayMs >= 0) {
                QTimer::singleShot(m_qrGuestDelayMs, this, [self, paymentId] {
                    if (!self)
                        return;
                    for (SettlementPayment &pending : self->m_settlementPayments) {
                        if (pending.id == paymentId)
                            self->confirmPending(pending);
                    }
                });
            }
        } else {
            payment.status = QStringLiteral("succeeded");
            if (cash) {
                answer.insert("received_amount_minor", payment.receivedMinor);
                answer.insert("change_due_minor", payment.changeMinor);
            }
        }
        if (m_holdPaymentsPending && payment.status == QLatin1String("succeeded")) {
            // The provider has not answered yet: nothing is credited.
            payment.status = QStringLiteral("pending");
            answer.remove("received_amount_minor");
            answer.remove("change_due_minor");
        }
        answer.insert("status", payment.status);
        m_settlementPayments.append(payment);
        if (payment.status == QLatin1String("succeeded")) {
            allocateToPayer(*target, payment.id, payment.payerId);
            credit(*target, payment);
        }
        note = QStringLiteral("payment %1 of %2 on %3: %4")
                   .arg(payment.id)
                   .arg(amount)
                   .arg(target->billNo, payment.status);
        reply = FakeReply::json(answer, 201);
    }
    remember(request, reply);
    if (m_dropPaymentAnswers) {
        note += QStringLiteral(" (answer dropped)");
        reply.drop = true;
    }
    return reply;
}

void DemoCheckout::confirmPending(SettlementPayment &pending)
{
    if (pending.status != QLatin1String("pending"))
        return;
    pending.status = QStringLiteral("succeeded");
    if (Bill *paid = bill(pending.billId)) {
        allocateToPayer(*paid, pending.id, pending.payerId);
        credit(*paid, pending);
    }
    emit m_restaurant.logLine(QStringLiteral("payment %1 confirmed: the guest or the provider paid")
                                  .arg(pending.id));
}

int DemoCheckout::confirmPendingPayments()
{
    int confirmed = 0;
    for (SettlementPayment &pending : m_settlementPayments) {
        if (pending.status == QLatin1String("pending")) {
            confirmPending(pending);
            ++confirmed;
        }
    }
    return confirmed;
}

FakeReply DemoCheckout::paymentConfirmationPrint(const RecordedRequest &request, QString &note)
{
    const OpenOrder *order = openOrder(idInPath(request.path, 4));
    if (!order)
        return refused(404, "ORDER_NOT_FOUND", "No such order.");
    m_restaurant.addJob(DemoRestaurant::harbourRestaurantId,
                        QStringLiteral("payment_confirmation"),
                        {{"display_number_text", order->label},
                         {"document",
                          QJsonObject{{"blocks",
                                       QJsonArray{QJsonObject{{"type", "text"},
                                                              {"text", "Scan to pay"},
                                                              {"align", "center"},
                                                              {"bold", true}}}}}}});
    note = QStringLiteral("payment confirmation of %1 queued").arg(order->label);
    return FakeReply::json({{"jobs_queued", 1}});
}

FakeReply DemoCheckout::completeAndCloseParty(const RecordedRequest &request, QString &note)
{
    const qint64 partyId = idInPath(request.path, 4);
    bool known = false;
    bool settled = true;
    for (const OpenOrder &order : std::as_const(m_openOrders)) {
        if (order.partyId != partyId)
            continue;
        known = true;
        settled = settled && order.paymentStatus == QLatin1String("paid");
    }
    if (!known)
        return refused(404, "TABLE_PARTY_NOT_FOUND", "No such table party.");
    if (m_closedParties.contains(partyId)) {
        note = QStringLiteral("party %1 already closed").arg(partyId);
        return FakeReply::json({{"outcome", "already_closed"}, {"party_closed", false}});
    }
    if (!settled) {
        note = QStringLiteral("party %1 still has bills to pay").arg(partyId);
        return FakeReply::json(
            {{"outcome", "blocked"}, {"party_closed", false}, {"block_reason", "waiting_payment"}});
    }
    m_closedParties.append(partyId);
    note = QStringLiteral("party %1 closed (%2)")
               .arg(partyId)
               .arg(request.json().value("trigger").toString());
    return FakeReply::json({{"outcome", "closed"}, {"party_closed", true}});
}

} // namespace quorvale::test
