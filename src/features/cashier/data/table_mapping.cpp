/*
 * Turns the service's tables answer into the records the table board shows. Each item passes
 * through readTable, which reads the table's own fields, sums the counts of its session's parties,
 * maps and sorts its open orders, and then derives the status label from those results. The order
 * matters: the label depends on the counts and summaries, so both must be complete before it is
 * chosen. The currency given by the caller travels down to each order summary and billing total as
 * the default.
 */
#include "features/cashier/data/table_mapping.h"

#include "features/cashier/data/cashier_json_dates.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "features/cashier/domain/cashier_arithmetic.h"

#include <algorithm>

namespace quorvale {

using json::StrictObject;

namespace {

// An occupancy code outside the four known ones is shown as it came, so a new code stays visible
// on the board instead of turning blank.
QString occupancyLabel(const QString &occupancy)
{
    if (occupancy == u"vacant")
        return QStringLiteral("空台");
    if (occupancy == u"occupied")
        return QStringLiteral("用餐中");
    if (occupancy == u"reserved")
        return QStringLiteral("已预订");
    if (occupancy == u"cleaning")
        return QStringLiteral("待清台");
    return occupancy;
}

// None tells statusLabel that the state settles nothing, and the label is then worked out from
// occupancy, counts and orders.
std::optional<QString> operationalStateLabel(const QString &state)
{
    static const QList<std::pair<QString, QString>> labels = {
        { QStringLiteral("waiting_acceptance"), QStringLiteral("等待接单") },
        { QStringLiteral("waiting_payment"), QStringLiteral("等待付款") },
        { QStringLiteral("partially_paid"), QStringLiteral("部分结账") },
        { QStringLiteral("awaiting_output"), QStringLiteral("已付款 · 等待出品") },
        { QStringLiteral("ready_to_close"), QStringLiteral("已出品 · 待清台") },
        { QStringLiteral("in_service"), QStringLiteral("用餐中") },
        { QStringLiteral("vacant"), QStringLiteral("空台") },
    };
    for (const auto &[code, label] : labels) {
        if (code == state)
            return label;
    }
    return std::nullopt;
}

// Sort rank, lowest first: 0 while money is still owed, 1 when paid with kitchen work pending, 2
// when paid with kitchen work required but not pending, 3 for the rest. Payment is tested first,
// so an unpaid order ranks 0 whatever its kitchen flags say.
int urgency(const DiningTableOrderSummary &summary)
{
    if (!summary.isPaid() || summary.isPartiallyPaid())
        return 0;
    if (summary.kdsPending)
        return 1;
    if (summary.kdsRequired)
        return 2;
    return 3;
}

DiningTableOrderSummary readSummary(const StrictObject &in, const QString &currency)
{
    DiningTableOrderSummary out;
    out.id = in.integer("id", 0);
    // The label keys are texts; the label rule reads them from the object.
    for (const char *key : { "display_number_text", "display_number", "display_no", "order_no" })
        in.text(key);
    out.label = posDisplayOrderLabel(in.object());
    out.paymentStatus = in.text("payment_status", QStringLiteral("unpaid"));
    out.kdsRequired = in.isTrue("effective_kds_required");
    out.kdsPending = in.isTrue("effective_kds_pending");
    out.acceptanceMode = in.text("acceptance_mode", QString());
    out.submittedAt = cashierParseDateTime(in.text("submitted_at"));
    out.totalMinor = in.integer("total_minor", 0);
    out.currency = in.text("currency", currency);
    for (const char *key : { "status", "kds_status", "checkout_mode" })
        in.text(key); // accepted as texts, not used
    return out;
}

// Tests run from the most specific to the most general and the first match wins, so moving one
// changes what the board shows.
QString statusLabel(const QString &occupancy, bool occupied, qint64 openOrders, qint64 openBills,
    const QString &operationalState, const QList<DiningTableOrderSummary> &summaries)
{
    // This is also true for an empty list. That does no harm, because an occupied table without
    // summaries returns before the value is used.
    const bool allPaid = std::all_of(summaries.cbegin(), summaries.cend(),
        [](const DiningTableOrderSummary &s) { return s.isPaid(); });
    // Must precede the state lookup, which would answer the plain "用餐中" for in_service. The check
    // for an empty list is needed because all_of accepts one.
    if (operationalState == u"in_service" && !summaries.isEmpty()
        && std::all_of(summaries.cbegin(), summaries.cend(), [](const DiningTableOrderSummary &s) {
               return s.isPaid()
                   && (s.acceptanceMode == u"auto_paid"
                       || s.acceptanceMode == u"auto_paid_unpaid_manual")
                   && !s.kdsRequired;
           }))
        return QStringLiteral("已付款 · 用餐中");
    // readTable passes the occupancy when the service sends no state, so "vacant" is answered here
    // while "occupied" is not in the list and falls through.
    if (const std::optional<QString> label = operationalStateLabel(operationalState))
        return *label;
    if (occupied && summaries.isEmpty())
        return openOrders != 0 || openBills != 0 ? QStringLiteral("需处理")
                                                 : QStringLiteral("已开台 · 暂无菜品");
    // An occupied table with at least one unpaid order gets the plain occupancy text; past this
    // point the table is occupied and each listed order is paid.
    if (!occupied || !allPaid)
        return occupancyLabel(occupancy);
    // Pending is tested before completed, so one order still in the kitchen keeps the whole table
    // waiting even when another is done.
    if (std::any_of(summaries.cbegin(), summaries.cend(),
            [](const DiningTableOrderSummary &s) { return s.hasPendingKDS(); }))
        return QStringLiteral("已付款 · 等待出品");
    if (std::any_of(summaries.cbegin(), summaries.cend(),
            [](const DiningTableOrderSummary &s) { return s.hasCompletedKDS(); }))
        return QStringLiteral("已出品 · 待清台");
    return QStringLiteral("已结账 · 可清台");
}

DiningTable readTable(const StrictObject &in, const QString &currency)
{
    DiningTable out;
    out.tableId = in.integer("id", 0);
    // The text id is the number behind a "t": table 12 becomes "t12".
    out.id = u't' + QString::number(out.tableId);
    out.areaName = in.text("area_name", QStringLiteral("默认区域"));
    const std::optional<QString> name = in.text("name");
    const std::optional<QString> code = in.text("table_code");
    out.name = name ? *name : code ? *code : QStringLiteral("桌台");
    out.capacity = in.integer("capacity", 0);
    out.areaId = in.integer("area_id", 0);
    const QString occupancy = in.text("occupancy", QStringLiteral("vacant"));
    out.occupied = occupancy == u"occupied";
    out.operationalState = in.text("operational_state", occupancy);
    out.pendingAcceptanceCount = in.integer("pending_acceptance_count", 0);
    in.integer("pending_payment_count"); // accepted as a number, not used
    out.oldestPendingAt = cashierParseDateTime(in.text("oldest_pending_at"));

    if (const std::optional<StrictObject> session = in.child("current_session")) {
        out.sessionId = session->integer("id", 0);
        out.guestCount = session->integer("guest_count", 0);
        out.openedAt = cashierParseDateTime(session->text("opened_at"));
        session->forEachObject("parties", [&](const StrictObject &party) {
            // Counts are added across the parties: two parties with 1 and 2 open orders give 3.
            // The sum saturates rather than wrapping on huge input.
            out.openOrderCount
                = cashier::addSaturating(out.openOrderCount, party.integer("open_order_count", 0));
            out.openBillCount
                = cashier::addSaturating(out.openBillCount, party.integer("open_bill_count", 0));
        });
    }

    in.forEachObject("active_order_summaries", [&](const StrictObject &summary) {
        DiningTableOrderSummary mapped = readSummary(summary, currency);
        // A summary without a positive id is dropped here, so it influences neither the sorting
        // nor the status label.
        if (mapped.id >= 1 && !mapped.label.isEmpty())
            out.orderSummaries.append(std::move(mapped));
    });
    // A missing submission time sorts as the start of 1970.
    const auto submittedMs = [](const DiningTableOrderSummary &s) {
        return s.submittedAt ? s.submittedAt->toMSecsSinceEpoch() : qint64(0);
    };
    // Sorts by urgency, then submission time, then id. An unpaid order from 12:30 thus comes
    // before a paid one from 12:00 that still waits for the kitchen. Entries equal in all three
    // keep the answer's order.
    std::stable_sort(out.orderSummaries.begin(), out.orderSummaries.end(),
        [&](const DiningTableOrderSummary &a, const DiningTableOrderSummary &b) {
            const int ua = urgency(a);
            const int ub = urgency(b);
            if (ua != ub)
                return ua < ub;
            const qint64 ta = submittedMs(a);
            const qint64 tb = submittedMs(b);
            if (ta != tb)
                return ta < tb;
            return a.id < b.id;
        });

    out.statusLabel = statusLabel(occupancy, out.occupied, out.openOrderCount, out.openBillCount,
        out.operationalState, out.orderSummaries);

    if (const std::optional<StrictObject> billing = in.child("billing_summary")) {
        DiningTableBillingSummary summary;
        // Negative amounts from the service are raised to 0, so the three totals shown are never
        // below zero.
        summary.totalMinor = std::max<qint64>(0, billing->integer("total_minor", 0));
        summary.paidMinor = std::max<qint64>(0, billing->integer("paid_minor", 0));
        summary.dueMinor = std::max<qint64>(0, billing->integer("due_minor", 0));
        // A currency of blanks counts as missing and gives way to the caller's.
        const QString billingCurrency = billing->text("currency", QString()).trimmed();
        summary.currency = billingCurrency.isEmpty() ? currency : billingCurrency;
        out.billingSummary = summary;
    }
    return out;
}

} // namespace

QList<DiningTable> readTables(const StrictObject &tables, const QString &currency)
{
    QList<DiningTable> out;
    tables.forEachObject(
        "items", [&](const StrictObject &table) { out.append(readTable(table, currency)); });
    return out;
}

QList<DiningTable> buildTablesFromApi(const QJsonObject &tablesJson, const QString &currency)
{
    // The readers throw json::TypeError; going through this wrapper is what makes the entry point
    // report CashierMappingError instead.
    return cashierMapping([&] {
        const json::Path root;
        return readTables(StrictObject(tablesJson, root), currency);
    });
}

} // namespace quorvale
