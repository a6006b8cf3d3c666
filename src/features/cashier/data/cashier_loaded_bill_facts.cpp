/*
 * Derives from an order's JSON what the cashier needs to know of a loaded order: totals, table,
 * kitchen and print status, the bill still to be paid, and the member. One helper chooses or sums
 * up the active bill, and both public functions use it, so they agree on which bill that is. The
 * strict reads of both run inside cashierMapping.
 */
#include "features/cashier/data/cashier_loaded_bill_facts.h"

#include "core/json_readers.h"
#include "core/json_strict_readers.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/domain/cashier_arithmetic.h"
#include "features/checkout/data/order_money_record.h"

#include <algorithm>

namespace quorvale {

using json::StrictObject;
using namespace cashier;

namespace {

// Gives the bill still to be collected, or none when no bill is open or locked with money
// outstanding. Without split bills it is the last such bill; if any bill is split by item or by
// orderer, the bills are summed into one.
std::optional<QJsonObject> activeBill(const StrictObject &order)
{
    const json::Path billsPath(order.path(), "bill_facts");
    struct Bill {
        QJsonObject object;
        QString status;
        QString splitMode;
        qint64 total;
        qint64 paid;
    };
    QList<Bill> bills;
    qsizetype index = 0;
    for (const QJsonValue &value : order.list("bill_facts")) {
        if (value.isObject()) {
            const StrictObject bill(value.toObject(), json::Path(billsPath, index));
            // The id is not kept, but reading it makes the strict reader check it. The index also
            // counts entries that are not objects, so an error path names the position in the
            // answer.
            bill.integer("id");
            bills.append({ bill.object(), bill.text("status", QString()).toLower(),
                bill.text("split_mode", QString()).toLower(), bill.integer("total_minor", 0),
                bill.integer("paid_minor", 0) });
        }
        ++index;
    }

    // Both point into the list, which must not change from here on. Later bills replace earlier
    // ones, and a split bill counts whatever its status.
    const Bill *lastOpen = nullptr;
    const Bill *lastFamily = nullptr;
    for (const Bill &bill : bills) {
        if ((bill.status == u"open" || bill.status == u"locked") && bill.total > 0
            && bill.paid < bill.total)
            lastOpen = &bill;
        if (bill.splitMode == u"by_item" || bill.splitMode == u"by_orderer")
            lastFamily = &bill;
    }
    if (!lastOpen)
        return std::nullopt;
    if (!lastFamily)
        return lastOpen->object;

    qint64 total = 0;
    qint64 paid = 0;
    for (const Bill &bill : bills) {
        if (bill.status == u"voided" || bill.total < 1)
            continue;
        total = addSaturating(total, bill.total);
        // Paid is capped per bill, so an overpaid share cannot cover another one. Shares of 1000
        // (1200 paid) and 1500 (unpaid) with a voided 700 give a total of 2500 and 1000 paid.
        paid = addSaturating(paid, std::clamp<qint64>(bill.paid, 0, bill.total));
    }
    // The open bill found above is part of the sums and not fully paid, so this can hold only once
    // the additions saturate; the single open bill is then used.
    if (total == 0 || paid >= total)
        return lastOpen->object;

    // The id and all members not overwritten below stay those of the last split bill, even if that
    // bill is itself paid.
    QJsonObject summed = lastFamily->object;
    summed.insert(QStringLiteral("status"), QStringLiteral("locked"));
    summed.insert(QStringLiteral("split_mode"), lastFamily->splitMode);
    summed.insert(QStringLiteral("total_minor"), total);
    summed.insert(QStringLiteral("paid_minor"), std::clamp<qint64>(paid, 0, total));
    return summed;
}

} // namespace

std::optional<QJsonObject> activeLoadedBillFromOrder(const QJsonObject &orderJson)
{
    return cashierMapping([&] {
        const json::Path root;
        return activeBill(StrictObject(orderJson, root));
    });
}

// Benefit facts and money are read first, each by its own reader; without a money record those
// members keep their defaults. The fallback order type also replaces a blank one.
LoadedOrderContext loadedOrderContextFromOrder(
    const QJsonObject &orderJson, const QString &fallbackOrderType, qint64 fallbackTableSessionId)
{
    LoadedOrderContext context;
    context.benefitFacts = loadedOrderBenefitFactsFromOrder(orderJson);
    if (const std::optional<OrderMoneyRecord> money = orderMoneyRecord(orderJson)) {
        context.orderTotalMinor = money->totalMinor;
        context.collectedMinor = money->collectedMinor;
        context.sharesBill = money->sharesBill;
    }
    return cashierMapping([&] {
        const json::Path root;
        const StrictObject order(orderJson, root);
        const QString orderType = order.text("order_type", QString()).trimmed();
        context.orderType = orderType.isEmpty() ? fallbackOrderType : orderType;
        context.tableCode = order.text("table_code", QString()).trimmed();
        context.tableId = order.integer("table_id", 0);
        context.tableSessionId = order.integer("table_session_id", fallbackTableSessionId);
        context.tableSessionPartyId = order.integer("table_session_party_id", 0);
        context.status = order.text("status", QString());
        context.paymentStatus = order.text("payment_status", QString());
        const std::optional<QString> kdsStatus = order.text("kds_status");
        // Without the pending flag the status is "not_sent", whatever kds_status says; with the
        // flag but no status it is "queued".
        context.kdsStatus = order.isTrue("effective_kds_pending")
            ? kdsStatus.value_or(QStringLiteral("queued"))
            : QStringLiteral("not_sent");
        context.orderConfirmationPrint
            = OrderConfirmationPrintSummary::fromJson(order.value("order_confirmation_print"));

        if (const std::optional<QJsonObject> bill = activeBill(order)) {
            const json::Path billPath(root, "bill_facts");
            const StrictObject in(*bill, billPath);
            context.billId = in.integer("id", 0);
            context.billSplitMode = in.text("split_mode", QString()).toLower();
            context.billTotalMinor = in.integer("total_minor", 0);
            // The upper bound is raised to 0 because std::clamp needs its low bound not above its
            // high one; a total of -5 gives 0 paid.
            context.billPaidMinor = std::clamp<qint64>(
                in.integer("paid_minor", 0), 0, std::max<qint64>(0, context.billTotalMinor));
        }

        // A member that is not an object counts as none.
        const QJsonValue memberValue = order.value("member");
        const json::Path memberPath(root, "member");
        // An empty object stands in for a missing member, so the reads below fall back to 0 and
        // empty text.
        const StrictObject member(
            memberValue.isObject() ? memberValue.toObject() : QJsonObject(), memberPath);
        context.membershipId = member.integer("membership_id", 0);
        context.memberNo = member.text("membership_no", QString()).trimmed();
        context.memberName = member.text("display_name", QString()).trimmed();
        context.memberTierCode = member.text("tier_code", QString()).trimmed();
        context.memberPointsBalance = member.integer("points_balance", 0);
        const QString source = json::text(member.value("binding_source"));
        // The member's own source goes first; the order's field is used only when that is empty.
        context.memberBindingSource
            = (source.isEmpty() ? json::text(order.value("membership_binding_source")) : source)
                  .toLower();
        return context;
    });
}

} // namespace quorvale
