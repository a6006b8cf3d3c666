/*
 * Turns the JSON of orders into typed records for a list row and for the detail, and decides from
 * the status texts what may be done with an order. The small key readers at the top carry the
 * strictness: an absent or null key takes a default, a wrong type throws, and that exception
 * leaves through whichever `fromMap` was running. The detail reader first groups items into dishes
 * and their parts, then builds the lines, so that every total already includes its parts. The
 * records keep no link to the JSON they came from.
 */
#include "features/orders/domain/order_records.h"

#include "core/json_readers.h"
#include "features/auth/domain/pos_session_state.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "features/cashier/domain/cashier_arithmetic.h"
#include "quorvale_core/currency_metadata.h"
#include "shared/time/pos_time_formatter.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace quorvale {

namespace {

// Never returns, which is why the key readers can end with a call to it without returning a value.
[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw OrderFormatException(QStringLiteral("The order field \"%1\" is not %2.")
                                   .arg(QLatin1String(key), QLatin1String(expected)));
}

bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The fallback stands in only for an absent or null key. A text such as "12" is not meant to pass
// as a number and leads to the exception once `numberIntValue` gives nothing.
qint64 numberKey(const QJsonObject &object, const char *key, qint64 fallback = 0)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value))
        return fallback;
    if (const std::optional<qint64> number = json::numberIntValue(value))
        return *number;
    wrongType(key, "a number");
}

QString textKey(const QJsonObject &object, const char *key, const QString &fallback = {})
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value))
        return fallback;
    if (!value.isString())
        wrongType(key, "a text");
    return value.toString();
}

// Trimming comes after the fallback is chosen, so a text of blanks becomes empty and does not take
// the fallback: a status of "  " reads as "", not as "active".
QString trimmedTextKey(const QJsonObject &object, const char *key, const QString &fallback = {})
{
    return textKey(object, key, fallback).trimmed();
}

// The objects of a list key in their order; other elements are skipped.
QList<QJsonObject> objectList(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value))
        return {};
    if (!value.isArray())
        wrongType(key, "a list");
    QList<QJsonObject> out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            out.append(element.toObject());
    }
    return out;
}

// Something of the order is still to be paid.
bool isOpenPayment(const QString &paymentStatus)
{
    return paymentStatus == QLatin1String("unpaid") || paymentStatus == QLatin1String("partial")
        || paymentStatus == QLatin1String("partially_paid");
}

bool awaitsAcceptance(const QString &status)
{
    return status == QLatin1String("submitted") || status == QLatin1String("pending");
}

// Only the JSON value true counts. The number 1, the text "true" and an absent key all read as
// false, without an exception.
bool isJsonTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

} // namespace

OrderFormatException::OrderFormatException(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

// Defined outside the struct because the type is still incomplete inside its own body.
const TakeawayFulfillmentState TakeawayFulfillmentState::notApplicable {};

TakeawayFulfillmentState TakeawayFulfillmentState::fromOrder(const QJsonObject &order)
{
    const QJsonValue action = order.value(QLatin1String("fulfillment_action"));
    if (action.isObject()) {
        const QJsonObject fields = action.toObject();
        // An action with another code, or one that is not an object, does not decide anything; the
        // order's own fields are then used.
        if (fields.value(QLatin1String("code"))
            == QJsonValue(QStringLiteral("customer_picked_up"))) {
            // The action being present but not enabled means the kitchen is still busy, so the
            // stage is never `notApplicable` on this path.
            return { isJsonTrue(fields.value(QLatin1String("enabled")))
                    ? TakeawayFulfillmentStage::readyForPickup
                    : TakeawayFulfillmentStage::waitingForKitchen };
        }
    }
    const QString type = trimmedTextKey(order, "order_type");
    const QString status = trimmedTextKey(order, "status");
    const QString payment = trimmedTextKey(order, "payment_status");
    static const QSet<QString> takenStatuses { QStringLiteral("accepted"),
        QStringLiteral("preparing"), QStringLiteral("ready") };
    static const QSet<QString> paidStatuses { QStringLiteral("paid"),
        QStringLiteral("partially_refunded") };
    // All three conditions must hold. A takeaway order that is "accepted" but "unpaid" stays
    // `notApplicable`, while "preparing" and "paid" goes on to the kitchen check.
    if (type == QLatin1String("takeaway") && takenStatuses.contains(status)
        && paidStatuses.contains(payment)) {
        // An absent flag reads as false, so an order without it counts as ready for pickup.
        return { isJsonTrue(order.value(QLatin1String("effective_kds_pending")))
                ? TakeawayFulfillmentStage::waitingForKitchen
                : TakeawayFulfillmentStage::readyForPickup };
    }
    return notApplicable;
}

QString posOrderContextFromMap(const QJsonObject &order)
{
    // Every key is read first, so that a key of the wrong type fails the read wherever it is.
    const QString code = trimmedTextKey(order, "table_code");
    const QString name = trimmedTextKey(order, "table_name");
    const qint64 tableId = numberKey(order, "table_id");
    const QString pickupCode = trimmedTextKey(order, "pickup_code");
    const QString source = textKey(order, "order_source");
    // The first text that is present wins, from table to source. Code "T4" with name "Window"
    // gives "T4 · Window"; when both are "T4" the text is shown once. With neither, table id 7
    // gives "Table #7", and an id of 0 or below is passed over.
    if (!code.isEmpty() && !name.isEmpty() && code != name)
        return code + QStringLiteral(" · ") + name;
    if (!code.isEmpty())
        return code;
    if (!name.isEmpty())
        return name;
    if (tableId > 0)
        return QStringLiteral("Table #") + QString::number(tableId);
    if (!pickupCode.isEmpty())
        return QStringLiteral("Pickup ") + pickupCode;
    return source;
}

bool posOrderCanSettle(
    const QString &acceptanceMode, const QString &paymentStatus, const QString &status)
{
    const QString mode = acceptanceMode.trimmed().toLower();
    const QString payment = paymentStatus.trimmed().toLower();
    const QString state = status.trimmed().toLower();
    static const QSet<QString> closed { QStringLiteral("cancelled"), QStringLiteral("rejected"),
        QStringLiteral("voided") };
    // Closed states are tested before the payment, since a cancelled order can still say "unpaid"
    // and would otherwise look open to settle.
    if (closed.contains(state))
        return false;
    // An order not yet accepted can be settled only in the mode where payment comes first:
    // "submitted", "auto_paid" and "unpaid" gives true, and the same order in another mode gives
    // false.
    if (awaitsAcceptance(state))
        return mode == QLatin1String("auto_paid") && isOpenPayment(payment);
    // Any other state, including an empty or unknown one, leaves the decision to the payment
    // status alone.
    return isOpenPayment(payment);
}

bool OrderSummary::needsAccept() const
{
    return awaitsAcceptance(status);
}

// Whenever this holds, `canSettle` holds too: it tests the same three conditions, and a status
// that awaits acceptance is not a closed one.
bool OrderSummary::paymentGated() const
{
    return needsAccept() && acceptanceMode == QLatin1String("auto_paid")
        && isOpenPayment(paymentStatus);
}

// Partly paid orders are included because money has already been taken. "unpaid" and "refunded"
// are out, as nothing is left to give back.
bool OrderSummary::canRefund() const
{
    return paymentStatus == QLatin1String("paid") || paymentStatus == QLatin1String("partial")
        || paymentStatus == QLatin1String("partially_paid")
        || paymentStatus == QLatin1String("partially_refunded");
}

// Differs from `canRefund` at both ends: a fully refunded order can still be reprinted, a partly
// paid one cannot.
bool OrderSummary::canReprint() const
{
    return paymentStatus == QLatin1String("paid")
        || paymentStatus == QLatin1String("partially_refunded")
        || paymentStatus == QLatin1String("refunded");
}

bool OrderSummary::canSettle() const
{
    return posOrderCanSettle(acceptanceMode, paymentStatus, status);
}

QString OrderSummary::timeText(const PosDateTimePreferences &preferences) const
{
    return createdAt ? PosTimeFormatter::clock(*createdAt, preferences) : QString();
}

OrderSummary OrderSummary::fromMap(const QJsonObject &order, const QString &fallbackCurrency)
{
    OrderSummary row;
    row.id = numberKey(order, "id");
    row.orderNo = textKey(order, "order_no");
    row.label = posDisplayOrderLabel(order);
    row.orderType = textKey(order, "order_type");
    row.orderSource = textKey(order, "order_source");
    row.status = textKey(order, "status");
    // An absent payment status becomes "unpaid", so such a row counts as open for payment in the
    // rules above.
    row.paymentStatus = textKey(order, "payment_status", QStringLiteral("unpaid"));
    row.acceptanceMode = textKey(order, "acceptance_mode");
    row.context = posOrderContextFromMap(order);
    row.currency = normalizeCurrencyCode(textKey(order, "currency"), fallbackCurrency);
    row.totalMinor = numberKey(order, "total_minor");
    row.itemCount = numberKey(order, "item_count");
    row.createdAt = posParseUtcInstant(textKey(order, "created_at"));
    return row;
}

QList<OrderSummary> OrderSummary::listFromAnswer(
    const QJsonObject &answer, const QString &fallbackCurrency)
{
    QList<OrderSummary> rows;
    // One row with a field of the wrong type throws out of the loop, and the rows read so far are
    // lost with it.
    for (const QJsonObject &order : objectList(answer, "items"))
        rows.append(fromMap(order, fallbackCurrency));
    return rows;
}

OrderLine OrderLine::fromMap(const QJsonObject &item, const QList<QJsonObject> &children)
{
    OrderLine line;
    // The recursive call passes no children, so it ends after one level however the items are
    // nested.
    for (const QJsonObject &child : children)
        line.children.append(fromMap(child));
    line.name = textKey(item, "name");
    // Read with `json::text` and not with `textKey`, so the strict text check of the other fields
    // does not apply here.
    line.quantity = json::text(item.value(QLatin1String("quantity")), QStringLiteral("1"));
    line.totalMinor = numberKey(item, "total_minor");
    // The children are already built, so their totals can be added to the line's own: a dish of
    // 1200 with parts of 150 and 0 becomes 1350. Adding them again in a view would count them
    // twice.
    for (const OrderLine &child : std::as_const(line.children))
        line.totalMinor += child.totalMinor;
    line.optionsText = textKey(item, "options_text");
    line.comboGroupName = textKey(item, "combo_group_name");
    line.addBatchNo = trimmedTextKey(item, "add_batch_no");
    // The default matters for display: a line without a status counts as a live one.
    line.status = trimmedTextKey(item, "status", QStringLiteral("active"));
    return line;
}

bool OrderLine::operator==(const OrderLine &) const = default;

OrderItemBatch OrderItemBatch::fromMap(const QJsonObject &batch)
{
    OrderItemBatch out;
    out.batchNo = trimmedTextKey(batch, "batch_no");
    out.batchSequence = numberKey(batch, "batch_sequence", 1);
    out.status = trimmedTextKey(batch, "status", QStringLiteral("accepted"));
    return out;
}

OrderDetailData OrderDetailData::fromMap(const QJsonObject &order)
{
    const QList<QJsonObject> items = objectList(order, "items");
    // Each item's round (item batch), by id.
    QHash<qint64, QString> batchOf;
    // Filled for all items before any is sorted, because a part may be listed ahead of its dish.
    // If an id occurs twice, the later item's round replaces the earlier one.
    for (const QJsonObject &item : items)
        batchOf.insert(numberKey(item, "id"), trimmedTextKey(item, "add_batch_no"));

    // Two levels only: a component of a component is collected under its parent, which is
    // itself built without children, so it is not shown. A part stands under its dish: one
    // without a round number came with its dish, whatever round the dish came in (the empty
    // number means the first order only for a dish). A part that carries a later round than its
    // dish (an extra for a dish already served) is a line of that round: under the dish it would
    // count in the earlier round, which it does not belong to.
    QHash<qint64, QList<QJsonObject>> childrenOf;
    QList<QJsonObject> topLevel;
    for (const QJsonObject &item : items) {
        const qint64 parent = numberKey(item, "parent_order_item_id");
        const auto parentBatch = batchOf.constFind(parent);
        const QString ownBatch = trimmedTextKey(item, "add_batch_no");
        // Take dish 10 in round "B1". A part of it without a round, or with "B1", goes under the
        // dish; a part with "B2" becomes a line of its own. A part whose parent is not in the list
        // also becomes its own line, so it is not lost. Parent 0 means none and must not match
        // items that were read without an id.
        if (parent > 0 && parentBatch != batchOf.constEnd()
            && (ownBatch.isEmpty() || *parentBatch == ownBatch))
            childrenOf[parent].append(item);
        else
            topLevel.append(item);
    }

    OrderDetailData detail;
    // An item without an id looks up key 0, which the grouping above never fills, so it gets no
    // children.
    for (const QJsonObject &item : std::as_const(topLevel))
        detail.lines.append(OrderLine::fromMap(item, childrenOf.value(numberKey(item, "id"))));
    detail.customerNote = trimmedTextKey(order, "customer_note");
    // Read whether or not the pickup action decides the stage, so a bad type always fails.
    for (const char *key : { "order_type", "status", "payment_status" })
        (void)textKey(order, key);
    detail.fulfillment = TakeawayFulfillmentState::fromOrder(order);
    for (const QJsonObject &batch : objectList(order, "item_batches"))
        detail.itemBatches.append(OrderItemBatch::fromMap(batch));
    // Only the refunded order's amount depends on it: a malformed entry counts nothing rather
    // than losing the lines.
    const QJsonValue payments = order.value(QLatin1String("payment_facts"));
    // With no payments listed the amount stays unset, which is different from the 0 of an order
    // whose payments gave nothing back.
    if (payments.isArray() && !payments.toArray().isEmpty()) {
        qint64 refunded = 0;
        for (const QJsonValue &payment : payments.toArray()) {
            const qint64 amount
                = json::numberIntValue(payment[QLatin1String("refunded_amount_minor")]).value_or(0);
            // Negative amounts count as 0, so entries of 500, -200 and one unreadable amount give
            // 500. The sum goes through `addSaturating` so that huge amounts do not wrap round.
            refunded = cashier::addSaturating(refunded, std::max<qint64>(0, amount));
        }
        detail.refundedMinor = refunded;
    }
    detail.money = orderMoneyRecord(order);
    return detail;
}

} // namespace quorvale
