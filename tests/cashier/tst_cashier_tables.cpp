// The table board: what a card shows for each table (status, look, chips, durations, due), the
// area chips, and the board's flows (table choice, the order picker, moving a table) driven by
// objectName over a cashier signed in to a scripted loopback cloud.
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/table_board.h"
#include "features/cashier/presentation/table_board_dialogs.h"
#include "features/cashier/presentation/table_card_look.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Checks the table board at two levels. The data-driven tests build plain table values with small
// helpers and pass them straight to the functions that derive a card's text, look and chips,
// against a fixed moment, so they need no window or network. The flow tests each build their own
// BoardScreen, which scripts the cloud's answers, waits for the cashier to be ready and shows the
// board. They then click objects by name and check three places: the cashier's state, the snack
// bar text and the requests the cloud recorded. A BoardScreen that could not start has a null
// cashier, so those tests check it first.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

// Lets the enum travel in a QVariant, which is how Qt Test stores the "look" column of the status
// rows. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(quorvale::TableStatusLook)

namespace {

// The fixed present for the tests that call the card functions directly, so expected durations
// don't depend on the real clock.
const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// The baseline the direct tests alter: an occupied table whose one summary agrees with its open
// order count. A test that clears the summaries must also set the count, because a count without
// summaries changes the look.
DiningTable occupiedTable(const QString &state = QStringLiteral("in_service"))
{
    DiningTable table;
    table.id = QStringLiteral("t5");
    table.tableId = 5;
    table.name = QStringLiteral("T5");
    table.areaName = QStringLiteral("Hall");
    table.sessionId = 900;
    table.occupied = true;
    table.operationalState = state;
    table.statusLabel = QStringLiteral("用餐中");
    DiningTableOrderSummary order;
    order.id = 1;
    order.label = QStringLiteral("D01");
    table.orderSummaries = {order};
    table.openOrderCount = 1;
    return table;
}

// One entry of a table's active orders. The total is in minor units, so 1200 is 12.00 EUR.
QJsonObject summary(qint64 id, const char *label, const char *payment, qint64 total)
{
    return {{"id", id}, {"display_number_text", label}, {"status", "accepted"},
            {"payment_status", payment}, {"total_minor", total}, {"currency", "EUR"}};
}

// A table with an open session in the cloud's JSON form. The party id is the session id plus 100,
// so session 9201 has party 9301; order() uses the same sum, and the two must stay in step for an
// order to belong to its table's party. The area id is fixed here and in vacant(), not tied to the
// area's name, so Hall and Patio are told apart by name.
QJsonObject occupied(qint64 id, const char *name, const char *area, qint64 session,
                     const QJsonArray &summaries)
{
    return {{"id", id}, {"name", name}, {"area_id", 1}, {"area_name", area}, {"capacity", 4},
            {"occupancy", "occupied"}, {"operational_state", "in_service"},
            {"current_session",
             QJsonObject{{"id", session}, {"guest_count", 2}, {"status", "open"},
                         {"opened_at", "2026-03-04T11:00:00Z"},
                         {"parties", QJsonArray{QJsonObject{{"id", session + 100},
                                                            {"status", "open"}}}}}},
            {"active_order_summaries", summaries}};
}

// A free table: with no session and no order summaries there is nothing to open or to move.
QJsonObject vacant(qint64 id, const char *name, const char *area)
{
    return {{"id", id}, {"name", name}, {"area_id", 2}, {"area_name", area}, {"capacity", 4},
            {"occupancy", "vacant"}, {"operational_state", "vacant"}};
}

// The full order the cloud returns when one is loaded into the ticket. Item ids are the order id
// times ten, so order 7001 has item 70010 and ids don't clash between orders.
QJsonObject order(qint64 id, qint64 tableId, qint64 session)
{
    return {{"id", id}, {"display_number_text", QStringLiteral("D%1").arg(id)},
            {"order_type", "dine_in"}, {"status", "accepted"}, {"payment_status", "unpaid"},
            {"table_id", tableId}, {"table_session_id", session},
            {"table_session_party_id", session + 100},
            {"items", QJsonArray{QJsonObject{{"id", id * 10}, {"name", "Noodles"},
                                             {"quantity", 1}, {"unit_price_minor", 1200},
                                             {"total_minor", 1200}}}}};
}

// The board in a window over a cashier signed in to a loopback cloud with four tables: H1 free,
// H2 with two orders, P1 with one, P2 free; in the areas Hall, Hall, Patio, Patio.
struct BoardScreen {
    // Declared before the harness, so it is destroyed after it and the cloud outlives everything
    // in the window that may still call it.
    FakeCloud cloud;
    PosQmlHarness harness;
    // Borrowed from the harness's scope. Null means the setup failed, and a test must stop there.
    CashierController *cashier = nullptr;
    // Read when the session state provider runs, not when it is registered.
    PosSessionPhase phase = PosSessionPhase::authenticated;

    // Order matters here: the overrides and scripted answers are in place before the controllers
    // are read, as reading them can start requests. The provider lambda holds this object's
    // address, so a BoardScreen must not be copied or moved.
    explicit BoardScreen(QSize size = QSize(1000, 700))
        : harness(size, QStringLiteral("TableBoard { objectName: \"board\"; anchors.fill: parent;"
                                       " cashier: Cashier }"))
    {
        if (!cloud.listen())
            return;
        auto client =
            PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        // The provided value is itself a shared pointer, hence the pointer inside a pointer. The
        // lambda's copy keeps the client alive as long as the override.
        harness.scope().override(posApiClientProvider, [client](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(client);
        });
        // Supplies a signed-in session directly, so no sign-in has to be scripted.
        harness.scope().override(posSessionStateProvider, [this](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = phase;
            state->restaurantId = 101;
            state->terminalId = 7;
            return state;
        });
        cloud.on("GET", "/v2/pos/restaurants/*/catalog-snapshot",
                 FakeReply::json({{"catalog_version", 1}}));
        cloud.on("GET", "/v2/pos/restaurants/*/menus", FakeReply::json({{"items", QJsonArray{}}}));
        cloud.on("GET", "/v2/pos/restaurants/*/tables",
                 FakeReply::json({{"items",
                                   QJsonArray{vacant(11, "H1", "Hall"),
                                              occupied(12, "H2", "Hall", 9201,
                                                       {summary(7001, "D7001", "unpaid", 1200),
                                                        summary(7002, "D7002", "partial", 800)}),
                                              occupied(13, "P1", "Patio", 9203,
                                                       {summary(7003, "D7003", "paid", 500)}),
                                              vacant(14, "P2", "Patio")}}}));
        for (const QJsonObject &served : {order(7001, 12, 9201), order(7002, 12, 9201),
                                          order(7003, 13, 9203)})
            cloud.on("GET", QStringLiteral("/v2/pos/orders/%1").arg(served.value("id").toInteger()),
                     FakeReply::json(served));
        // The result is dropped on purpose: if the session stays in loading, the wait for the
        // catalog below decides whether the setup counts.
        const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
        (void)QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; });
        cashier = &harness.scope().read(cashierControllerProvider);
        // A timeout turns the pointer null, which makes each test's first check fail instead of
        // letting it click on a board without data.
        if (!QTest::qWaitFor(
                [this] { return cashier->state().catalogStatus == CatalogStatus::ready; }))
            cashier = nullptr;
        if (!cashier)
            return;
        // The expected texts of the flow tests are English. The second wait covers a catalog that
        // leaves the ready status because of the language change.
        await(cashier->setLanguage(QStringLiteral("en")));
        (void)QTest::qWaitFor(
            [this] { return cashier->state().catalogStatus == CatalogStatus::ready; });
        cashier->setRightMode(CashierRightMode::tables);
    }

    // Finds the board's state object beneath the root item named "board". Returns null if either
    // is missing, so callers check it before use.
    TableBoardState *board() const
    {
        QObject *root = harness.object("board");
        return root ? root->findChild<TableBoardState *>() : nullptr;
    }
    // Waits for a frame before clicking, so the item's position and visibility reflect the latest
    // state. The spy exists before the update is requested, so the frame can't slip by unseen. If
    // none arrives within 300 ms the click is tried anyway, and its own result counts.
    bool click(const QString &name)
    {
        QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
        harness.window()->requestUpdate();
        (void)frame.wait(300);
        return harness.click(name);
    }
    bool waitOpen(const QString &dialog)
    {
        return QTest::qWaitFor([&] { return harness.isOpen(dialog); }, 5000);
    }
    // A closing dialog keeps its modal shade until its exit transition ends.
    bool waitGone(const QString &dialog)
    {
        // Waits until the object can no longer be found, which is stricter than being closed. A
        // click made earlier could land on the shade instead of the board.
        return QTest::qWaitFor([&] { return !harness.object(dialog); }, 5000);
    }
    // Searches by shape, not by name: an object whose "message" property is itself an object with
    // a true "open". Other objects give a null pointer there and are passed over. An empty string
    // means no message is showing.
    QString snack() const
    {
        // The shown message of the window's snack bar.
        for (QObject *popup : harness.window()->findChildren<QObject *>()) {
            QObject *message = popup->property("message").value<QObject *>();
            if (message && message->property("open").toBool())
                return message->property("text").toString();
        }
        return {};
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data partner. The board tests share no screen, so a change one makes to its cashier
// can't reach the next.
class TestCashierTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the tests. Test mode moves the standard paths away from the user's own
        // files, and the style has to be chosen before the first harness loads Qt Quick Controls.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    }

    void status_data();
    void status();
    void durations_data();
    void durations();
    void guests_data();
    void guests();
    void cardFacts();
    void orderAndBillCounts_data();
    void orderAndBillCounts();
    void areaChipsAndModel();
    void openTimesFollowTheClock();
    void tableChoice();
    void orderPicker();
    void moveTable();
    void moveTargets();
};

void TestCashierTables::status_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("occupied");
    // Used only when the table is occupied; status() ignores it for a free one. Zero and three are
    // different cases: an open session with nothing ordered, and orders that are counted but can't
    // be listed.
    QTest::addColumn<int>("openOrders"); // with no summaries; -1: one summary
    QTest::addColumn<QString>("text");
    QTest::addColumn<TableStatusLook>("look");

    using L = TableStatusLook;
    // The state and the label disagree here, and the state wins: a reserved label does not hide an
    // order waiting to be accepted.
    QTest::newRow("acceptance beats a label") << "waiting_acceptance" << "已预订" << true << -1
                                              << "Awaiting acceptance" << L::awaitingAcceptance;
    QTest::newRow("payment") << "waiting_payment" << "" << true << -1 << "Awaiting payment"
                             << L::awaitingPayment;
    QTest::newRow("partly paid") << "partially_paid" << "" << true << -1 << "Partially paid"
                                 << L::partiallyPaid;
    QTest::newRow("unresolved records") << "in_service" << "" << true << 3 << "Needs review"
                                        << L::needsReview;
    // With no state to go by, the status comes from the label alone, even on a table that isn't
    // occupied.
    QTest::newRow("review label") << "" << "需处理" << false << -1 << "Needs review"
                                  << L::needsReview;
    QTest::newRow("empty session") << "in_service" << "" << true << 0 << "Opened · no items"
                                   << L::openedNoItems;
    QTest::newRow("kitchen") << "awaiting_output" << "" << true << -1 << "Paid · waiting kitchen"
                             << L::waitingKitchen;
    QTest::newRow("ready") << "ready_to_close" << "" << true << -1 << "Ready · clear table"
                           << L::readyToClear;
    // The spaces around the label are deliberate: they must not keep it from being recognised.
    QTest::newRow("can clear") << "" << " 已结账 · 可清台 " << false << -1 << "Paid · can clear"
                               << L::readyToClear;
    // A paid label changes only the wording here. The look stays the same as that of any table in
    // use.
    QTest::newRow("paid dining") << "in_service" << "已付款 · 用餐中" << true << -1
                                 << "Paid · dining" << L::inUse;
    QTest::newRow("occupied") << "in_service" << "" << true << -1 << "In use" << L::inUse;
    QTest::newRow("reserved") << "" << "已预订" << false << -1 << "Reserved" << L::reserved;
    QTest::newRow("needs clearing") << "" << "待清台" << false << -1 << "Needs clearing"
                                    << L::needsClearing;
    QTest::newRow("free") << "vacant" << "空台" << false << -1 << "Available" << L::available;
}

void TestCashierTables::status()
{
    QFETCH(QString, state);
    QFETCH(QString, label);
    QFETCH(bool, occupied);
    QFETCH(int, openOrders);
    DiningTable table = occupiedTable(state);
    table.statusLabel = label;
    table.occupied = occupied;
    // An unoccupied table must lose its session, summaries and count together, or the baseline's
    // leftovers would describe a table that is both free and being served.
    if (!occupied) {
        table.sessionId = 0;
        table.orderSummaries.clear();
        table.openOrderCount = 0;
    } else if (openOrders >= 0) {
        table.orderSummaries.clear();
        table.openOrderCount = openOrders;
    }
    QTEST(tableStatusText("en", table), "text");
    QTEST(tableStatus(table).look, "look");
    // Only a table waiting for acceptance pulses, so every other row also checks that its card
    // stays still.
    QCOMPARE(tableCardFacts("en", table, now).pulsing, state == "waiting_acceptance");
}

void TestCashierTables::durations_data()
{
    QTest::addColumn<QString>("langCode");
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");

    QTest::newRow("59 s") << "en" << qint64(59) << "Just opened";
    // An opening time ten minutes ahead, as when two clocks disagree, reads as just opened and not
    // as a negative duration.
    QTest::newRow("future") << "en" << qint64(-600) << "Just opened";
    // 3599 seconds is one second short of an hour; whole minutes are counted without rounding up,
    // so it shows 59 min and not 1 h.
    QTest::newRow("59 min") << "en" << qint64(59 * 60 + 59) << "59 min";
    // Exactly two hours: the minutes part is left out when it is zero.
    QTest::newRow("120 min") << "en" << qint64(120 * 60) << "2 h";
    QTest::newRow("125 min") << "en" << qint64(125 * 60) << "2 h 5 min";
    QTest::newRow("125 min zh") << "zh-CN" << qint64(125 * 60) << "2小时5分";
    QTest::newRow("just opened es") << "es" << qint64(0) << "Recién abierta";
}

void TestCashierTables::durations()
{
    QFETCH(QString, langCode);
    QFETCH(qint64, secondsAgo);
    // Opened in another zone: the minutes are counted in UTC all the same.
    const QDateTime opened = now.addSecs(-secondsAgo).toTimeZone(QTimeZone("Asia/Tokyo"));
    // For 125 minutes, the opening is 09:55 UTC, written as 18:55 in Tokyo. Subtracting the clock
    // readings as they stand would place it after 12:00 and give "Just opened".
    QTEST(formatTableDuration(langCode, opened, now), "text");
}

void TestCashierTables::guests_data()
{
    QTest::addColumn<qint64>("guests");
    QTest::addColumn<qint64>("seats");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");

    QTest::newRow("over capacity") << qint64(6) << qint64(4) << "6/4 guests" << true;
    // Zero seats means the capacity is unknown. It shows as a dash, and two guests on zero seats
    // must not raise the warning.
    QTest::newRow("seats unknown") << qint64(2) << qint64(0) << "2/- guests" << false;
    // With neither number known the label is empty, whereas an empty table with known seats still
    // shows 0/4.
    QTest::newRow("neither") << qint64(0) << qint64(0) << "" << false;
    QTest::newRow("empty table") << qint64(0) << qint64(4) << "0/4 guests" << false;
}

void TestCashierTables::guests()
{
    QFETCH(qint64, guests);
    QFETCH(qint64, seats);
    DiningTable table = occupiedTable();
    table.guestCount = guests;
    table.capacity = seats;
    QTEST(guestCapacityLabel("en", table), "text");
    QTEST(guestCapacityExceeded(table), "warning");
}

void TestCashierTables::orderAndBillCounts_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("orders");
    QTest::addColumn<QString>("bills");
    QTest::newRow("en one") << "en" << qint64(1) << "1 order" << "1 bill";
    QTest::newRow("en many") << "en" << qint64(2) << "2 orders" << "2 bills";
    QTest::newRow("es one") << "es" << qint64(1) << "1 pedido" << "1 cuenta";
    QTest::newRow("es many") << "es" << qint64(3) << "3 pedidos" << "3 cuentas";
    QTest::newRow("zh one") << "zh-CN" << qint64(1) << "1 单" << "1 账单";
    // A language without its own wording here gets the English text, singular form included.
    QTest::newRow("ar falls back to English") << "ar" << qint64(1) << "1 order" << "1 bill";
}

// The orders and bills chips, and the order line of a table without summaries, read correctly
// for one and for many.
void TestCashierTables::orderAndBillCounts()
{
    QFETCH(QString, lang);
    QFETCH(qint64, count);
    QFETCH(QString, orders);
    QFETCH(QString, bills);
    DiningTable table = occupiedTable();
    // With no summary to take a label from, the order line has to fall back on the count, so the
    // same text is expected in the chip and on the line.
    table.orderSummaries.clear();
    table.openOrderCount = count;
    table.openBillCount = count;
    const TableCardFacts facts = tableCardFacts(lang, table, now);
    QStringList chips;
    for (const TableMetaChip &chip : facts.chips)
        chips.append(chip.text);
    QVERIFY2(chips.contains(orders), qPrintable(chips.join(" | ")));
    QVERIFY2(chips.contains(bills), qPrintable(chips.join(" | ")));
    QCOMPARE(facts.orderLine, orders);
}

void TestCashierTables::cardFacts()
{
    // One summary: its label is the order line, the footer's left part stays empty.
    DiningTable table = occupiedTable();
    table.openedAt = now.addSecs(-125 * 60);
    table.guestCount = 2;
    table.capacity = 4;
    // Deliberately differs from the single summary: the chip must follow this count while the
    // order line keeps the summary's label.
    table.openOrderCount = 2;
    table.openBillCount = 1;
    table.pendingAcceptanceCount = 1;
    // Seven and a half minutes, expected as "7 min" because part minutes are dropped.
    table.oldestPendingAt = now.addSecs(-7 * 60 - 30);
    TableCardFacts facts = tableCardFacts("en", table, now);
    QCOMPARE(facts.orderLine, QStringLiteral("D01"));
    QVERIFY(facts.footerStatusText.isEmpty());
    QStringList chips;
    for (const TableMetaChip &chip : facts.chips)
        chips.append(chip.text + (chip.warning ? "!" : ""));
    // The order of the chips is checked along with their text. The "!" added above marks a
    // warning: only the waiting order has one, since two guests fit four seats.
    QCOMPARE(chips, (QStringList{"2 h 5 min", "2/4 guests", "2 orders", "1 bill",
                                 "1 awaiting acceptance · 7 min!"}));

    // Without summaries but with three orders: the orders chip and the same order line, in the
    // needs-review look.
    table = occupiedTable();
    table.orderSummaries.clear();
    table.openOrderCount = 3;
    facts = tableCardFacts("en", table, now);
    QCOMPARE(facts.orderLine, QStringLiteral("3 orders"));
    // The orders chip is last because this table has no bills and nothing awaiting acceptance to
    // follow it.
    QCOMPARE(facts.chips.constLast().text, QStringLiteral("3 orders"));
    QCOMPARE(facts.look, TableStatusLook::needsReview);

    // What is due shows while the table is being served or paid, never once it is paid.
    table = occupiedTable("waiting_payment");
    // 1250 minor units, shown as €12.50.
    table.billingSummary = DiningTableBillingSummary{1250, 0, 1250, QStringLiteral("EUR")};
    facts = tableCardFacts("en", table, now);
    QCOMPARE(facts.dueLabel + ' ' + facts.dueText, QStringLiteral("Due €12.50"));
    // The amount is still in the summary; the change of state alone must hide it.
    table.operationalState = QStringLiteral("awaiting_output");
    QVERIFY(tableCardFacts("en", table, now).dueText.isEmpty());
    table.operationalState = QStringLiteral("waiting_payment");
    // Back in a state that shows the amount, but with nothing left to pay, so the line disappears
    // instead of reading zero.
    table.billingSummary->dueMinor = 0;
    QVERIFY(tableCardFacts("en", table, now).dueText.isEmpty());

    // A free table: only the guests chip, the status in grey on the footer, in Chinese too.
    DiningTable free;
    free.tableId = 9;
    free.statusLabel = QStringLiteral("空台");
    free.capacity = 4;
    facts = tableCardFacts("zh-CN", free, now);
    // The service's own label, 空台, is not shown as it came: the card uses its own wording for the
    // status.
    QCOMPARE(facts.statusText, QStringLiteral("空闲"));
    QCOMPARE(facts.footerStatusText, QStringLiteral("空闲"));
    QCOMPARE(facts.chips.size(), 1);
    QCOMPARE(tableStatusVisual(facts.look).accent, QColor(0x16A34A));

    QCOMPARE(tableAreaPaymentStatusLabel("en", "partial"), QStringLiteral("Partially paid"));
    QCOMPARE(tableAreaPaymentStatusLabel("zh-TW", "partially_refunded"),
             QStringLiteral("部分退款"));
    // An unknown payment status reads as awaiting payment, never as paid.
    QCOMPARE(tableAreaPaymentStatusLabel("es", "whatever"), QStringLiteral("Pendiente de pago"));
}

void TestCashierTables::areaChipsAndModel()
{
    DiningTable hall = occupiedTable();
    DiningTable patio = hall;
    patio.areaName = QStringLiteral("Patio");
    // Areas appear once each, in the order first met, after a leading entry for all of them: Hall,
    // Patio, Hall gives Hall and Patio. That entry is a fixed Chinese text here, and the board
    // shows it as "All" in English.
    QCOMPARE(tableAreaChips({hall, patio, hall}), (QStringList{"全部", "Hall", "Patio"}));

    BoardScreen screen;
    QVERIFY(screen.cashier);
    TableBoardState *board = screen.board();
    QVERIFY(board);
    // Stays attached for the rest of the test and reports a breach of the item model's rules, such
    // as a row change signalled wrongly, as a test failure.
    QAbstractItemModelTester tester(board->cards(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList labels;
    for (const QVariant &chip : board->areaChips())
        labels.append(chip.toMap().value("label").toString() +
                      (chip.toMap().value("selected").toBool() ? "*" : ""));
    QCOMPARE(labels, (QStringList{"All*", "Hall", "Patio"}));
    QCOMPARE(board->cards()->rowCount(), 4);

    QVERIFY(screen.click("cashier-table-area-2"));
    QCOMPARE(screen.cashier->state().tableAreaFilter, QStringLiteral("Patio"));
    QCOMPARE(board->cards()->rowCount(), 2);
    // Chip 0 stands for all areas and is stored as an empty filter, not as its label. It also
    // brings back the four rows that the row numbers below rely on.
    QVERIFY(screen.click("cashier-table-area-0"));
    QCOMPARE(screen.cashier->state().tableAreaFilter, QString());

    // A refresh of the same tables changes rows in place, never resets the board.
    QSignalSpy resets(board->cards(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(board->cards(), &QAbstractItemModel::dataChanged);
    CashierState state = screen.cashier->state();
    state.selectedTableId = 14;
    screen.cashier->replaceState(state);
    QCOMPARE(resets.count(), 0);
    // Selecting table 14 alters only its own row, the fourth, so exactly one change is expected.
    QCOMPARE(changes.count(), 1);
    QVERIFY(board->cards()->data(board->cards()->index(3), TableBoardModel::SelectedRole).toBool());

    // The actions: a session outside the demo; none without a session or while submitting.
    const auto offers = [board](int row) {
        // Row 0 is H1, which has no session, and row 1 is H2, which has one.
        return board->cards()->data(board->cards()->index(row), TableBoardModel::CanMoveRole).toBool();
    };
    QVERIFY(!offers(0));
    QVERIFY(offers(1));
    state.submitting = true;
    screen.cashier->replaceState(state);
    QVERIFY(!offers(1));
    POS_VERIFY_NO_WARNINGS();
}

// The minutes on a card grow with the clock, not only when a new state arrives: H2 opened at
// 11:00, and the board's clock runs on from a second before 11:26.
void TestCashierTables::openTimesFollowTheClock()
{
    BoardScreen screen;
    QVERIFY(screen.cashier);
    TableBoardState *board = screen.board();
    QVERIFY(board);
    const auto openTime = [board] {
        const QVariantList chips = board->cards()
                                       ->data(board->cards()->index(1), TableBoardModel::ChipsRole)
                                       .toList();
        return chips.isEmpty() ? QString() : chips.first().toMap().value("text").toString();
    };
    QCOMPARE(board->cards()->data(board->cards()->index(1), TableBoardModel::NameRole).toString(),
             QStringLiteral("H2"));
    const QDateTime opened(QDate(2026, 3, 4), QTime(11, 0), Qt::UTC);
    // The distance from the real time to 11:25:59. Added to the running clock, it makes the
    // board's time start there and pass 11:26 about a second later, so the card's minutes change
    // without a minute's wait.
    const qint64 offset = QDateTime::currentDateTimeUtc().msecsTo(opened.addSecs(26 * 60 - 1));
    board->setClock([offset] { return QDateTime::currentDateTimeUtc().addMSecs(offset); });
    // A new state makes the board read its clock.
    CashierState state = screen.cashier->state();
    state.selectedTableId = 14;
    screen.cashier->replaceState(state);
    const QString before = openTime();
    QVERIFY(before.endsWith(QLatin1String(" min")));

    QTRY_VERIFY(openTime() != before);
    // The state is the one set above, so the new text can only have come from the clock.
    QCOMPARE(screen.cashier->state(), state);
    QVERIFY(openTime().endsWith(QLatin1String(" min")));
}

void TestCashierTables::tableChoice()
{
    BoardScreen screen;
    QVERIFY(screen.cashier);
    screen.cashier->orderContext().beginTableSelectionForNewTicket();
    QVERIFY(QTest::qWaitFor([&] { return screen.harness.item("order-context-table-banner")->isVisible(); }));

    // An occupied table cannot start a ticket: a message, no picker, the choice stays open.
    QVERIFY(screen.click("table-card-12"));
    QVERIFY(QTest::qWaitFor([&] { return !screen.snack().isEmpty(); }, 2000));
    QVERIFY(screen.snack().startsWith("This table cannot start a new ticket"));
    // H2 has two orders and would open the picker on an ordinary click; while a table is being
    // chosen for a new ticket it must not.
    QVERIFY(!screen.harness.object("table-order-picker-dialog"));
    QVERIFY(screen.cashier->state().selectingTableForNewTicket);

    QVERIFY(screen.click("table-card-11"));
    QVERIFY(QTest::qWaitFor([&] { return screen.cashier->state().selectedTableId == 11; }));
    // A valid choice both selects the table and ends the choosing.
    QVERIFY(!screen.cashier->state().selectingTableForNewTicket);

    // The banner's own buttons end the choice.
    screen.cashier->setRightMode(CashierRightMode::tables);
    screen.cashier->orderContext().beginTableSelectionForNewTicket();
    QVERIFY(screen.click("table-selection-cancel"));
    QVERIFY(QTest::qWaitFor([&] { return !screen.cashier->state().selectingTableForNewTicket; }));
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierTables::orderPicker()
{
    BoardScreen screen;
    QVERIFY(screen.cashier);
    // Two orders: the picker; Cancel leaves the ticket as it was.
    QVERIFY(screen.click("table-card-12"));
    QVERIFY(screen.waitOpen("table-order-picker-dialog"));
    QCOMPARE(screen.harness.object("table-order-picker-dialog")->property("title").toString(),
             QStringLiteral("Choose order · H2"));
    QVERIFY(screen.click("table-order-picker-cancel"));
    QVERIFY(QTest::qWaitFor([&] { return !screen.harness.object("table-order-picker-dialog"); }));
    // Zero means no table is selected.
    QCOMPARE(screen.cashier->state().selectedTableId, 0);
    QVERIFY(screen.cloud.requests("GET", "/v2/pos/orders/7002").isEmpty());

    // The second order is loaded into the ticket.
    QVERIFY(screen.click("table-card-12"));
    QVERIFY(screen.waitOpen("table-order-picker-dialog"));
    // Rows count from zero, so row 1 is order 7002.
    QVERIFY(screen.click("table-order-picker-row-1"));
    QVERIFY(QTest::qWaitFor([&] { return screen.cashier->state().appendOrderId == 7002; }, 5000));
    QCOMPARE(screen.cashier->state().selectedTableId, 12);
    // Only the chosen order is fetched; the other one must not be loaded along the way.
    QVERIFY(screen.cloud.requests("GET", "/v2/pos/orders/7001").isEmpty());
    QVERIFY(screen.waitGone("table-order-picker-dialog"));

    // One order: selected straight away, that order loaded.
    screen.cashier->setRightMode(CashierRightMode::tables);
    QVERIFY(screen.click("table-card-13"));

    QVERIFY(QTest::qWaitFor([&] { return screen.cashier->state().appendOrderId == 7003; }, 5000));
    QVERIFY(!screen.harness.object("table-order-picker-dialog"));
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierTables::moveTable()
{
    BoardScreen screen;
    QVERIFY(screen.cashier);
    // The wildcard answers a move of any session, so if H2's were wrongly sent it would succeed
    // and be recorded, and the empty request list below would catch it.
    screen.cloud.on("POST", "/v2/pos/table-sessions/*/move-table",
                    FakeReply::json({{"table_session", QJsonObject{{"id", 9203}}}}));
    TableBoardState *board = screen.board();
    QVERIFY(board);

    // Two orders: explained and refused; the service hears nothing.
    board->moveTable(12);
    QVERIFY(screen.waitOpen("table-order-picker-dialog"));
    QVERIFY(screen.click("table-order-picker-row-0"));
    QVERIFY(QTest::qWaitFor([&] { return screen.snack().startsWith("This table has multiple orders"); }));
    QVERIFY(screen.cloud.requests("POST", "/v2/pos/table-sessions/9201/move-table").isEmpty());
    QVERIFY(screen.waitGone("table-order-picker-dialog"));

    // Through the card's menu: the free tables are offered, P2 chosen.
    QVERIFY(screen.click("table-actions-13"));

    // The menu entry may not exist yet on the first tries, so it is checked for null before its
    // visibility is read.
    QVERIFY(QTest::qWaitFor([&] { return screen.harness.item("table-action-move-13") &&
                                         screen.harness.item("table-action-move-13")->isVisible(); }));
    QVERIFY(screen.click("table-action-move-13"));
    QVERIFY(screen.waitOpen("move-table-dialog"));
    QVERIFY(screen.harness.item("move-table-target-11"));
    // H2 is occupied and must not be offered as a target.
    QVERIFY(!screen.harness.item("move-table-target-12"));
    QVERIFY(screen.click("move-table-target-14"));
    QVERIFY(QTest::qWaitFor([&] { return screen.snack() == QStringLiteral("Moved to P2"); }, 5000));
    QVERIFY(screen.waitGone("move-table-dialog"));
    const QList<RecordedRequest> moves =
        screen.cloud.requests("POST", "/v2/pos/table-sessions/9203/move-table");
    QCOMPARE(moves.size(), 1);
    // The request carries the id of the target, 14 for P2, while the session being moved is named
    // in the path.
    QCOMPARE(moves.constFirst().json().value("target_table_id").toInteger(), 14);

    // A refusal is shown as the service wrote it.
    screen.cloud.on("POST", "/v2/pos/table-sessions/*/move-table",
                    FakeReply::error(409, "TABLE_NOT_AVAILABLE", "The target table is not free."));
    board->moveTable(13);
    QVERIFY(screen.waitOpen("move-table-dialog"));
    QVERIFY(screen.click("move-table-target-11"));
    QVERIFY(QTest::qWaitFor([&] { return screen.snack().contains("not free"); }, 5000));
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierTables::moveTargets()
{
    DiningTable source = occupiedTable();
    DiningTable unnamed;
    unnamed.tableId = 0;
    DiningTable busy = occupiedTable();
    busy.tableId = 6;
    // Each candidate fails for its own reason: the source itself, a table whose id is zero, and an
    // occupied one. With none left, the dialog explains itself instead of showing an empty list.
    MoveTableDialogState none(source, {source, unnamed, busy}, "en");
    QVERIFY(none.targets().isEmpty());
    QCOMPARE(none.emptyText(), QStringLiteral("No available target table right now."));
    QCOMPARE(none.title(), QStringLiteral("Move table · T5"));

    DiningTable free;
    free.tableId = 8;
    free.name = QStringLiteral("T8");
    MoveTableDialogState one(source, {busy, free}, "es");
    QCOMPARE(one.targets().size(), 1);
    QSignalSpy ended(&one, &PosDialogSession::ended);
    // There is only one target, so position 3 is out of range and must be ignored without ending
    // the dialog.
    one.choose(3);
    QCOMPARE(ended.count(), 0);
    one.choose(0);
    // The result is the position in targets(), not a table id: T8 has id 8 but is reported as 0.
    // The caller has to look it up in the same list.
    QCOMPARE(one.result(), std::optional<QVariant>(0));
}

// Supplies main() with a GUI application, which the board's window needs. The class with Q_OBJECT
// lives in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestCashierTables)
#include "tst_cashier_tables.moc"
