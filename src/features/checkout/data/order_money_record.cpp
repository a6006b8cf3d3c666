#include "features/checkout/data/order_money_record.h"

#include "features/checkout/data/checkout_mapper.h"

#include <QJsonArray>

#include <algorithm>

namespace quorvale {

namespace {

qint64 billsPaidMinor(const QJsonObject &order)
{
    qint64 paid = 0;
    for (const QJsonValue &value : order.value(QLatin1String("bill_facts")).toArray()) {
        if (!value.isObject())
            continue;
        const CheckoutBill bill = mapCheckoutBill(value.toObject(), QString());
        if (bill.status != QLatin1String("voided") && bill.totalMinor > 0)
            paid += std::clamp<qint64>(bill.paidMinor, 0, bill.totalMinor);
    }
    return paid;
}

} // namespace

std::optional<OrderMoneyRecord> orderMoneyRecord(const QJsonObject &order)
{
    CheckoutOrder checkout;
    qint64 billsPaid = 0;
    try {
        checkout = mapCheckoutOrder(order, QString());
        billsPaid = billsPaidMinor(order);
    } catch (const CheckoutResponseInvalid &) {
        return std::nullopt;
    }
    OrderMoneyRecord record;
    // A guests' round still waiting for the restaurant is not charged until it is accepted.
    record.waitingMinor
        = std::clamp<qint64>(checkout.waitingMinor, 0, std::max<qint64>(0, checkout.totalMinor));
    record.totalMinor = std::max<qint64>(0, checkout.totalMinor) - record.waitingMinor;
    // A payment shared with other orders (a table party's bill) says what of it is the order's;
    // that bill's paid amount is the party's, not the order's, so the bills are not read then.
    // One that failed or ran out took nothing and shared nothing.
    const bool sharesABill = std::any_of(
        checkout.paymentFacts.cbegin(), checkout.paymentFacts.cend(), [](const auto &fact) {
            return fact.allocatedAmountMinor.has_value() && (fact.isTaken() || fact.isPending());
        });
    record.sharesBill = sharesABill;
    record.collectedMinor = sharesABill ? checkout.collectedMinor()
                                        : std::max(checkout.collectedMinor(), billsPaid);
    for (const CheckoutPaymentFact &fact : std::as_const(checkout.paymentFacts))
        record.refundedMinor += std::max<qint64>(0, fact.refundedAmountMinor);
    static const QStringList settled = { QStringLiteral("paid"),
        QStringLiteral("partially_refunded"), QStringLiteral("refunded") };
    if (!settled.contains(checkout.paymentStatus.toLower()))
        record.owedMinor = std::max<qint64>(0, record.totalMinor - record.collectedMinor);
    return record;
}

} // namespace quorvale
