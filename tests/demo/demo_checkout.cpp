/*
 * Plays the checkout of the demo restaurant: it bills orders, takes payments, gives refunds and
 * closes table parties. Bills, payments and refunds live in three lists here, while the order
 * records belong to the back office. A handler changes those lists and then calls syncOrder(),
 * which works out an order's bill facts, payment facts and payment status afresh from them, so the
 * lists must be right before it is called. A payment either succeeds at once or stays pending
 * until a timer or a test call confirms or ends it, and credit() then adds it to its bill. state()
 * and restore() carry all of this over a stop of the demo and have to change together. Amounts are
 * whole minor units.
 */
#include "demo/demo_checkout.h"

#include "core/json_readers.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_state.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorvale::test {

namespace {

// Both texts are read as Latin-1, so they should stay plain ASCII.
FakeReply refused(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

// Segments are counted with the empty one before the leading slash as 0: in
// "/v2/pos/settlement-bills/12/payers" segment 4 is 12. A segment that is missing or not a number
// gives 0.
qint64 idInPath(const QString &path, int segment)
{
    return json::intValue(path.section(QLatin1Char('/'), segment, segment)).value_or(0);
}

// For printed text only: 1290 becomes "EUR 12.90". Sums are done on the whole minor units, never
// on this floating-point value.
QString euros(qint64 minor)
{
    return QStringLiteral("EUR %1").arg(double(minor) / 100, 0, 'f', 2);
}

// What a payment names as its provider: the code of the method that took it, as the
// restaurant lists its methods.
QString providerOf(qint64 methodId)
{
    // A method without a code of its own is named like the QR method.
    const QString code = DemoBackoffice::methodCode(methodId);
    return code.isEmpty() ? DemoBackoffice::methodCode(DemoBackoffice::qrMethodId) : code;
}

// Who refunds a method's payments: staff by hand (cash handed back, a transfer sent back), or
// the provider at once.
bool refundedByHand(const QString &provider)
{
    // The decision rests on the provider text stored with the payment, not on its method id. Card
    // and QR payments are not matched and so are refunded at once.
    return provider == DemoBackoffice::methodCode(DemoBackoffice::cashMethodId)
        || provider == DemoBackoffice::methodCode(DemoBackoffice::transferMethodId);
}

// These four statuses are final: such an order can no longer be billed, and closing its party
// leaves its status alone.
bool closesTheOrder(const QString &status)
{
    return status == u"completed" || status == u"cancelled" || status == u"rejected"
        || status == u"voided";
}

// A payment as the service lists it among an order's or a bill's facts.
QJsonObject paymentFact(const DemoCheckout::SettlementPayment &payment)
{
    // The reserved amount counts each refund from the moment it is asked for, the refunded amount
    // only once the money has gone back. Reserved is therefore the larger or equal one, and the
    // gap is what staff still have to hand back.
    QJsonObject fact{{"id", payment.id},
                     {"payment_no", payment.paymentNo},
                     {"provider", payment.provider},
                     {"payment_method_id", payment.methodId},
                     {"status", payment.status},
                     {"amount_minor", payment.amountMinor},
                     {"refunded_amount_minor", payment.refundedMinor},
                     {"reserved_refund_amount_minor", payment.reservedMinor}};
    // The key is present only for a payment made by one payer of a split bill.
    if (payment.payerId > 0)
        fact.insert("settlement_bill_payer_id", payment.payerId);
    return fact;
}

// A refunded order counts as settled, because giving money back does not make it due again. A
// partly paid order does not count.
bool isSettled(const QString &paymentStatus)
{
    return paymentStatus == u"paid" || paymentStatus == u"partially_refunded"
        || paymentStatus == u"refunded";
}

} // namespace

// The restaurant becomes the QObject parent and so deletes this object with itself. The back
// office is kept by reference and has to live at least as long as requests are served.
DemoCheckout::DemoCheckout(DemoRestaurant &restaurant, DemoBackoffice &backoffice)
    : QObject(&restaurant), m_restaurant(restaurant), m_backoffice(backoffice)
{
    seedOrders();
    seedSplitBills();
    // Connected after the seeds, so a signal raised while they are being added does not reach
    // followOrder().
    connect(&m_backoffice, &DemoBackoffice::repriced, this, &DemoCheckout::followOrder);
    // Wraps a handler so that it runs only for a signed-in caller. Handlers such as createBill()
    // use the caller's terminal without testing it, so they count on a signed-in caller having
    // one.
    const auto bind = [this](FakeReply (DemoCheckout::*handler)(const RecordedRequest &, QString &)) {
        return [this, handler](const RecordedRequest &request, QString &note) {
            if (!signedIn(request))
                return refused(401, "UNAUTHORIZED", "Sign in again.");
            return (this->*handler)(request, note);
        };
    };
    // Writes answer a repeated key as they first did; a payment also loses its answer again
    // while answers are being lost.
    const auto bindWrite =
        [this, bind](FakeReply (DemoCheckout::*handler)(const RecordedRequest &, QString &)) {
            // The member pointer is captured beside its wrapped form because a wrapped function
            // cannot be compared, and the replay below needs to know which write it stands for.
            return [this, handler, signedInHandler = bind(handler)](const RecordedRequest &request,
                                                                     QString &note) {
                if (std::optional<FakeReply> again = m_answers.replay(request, note)) {
                    // Whether a replayed answer is lost depends on the switches as they are now,
                    // not on what happened the first time. Once a switch is off, a retry with the
                    // same key at last receives the stored answer.
                    again->drop = (m_dropPaymentAnswers && handler == &DemoCheckout::createPayment)
                        || (m_dropRefundAnswers && handler == &DemoCheckout::createRefund);
                    return *again;
                }
                const FakeReply reply = signedInHandler(request, note);
                // Each reply is handed over with its request, refusals included, so that a
                // repeated key can be answered without running the handler again.
                m_answers.remember(request, reply);
                return reply;
            };
        };
    m_restaurant.route("POST", QStringLiteral("/v2/pos/orders/*/payment-confirmation-print"),
                       bind(&DemoCheckout::paymentConfirmationPrint));
    m_restaurant.route("GET", QStringLiteral("/v2/pos/fiscal-policy"),
                       bind(&DemoCheckout::fiscalPolicy));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/settlement-bills"),
                       bindWrite(&DemoCheckout::createBill));
    m_restaurant.route("GET", QStringLiteral("/v2/pos/settlement-bills/*"),
                       bind(&DemoCheckout::getBill));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-transactions"),
                       bindWrite(&DemoCheckout::createPayment));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-refunds"),
                       bindWrite(&DemoCheckout::createRefund));
    m_restaurant.route("PUT", QStringLiteral("/v2/pos/settlement-bills/*/payers"),
                       bindWrite(&DemoCheckout::replacePayers));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/settlement-bills/*/merge"),
                       bindWrite(&DemoCheckout::mergeBills));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/settlement-bills/*/split-groups"),
                       bindWrite(&DemoCheckout::splitGroups));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-refunds/*/complete"),
                       bindWrite(&DemoCheckout::completeRefund));
    // The two callbacks are a pair: what state() writes is what restore() must be able to read.
    m_restaurant.keep(QStringLiteral("checkout"), [this] { return state(); },
                      [this](const QJsonObject &saved) { restore(saved); });
}

// Asks only for a staff session. Whether a shift is open is a separate question, put by
// shiftOpen() before a payment is taken.
bool DemoCheckout::signedIn(const RecordedRequest &request)
{
    return m_restaurant.caller(request).staff != nullptr;
}

// ---- Seeds ------------------------------------------------------------------------------------

void DemoCheckout::seedOrders()
{
    // The seeds all belong to this one restaurant. Payments are laid down first, then the order
    // records, and only then is each order synced, since syncing needs both.
    const qint64 harbour = DemoRestaurant::harbourRestaurantId;
    // None of these orders is paid by this method. C03 (1680) and C04 (960) share one party, so a
    // bill asked for by party covers both, 2640 in all.
    const QList<SeedOrder> open{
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
         {{QStringLiteral("Pork dumplings (6)"), 840},
          {QStringLiteral("Pork dumplings (6)"), 840}}},
        {secondPartyOrderId, QStringLiteral("C04"), QStringLiteral("dine_in"), sharedPartyId,
         QStringLiteral("Table 14"),
         {{QStringLiteral("Mango pudding"), 480}, {QStringLiteral("Mango pudding"), 480}}},
        {qrPayOrderId, QStringLiteral("C07"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Wonton noodles"), 990}, {QStringLiteral("Soy milk"), 290}}},
        {partlyPaidOrderId, QStringLiteral("C05"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Roast duck rice"), 1250}, {QStringLiteral("Wonton soup"), 550}}},
        {qrTableOrderId, QStringLiteral("C06"), QStringLiteral("dine_in"), qrTablePartyId,
         QStringLiteral("Table 20"),
         {{QStringLiteral("Beef noodle soup"), 1290},
          {QStringLiteral("Lemon iced tea"), 390},
          {QStringLiteral("Hot and sour soup"), 690},
          {QStringLiteral("Mango pudding"), 480},
          {QStringLiteral("Sesame balls"), 410},
          {QStringLiteral("Jasmine tea (pot)"), 900}}},
    };
    // Paid before the run, each with what was paid for, as the order list's detail shows it.
    const QList<SeedOrder> paid{
        {paidOrderId, QStringLiteral("A-101"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Beef noodle soup"), 1290},
          {QStringLiteral("Pork dumplings (6)"), 840},
          {QStringLiteral("Jasmine tea (pot)"), 900},
          {QStringLiteral("Sesame balls"), 410},
          {QStringLiteral("Steamed rice"), 210}}},
        {reservedOrderId, QStringLiteral("A-102"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Roast duck rice"), 1250}}},
        {refundedOrderId, QStringLiteral("A-103"), QStringLiteral("takeaway"), 0, QString(),
         {{QStringLiteral("Jasmine tea (pot)"), 900}}},
    };
    // No bill id is set, which marks a payment taken before the run: ordersOf() then uses the
    // payment's own order list, and syncOrder() accepts it in place of a paid bill.
    const auto payment = [](qint64 id, qint64 orderId, qint64 methodId, qint64 amount,
                            qint64 refunded, qint64 reserved) {
        SettlementPayment taken;
        taken.id = id;
        taken.paymentNo = QStringLiteral("PAY-%1").arg(id);
        taken.orderIds = {orderId};
        taken.methodId = methodId;
        taken.provider = providerOf(methodId);
        taken.amountMinor = amount;
        taken.status = QStringLiteral("succeeded");
        taken.refundedMinor = refunded;
        taken.reservedMinor = reserved;
        return taken;
    };
    // The first two together pay A-101 in full: 2450 + 1200 = 3650, the sum of its five items. The
    // third has 250 of its 1250 reserved by a refund, so 1000 can still be refunded. The fourth
    // has been given back completely.
    m_payments = {
        payment(cardPaymentId, paidOrderId, DemoBackoffice::cardMethodId, 2450, 0, 0),
        payment(cashPaymentId, paidOrderId, DemoBackoffice::cashMethodId, 1200, 0, 0),
        payment(7003, reservedOrderId, DemoBackoffice::cardMethodId, 1250, 0, 250),
        payment(7004, refundedOrderId, DemoBackoffice::cardMethodId, 900, 900, 900),
    };

    // The newest of the day, so that they head the lists.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Counted up before use, so the first order is one minute old and each later one a minute
    // older. The seven open orders take minutes 1 to 7, and the first paid one is 8 + 30 = 38
    // minutes old.
    int minutesAgo = 0;
    for (const QList<SeedOrder> *group : {&open, &paid}) {
        for (const SeedOrder &seed : *group) {
            QJsonArray items;
            // Item ids follow from the order id: order 500 would get 5001, 5002 and so on. Up to
            // ten items fit before they run into those of the order with the next id.
            qint64 itemId = seed.id * 10;
            qint64 total = 0;
            // Each line has quantity 1, so its unit price and total are the same number. Two
            // portions of a dish are seeded as two lines.
            for (const auto &[name, amount] : seed.items) {
                items.append(QJsonObject{{"id", ++itemId},
                                         {"name", name},
                                         {"quantity", 1},
                                         {"unit_price_minor", amount},
                                         {"total_minor", amount},
                                         {"status", "active"}});
                total += amount;
            }
            // The group is recognised by its address, so the loop must run over the two lists
            // themselves and not over copies.
            const bool settled = group == &paid;
            // Every order starts as unpaid with no bills, the paid ones too. The sync at the end
            // corrects the payment status from the payments already in m_payments.
            QJsonObject record{
                {"id", seed.id},
                {"display_number_text", seed.label},
                {"order_no", QStringLiteral("ORD-%1").arg(seed.id)},
                {"currency", "EUR"},
                {"status", settled ? "completed" : "accepted"},
                {"payment_status", "unpaid"},
                {"order_type", seed.orderType},
                {"order_source", "pos"},
                {"total_minor", total},
                {"item_count", seed.items.size()},
                {"items", items},
                {"price_lines", QJsonArray()},
                {"adjustments", QJsonArray()},
                {"bill_facts", QJsonArray()},
                {"active_settlement_bill", QJsonValue::Null},
                {"created_at",
                 now.addSecs(-60 * (++minutesAgo + (settled ? 30 : 0))).toString(Qt::ISODate)}};
            if (settled)
                record.insert("display_number", seed.label);
            // A party id of 0 means that there is no table. Such an order is prepaid and collected
            // by its label, while an order of a party is paid after the meal.
            if (seed.partyId > 0) {
                record.insert("checkout_mode", "postpaid");
                // Each party sits in a table session of its own.
                record.insert("table_session_id", seed.partyId + 100);
                record.insert("table_session_party_id", seed.partyId);
                record.insert("table_name", seed.tableName);
            } else {
                record.insert("checkout_mode", "prepaid");
                record.insert("pickup_code", seed.label);
            }
            m_backoffice.addOrder(harbour, record);
        }
    }
    // This turns A-101 and A-102 into paid and A-103 into refunded. A-102 stays paid because its
    // 250 is only reserved and has not gone back yet.
    for (const QList<SeedOrder> *group : {&open, &paid}) {
        for (const SeedOrder &seed : *group)
            syncOrder(seed.id);
    }
}

// Makes real bills of those that so far exist only as facts written on the seeded orders. From
// then on they can be looked up, paid and saved like bills created by a request.
void DemoCheckout::adoptSeededBills()
{
    for (const qint64 restaurantId :
         {DemoRestaurant::harbourRestaurantId, DemoRestaurant::hilltopRestaurantId}) {
        for (const QJsonObject &order : m_backoffice.orders(restaurantId)) {
            for (const QJsonValue &value : order.value("bill_facts").toArray()) {
                const QJsonObject fact = value.toObject();
                const qint64 id = fact.value("id").toInteger();
                // A fact without a positive id cannot be looked up as a bill and is passed over.
                if (id <= 0)
                    continue;
                // A bill the checkout seeded itself already names its orders.
                if (Bill *known = bill(id)) {
                    const qint64 orderId = order.value("id").toInteger();
                    // When several orders carry a fact with the same id, the first creates the
                    // bill and each later one only adds itself to it. The test keeps an order from
                    // being listed twice.
                    if (!known->orderIds.contains(orderId))
                        known->orderIds.append(orderId);
                    continue;
                }
                Bill adopted;
                adopted.id = id;
                adopted.billNo = QStringLiteral("B-%1").arg(id);
                adopted.restaurantId = restaurantId;
                adopted.partyId = order.value("table_session_party_id").toInteger();
                adopted.orderIds = {order.value("id").toInteger()};
                adopted.totalMinor = fact.value("total_minor").toInteger();
                // The paid amount is taken over from the fact as it stands; no payment is created
                // to account for it.
                adopted.paidMinor = fact.value("paid_minor").toInteger();
                // A fact that names no status or split mode gives an open bill that is not split.
                adopted.status = fact.value("status").toString(QStringLiteral("open"));
                adopted.splitMode = fact.value("split_mode").toString(QStringLiteral("none"));
                // A bill split among payers names them, and which of them paid.
                for (const QJsonValue &payer : fact.value("payers").toArray())
                    adopted.payers.append({m_nextPayerId++, payer["payer_label"].toString(),
                                           payer["payer_amount_minor"].toInteger(),
                                           payer["payment_transaction_id"].toInteger()});
                // The bill has to be in the list before the sync, because syncOrder() rewrites the
                // order's bill facts from m_bills. In the other order the fact just read would be
                // wiped from the order.
                m_bills.append(adopted);
                syncOrder(order.value("id").toInteger());
            }
        }
    }
}

// ---- The day in the store -----------------------------------------------------------------------

QJsonObject DemoCheckout::state() const
{
    // Every name written here is read back by restore(), so a new field has to be added in both
    // places. The switches for lost answers and held payments and the guest's delay are not saved.
    QJsonArray bills;
    for (const Bill &bill : m_bills) {
        QJsonArray payers;
        for (const Payer &payer : bill.payers)
            payers.append(QJsonObject{{"id", payer.id},
                                      {"label", payer.label},
                                      {"amount_minor", payer.amountMinor},
                                      {"payment_id", payer.paymentTransactionId}});
        QJsonObject saved{{"id", bill.id},
                          {"bill_no", bill.billNo},
                          {"restaurant_id", bill.restaurantId},
                          {"party_id", bill.partyId},
                          {"order_ids", demoIdsJson(bill.orderIds)},
                          {"total_minor", bill.totalMinor},
                          {"paid_minor", bill.paidMinor},
                          {"status", bill.status},
                          {"split_mode", bill.splitMode},
                          {"payers", payers},
                          {"parent_bill_id", bill.parentBillId}};
        QJsonObject shares;
        // JSON objects take only text as keys, so the numeric keys are written as text and turned
        // back into numbers by restore().
        for (auto share = bill.shares.begin(); share != bill.shares.end(); ++share)
            shares.insert(QString::number(share.key()), share.value());
        saved.insert("shares", shares);
        // A bill may have no item list of its own, which is different from an empty one. The key
        // is written only when the list is set, so that restore() can tell the two apart.
        if (bill.items) {
            QJsonArray items;
            for (const BillItem &item : *bill.items)
                items.append(QJsonObject{{"id", item.id},
                                         {"name", item.name},
                                         {"quantity_milli", item.quantityMilli},
                                         {"amount_minor", item.amountMinor}});
            saved.insert("items", items);
        }
        bills.append(saved);
    }
    QJsonArray payments;
    for (const SettlementPayment &payment : m_payments) {
        payments.append(QJsonObject{{"id", payment.id},
                                    {"payment_no", payment.paymentNo},
                                    {"bill_id", payment.billId},
                                    {"order_ids", demoIdsJson(payment.orderIds)},
                                    {"method_id", payment.methodId},
                                    {"provider", payment.provider},
                                    {"amount_minor", payment.amountMinor},
                                    {"received_minor", payment.receivedMinor},
                                    {"change_minor", payment.changeMinor},
                                    {"status", payment.status},
                                    {"fiscal_recipient", payment.fiscalRecipient},
                                    {"payer_id", payment.payerId},
                                    {"refunded_minor", payment.refundedMinor},
                                    {"reserved_minor", payment.reservedMinor},
                                    {"key", QString::fromLatin1(payment.key)}});
    }
    QJsonArray refunds;
    for (const Refund &refund : m_refunds) {
        refunds.append(QJsonObject{{"id", refund.id},
                                   {"payment_id", refund.paymentId},
                                   {"amount_minor", refund.amountMinor},
                                   {"status", refund.status},
                                   {"manual", refund.manual},
                                   {"completions", refund.completions},
                                   {"order_id", refund.orderId},
                                   {"key", QString::fromLatin1(refund.key)}});
    }
    // The id counters are saved with the lists. Without them new bills, payments and refunds could
    // get ids that restored ones already have.
    return {{"bills", bills},
            {"payments", payments},
            {"refunds", refunds},
            {"closed_parties", demoIdsJson(m_closedParties)},
            {"next_bill_id", m_nextBillId},
            {"next_payer_id", m_nextPayerId},
            {"next_payment_id", m_nextPaymentId},
            {"next_refund_id", m_nextRefundId},
            {"answers", m_answers.toJson()}};
}

void DemoCheckout::restore(const QJsonObject &state)
{
    // The constructor has already laid down its seeds, so each list is cleared before it is
    // filled. Otherwise the seeded bills and payments would stand beside the saved ones.
    m_bills.clear();
    for (const QJsonValue &value : state.value("bills").toArray()) {
        const QJsonObject saved = value.toObject();
        Bill bill;
        bill.id = saved.value("id").toInteger();
        bill.billNo = saved.value("bill_no").toString();
        bill.restaurantId = saved.value("restaurant_id").toInteger();
        bill.partyId = saved.value("party_id").toInteger();
        bill.orderIds = demoIdsOf(saved.value("order_ids"));
        bill.totalMinor = saved.value("total_minor").toInteger();
        bill.paidMinor = saved.value("paid_minor").toInteger();
        bill.status = saved.value("status").toString();
        bill.splitMode = saved.value("split_mode").toString();
        // The values are given by position, id, label, amount, payment, and so must follow the
        // order in which the fields of the type are declared.
        for (const QJsonValue &payer : saved.value("payers").toArray())
            bill.payers.append({payer["id"].toInteger(), payer["label"].toString(),
                                payer["amount_minor"].toInteger(),
                                payer["payment_id"].toInteger()});
        bill.parentBillId = saved.value("parent_bill_id").toInteger();
        const QJsonObject shares = saved.value("shares").toObject();
        for (auto share = shares.begin(); share != shares.end(); ++share)
            bill.shares.insert(share.key().toLongLong(), share.value().toInteger());
        // The list stays unset when nothing was saved for it, the counterpart of the test in
        // state().
        if (saved.value("items").isArray()) {
            QList<BillItem> items;
            for (const QJsonValue &item : saved.value("items").toArray())
                items.append({item["id"].toInteger(), item["name"].toString(),
                              item["quantity_milli"].toInteger(),
                              item["amount_minor"].toInteger()});
            bill.items = items;
        }
        m_bills.append(bill);
    }
    m_payments.clear();
    for (const QJsonValue &value : state.value("payments").toArray()) {
        const QJsonObject saved = value.toObject();
        SettlementPayment payment;
        payment.id = saved.value("id").toInteger();
        payment.paymentNo = saved.value("payment_no").toString();
        payment.billId = saved.value("bill_id").toInteger();
        payment.orderIds = demoIdsOf(saved.value("order_ids"));
        payment.methodId = saved.value("method_id").toInteger();
        payment.provider = saved.value("provider").toString();
        payment.amountMinor = saved.value("amount_minor").toInteger();
        payment.receivedMinor = saved.value("received_minor").toInteger();
        payment.changeMinor = saved.value("change_minor").toInteger();
        payment.status = saved.value("status").toString();
        payment.fiscalRecipient = saved.value("fiscal_recipient").toObject();
        payment.payerId = saved.value("payer_id").toInteger();
        payment.refundedMinor = saved.value("refunded_minor").toInteger();
        payment.reservedMinor = saved.value("reserved_minor").toInteger();
        payment.key = saved.value("key").toString().toLatin1();
        m_payments.append(payment);
    }
    m_refunds.clear();
    for (const QJsonValue &value : state.value("refunds").toArray()) {
        const QJsonObject saved = value.toObject();
        // Filled by position as well; a field added in the middle of the type would shift the
        // values that follow.
        m_refunds.append({saved.value("id").toInteger(), saved.value("payment_id").toInteger(),
                          saved.value("amount_minor").toInteger(),
                          saved.value("status").toString(), saved.value("manual").toBool(),
                          saved.value("completions").toInt(),
                          saved.value("order_id").toInteger(),
                          saved.value("key").toString().toLatin1()});
    }
    m_closedParties = demoIdsOf(state.value("closed_parties"));
    // A saved state that lacks a counter leaves the present one as it is, instead of setting it
    // back to 0.
    m_nextBillId = state.value("next_bill_id").toInteger(m_nextBillId);
    m_nextPayerId = state.value("next_payer_id").toInteger(m_nextPayerId);
    m_nextPaymentId = state.value("next_payment_id").toInteger(m_nextPaymentId);
    m_nextRefundId = state.value("next_refund_id").toInteger(m_nextRefundId);
    m_answers.restore(state.value("answers").toArray());
    // A QR guest who had not paid when the demo stopped pays now.
    for (SettlementPayment &payment : m_payments) {
        // A negative delay means that the guest does not pay without being told to, so no timer is
        // started. Pending payments by other methods are left waiting as well.
        if (payment.status == QLatin1String("pending") && m_qrGuestDelayMs >= 0
            && payment.methodId == DemoBackoffice::qrMethodId) {
            const qint64 id = payment.id;
            // The timer carries the id and looks the payment up again when it fires, because the
            // element may have moved in the list by then. With this object as its context the
            // timer does not fire after the object is gone.
            QTimer::singleShot(m_qrGuestDelayMs, this, [this, id] {
                if (SettlementPayment *pending = this->payment(id)) {
                    confirmPending(*pending);
                    // This change comes from a timer and not from a request, so saving is asked
                    // for here.
                    m_restaurant.persist();
                }
            });
        }
    }
}

// ---- Orders and payments ------------------------------------------------------------------------

QList<DemoCheckout::SettlementPayment> DemoCheckout::settlementPayments() const
{
    // Payments taken before the run have no bill and are left out. The caller gets copies, so
    // changing them has no effect here.
    QList<SettlementPayment> out;
    for (const SettlementPayment &payment : m_payments) {
        if (payment.billId > 0)
            out.append(payment);
    }
    return out;
}

// A payment on a bill follows the bill's present orders, so an order that joins the bill later is
// also counted among those it paid. A payment whose bill is not found belongs to no order.
QList<qint64> DemoCheckout::ordersOf(const SettlementPayment &payment) const
{
    if (payment.billId <= 0)
        return payment.orderIds;
    for (const Bill &candidate : m_bills) {
        if (candidate.id == payment.billId)
            return candidate.orderIds;
    }
    return {};
}

// Payments of every status are returned, pending and failed ones included; a caller that counts
// money has to look at the status itself.
QList<DemoCheckout::SettlementPayment> DemoCheckout::paymentsOf(qint64 orderId) const
{
    QList<SettlementPayment> out;
    for (const SettlementPayment &payment : m_payments) {
        if (ordersOf(payment).contains(orderId))
            out.append(payment);
    }
    return out;
}

// The pointer leads into m_payments and is good only until the list changes its size. Code that
// runs later keeps the id and asks again.
DemoCheckout::SettlementPayment *DemoCheckout::payment(qint64 id)
{
    for (SettlementPayment &candidate : m_payments) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// The same holds as for payment(): do not keep the pointer across an addition to m_bills.
DemoCheckout::Bill *DemoCheckout::bill(qint64 id)
{
    for (Bill &candidate : m_bills) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// An unknown id gives an empty object.
QJsonObject DemoCheckout::billRecord(qint64 billId) const
{
    for (const Bill &candidate : m_bills) {
        if (candidate.id == billId)
            return billJson(candidate);
    }
    return {};
}

DemoCheckout::Bill *DemoCheckout::callerBill(const RecordedRequest &request, qint64 id)
{
    Bill *found = bill(id);
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    // A bill of another restaurant is treated as if it did not exist, so the caller cannot tell
    // the two cases apart.
    return found && who.terminal && found->restaurantId == who.terminal->restaurantId ? found
                                                                                      : nullptr;
}

const QJsonObject *DemoCheckout::payableOrder(qint64 orderId, qint64 restaurantId) const
{
    // An order of another restaurant gives null, as does one that is unknown, closed or settled. A
    // partly paid order passes, since the rest of it can still be billed.
    if (m_backoffice.restaurantOf(orderId) != restaurantId)
        return nullptr;
    const QJsonObject *record = m_backoffice.orderRecord(orderId);
    if (!record || closesTheOrder(record->value("status").toString())
        || isSettled(record->value("payment_status").toString()))
        return nullptr;
    return record;
}

qint64 DemoCheckout::pendingOn(const Bill &target, qint64 payerId) const
{
    // Adds up the money that pending payments hold on the bill. A payer id of 0 asks for the whole
    // bill: with 500 pending for payer 3 and 300 for payer 4 that is 800, while asking for payer 3
    // gives 500.
    qint64 pending = 0;
    for (const SettlementPayment &payment : m_payments) {
        if (payment.billId == target.id && payment.status == QLatin1String("pending")
            && (payerId <= 0 || payment.payerId == payerId))
            pending += payment.amountMinor;
    }
    return pending;
}

bool DemoCheckout::takesPayments(const Bill &target) const
{
    // One order that decidedAgainst() picks out blocks the whole bill at once. Otherwise at least
    // one order must still be open, so a bill with no orders, or with closed ones only, takes no
    // money.
    bool open = false;
    for (const qint64 orderId : target.orderIds) {
        const QJsonObject *order = m_backoffice.orderRecord(orderId);
        if (order && decidedAgainst(*order))
            return false;
        open = open || (order && !closesTheOrder(order->value("status").toString()));
    }
    return open;
}

// An order owes while an open bill of it is not fully paid, or when its bills have together
// collected less than it costs now. syncOrder() uses this to hold back "paid", and credit() to
// leave an order off the receipt.
bool DemoCheckout::orderStillOwes(qint64 orderId) const
{
    if (std::any_of(m_bills.begin(), m_bills.end(), [orderId](const Bill &bill) {
            return bill.orderIds.contains(orderId) && bill.status == QLatin1String("open")
                && bill.paidMinor < bill.totalMinor;
        }))
        return true;
    // Nothing open, but the order may cost more than its bills collected for it (items added to
    // a bill that had collected money already, its own or its party's).
    const QJsonObject *order = m_backoffice.orderRecord(orderId);
    // Voided bills do not count as billing the order.
    const bool billed = std::any_of(m_bills.begin(), m_bills.end(), [orderId](const Bill &bill) {
        return bill.status != u"voided" && bill.orderIds.contains(orderId);
    });
    // An order that was never billed does not owe in this sense, which is what lets the orders
    // paid before the run come out as paid. An order billed and paid at 2000 that now costs 2390
    // owes again.
    return order && billed && collectedFor(orderId) < billableOf(*order);
}

// Everything is worked out anew from the lists and nothing is added to earlier results. It must
// therefore run after each change to a bill, payment or refund, for every order concerned. An
// order without a record is skipped silently.
void DemoCheckout::syncOrder(qint64 orderId)
{
    QJsonObject *record = m_backoffice.orderRecord(orderId);
    if (!record)
        return;
    QJsonArray billFacts;
    QJsonValue active = QJsonValue::Null;
    bool paidBill = false;
    for (const Bill &candidate : m_bills) {
        if (!candidate.orderIds.contains(orderId))
            continue;
        billFacts.append(QJsonObject{{"id", candidate.id},
                                     {"status", candidate.status},
                                     {"split_mode", candidate.splitMode},
                                     {"total_minor", candidate.totalMinor},
                                     {"paid_minor", candidate.paidMinor}});
        // If several bills of the order are open, the first in the list is shown as the active
        // one.
        if (candidate.status == QLatin1String("open") && active.isNull())
            active = QJsonObject{{"id", candidate.id}, {"status", candidate.status}};
        paidBill = paidBill || candidate.status == QLatin1String("paid");
    }
    record->insert("bill_facts", billFacts);
    record->insert("active_settlement_bill", active);

    QJsonArray facts;
    qint64 paid = 0;
    qint64 refunded = 0;
    bool paidBefore = false;
    for (const SettlementPayment &payment : paymentsOf(orderId)) {
        QJsonObject fact = paymentFact(payment);
        // For a payment of a single order its whole amount and refund count; the values are
        // replaced below when the payment covers several orders.
        qint64 own = payment.amountMinor;
        qint64 ownRefunded = payment.refundedMinor;
        // A payment of several orders' bill: the part of it that went to this one, and what
        // refunds gave back of that part.
        if (ordersOf(payment).size() > 1) {
            own = allocatedTo(payment, orderId);
            ownRefunded = refundedFor(payment, orderId, false);
            fact.insert("allocated_amount_minor", own);
            fact.insert("refunded_amount_minor", ownRefunded);
            fact.insert("reserved_refund_amount_minor", refundedFor(payment, orderId, true));
        }
        facts.append(fact);
        // Pending and failed payments are listed as facts but do not count as money received.
        if (payment.status != QLatin1String("succeeded"))
            continue;
        paid += own;
        refunded += ownRefunded;
        // A payment without a bill stands in for a paid bill.
        paidBefore = paidBefore || payment.billId <= 0;
    }
    record->insert("payment_facts", facts);
    // With 3650 received and nothing refunded the order is paid, with 900 given back partially
    // refunded, with all 3650 given back refunded. An order that still owes despite a paid bill is
    // only partly paid. If no money has come in, the status already on the record stays.
    if ((paidBill || paidBefore) && !orderStillOwes(orderId)) {
        record->insert("payment_status", refunded <= 0 ? QStringLiteral("paid")
                                         : refunded < paid ? QStringLiteral("partially_refunded")
                                                           : QStringLiteral("refunded"));
    } else if (paid > 0) {
        record->insert("payment_status", "partially_paid");
    }
    // Called last, when the new payment status is already on the record.
    acceptOncePaid(*record);
}

QList<QJsonObject> DemoCheckout::orderBillItems(const QJsonObject &order) const
{
    // Each live dish with its set's parts and its own discounts or gifts; a guests' round that
    // waits for the restaurant is billed once accepted.
    QList<QJsonObject> items;
    // Maps an item's id to its place in the result, so that set parts and price lines can find the
    // dish they belong to.
    QHash<qint64, qsizetype> index;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        const QString status = item.value("status").toString();
        if (status == u"cancelled" || status == u"rejected" || status == u"voided"
            || status == u"pending_acceptance")
            continue;
        const qint64 parent = item.value("parent_order_item_id").toInteger();
        // A part of a set adds its price to the set's line and gets no line of its own: a set of
        // 2980 with a part of 100 is billed as 3080. The set must come before its parts in the
        // order; a part whose set was left out above is left out too.
        if (parent > 0) {
            if (index.contains(parent)) {
                QJsonObject &owner = items[index.value(parent)];
                owner.insert("amount_minor", owner.value("amount_minor").toInteger()
                                                 + item.value("total_minor").toInteger());
            }
            continue;
        }
        index.insert(item.value("id").toInteger(), items.size());
        // The quantity is given as text, and an item without one counts as 1.
        items.append(QJsonObject{{"id", item.value("id")},
                                 {"name_snapshot", item.value("name")},
                                 {"quantity", QString::number(item.value("quantity").toInteger(1))},
                                 {"amount_minor", item.value("total_minor").toInteger()}});
    }
    // Price lines carry a sign: a line of -290 on a dish of 1290 leaves 1000. Lines that name no
    // item belong to the order as a whole and are dealt with by comeTo() below.
    for (const QJsonValue &line : order.value("price_lines").toArray()) {
        const qint64 itemId = line["order_item_id"].toInteger();
        if (itemId > 0 && index.contains(itemId)) {
            QJsonObject &owner = items[index.value(itemId)];
            const qint64 amount =
                owner.value("amount_minor").toInteger() + line["amount_minor"].toInteger();
            // A discount larger than the dish brings it to zero, not below.
            owner.insert("amount_minor", std::max<qint64>(0, amount));
        }
    }
    // What the order's own promotions and discounts take off is shared among its dishes, so
    // that the bill's items add up to what the order costs.
    comeTo(items, billableOf(order));
    return items;
}

// Spreads the difference between the items' sum and the wanted total over the items in proportion
// to their amounts. It works both ways, for a discount and for a surcharge.
void DemoCheckout::comeTo(QList<QJsonObject> &items, qint64 totalMinor)
{
    qint64 sum = 0;
    for (const QJsonObject &item : std::as_const(items))
        sum += item.value("amount_minor").toInteger();
    const qint64 rest = totalMinor - sum;
    // Nothing is done when the sum already fits. Items that add up to zero give no proportions to
    // share by, and the division below would fail.
    if (rest == 0 || sum <= 0)
        return;
    qint64 given = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qint64 amount = items[i].value("amount_minor").toInteger();
        // Whole-number division drops fractions, so the last item takes whatever is left. Items of
        // 1290, 690 and 370 brought to 2000 have -350 to share: -192, -102 and then -56, which
        // gives 1098, 588 and 314. Multiplying before dividing keeps the shares from all becoming
        // zero.
        const qint64 share = i + 1 == items.size() ? rest - given : rest * amount / sum;
        given += share;
        items[i].insert("amount_minor", std::max<qint64>(0, amount + share));
    }
}

// ---- Bills --------------------------------------------------------------------------------------

qint64 DemoCheckout::owedOnBilling(const QList<qint64> &orderIds, qint64 exceptBillId) const
{
    qint64 owed = 0;
    for (const qint64 orderId : orderIds) {
        const QJsonObject *order = m_backoffice.orderRecord(orderId);
        // What other bills already collected for the order is not due again.
        if (order) {
            // Each order is held at zero by itself, so money collected beyond one order's price
            // does not lower what another owes. Orders of 2350 and 900 with 1000 collected for
            // each give 1350 + 0, not 1250. The bill named by exceptBillId is passed on so that
            // its own money can be left out of the count.
            owed += std::max<qint64>(0, billableOf(*order) - collectedFor(orderId, exceptBillId));
        }
    }
    return owed;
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
    QJsonArray facts;
    // Payments are listed whatever their status, so a terminal that reads the bill again also sees
    // one that is still pending.
    for (const SettlementPayment &payment : m_payments) {
        if (payment.billId == bill.id)
            facts.append(paymentFact(payment));
    }
    // A bill without a parent shows null for it instead of 0.
    return {{"id", bill.id},
            {"bill_no", bill.billNo},
            {"currency", "EUR"},
            {"status", bill.status},
            {"split_mode", bill.splitMode},
            {"total_minor", bill.totalMinor},
            {"paid_minor", bill.paidMinor},
            {"items", items},
            {"payers", payers},
            {"payment_facts", facts},
            {"parent_bill_id", bill.parentBillId > 0 ? QJsonValue(bill.parentBillId) : QJsonValue()}};
}

FakeReply DemoCheckout::fiscalPolicy(const RecordedRequest &request, QString &note)
{
    // A total that is missing or unreadable counts as 0.
    const qint64 total = request.query.queryItemValue(QStringLiteral("total_minor")).toLongLong();
    // The limit itself is included: a total exactly equal to it already needs an identity.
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
    const qint64 restaurantId = m_restaurant.caller(request).terminal->restaurantId;
    const QJsonObject body = request.json();
    // A party id decides the way taken: with one, the party's payable orders are gathered and
    // "order_ids" is not read; without one, the listed orders are used.
    const qint64 partyId = json::intValue(body.value("table_session_party_id")).value_or(0);
    // An order whose money an open bill collects already is billed there alone.
    QList<qint64> orderIds;
    // Remembers that an order was passed over because of another open bill, so that the refusal
    // can give that as its reason.
    bool leftOut = false;
    if (partyId > 0) {
        for (const QJsonObject &order : m_backoffice.orders(restaurantId)) {
            const qint64 id = order.value("id").toInteger();
            if (order.value("table_session_party_id").toInteger() != partyId
                || !payableOrder(id, restaurantId))
                continue;
            if (billedElsewhere(id))
                leftOut = true;
            else
                orderIds.append(id);
        }
    } else {
        for (const QJsonValue &id : body.value("order_ids").toArray()) {
            const qint64 orderId = json::intValue(id).value_or(0);
            // An order that cannot be paid or is listed twice is passed over without an error, and
            // the bill is made of the rest. Without the second test a repeated id would put the
            // same order on the bill twice.
            if (!payableOrder(orderId, restaurantId) || orderIds.contains(orderId))
                continue;
            if (billedElsewhere(orderId))
                leftOut = true;
            else
                orderIds.append(orderId);
        }
    }
    // Both refusals use the same code and differ in their message. If at least one order could be
    // billed, the others are left out without a refusal.
    if (orderIds.isEmpty() && leftOut) {
        note = QStringLiteral("the order is on an open bill");
        reply = refused(422, "BILL_ORDERS_INVALID", "The order is on an open bill already.");
    } else if (orderIds.isEmpty()) {
        note = QStringLiteral("nothing to bill");
        reply = refused(422, "BILL_ORDERS_INVALID", "No open order to bill.");
    } else {
        Bill created;
        created.id = m_nextBillId++;
        created.billNo = QStringLiteral("B-%1").arg(created.id);
        created.restaurantId = restaurantId;
        created.partyId = partyId;
        created.status = QStringLiteral("open");
        billOrders(created, orderIds);
        // The bill joins the list before the orders are synced, because syncOrder() finds an
        // order's bills there.
        m_bills.append(created);
        for (const qint64 orderId : std::as_const(orderIds))
            syncOrder(orderId);
        note = QStringLiteral("bill %1 of %2 for %3 order(s)")
                   .arg(created.billNo)
                   .arg(created.totalMinor)
                   .arg(orderIds.size());
        reply = FakeReply::json(billJson(created), 201);
    }
    return reply;
}

FakeReply DemoCheckout::getBill(const RecordedRequest &request, QString &note)
{
    // Another restaurant's bill gets the same 404 as an unknown id.
    const Bill *found = callerBill(request, idInPath(request.path, 4));
    if (!found)
        return refused(404, "BILL_NOT_FOUND", "No such bill.");
    note = QStringLiteral("bill %1: %2 of %3 paid")
               .arg(found->billNo)
               .arg(found->paidMinor)
               .arg(found->totalMinor);
    return FakeReply::json(billJson(*found));
}

// Adds a succeeded payment to its bill and, once the bill is covered, marks it paid and queues the
// receipt. The payment must already stand in m_payments as succeeded, because the syncs below
// count it from there. It must be called once for each payment, as every call adds the amount
// again.
void DemoCheckout::credit(Bill &target, const SettlementPayment &payment)
{
    // The last argument tells the direction: false for money coming in, true where the refund code
    // records money going out.
    m_backoffice.recordTill(target.restaurantId, payment.methodId, payment.amountMinor, false);
    target.paidMinor += payment.amountMinor;
    // A part payment leaves the bill open and prints nothing; only the orders' facts are brought
    // up to date. With 1000 of 2350 paid, a further 1350 goes on to the receipt.
    if (target.paidMinor < target.totalMinor) {
        for (const qint64 orderId : std::as_const(target.orderIds))
            syncOrder(orderId);
        return;
    }
    // Set before the orders are synced, since syncOrder() looks for a paid bill when it decides
    // that an order is paid.
    target.status = QStringLiteral("paid");
    QStringList labels;
    QJsonArray blocks{QJsonObject{{"type", "text"},
                                  {"text", m_restaurant.restaurantName(target.restaurantId)},
                                  {"align", "center"}, {"size", "large"}, {"bold", true}},
                      QJsonObject{{"type", "text"}, {"text", "Receipt"}, {"align", "center"}}};
    for (const qint64 orderId : std::as_const(target.orderIds)) {
        syncOrder(orderId);
        const QJsonObject *order = m_backoffice.orderRecord(orderId);
        // The receipt names only orders that are fully paid. An order that still owes money
        // elsewhere is synced but not printed.
        if (!order || orderStillOwes(orderId))
            continue;
        labels.append(order->value("display_number_text").toString());
        for (const QJsonObject &item : orderBillItems(*order)) {
            const qint64 quantity = item.value("quantity").toString().toLongLong();
            const QString name = item.value("name_snapshot").toString();
            // The count is shown from two upwards, as in "2x Soy milk"; a single portion shows the
            // name alone.
            blocks.append(QJsonObject{
                {"type", "key_value"},
                {"left", quantity > 1 ? QStringLiteral("%1x %2").arg(quantity).arg(name) : name},
                {"right", euros(item.value("amount_minor").toInteger())}});
        }
    }
    // This is the total of the bill and not of the last payment, which may have covered only a
    // part of it.
    blocks.append(QJsonObject{{"type", "key_value"},
                              {"left", "Total"},
                              {"right", euros(target.totalMinor)},
                              {"bold", true}});
    // Only the payment that completes the bill is at hand here, so change given on earlier part
    // payments is not printed.
    if (payment.changeMinor > 0) {
        blocks.append(QJsonObject{
            {"type", "key_value"}, {"left", "Change"}, {"right", euros(payment.changeMinor)}});
    }
    // One receipt serves the whole bill, with the labels of its orders joined, for example "C03,
    // C04".
    const qint64 job =
        m_restaurant.addJob(target.restaurantId, QStringLiteral("receipt"),
                            {{"display_number_text", labels.join(QStringLiteral(", "))},
                             {"document", QJsonObject{{"blocks", blocks}}}});
    // The terminal hears that print work waits, as for every queued job.
    if (auto *realtime = m_restaurant.findChild<DemoRealtime *>())
        realtime->raiseFor(target.restaurantId, QStringLiteral("print.task.created"),
                           {{"print_job_id", job}}, true);
}

FakeReply DemoCheckout::createPayment(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    const QJsonObject body = request.json();
    const qint64 methodId = json::intValue(body.value("payment_method_id")).value_or(0);
    const qint64 amount = json::intValue(body.value("amount_minor")).value_or(0);
    // Only the first allocation is read. A body without any gives an empty object and so bill id
    // 0.
    const QJsonObject allocation = body.value("allocations").toArray().first().toObject();
    Bill *target = callerBill(request, json::intValue(allocation.value("target_id")).value_or(0));
    const bool cash = methodId == DemoBackoffice::cashMethodId;
    // When the cash handed over is not stated, it counts as the exact amount, and the change is 0.
    const qint64 received = json::intValue(body.value("received_amount_minor")).value_or(amount);
    const bool knownMethod = !DemoBackoffice::methodCode(methodId).isEmpty();
    const qint64 payerId = json::intValue(allocation.value("settlement_bill_payer_id")).value_or(0);
    // The order of the tests matters: the later ones use the bill, so the one that rules out a
    // missing bill has to come before them. Each refusal leaves the lists untouched.
    if (!shiftOpen(request)) {
        note = QStringLiteral("no shift open");
        reply = refused(409, "SHIFT_REQUIRED", "Open a shift before taking payments.");
    } else if (!target || target->status != QLatin1String("open")) {
        note = QStringLiteral("no open bill");
        reply = refused(409, "BILL_NOT_OPEN", "This bill is not open for payment.");
    } else if (!knownMethod) {
        reply = refused(422, "PAYMENT_METHOD_INVALID", "Unknown payment method.");
    } else if (!takesPayments(*target)) {
        note = QStringLiteral("the orders of %1 are closed").arg(target->billNo);
        reply = refused(409, "BILL_NOT_PAYABLE", "This bill cannot be paid in its current state.");
    } else if (amount > target->totalMinor - target->paidMinor - pendingOn(*target)
               || pendingOn(*target, payerId) > 0) {
        // Money in doubt is not taken again: what pending payments hold is not due twice.
        note = QStringLiteral("amount %1 on a due of %2, %3 pending")
                   .arg(amount)
                   .arg(target->totalMinor - target->paidMinor)
                   .arg(pendingOn(*target));
        // On a bill of 2350 with 1000 paid and 500 pending, 1350 is due, but a payer with nothing
        // pending can pay at most 850. A payment that names no payer is refused until the 500 is
        // decided. With nothing pending, only an amount above what is due ends here, with the 422.
        reply = pendingOn(*target) > 0
            ? refused(409, "PAYMENT_IN_PROGRESS", "A payment of this bill is still in progress.")
            : refused(422, "PAYMENT_AMOUNT_INVALID", "The amount exceeds what is due.");
    } else if (amount < 1) {
        reply = refused(422, "PAYMENT_AMOUNT_INVALID", "The amount exceeds what is due.");
    } else if (cash && received < amount) {
        reply = refused(422, "CASH_RECEIVED_INSUFFICIENT", "The cash received does not cover it.");
    } else {
        SettlementPayment payment;
        payment.id = m_nextPaymentId++;
        payment.paymentNo = QStringLiteral("PAY-%1").arg(payment.id);
        payment.billId = target->id;
        payment.methodId = methodId;
        payment.provider = providerOf(methodId);
        payment.amountMinor = amount;
        // Only cash has a received sum and change: 3000 handed over for 2350 gives 650. Other
        // methods store 0 for both.
        payment.receivedMinor = cash ? received : 0;
        payment.changeMinor = cash ? received - amount : 0;
        payment.fiscalRecipient = body.value("fiscal_recipient").toObject();
        payment.payerId = payerId;
        payment.key = request.header("Idempotency-Key");
        QJsonObject answer{{"id", payment.id},
                           {"payment_no", payment.paymentNo},
                           {"amount_minor", amount}};
        if (methodId == DemoBackoffice::qrMethodId) {
            payment.status = QStringLiteral("pending");
            // Must match the timer of fifteen minutes started below, which ends the payment when
            // this time has come.
            const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(15 * 60);
            // The terminal is told to show a QR code. Payment 9 over 1280 would carry
            // "QVPAY:9:1280:EUR".
            answer.insert("client_action",
                          QJsonObject{{"type", "qr"},
                                      {"qr_payload",
                                       QStringLiteral("QVPAY:%1:%2:EUR").arg(payment.id).arg(amount)},
                                      {"expires_at", expires.toString(Qt::ISODate)}});
            // The guest scans and pays on the phone a while later, or lets the code run out.
            QPointer<DemoCheckout> self(this);
            // The timers take the id and not the payment, which is a local object here and is
            // copied into the list further down.
            const qint64 paymentId = payment.id;
            // A negative delay leaves the payment waiting for a test call or for its expiry.
            if (m_qrGuestDelayMs >= 0) {
                QTimer::singleShot(m_qrGuestDelayMs, this, [self, paymentId] {
                    if (!self)
                        return;
                    if (SettlementPayment *pending = self->payment(paymentId)) {
                        self->confirmPending(*pending);
                        self->m_restaurant.persist();
                    }
                });
            }
            QTimer::singleShot(std::chrono::minutes(15), this, [self, paymentId] {
                SettlementPayment *pending = self ? self->payment(paymentId) : nullptr;
                // This timer also fires after the guest has paid, so a payment that is no longer
                // pending must be left as it is.
                if (!pending || pending->status != QLatin1String("pending"))
                    return;
                self->endUnpaid(*pending, QStringLiteral("expired"));
                self->m_restaurant.persist();
            });
        } else {
            payment.status = QStringLiteral("succeeded");
            if (cash) {
                answer.insert("received_amount_minor", payment.receivedMinor);
                answer.insert("change_due_minor", payment.changeMinor);
            }
        }
        // A QR payment is pending already; this holds back the methods that would otherwise
        // succeed at once. Since nothing counts as received yet, the cash fields are taken out of
        // the answer again.
        if (m_holdPaymentsPending && payment.status == QLatin1String("succeeded")) {
            // The provider has not answered yet: nothing is credited.
            payment.status = QStringLiteral("pending");
            answer.remove("received_amount_minor");
            answer.remove("change_due_minor");
        }
        // Written only now, because the hold above may have turned a success into a pending
        // payment.
        answer.insert("status", payment.status);
        // The payment has to be in the list before credit() or a sync runs, as both count on
        // finding it there. The bill pointer stays good, because it leads into m_bills and not
        // into this list.
        m_payments.append(payment);
        if (payment.status == QLatin1String("succeeded")) {
            allocateToPayer(*target, payment.id, payment.payerId);
            credit(*target, payment);
        } else {
            // The order's facts list the payment while it is pending.
            for (const qint64 orderId : std::as_const(target->orderIds))
                syncOrder(orderId);
        }
        note = QStringLiteral("payment %1 of %2 on %3: %4")
                   .arg(payment.id)
                   .arg(amount)
                   .arg(target->billNo, payment.status);
        reply = FakeReply::json(answer, 201);
    }
    // The answer is lost only after the work is done, so the payment stands although the terminal
    // hears nothing. A retry with the same key is answered from the remembered reply and takes no
    // second payment. Refusals are dropped as well.
    if (m_dropPaymentAnswers) {
        note += QStringLiteral(" (answer dropped)");
        reply.drop = true;
    }
    return reply;
}

void DemoCheckout::confirmPending(SettlementPayment &pending)
{
    // A timer and a test call can both reach the same payment; the second finds it decided and
    // does nothing, so it is not credited twice.
    if (pending.status != QLatin1String("pending"))
        return;
    Bill *paid = bill(pending.billId);
    // The bill is tested again, because it may have been paid, closed or changed since the payment
    // was started. The amount must also still fit into what is due.
    if (paid && paid->status == QLatin1String("open") && takesPayments(*paid)
        && pending.amountMinor <= paid->totalMinor - paid->paidMinor) {
        // The status has to change before credit(), whose syncs count succeeded payments only.
        pending.status = QStringLiteral("succeeded");
        allocateToPayer(*paid, pending.id, pending.payerId);
        credit(*paid, pending);
        emit m_restaurant.logLine(
            QStringLiteral("payment %1 confirmed: the guest or the provider paid").arg(pending.id));
        return;
    }
    // Late for a bill that no longer takes it (paid, merged away, its orders cancelled): the
    // provider hands the money back, and nothing counts twice.
    endUnpaid(pending, QStringLiteral("cancelled"));
    emit m_restaurant.logLine(
        QStringLiteral("payment %1 came too late for its bill and was cancelled").arg(pending.id));
}

int DemoCheckout::confirmPendingPayments()
{
    // Counts the pending payments that were dealt with, including those that came too late for
    // their bill and were cancelled.
    int confirmed = 0;
    for (SettlementPayment &pending : m_payments) {
        if (pending.status == QLatin1String("pending")) {
            confirmPending(pending);
            ++confirmed;
        }
    }
    m_restaurant.persist();
    return confirmed;
}

// Ends every pending payment as failed, whatever its method, and returns how many there were. No
// bill is credited.
int DemoCheckout::failPendingPayments()
{
    int failed = 0;
    for (SettlementPayment &pending : m_payments) {
        if (pending.status != QLatin1String("pending"))
            continue;
        endUnpaid(pending, QStringLiteral("failed"));
        ++failed;
    }
    m_restaurant.persist();
    return failed;
}

int DemoCheckout::expirePendingQrPayments()
{
    int expired = 0;
    for (SettlementPayment &pending : m_payments) {
        // Only a QR code can run out. Payments of other methods that are held pending go on
        // waiting.
        if (pending.status != QLatin1String("pending")
            || pending.methodId != DemoBackoffice::qrMethodId)
            continue;
        endUnpaid(pending, QStringLiteral("expired"));
        ++expired;
    }
    // Test calls come in outside any request, so the change is saved here, once for the whole run.
    m_restaurant.persist();
    return expired;
}

bool DemoCheckout::shiftOpen(const RecordedRequest &request) const
{
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    // A caller without a terminal has no restaurant to look up and counts as having no open shift.
    return who.terminal && m_backoffice.openShift(who.terminal->restaurantId);
}

FakeReply DemoCheckout::paymentConfirmationPrint(const RecordedRequest &request, QString &note)
{
    const qint64 restaurantId = m_restaurant.caller(request).terminal->restaurantId;
    const qint64 orderId = idInPath(request.path, 4);
    // The restaurant is compared first, so an order of another one ends in the same 404 as an
    // unknown order.
    const QJsonObject *order = m_backoffice.restaurantOf(orderId) == restaurantId
        ? m_backoffice.orderRecord(orderId)
        : nullptr;
    if (!order)
        return refused(404, "ORDER_NOT_FOUND", "No such order.");
    const QString label = order->value("display_number_text").toString();
    // This only queues print work; neither the order nor any payment is changed by it.
    const qint64 job = m_restaurant.addJob(restaurantId, QStringLiteral("payment_confirmation"),
                        {{"display_number_text", label},
                         {"document",
                          QJsonObject{{"blocks",
                                       QJsonArray{QJsonObject{{"type", "text"},
                                                              {"text", "Scan to pay"},
                                                              {"align", "center"},
                                                              {"bold", true}}}}}}});
    // The job is queued in any case; the event is sent only when the restaurant has a realtime
    // part.
    if (auto *realtime = m_restaurant.findChild<DemoRealtime *>())
        realtime->raiseFor(restaurantId, QStringLiteral("print.task.created"),
                           {{"print_job_id", job}}, true);
    note = QStringLiteral("payment confirmation of %1 queued").arg(label);
    return FakeReply::json({{"jobs_queued", 1}});
}

// Closes a table party once nothing is left to pay or to accept. One pass over the orders gathers
// the facts, then the tests run in a fixed order: unknown party, already closed, money due, round
// waiting. Only when all are passed does anything change.
FakeReply DemoCheckout::completeAndCloseParty(const RecordedRequest &request, QString &note)
{
    const qint64 restaurantId = m_restaurant.caller(request).terminal->restaurantId;
    const qint64 partyId = idInPath(request.path, 4);
    QList<qint64> orderIds;
    // Starts as true and falls with the first order that is neither settled nor called off. An
    // order marked completed but not paid still holds the party open.
    bool settled = true;
    bool roundWaits = false;
    for (const QJsonObject &order : m_backoffice.orders(restaurantId)) {
        if (order.value("table_session_party_id").toInteger() != partyId)
            continue;
        orderIds.append(order.value("id").toInteger());
        const QString status = order.value("status").toString();
        settled = settled
            && (isSettled(order.value("payment_status").toString())
                || status == u"cancelled" || status == u"rejected" || status == u"voided");
        roundWaits = roundWaits || DemoBackoffice::hasWaitingRound(order);
    }
    if (orderIds.isEmpty())
        return refused(404, "TABLE_PARTY_NOT_FOUND", "No such table party.");
    // Tested before payment and rounds, so a repeated call is told that the party was closed
    // before and does not change its orders again.
    if (m_closedParties.contains(partyId)) {
        note = QStringLiteral("party %1 already closed").arg(partyId);
        return FakeReply::json({{"outcome", "already_closed"}, {"party_closed", false}});
    }
    // Being blocked is given as an outcome with its reason and not as an error reply, so the
    // terminal can show what is missing.
    if (!settled) {
        note = QStringLiteral("party %1 still has bills to pay").arg(partyId);
        return FakeReply::json(
            {{"outcome", "blocked"}, {"party_closed", false}, {"block_reason", "waiting_payment"}});
    }
    if (roundWaits) {
        note = QStringLiteral("party %1 has a round waiting").arg(partyId);
        return FakeReply::json({{"outcome", "blocked"},
                                {"party_closed", false},
                                {"block_reason", "item_batch_pending"}});
    }
    m_closedParties.append(partyId);
    for (const qint64 id : std::as_const(orderIds)) {
        QJsonObject *record = m_backoffice.orderRecord(id);
        // Orders that are cancelled, rejected or voided keep that status; only those still open
        // become completed.
        if (!closesTheOrder(record->value("status").toString()))
            record->insert("status", "completed");
    }
    note = QStringLiteral("party %1 closed (%2)")
               .arg(partyId)
               .arg(request.json().value("trigger").toString());
    return FakeReply::json({{"outcome", "closed"}, {"party_closed", true}});
}

// ---- Refunds ------------------------------------------------------------------------------------

QJsonObject DemoCheckout::refundJson(const Refund &refund) const
{
    // The flag that staff must act is derived and not stored: it is true for a refund by hand
    // until that refund is completed.
    return {{"id", refund.id},
            {"refund_no", QStringLiteral("RF-%1").arg(refund.id)},
            {"status", refund.status},
            {"amount_minor", refund.amountMinor},
            {"payment_transaction_id", refund.paymentId},
            {"manual_action_required", refund.manual && refund.status != "succeeded"}};
}

FakeReply DemoCheckout::createRefund(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    const qint64 restaurantId = m_restaurant.caller(request).terminal->restaurantId;
    const QJsonObject body = request.json();
    const qint64 amount = json::intValue(body.value("amount_minor")).value_or(0);
    const QString reason = json::text(body.value("reason"));
    SettlementPayment *paid =
        payment(json::intValue(body.value("payment_transaction_id")).value_or(0));
    // A payment that is not found gives an empty list, which the first test below turns into a
    // 404.
    const QList<qint64> orders = paid ? ordersOf(*paid) : QList<qint64>();
    // Of a payment that paid several orders, the order whose part goes back, when named.
    const qint64 forOrder =
        orders.size() > 1 ? json::intValue(body.value("order_id")).value_or(0) : 0;
    // A payment does not store its restaurant, so its first order decides. That is enough because
    // a bill is made only of orders of one restaurant.
    if (!paid || paid->status != QLatin1String("succeeded") || orders.isEmpty()
        || m_backoffice.restaurantOf(orders.first()) != restaurantId) {
        reply = refused(404, "NOT_FOUND", "Payment not found.");
    } else if (reason.isEmpty()) {
        reply = refused(422, "REFUND_REASON_REQUIRED", "A refund needs a reason.");
    } else if (forOrder > 0 && !orders.contains(forOrder)) {
        reply = refused(422, "REFUND_ORDER_INVALID", "The payment did not pay this order.");
    } else if (amount < 1 || amount > paid->amountMinor - paid->reservedMinor
               || (forOrder > 0
                   && amount > allocatedTo(*paid, forOrder) - refundedFor(*paid, forOrder, true))) {
        // The limit counts what is reserved, not only what has gone back, so a refund still
        // waiting for staff cannot be given out twice. A payment of 1250 with 250 reserved allows
        // 1000 more. When an order is named, its own part of the payment sets a second limit.
        note = QStringLiteral("refund of %1 beyond what is left of the payment or the order's part")
                   .arg(amount);
        reply = refused(422, "REFUND_AMOUNT_INVALID", "The amount exceeds what can be refunded.");
    } else {
        Refund refund;
        refund.id = m_nextRefundId++;
        refund.paymentId = paid->id;
        refund.amountMinor = amount;
        // Stays 0 when the payment covers a single order or when no order was named.
        refund.orderId = forOrder;
        refund.key = request.header("Idempotency-Key");
        refund.manual = refundedByHand(paid->provider);
        // A card refund goes through the provider at once; cash is handed back by staff.
        refund.status = refund.manual ? QStringLiteral("pending") : QStringLiteral("succeeded");
        // The amount is reserved at once for either kind of refund. A card refund of 500 raises
        // reserved and refunded together, while a cash refund of 500 raises only reserved until
        // completeRefund() adds the rest.
        paid->reservedMinor += amount;
        if (!refund.manual) {
            paid->refundedMinor += amount;
            // The till is changed when the money moves; for a refund by hand that happens in
            // completeRefund().
            m_backoffice.recordTill(restaurantId, paid->methodId, amount, true);
        }
        m_refunds.append(refund);
        // Runs after the payment's sums have changed, since the orders' facts are read from them.
        for (const qint64 orderId : orders)
            syncOrder(orderId);
        note = QStringLiteral("refund %1 of %2 on %3: %4, reason \"%5\"")
                   .arg(refund.id)
                   .arg(amount)
                   .arg(paid->paymentNo, refund.status, reason);
        reply = FakeReply::json(refundJson(refund), 201);
    }
    // As with payments, the refund has been made even though its answer is lost, and a retry with
    // the same key finds the stored reply.
    if (m_dropRefundAnswers) {
        note += QStringLiteral(" (answer dropped)");
        reply.drop = true;
    }
    return reply;
}

FakeReply DemoCheckout::completeRefund(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    const qint64 restaurantId = m_restaurant.caller(request).terminal->restaurantId;
    const qint64 id = idInPath(request.path, 4);
    Refund *refund = nullptr;
    for (Refund &candidate : m_refunds) {
        if (candidate.id == id)
            refund = &candidate;
    }
    SettlementPayment *paid = refund ? payment(refund->paymentId) : nullptr;
    const QList<qint64> orders = paid ? ordersOf(*paid) : QList<qint64>();
    // A refund leads to its restaurant through its payment and that payment's first order. If any
    // link is missing or the restaurant is another one, the refund counts as not found. This also
    // ensures that the payment exists for the code below.
    if (!refund || orders.isEmpty() || m_backoffice.restaurantOf(orders.first()) != restaurantId) {
        reply = refused(404, "NOT_FOUND", "Refund not found.");
    } else if (!refund->manual) {
        reply = refused(409, "REFUND_NOT_MANUAL", "This refund needs no manual completion.");
    } else {
        // Completing twice records the completion once.
        if (refund->status != QLatin1String("succeeded")) {
            refund->status = QStringLiteral("succeeded");
            // Only the refunded sum grows here. The reserved sum already took in this amount in
            // createRefund(), and adding it again would lower what can still be refunded.
            paid->refundedMinor += refund->amountMinor;
            m_backoffice.recordTill(restaurantId, paid->methodId, refund->amountMinor, true);
            for (const qint64 orderId : orders)
                syncOrder(orderId);
        }
        // Counts every accepted call, repeats included, apart from the money, so it shows how
        // often completion was asked for.
        ++refund->completions;
        note = QStringLiteral("manual refund %1 completed").arg(refund->id);
        reply = FakeReply::json(refundJson(*refund));
    }
    return reply;
}

} // namespace quorvale::test
