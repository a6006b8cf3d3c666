/*
 * Turns the service's JSON objects into checkout records. The small readers at the top fetch one
 * member each and replace what they cannot read with 0, false or an empty text, so the mappers
 * below mostly just name keys. Lists of objects go through objectEntries, which throws
 * CheckoutResponseInvalid for a member that is not a list; the throw leaves the whole mapper, so
 * no half-read record is returned. Quantities are read twice, as a double and as exact thousandths
 * taken from the decimal text.
 */
#include "features/checkout/data/checkout_mapper.h"

#include "core/json_readers.h"
#include "features/cashier/data/pos_display_order_label.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>
#include <limits>

namespace quorvale {

namespace {

QJsonValue member(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key));
}

// A missing or unreadable number becomes 0, so callers cannot tell it from a real 0. This is why
// the checks on ids here treat 0 and below as no id.
qint64 intOf(const QJsonObject &json, const char *key)
{
    return json::intValue(member(json, key)).value_or(0);
}

QString textOf(const QJsonObject &json, const char *key)
{
    return json::text(member(json, key));
}

// Only a JSON true counts; the number 1 or the text "true" reads as false.
bool flagOf(const QJsonObject &json, const char *key)
{
    const QJsonValue value = member(json, key);
    return value.isBool() && value.toBool();
}

// The object entries of a list member. Absent or null is an empty list; anything else that is
// not a list cannot be read.
QList<QJsonObject> objectEntries(const QJsonObject &json, const char *key)
{
    const QJsonValue value = member(json, key);
    if (value.isUndefined() || value.isNull())
        return {};
    // The key doubles as the exception's message, which tells the member that could not be read.
    if (!value.isArray())
        throw CheckoutResponseInvalid(key);
    return json::objectList(value);
}

QString currencyOf(const QJsonObject &json, const QString &fallback)
{
    const QString currency = textOf(json, "currency");
    return currency.isEmpty() ? fallback : currency;
}

QString orderLabel(const QJsonObject &json)
{
    // The first usable key wins. A legacy numeric label is passed over rather than ending the
    // search, so a later key can still supply the label; order_no, tried last, is taken without
    // that test.
    for (const char *key : {"display_number_text", "display_number", "display_no"}) {
        const QString label = textOf(json, key);
        if (!label.isEmpty() && !posIsLegacyNumericOrderLabel(label))
            return label;
    }
    const QString orderNo = textOf(json, "order_no");
    // The fixed word keeps the label from ever being empty.
    return orderNo.isEmpty() ? QStringLiteral("订单") : orderNo;
}

void appendOnce(QList<qint64> &ids, qint64 id)
{
    if (!ids.contains(id))
        ids.append(id);
}

void readBillIds(const QJsonObject &json, CheckoutOrder &order)
{
    // Both lists may name the same bill. They are read as one, and appendOnce keeps the first
    // appearance, so the ids stay in the order of the answer.
    QList<QJsonObject> bills = objectEntries(json, "bill_facts");
    bills += objectEntries(json, "settlement_bills");
    for (const QJsonObject &bill : bills) {
        const qint64 id = intOf(bill, "id");
        if (id <= 0)
            continue;
        const QString status = textOf(bill, "status").toLower();
        // A voided bill is left out of both lists, and a bill in any state other than open or
        // locked only of the active one. Open 5, paid 6 and voided 7 give billIds [5, 6] and
        // activeBillIds [5].
        if (status != QLatin1String("voided"))
            appendOnce(order.billIds, id);
        if (status == QLatin1String("open") || status == QLatin1String("locked"))
            appendOnce(order.activeBillIds, id);
    }
    // The bill named as active goes to the front of each list that lacks it, and its status is not
    // looked at. With billIds [5, 6] and activeBillIds [5], an active bill 6 leaves the first as
    // it is and makes the second [6, 5].
    const QJsonValue active = member(json, "active_settlement_bill");
    if (!active.isObject())
        return;
    const qint64 activeId = intOf(active.toObject(), "id");
    if (activeId <= 0)
        return;
    for (QList<qint64> *ids : {&order.billIds, &order.activeBillIds}) {
        if (!ids->contains(activeId))
            ids->prepend(activeId);
    }
}

// The decimal text of a quantity. Numbers are written in their shortest exact form, so 2.675
// reads as "2.675" and not as the nearest binary fraction below it.
QString quantityTextForm(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below the limit fit a qint64, so the cast keeps their value and 3.0
        // becomes "3". The test for finite values must come first, as casting infinity or NaN to
        // an integer is undefined.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'f', QLocale::FloatingPointShortest);
    }
    return json::text(value);
}

bool isAsciiDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Compared by range because QChar::isDigit would also accept the digits of other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

double quantityOf(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // A decimal comma is accepted, so "1,5" reads as 1.5. Text that is no number gives 0,
        // while a negative number is kept here, unlike in checkoutQuantityMilli.
        number = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            number = 0;
    }
    return std::isfinite(number) ? number : 0;
}

CheckoutPaymentFact mapPaymentFact(const QJsonObject &json)
{
    CheckoutPaymentFact fact;
    fact.id = intOf(json, "id");
    fact.paymentNo = textOf(json, "payment_no");
    fact.provider = textOf(json, "provider");
    fact.methodId = intOf(json, "payment_method_id");
    fact.status = textOf(json, "status").toLower();
    fact.amountMinor = intOf(json, "amount_minor");
    fact.refundedAmountMinor = intOf(json, "refunded_amount_minor");
    fact.reservedRefundAmountMinor = intOf(json, "reserved_refund_amount_minor");
    fact.payerId = intOf(json, "settlement_bill_payer_id");
    // Stays optional, unlike the amounts above: an absent allocation is not the same as an
    // allocation of 0.
    fact.allocatedAmountMinor = json::intValue(member(json, "allocated_amount_minor"));
    return fact;
}

CheckoutBillItem mapBillItem(const QJsonObject &json)
{
    CheckoutBillItem item;
    item.id = intOf(json, "id");
    item.name = textOf(json, "name_snapshot");
    item.quantity = quantityOf(member(json, "quantity"));
    item.amountMinor = intOf(json, "amount_minor");
    // Taken from the JSON value and not from the double above, so that 2.675 gives exactly 2675.
    item.quantityMilli = checkoutQuantityMilli(member(json, "quantity"));
    item.orderedByParticipantId = intOf(json, "ordered_by_participant_id");
    item.orderedByGuestIdentityId = intOf(json, "ordered_by_guest_identity_id");
    item.orderedByActorType = textOf(json, "ordered_by_actor_type");
    item.orderedByName = textOf(json, "ordered_by_name");
    item.participantStatus = textOf(json, "participant_status");
    return item;
}

CheckoutBillPayer mapBillPayer(const QJsonObject &json)
{
    CheckoutBillPayer payer;
    payer.id = intOf(json, "id");
    payer.payerLabel = textOf(json, "payer_label");
    payer.payerAmountMinor = intOf(json, "payer_amount_minor");
    payer.paymentTransactionId = intOf(json, "payment_transaction_id");
    return payer;
}

} // namespace

qint64 checkoutQuantityMilli(const QJsonValue &value)
{
    const QString text = quantityTextForm(value).trimmed().replace(QLatin1Char(','),
                                                                   QLatin1Char('.'));
    // Commas have become points by now, so a text with a thousands separator such as "1.234,5"
    // holds two points and gives 0 instead of a wrong quantity.
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || text.count(QLatin1Char('.')) > 1)
        return 0;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    bool ok = false;
    qint64 wholeUnits = whole.toLongLong(&ok, 10);
    // A whole part that does not parse counts as 0, which lets ".5" through as 500 thousandths.
    if (!ok)
        wholeUnits = 0;
    // A quantity beyond what thousandths can hold is not a quantity.
    constexpr qint64 maxWholeUnits = (std::numeric_limits<qint64>::max() - 999) / 1000;
    // The limit works out at 9223372036854774. Taking 999 off before dividing leaves room for the
    // largest fraction: with one unit more, adding .999 would overflow qint64.
    if (wholeUnits < 0 || wholeUnits > maxWholeUnits)
        return 0;
    qint64 milli = wholeUnits * 1000;
    if (point >= 0) {
        // Padding before cutting gives three characters in every case: "2.5" yields "500" and 2500
        // in all, "2.6789" yields "678" and 2678, and "2." yields "000" and 2000.
        const QString fraction = (text.mid(point + 1) + QStringLiteral("000")).left(3);
        // Digits only: a sign or a letter after the point leaves the fraction out.
        if (isAsciiDigits(fraction))
            milli += fraction.toLongLong();
    }
    return milli;
}

CheckoutOrder mapCheckoutOrder(const QJsonObject &json, const QString &fallbackCurrency)
{
    CheckoutOrder order;
    order.id = intOf(json, "id");
    order.label = orderLabel(json);
    order.currency = currencyOf(json, fallbackCurrency);
    // Keeps the case the service sent, while the status below is lowercased; comparisons have to
    // allow for that.
    order.paymentStatus = textOf(json, "payment_status");
    order.status = textOf(json, "status").toLower();
    order.tableSessionPartyId = intOf(json, "table_session_party_id");
    order.tableSessionId = intOf(json, "table_session_id");
    order.orderType = textOf(json, "order_type").toLower();
    order.checkoutMode = textOf(json, "checkout_mode").toLower();
    for (const QJsonObject &fact : objectEntries(json, "payment_facts"))
        order.paymentFacts.append(mapPaymentFact(fact));
    readBillIds(json, order);
    order.totalMinor = intOf(json, "total_minor");
    // Items are read only for what waits for the restaurant: an order without them is whole.
    for (const QJsonObject &item : json::objectList(member(json, "items"))) {
        // Waiting items of 500 and 300 beside an accepted one of 900 give a waitingMinor of 800.
        // The order's own total is left as sent.
        if (textOf(item, "status").toLower() == QLatin1String("pending_acceptance"))
            order.waitingMinor += intOf(item, "total_minor");
    }
    return order;
}

QList<CheckoutOrder> mapCheckoutOrders(const QJsonObject &json, const QString &fallbackCurrency)
{
    QList<CheckoutOrder> orders;
    // One order with an unreadable list fails the whole answer; it is not skipped.
    for (const QJsonObject &order : objectEntries(json, "items"))
        orders.append(mapCheckoutOrder(order, fallbackCurrency));
    return orders;
}

CheckoutBill mapCheckoutBill(const QJsonObject &json, const QString &fallbackCurrency)
{
    CheckoutBill bill;
    bill.id = intOf(json, "id");
    bill.billNo = textOf(json, "bill_no");
    bill.currency = currencyOf(json, fallbackCurrency);
    bill.status = textOf(json, "status").toLower();
    bill.splitMode = textOf(json, "split_mode").toLower();
    bill.totalMinor = intOf(json, "total_minor");
    bill.paidMinor = intOf(json, "paid_minor");
    for (const QJsonObject &item : objectEntries(json, "items"))
        bill.items.append(mapBillItem(item));
    for (const QJsonObject &payer : objectEntries(json, "payers"))
        bill.payers.append(mapBillPayer(payer));
    bill.parentBillId = intOf(json, "parent_bill_id");
    // Only the presence of adjustments is kept, not their content; an absent, null or empty list
    // means none.
    bill.hasAdjustments = !objectEntries(json, "adjustments").isEmpty();
    for (const QJsonObject &fact : objectEntries(json, "payment_facts"))
        bill.paymentFacts.append(mapPaymentFact(fact));
    return bill;
}

QList<CheckoutPaymentMethod> mapCheckoutPaymentMethods(const QJsonObject &json)
{
    QList<CheckoutPaymentMethod> methods;
    for (const QJsonObject &entry : objectEntries(json, "items")) {
        CheckoutPaymentMethod method;
        method.id = intOf(entry, "id");
        // A payment names its method by id, so an entry without one could not be used and is
        // dropped.
        if (method.id <= 0)
            continue;
        method.methodCode = textOf(entry, "method_code");
        method.displayName = textOf(entry, "display_name");
        if (method.displayName.isEmpty())
            method.displayName = method.methodCode;
        method.provider = textOf(entry, "provider");
        method.isOnline = flagOf(entry, "is_online");
        methods.append(method);
    }
    return methods;
}

CheckoutPaymentReceipt mapCheckoutPaymentReceipt(const QJsonObject &json)
{
    CheckoutPaymentReceipt receipt;
    receipt.id = intOf(json, "id");
    // Kept in the case sent, unlike the status of a payment fact, which is lowercased.
    receipt.status = textOf(json, "status");
    receipt.amountMinor = intOf(json, "amount_minor");
    receipt.receivedAmountMinor = intOf(json, "received_amount_minor");
    receipt.changeDueMinor = intOf(json, "change_due_minor");
    const QJsonValue action = member(json, "client_action");
    // Without an action object the QR payload and the expiry stay empty, and the receipt is still
    // valid.
    if (action.isObject()) {
        receipt.qrPayload = textOf(action.toObject(), "qr_payload");
        receipt.expiresAt = textOf(action.toObject(), "expires_at");
    }
    return receipt;
}

CheckoutFiscalPolicy mapCheckoutFiscalPolicy(const QJsonObject &json)
{
    CheckoutFiscalPolicy policy;
    policy.invoiceAvailable = flagOf(json, "invoice_available");
    policy.identityRequired = flagOf(json, "identity_required");
    const QJsonValue types = member(json, "supported_identifier_types");
    // Anything but a list reads as no supported types and does not throw, unlike the lists of
    // objects. Blank entries are skipped and the rest lowercased.
    if (types.isArray()) {
        for (const QJsonValue &type : types.toArray()) {
            const QString text = json::text(type).toLower();
            if (!text.isEmpty())
                policy.supportedIdentifierTypes.append(text);
        }
    }
    return policy;
}

CheckoutSplitFamily mapCheckoutSplitFamily(const QJsonObject &json, const QString &fallbackCurrency)
{
    CheckoutSplitFamily family;
    family.rootBillId = intOf(json, "root_bill_id");
    // Each bill falls back to the session's currency by itself, so one blank currency does not
    // affect the others.
    for (const QJsonObject &bill : objectEntries(json, "bills"))
        family.bills.append(mapCheckoutBill(bill, fallbackCurrency));
    return family;
}

CheckoutRefundResult mapCheckoutRefundResult(const QJsonObject &json)
{
    CheckoutRefundResult refund;
    refund.id = intOf(json, "id");
    refund.refundNo = textOf(json, "refund_no");
    refund.status = textOf(json, "status");
    refund.amountMinor = intOf(json, "amount_minor");
    refund.manualActionRequired = flagOf(json, "manual_action_required");
    return refund;
}

qint64 mapCheckoutJobsQueued(const QJsonObject &json)
{
    const QJsonValue value = member(json, "jobs_queued");
    if (value.isUndefined() || value.isNull())
        return 0;
    // Only a JSON number is accepted: a count sent as the text "2" throws, where intOf would have
    // hidden an unreadable value as 0, and 0 already means that nothing new was queued.
    const std::optional<qint64> count = value.isDouble() ? json::intValue(value) : std::nullopt;
    if (!count)
        throw CheckoutResponseInvalid("jobs_queued");
    return *count;
}

} // namespace quorvale
