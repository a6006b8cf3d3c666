/*
 * Builds a fixed catalog in memory, without any service call. Small helpers fill one dish, order,
 * table or billing summary each, and the public function puts them together: categories, then
 * dishes, then tables. The parts refer to each other by plain values that nothing here checks, so
 * category ids, order counts and billing totals have to be kept in step by hand.
 */
#include "features/cashier/data/cashier_demo_catalog.h"

namespace quorvale {

namespace {

// Ids, categories and picture names are ASCII and can go through QLatin1String; name and badge
// hold Chinese text, which that would garble, so they come as QString. Prices are in cents: 1280
// is 12.80 euros. The picture is a bare file name, so "beef_rice" becomes
// assets/menu/beef_rice.png.
MenuItem demoDish(const char *id, const char *category, const QString &name, qint64 price,
    const QString &badge, const char *picture)
{
    MenuItem item;
    item.id = QLatin1String(id);
    item.categoryId = QLatin1String(category);
    item.name = name;
    item.unitPriceMinor = price;
    item.badge = badge;
    item.assetImage
        = QStringLiteral("assets/menu/") + QLatin1String(picture) + QStringLiteral(".png");
    return item;
}

DiningTableOrderSummary demoOrder(
    qint64 id, const char *label, const char *paymentStatus, qint64 totalMinor)
{
    DiningTableOrderSummary summary;
    summary.id = id;
    summary.label = QLatin1String(label);
    summary.paymentStatus = QLatin1String(paymentStatus);
    summary.totalMinor = totalMinor;
    summary.currency = QStringLiteral("EUR");
    return summary;
}

// Rows are filled by position, so the member order is part of every call. Five neighbouring
// members are qint64, and swapping two of their values would still compile.
struct DemoTableRow {
    const char *id;
    QString areaName;
    const char *name;
    QString statusLabel;
    qint64 guestCount;
    qint64 capacity;
    qint64 tableId;
    qint64 sessionId;
    qint64 openOrderCount;
    const char *operationalState;
    bool occupied;
};

// Copies the row only; order and billing summaries keep their defaults until the caller sets them.
DiningTable demoTable(const DemoTableRow &row)
{
    DiningTable table;
    table.id = QLatin1String(row.id);
    table.areaName = row.areaName;
    table.name = QLatin1String(row.name);
    table.statusLabel = row.statusLabel;
    table.guestCount = row.guestCount;
    table.capacity = row.capacity;
    table.tableId = row.tableId;
    table.sessionId = row.sessionId;
    table.openOrderCount = row.openOrderCount;
    table.operationalState = QLatin1String(row.operationalState);
    table.occupied = row.occupied;
    return table;
}

// The open amount is derived from the other two, so the three cannot disagree: 12880 with 3000
// paid leaves 9880.
DiningTableBillingSummary demoBilling(qint64 total, qint64 paid)
{
    return { total, paid, total - paid, QStringLiteral("EUR") };
}

} // namespace

CashierCatalog cashierDemoCatalog()
{
    CashierCatalog catalog;
    catalog.currency = QStringLiteral("EUR");
    catalog.categories = {
        { QStringLiteral("hot"), QStringLiteral("热销") },
        { QStringLiteral("staple"), QStringLiteral("主食") },
        { QStringLiteral("drink"), QStringLiteral("饮品") },
        { QStringLiteral("set"), QStringLiteral("套餐") },
        { QStringLiteral("addon"), QStringLiteral("加料") },
    };
    // The second argument has to be one of the category ids above, or the dish would belong to no
    // listed category.
    catalog.items = {
        demoDish(
            "m1", "hot", QStringLiteral("招牌牛肉饭"), 1280, QStringLiteral("热销"), "beef_rice"),
        demoDish("m2", "hot", QStringLiteral("香煎鸡排饭"), 1180, QStringLiteral("推荐"),
            "chicken_cutlet_rice"),
        demoDish("m3", "hot", QStringLiteral("番茄牛腩面"), 1380, QStringLiteral("新品"),
            "tomato_beef_noodles"),
        demoDish("m4", "staple", QStringLiteral("海鲜炒饭"), 1080, QStringLiteral("快出"),
            "seafood_fried_rice"),
        demoDish("m5", "staple", QStringLiteral("黑椒牛柳意面"), 1480, QStringLiteral("堂食"),
            "black_pepper_pasta"),
        demoDish("m6", "drink", QStringLiteral("柠檬茶"), 380, QStringLiteral("冷饮"), "lemon_tea"),
        demoDish(
            "m7", "drink", QStringLiteral("美式咖啡"), 320, QStringLiteral("热饮"), "americano"),
        demoDish(
            "m8", "set", QStringLiteral("双人简餐"), 2980, QStringLiteral("套餐"), "combo_meal"),
        demoDish("m9", "addon", QStringLiteral("煎蛋"), 180, QStringLiteral("加料"), "fried_egg"),
        demoDish("m10", "addon", QStringLiteral("米饭"), 220, QStringLiteral("加料"), "rice"),
    };

    const QString hall = QStringLiteral("大厅");
    const QString room = QStringLiteral("包间");
    const QString terrace = QStringLiteral("露台");
    const QString dining = QStringLiteral("用餐中");
    const QString free = QStringLiteral("空台");
    // The two occupied tables are built ahead of the list because their summaries are added after
    // demoTable. The order count in the row (1) and the billing total (3560) match the single
    // order given here.
    DiningTable a01
        = demoTable({ "t1", hall, "A01", dining, 3, 4, 101, 9001, 1, "in_service", true });
    a01.orderSummaries = { demoOrder(9001001, "T001", "unpaid", 3560) };
    a01.billingSummary = demoBilling(3560, 0);
    // Two orders of 6880 and 6000 make up the billed 12880. The 3000 paid goes with the second
    // order's "partial" status and the table's "partially_paid" state.
    DiningTable b02
        = demoTable({ "t5", room, "B02", dining, 8, 6, 202, 9002, 2, "partially_paid", true });
    b02.orderSummaries = { demoOrder(9002001, "T021", "unpaid", 6880),
        demoOrder(9002002, "T022", "partial", 6000) };
    b02.billingSummary = demoBilling(12880, 3000);
    // Tables stand in the order t1 to t6, which keeps each area together. The four unoccupied ones
    // have session 0, no open orders and the state "vacant"; the reserved table and the one
    // waiting to be cleared differ from the free ones by label and guest count.
    catalog.tables = {
        a01,
        demoTable({ "t2", hall, "A02", free, 0, 4, 102, 0, 0, "vacant", false }),
        demoTable(
            { "t3", hall, "A03", QStringLiteral("待清台"), 2, 4, 103, 0, 0, "vacant", false }),
        demoTable(
            { "t4", room, "B01", QStringLiteral("已预订"), 6, 8, 201, 0, 0, "vacant", false }),
        b02,
        demoTable({ "t6", terrace, "C01", free, 0, 2, 301, 0, 0, "vacant", false }),
    };
    return catalog;
}

} // namespace quorvale
