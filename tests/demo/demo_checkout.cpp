#include "demo/demo_checkout.h"

#include "core/json_readers.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QJsonArray>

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

} // namespace

DemoCheckout::DemoCheckout(DemoRestaurant &restaurant)
    : QObject(&restaurant), m_restaurant(restaurant)
{
    m_orders = {
        {paidOrderId, QStringLiteral("A-101"),
         {{cardPaymentId, QStringLiteral("PAY-7001"), QStringLiteral("card"), 2450, 0, 0},
          {cashPaymentId, QStringLiteral("PAY-7002"), QStringLiteral("cash"), 1200, 0, 0}}},
        {reservedOrderId, QStringLiteral("A-102"),
         {{7003, QStringLiteral("PAY-7003"), QStringLiteral("card"), 1250, 0, 250}}},
        {refundedOrderId, QStringLiteral("A-103"),
         {{7004, QStringLiteral("PAY-7004"), QStringLiteral("card"), 900, 900, 900}}},
    };
    const auto bind = [this](FakeReply (DemoCheckout::*handler)(const RecordedRequest &, QString &)) {
        return [this, handler](const RecordedRequest &request, QString &note) {
            return (this->*handler)(request, note);
        };
    };
    // By their exact paths, so that the back office's orders stay its own.
    for (const Order &order : std::as_const(m_orders))
        m_restaurant.route("GET", QStringLiteral("/v2/pos/orders/%1").arg(order.id),
                           bind(&DemoCheckout::getOrder));
    m_restaurant.route("POST", QStringLiteral("/v2/pos/payment-refunds"),
                   bind(&DemoCheckout::createRefund));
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
    return {{"id", order.id},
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
        reply = refused(409, "IDEMPOTENCY_KEY_REUSED",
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
    Payment *paid = payment(json::intValue(body.value("payment_transaction_id")).value_or(0));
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
            if (Payment *paid = payment(refund->paymentId))
                paid->refundedMinor += refund->amountMinor;
        }
        ++refund->completions;
        note = QStringLiteral("manual refund %1 completed").arg(refund->id);
        reply = FakeReply::json(refundJson(*refund));
    }
    remember(request, reply);
    return reply;
}

} // namespace quorvale::test
