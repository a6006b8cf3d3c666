/*
 * Lets a test run a real CashierController against scripted HTTP answers. A Rig is built, its
 * public fields are adjusted, signIn registers the routes and rebuilds the controller, and then
 * the test loads orders or makes a draft and reads back the state and the recorded requests. The
 * JSON builders agree on table 12, session 9201 and party 9301, so an order loaded by a test
 * belongs to the occupied table that the Rig lists. Approval and printing are answered by small
 * coroutines that stand in for the dialog and the dispatcher.
 */
#pragma once

// The cashier controller over a scripted loopback cloud, for the tests of loaded orders, order
// submission and item adjustments: order, table and summary answers, a small menu, a scripted
// manager and the demo manager's approval.

#include "auth/session_test_fixture.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/data/manager_approval_service.h"
#include "shared/i18n/pos_i18n.h"
#include "support/in_memory_preferences_store.h"

namespace quorvale::test {

// The star takes the place of the id in the path, so one route covers whichever order, restaurant
// or session a test uses.
inline const QString orderRoute = QStringLiteral("/v2/pos/orders/*");
inline const QString tablesRoute = QStringLiteral("/v2/pos/restaurants/*/tables");
inline const QString snapshotRoute = QStringLiteral("/v2/pos/restaurants/*/catalog-snapshot");
inline const QString partyRoute = QStringLiteral("/v2/pos/table-parties/*/complete-and-close");
inline const QString closeEmptyRoute = QStringLiteral("/v2/pos/table-sessions/*/close-empty");

// The default for signIn. A test of a missing permission passes a shorter list instead.
inline const QStringList everyPermission { QStringLiteral("order.add_items"),
    QStringLiteral("order.create"), QStringLiteral("order.void_item") };

// Numbers derive from the id: order 7001 is shown as D7001 and its one item is 70011. Entries in
// `more` win over the defaults.
inline QJsonObject orderJson(qint64 id, const QJsonObject &more = {})
{
    QJsonObject order { { "id", id }, { "display_number_text", QStringLiteral("D%1").arg(id) },
        { "order_type", "dine_in" }, { "status", "accepted" }, { "payment_status", "unpaid" },
        { "table_id", 12 }, { "table_code", "H2" }, { "table_session_id", 9201 },
        { "table_session_party_id", 9301 },
        { "items",
            QJsonArray { QJsonObject { { "id", id * 10 + 1 }, { "name", "Noodles" },
                { "quantity", 1 }, { "unit_price_minor", 1200 }, { "total_minor", 1200 } } } } };
    // Replaces whole values and doesn't merge them: passing "items" drops the noodles line, so a
    // test that wants it must include it.
    for (auto it = more.begin(); it != more.end(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

// A session id of 0 makes the table vacant and leaves the parties out; orders are added whether or
// not there is a session.
inline QJsonObject tableJson(qint64 id, const QString &name, qint64 sessionId = 0,
    const QJsonArray &orders = {}, const QJsonArray &parties = {})
{
    QJsonObject table { { "id", id }, { "name", name }, { "area_id", 1 },
        { "occupancy", sessionId ? "occupied" : "vacant" } };
    if (sessionId) {
        table.insert("current_session",
            QJsonObject { { "id", sessionId }, { "guest_count", 3 }, { "status", "open" },
                { "parties", parties } });
        table.insert("operational_state", "in_service");
    }
    // With no orders the key is absent altogether, not an empty list.
    if (!orders.isEmpty())
        table.insert("active_order_summaries", orders);
    return table;
}

// The total matches the single 1200 noodles line of orderJson, so list and loaded order agree for
// the same id.
inline QJsonObject summaryJson(qint64 id)
{
    return { { "id", id }, { "display_number_text", QStringLiteral("D%1").arg(id) },
        { "payment_status", "unpaid" }, { "total_minor", 1200 } };
}

// Gives a copy, or a default item when the catalog has no such dish, so the catalog must be loaded
// before the call.
inline MenuItem findDish(const CashierState &state, qint64 menuItemId)
{
    for (const MenuItem &item : state.items) {
        if (item.menuItemId == menuItemId)
            return item;
    }
    return {};
}

inline const QString createRoute = QStringLiteral("/v2/pos/orders");
inline const QString giftRoute = QStringLiteral("/v2/pos/orders/*/items/*/gift");
inline const QString discountRoute = QStringLiteral("/v2/pos/orders/*/discounts");

// Takes the token by value, so the task keeps its own copy and a later change to the manager's
// token doesn't alter an answer already given.
inline QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> token)
{
    co_return token;
}

// The manager of a test: answers every approval request with the same token, or none.
struct Manager {
    QList<CashierBenefitApprovalRequest> asked;
    // Set to nullopt for a manager who gives no approval. It is read at each request, so a test
    // can change it between two of them.
    std::optional<QString> token = QStringLiteral("manager-token");

    // The callback keeps a pointer to this Manager, which must therefore outlive the controller's
    // use of it.
    CashierBenefitApprovalCallback callback()
    {
        return [this](CashierBenefitApprovalRequest request) {
            asked.append(request);
            return answerWith(token);
        };
    }
};

// M200 at the demo's terminal, approving by her PIN without a dialog.
inline QCoro::Task<std::optional<QString>> approveAsDemoManager(
    std::shared_ptr<ManagerApprovalService> service, CashierBenefitApprovalRequest request)
{
    // The service is held by value in the coroutine, so it stays alive while the two requests are
    // pending.
    QCoro::Task<ManagerApprovalRequest> create = service->createRequest(request.amountMinor,
        request.approvalType, QJsonObject(), request.currency, request.reason, request.targetId,
        request.targetType);
    const ManagerApprovalRequest created = co_await std::move(create);
    // Approval needs the id from the create answer, so the two steps can't run side by side.
    QCoro::Task<QString> approve = service->approve(created.id,
        QString::fromLatin1(DemoRestaurant::managerPin), request.reason,
        QString::fromLatin1(DemoRestaurant::managerStaffNo));
    const QString token = co_await std::move(approve);
    co_return token;
}

// Copies the result at the call; changing printResult afterwards affects only later dispatches.
inline QCoro::Task<POSServerPrintDispatchResult> printed(POSServerPrintDispatchResult result)
{
    co_return result;
}

// Lets a test compare two posts: a retry of one attempt should carry the same key, a new attempt
// another.
inline QString keyOf(const RecordedRequest &request)
{
    return QString::fromLatin1(request.header("Idempotency-Key"));
}

// A cashier controller of its own over a scripted loopback cloud. Signed in, the cloud serves
// one menu (noodles and tea) and the tables the test sets.
class Rig
{
public:
    Rig()
    {
        // The cloud listens before anything asks for its base URL.
        QVERIFY(cloud.listen());
        CashierServices services { preferences };
        // These callbacks hold the Rig's address, so it must stay in place while its controller
        // lives.
        services.handleUnauthorized = [this] { ++unauthorized; };
        // Read at each call, so time stands still until a test assigns `now`.
        services.clock = [this] { return now; };
        services.dispatchQueuedPrintJobs = [this](std::shared_ptr<PosApiClient>) {
            ++printDispatches;
            return printed(printResult);
        };
        controller = std::make_unique<CashierController>(services);
        // H1 is free, for drafts; H2 is occupied, with two open orders and the party that
        // orderJson names.
        tables = QJsonObject { { "items",
            QJsonArray { tableJson(11, "H1"),
                tableJson(12, "H2", 9201, { summaryJson(7001), summaryJson(7004) },
                    { QJsonObject { { "id", 9301 }, { "status", "open" } } }) } } };
    }

    void signIn(const QStringList &permissions = everyPermission)
    {
        // All routes are in place before rebuild, because that starts loading the catalog.
        cloud.on("GET", snapshotRoute, FakeReply::json({ { "catalog_version", 1 } }));
        cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/menus"),
            FakeReply::json({ { "items",
                QJsonArray { QJsonObject { { "menu_id", 1 },
                    { "categories",
                        QJsonArray { QJsonObject { { "category_id", 2 }, { "name", "All" },
                            { "items",
                                QJsonArray {
                                    QJsonObject { { "menu_item_id", 55 }, { "name", "Noodles" },
                                        { "unit_price_minor", 1200 } },
                                    QJsonObject { { "menu_item_id", 56 }, { "name", "Tea" },
                                        { "unit_price_minor", 300 } } } } } } } } } } }));
        // Answers from the field at request time, so a test can change `tables` after signing in
        // and the next refresh gets the new list. The menus above are fixed.
        cloud.on("GET", tablesRoute,
            [this](const RecordedRequest &) { return FakeReply::json(tables); });
        PosSessionState session;
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = 101;
        session.terminalId = 7;
        session.staffNo = QStringLiteral("C100");
        session.timezone = timezone;
        session.businessDayCutoverTime = QStringLiteral("04:00:00");
        session.permissions = permissions;
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        controller->rebuild({ session, client });
        // Returns only once the catalog is ready, which draft and findDish depend on.
        QVERIFY(QTest::qWaitFor([&] { return state().catalogStatus == CatalogStatus::ready; }));
    }

    // Has no client and doesn't wait for the catalog, unlike signIn.
    void enterDemo()
    {
        PosSessionState session;
        session.phase = PosSessionPhase::demo;
        controller->rebuild({ session, {} });
    }

    // Registers the exact path of this order, so several orders can be served side by side with
    // different answers.
    void serveOrder(const QJsonObject &order)
    {
        const qint64 id = order.value("id").toInteger();
        cloud.on("GET", QStringLiteral("/v2/pos/orders/%1").arg(id), FakeReply::json(order));
    }

    // Loads an order as the ticket panel does, after serving it.
    void load(const QJsonObject &order, const QString &label = {})
    {
        serveOrder(order);
        await(bill().loadOrderIntoTicket(order.value("id").toInteger(), label));
    }

    const CashierState &state() const { return controller->state(); }
    // Changes only the fields set in the patch, and goes through replaceState as the controller's
    // other whole-state changes here do.
    void patch(const CashierStatePatch &patch)
    {
        controller->replaceState(state().copyWith(patch));
    }
    // Looks the message up in the current language, so expectations needn't repeat the wording.
    QString text(const char *key) const { return posT(state().langCode, QLatin1String(key)); }
    DiningTable table(qint64 tableId) const
    {
        for (const DiningTable &table : state().tables) {
            if (table.tableId == tableId)
                return table;
        }
        return {};
    }
    // These shortcuts return parts owned by the controller, so the references end with it.
    CashierMemberAndBillState &bill() { return controller->memberAndBill(); }
    CashierOrderContextState &context() { return controller->orderContext(); }
    CashierOrderContinuationState &continuation() { return controller->orderContinuation(); }
    CashierOrderSubmissionState &submission() { return controller->orderSubmission(); }
    CashierItemAdjustmentState &adjustment() { return controller->itemAdjustment(); }

    // A dine-in draft at the free table H1 with the noodles on it.
    void draft()
    {
        // Call after signIn: the noodles, dish 55, are looked up in the loaded catalog.
        patch({ .tableName = QStringLiteral("H1"), .selectedTableId = 11 });
        controller->addItemWithConfiguration(findDish(state(), 55), {});
        // Keeps tests of a repeated submission short, at 5 ms between tries.
        submission().attempt().setRetryDelay(std::chrono::milliseconds(5));
    }
    // An empty list shows that nothing was posted to the route.
    QList<RecordedRequest> posts(const QString &route) const
    {
        return cloud.requests("POST", route);
    }

    FakeCloud cloud;
    InMemoryPreferencesStore preferences;
    QJsonObject tables;
    int unauthorized = 0;
    // The print dispatcher's part: how often it ran and what it reports.
    int printDispatches = 0;
    POSServerPrintDispatchResult printResult;
    QString timezone = QStringLiteral("UTC"); // the restaurant's, for the next sign-in
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::shared_ptr<PosApiClient> client;
    // Declared last so that it is destroyed first, while the cloud, the preferences and the
    // counters its callbacks use still exist.
    std::unique_ptr<CashierController> controller;
};

} // namespace quorvale::test
