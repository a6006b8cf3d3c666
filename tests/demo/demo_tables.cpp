/*
 * Adds five tables to the harbour restaurant's table list and stores the orders behind four of
 * them. The orders are seeded into the back office first; each time the list is extended, the
 * tables are described from those stored records rather than from the seeds alone. All times count
 * back from one moment, which is not stored itself but worked out again from the first seeded
 * order.
 */
#include "demo/demo_tables.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_restaurant.h"

#include <QDateTime>
#include <QJsonArray>

namespace quorvale::test {

namespace {

constexpr const char *area = "Garden";
constexpr qint64 areaId = 3;

// `minutes` before the moment the tables were seated from.
QString before(const QDateTime &seatedAt, int minutes)
{
    return seatedAt.addSecs(-60 * minutes).toString(Qt::ISODate);
}

// One order at a table. Rows with the same tableId must also share their sessionId, because
// seated() keeps the session of the last row that matches.
struct Seed {
    qint64 orderId;
    const char *display;
    qint64 tableId;
    const char *tableName;
    qint64 sessionId;
    const char *payment;
    const char *kds;
    qint64 totalMinor;
    // Age of the order at the shared moment; in the first row seatedAt() also uses it to find that
    // moment again.
    int minutesAgo;
};

// The first row anchors the clock of all the tables. G2 has two rows under session 9402, 1280 and
// 760, and the table that needs clearing has none.
const Seed seeds[] = {
    {7201, "G01", DemoTables::oneOrderTableId, "G1", 9401, "unpaid", "preparing", 2560, 25},
    {7202, "G02", DemoTables::twoOrdersTableId, "G2", 9402, "unpaid", "preparing", 1280, 50},
    {7203, "G03", DemoTables::twoOrdersTableId, "G2", 9402, "unpaid", "preparing", 760, 12},
    {7204, "G04", DemoTables::awaitingPaymentTableId, "G3", 9403, "unpaid", "served", 4120, 95},
    {7205, "G05", DemoTables::kitchenTableId, "G4", 9404, "paid", "preparing", 1860, 18},
};

QJsonObject orderOf(const Seed &seed, const QDateTime &seatedAt)
{
    // Derived ids follow the seed: order 7201 becomes number G-7201 with item 72010, and session
    // 9401 gets party 9501. The single item carries the whole total, so item and order agree. Only
    // a kitchen status of "served" clears effective_kds_pending.
    return {{"id", seed.orderId},
            {"order_no", QStringLiteral("G-%1").arg(seed.orderId)},
            {"display_number_text", seed.display},
            {"order_type", "dine_in"},
            {"order_source", "pos"},
            {"status", "accepted"},
            {"payment_status", seed.payment},
            {"currency", "EUR"},
            {"created_at", before(seatedAt, seed.minutesAgo)},
            {"submitted_at", before(seatedAt, seed.minutesAgo)},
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

// The part that seated and empty tables share. A null state leaves operational_state out
// altogether instead of sending an empty one.
QJsonObject table(qint64 id, const char *name, const char *occupancy, const char *state)
{
    QJsonObject made{{"id", id},           {"name", name},        {"area_id", areaId},
                     {"area_name", area},  {"capacity", 4},       {"occupancy", occupancy}};
    if (state)
        made.insert("operational_state", state);
    return made;
}

// A seated table of the area: its session and party, and what its orders' records say of what
// it costs and what is paid. `state` is how the table stands while its orders ask nothing.
QJsonObject seated(qint64 id, const char *name, const char *state, int minutesAgo,
                   const QDateTime &seatedAt, const DemoBackoffice &backoffice)
{
    QJsonObject made = table(id, name, "occupied", state);
    QList<QJsonObject> records;
    qint64 sessionId = 0;
    // Collects the stored records in seed order: table G2 yields orders 7202 and 7203 and session
    // 9402. A table without a seed would keep session 0 and no records.
    for (const Seed &seed : seeds) {
        if (seed.tableId != id)
            continue;
        sessionId = seed.sessionId;
        records.append(backoffice.order(seed.orderId));
    }
    const DemoSeatedOrders open =
        describeSeatedOrders(made, records, QLatin1String(state), true);
    // The party's id is the session's plus 100, the same sum as in orderOf(), so that orders and
    // table name the same party: session 9402 gives 9502 in both.
    made.insert("current_session",
                QJsonObject{{"id", sessionId}, {"guest_count", 3}, {"status", "open"},
                            {"opened_at", before(seatedAt, minutesAgo)},
                            {"parties", QJsonArray{QJsonObject{
                                            {"id", sessionId + 100}, {"status", "open"},
                                            {"open_order_count", open.openOrders},
                                            {"open_bill_count", open.openBills}}}}});
    return made;
}

// When the day's tables were seated from: their first order was taken that many minutes
// before, as its stored record says, so the tables' times grow with the clock, across a restart
// of a saved day too. Now, before the orders are stored.
QDateTime seatedAt(const DemoBackoffice &backoffice)
{
    // With a stored created_at of 11:35 and 25 minutes in the first seed, the moment is 12:00. A
    // missing or unreadable time gives an invalid date and falls back to the present.
    const Seed &first = seeds[0];
    const QDateTime taken = QDateTime::fromString(
        backoffice.order(first.orderId).value("created_at").toString(), Qt::ISODate);
    return taken.isValid() ? taken.addSecs(60 * first.minutesAgo).toUTC()
                           : QDateTime::currentDateTimeUtc();
}

} // namespace

void DemoTables::seedOrders(DemoBackoffice &backoffice)
{
    // Read once for all orders, so that their distances are exactly the seeded ones and the moment
    // found from the first order holds for the others.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Seed &seed : seeds)
        backoffice.addOrder(DemoRestaurant::harbourRestaurantId, orderOf(seed, now));
}

QJsonObject DemoTables::extend(qint64 restaurantId, QJsonObject tables,
                               const DemoBackoffice &backoffice)
{
    if (restaurantId != DemoRestaurant::harbourRestaurantId)
        return tables;
    // The minutes below put each session's opening one or two minutes before its oldest order: 26
    // against 25 for G1, 52 against 50 for G2, 97 against 95 for G3 and 20 against 18 for G4.
    const QDateTime at = seatedAt(backoffice);
    QJsonArray items = tables.value("items").toArray();
    items.append(seated(oneOrderTableId, "G1", "in_service", 26, at, backoffice));
    items.append(seated(twoOrdersTableId, "G2", "in_service", 52, at, backoffice));
    items.append(seated(awaitingPaymentTableId, "G3", "waiting_payment", 97, at, backoffice));
    items.append(seated(kitchenTableId, "G4", "awaiting_output", 20, at, backoffice));
    // No order or session belongs to this table, so it skips seated() and has no current_session.
    items.append(table(needsClearingTableId, "G5", "cleaning", nullptr));
    // toArray() gave a copy, so the longer list has to be put back.
    tables.insert("items", items);
    return tables;
}

} // namespace quorvale::test
