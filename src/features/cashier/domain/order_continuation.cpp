/*
 * Decides from the service's JSON and an order's status whether an order takes more items, gives
 * way to a new order on the same table, or neither. orderHasAppendFinancialLock and
 * tablePartyIsOpen each reduce JSON to one bool of the kind resolveOrderContinuation takes, and
 * canContinueOrder then holds the resulting continuation against the user's permissions. The
 * functions keep no state between calls.
 */
#include "features/cashier/domain/order_continuation.h"

#include "core/json_readers.h"

#include <QJsonArray>

namespace quorvale {

// The order of the tests matters. An unlocked "ready" order is appended to even when partyOpen is
// false, because that case returns before the party is looked at. The same order with a financial
// lock needs an open party and then gives newSameTable.
OrderContinuation resolveOrderContinuation(
    bool financiallyLocked, bool partyOpen, const QString &status)
{
    if (!financiallyLocked
        && (status == u"submitted" || status == u"accepted" || status == u"preparing"
            || status == u"ready"))
        return OrderContinuation::append;
    if (!partyOpen)
        return OrderContinuation::blocked;
    if (financiallyLocked)
        return OrderContinuation::newSameTable;
    // Reached only without a lock and with an open party. A status outside the four above,
    // "completed" excepted, blocks.
    return status == u"completed" ? OrderContinuation::newSameTable : OrderContinuation::blocked;
}

bool canContinueOrder(OrderContinuation continuation, const QStringList &permissions, bool demo)
{
    if (demo)
        return true;
    switch (continuation) {
    // Either permission is enough.
    case OrderContinuation::append:
        return permissions.contains(QStringLiteral("order.add_items"))
            || permissions.contains(QStringLiteral("order.update"));
    case OrderContinuation::newSameTable:
        return permissions.contains(QStringLiteral("order.create"));
    case OrderContinuation::blocked:
        break;
    }
    return false;
}

namespace {

// Bill facts are compared as written: only a text counts.
QString exactText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

bool orderHasAppendFinancialLock(const QJsonObject &order)
{
    const QString paymentStatus
        = json::text(order.value(QLatin1String("payment_status"))).toLower();
    // Any word but "unpaid" locks, even an unknown one. An empty status decides nothing and leaves
    // the answer to the facts below.
    if (!paymentStatus.isEmpty() && paymentStatus != u"unpaid")
        return true;

    static const QStringList lockingPaymentStatuses = {
        QStringLiteral("pending"),
        QStringLiteral("processing"),
        QStringLiteral("authorized"),
        QStringLiteral("succeeded"),
        QStringLiteral("captured"),
        QStringLiteral("partially_refunded"),
        QStringLiteral("refunded"),
    };
    // toArray() gives an empty array for a missing or mistyped value, so absent facts add no lock.
    for (const QJsonValue &entry : order.value(QLatin1String("payment_facts")).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject fact = entry.toObject();
        if (lockingPaymentStatuses.contains(
                json::text(fact.value(QLatin1String("status"))).toLower()))
            return true;
        // A refund locks whatever the fact's own status is; an unreadable count is taken as 0.
        if (json::intValue(fact.value(QLatin1String("refund_count"))).value_or(0) >= 1)
            return true;
    }

    static const QStringList splitModes = { QStringLiteral("by_payer"), QStringLiteral("by_amount"),
        QStringLiteral("by_item"), QStringLiteral("by_orderer") };
    for (const QJsonValue &entry : order.value(QLatin1String("bill_facts")).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject bill = entry.toObject();
        const QString status = exactText(bill.value(QLatin1String("status")));
        // Skipped before the amount and split checks, so a voided bill with paid_minor 500 does
        // not lock the order.
        if (status == u"voided")
            continue;
        if (status == u"locked" || status == u"paid")
            return true;
        if (json::intValue(bill.value(QLatin1String("paid_minor"))).value_or(0) >= 1)
            return true;
        // A split mode locks by itself, even with nothing paid yet.
        if (splitModes.contains(exactText(bill.value(QLatin1String("split_mode")))))
            return true;
    }
    return false;
}

bool tablePartyIsOpen(
    const QJsonObject &tables, qint64 partyId, qint64 tableSessionId, qint64 tableId)
{
    // Ids start at 1 here; 0 or less stands for no party, session or table and can never match.
    if (partyId <= 0 || tableSessionId <= 0 || tableId <= 0)
        return false;
    for (const QJsonValue &entry : tables.value(QLatin1String("items")).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject table = entry.toObject();
        // An unreadable id gives an empty optional, which differs from every number, so that entry
        // is passed over.
        if (json::intValue(table.value(QLatin1String("id"))) != tableId)
            continue;
        const QJsonValue sessionValue = table.value(QLatin1String("current_session"));
        if (!sessionValue.isObject())
            return false;
        const QJsonObject session = sessionValue.toObject();
        // The session must be the very one asked for: if the table has since got another session,
        // the answer is no, even if a party there has the same id.
        if (json::intValue(session.value(QLatin1String("id"))) != tableSessionId
            || exactText(session.value(QLatin1String("status"))) != u"open")
            return false;
        for (const QJsonValue &partyValue : session.value(QLatin1String("parties")).toArray()) {
            const QJsonObject party = partyValue.toObject();
            if (json::intValue(party.value(QLatin1String("id"))) == partyId
                && exactText(party.value(QLatin1String("status"))) == u"open")
                return true;
        }
        // The table was found, so later entries are not searched.
        return false;
    }
    return false;
}

} // namespace quorvale
