#include "demo/demo_tables.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_restaurant.h"

#include <QDateTime>
#include <QJsonArray>

namespace quorvale::test {

namespace {

constexpr const char *area = "Garden";
constexpr qint64 areaId = 3;

QString ago(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

struct Seed {
    qint64 orderId;
    const char *display;
    qint64 tableId;
    const char *tableName;
    qint64 sessionId;
    const char *payment;
    const char *kds;
    qint64 totalMinor;
    int minutesAgo;
};

const Seed seeds[] = {
    {7201, "G01", DemoTables::oneOrderTableId, "G1", 9401, "unpaid", "preparing", 2560, 25},
    {7202, "G02", DemoTables::twoOrdersTableId, "G2", 9402, "unpaid", "preparing", 1280, 50},
    {7203, "G03", DemoTables::twoOrdersTableId, "G2", 9402, "unpaid", "preparing", 760, 12},
    {7204, "G04", DemoTables::awaitingPaymentTableId, "G3", 9403, "unpaid", "served", 4120, 95},
    {7205, "G05", DemoTables::kitchenTableId, "G4", 9404, "paid", "preparing", 1860, 18},
};

QJsonObject orderOf(const Seed &seed)
{
    return {{"id", seed.orderId},
            {"order_no", QStringLiteral("G-%1").arg(seed.orderId)},
            {"display_number_text", seed.display},
            {"order_type", "dine_in"},
            {"order_source", "pos"},
            {"status", "accepted"},
            {"payment_status", seed.payment},
            {"currency", "EUR"},
            {"created_at", ago(seed.minutesAgo)},
            {"submitted_at", ago(seed.minutesAgo)},
            {"table_id", seed.tableId},
            {"table_code", seed.tableName},
            {"table_name", seed.tableName},
            {"table_session_id", seed.sessionId},
            {"table_session_party_id", seed.sessionId + 100},
            {"guest_count", 2},
            {"kds_status", seed.kds},
            {"effective_kds_pending", QLatin1String(seed.kds) != u"served"},
            {"kds_required", true},
            {"items", QJsonArray{QJsonObject{{"id", seed.orderId * 10}, {"menu_id", 1},
                                             {"category_id", 20}, {"menu_item_id", 2001},
                                             {"name", "Signature beef rice"}, {"quantity", 1},
                                             {"unit_price_minor", seed.totalMinor},
                                             {"total_minor", seed.totalMinor},
                                             {"status", "active"}}}},
            {"item_batches", QJsonArray()},
            {"adjustments", QJsonArray()},
            {"price_lines", QJsonArray()},
            {"bill_facts", QJsonArray()},
            {"total_minor", seed.totalMinor},
            {"item_count", 1}};
}

QJsonObject table(qint64 id, const char *name, const char *occupancy, const char *state)
{
    QJsonObject made{{"id", id},           {"name", name},        {"area_id", areaId},
                     {"area_name", area},  {"capacity", 4},       {"occupancy", occupancy}};
    if (state)
        made.insert("operational_state", state);
    return made;
}

QJsonObject seated(qint64 id, const char *name, const char *state, int minutesAgo)
{
    QJsonObject made = table(id, name, "occupied", state);
    QJsonArray summaries;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 sessionId = 0;
    for (const Seed &seed : seeds) {
        if (seed.tableId != id)
            continue;
        sessionId = seed.sessionId;
        const QJsonObject order = orderOf(seed);
        QJsonObject summary;
        for (const char *key : {"id", "display_number_text", "order_no", "status",
                                "payment_status", "total_minor", "currency", "submitted_at",
                                "kds_status", "effective_kds_pending", "kds_required"})
            summary.insert(QLatin1String(key), order.value(QLatin1String(key)));
        summaries.append(summary);
        total += seed.totalMinor;
        paid += QLatin1String(seed.payment) == u"paid" ? seed.totalMinor : 0;
    }
    made.insert("current_session",
                QJsonObject{{"id", sessionId}, {"guest_count", 3}, {"status", "open"},
                            {"opened_at", ago(minutesAgo)},
                            {"parties", QJsonArray{QJsonObject{
                                            {"id", sessionId + 100}, {"status", "open"},
                                            {"open_order_count", summaries.size()},
                                            {"open_bill_count", 1}}}}});
    made.insert("active_order_summaries", summaries);
    made.insert("billing_summary", QJsonObject{{"total_minor", total}, {"paid_minor", paid},
                                               {"due_minor", total - paid}, {"currency", "EUR"}});
    return made;
}

} // namespace

void DemoTables::seedOrders(DemoBackoffice &backoffice)
{
    for (const Seed &seed : seeds)
        backoffice.addOrder(DemoRestaurant::harbourRestaurantId, orderOf(seed));
}

QJsonObject DemoTables::extend(qint64 restaurantId, QJsonObject tables)
{
    if (restaurantId != DemoRestaurant::harbourRestaurantId)
        return tables;
    QJsonArray items = tables.value("items").toArray();
    items.append(seated(oneOrderTableId, "G1", "in_service", 26));
    items.append(seated(twoOrdersTableId, "G2", "in_service", 52));
    items.append(seated(awaitingPaymentTableId, "G3", "waiting_payment", 97));
    items.append(seated(kitchenTableId, "G4", "awaiting_output", 20));
    items.append(table(needsClearingTableId, "G5", "cleaning", nullptr));
    tables.insert("items", items);
    return tables;
}

} // namespace quorvale::test
