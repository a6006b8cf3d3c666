#pragma once

// The orders page over the loopback cloud: a real REST client, the scope's realtime controller
// and preferences in memory, a delay that records its waits. Orders are scripted as JSON rows.

#include "auth/session_test_fixture.h"
#include "core/pos_async.h"
#include "core/scope.h"
#include "demo/demo_staff_client.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/orders/presentation/orders_page_state.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/preferences/pos_preferences_store.h"
#include "support/fake_cloud.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/recording_realtime_platform.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace quorvale::test {

// One order of a list answer; `extra` adds or replaces keys.
inline QJsonObject orderRow(qint64 id, const char *label, const char *type, const char *status,
                            const char *payment, QJsonObject extra = {})
{
    QJsonObject row { { "id", id }, { "display_number_text", QLatin1String(label) },
        { "order_no", QStringLiteral("20250301-%1").arg(id) }, { "order_type", QLatin1String(type) },
        { "order_source", "pos" }, { "status", QLatin1String(status) },
        { "payment_status", QLatin1String(payment) }, { "currency", "EUR" },
        { "total_minor", 1250 }, { "item_count", 0 },
        { "created_at", "2025-03-01T12:05:00Z" } };
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

inline FakeReply listReply(const QList<QJsonObject> &rows)
{
    QJsonArray items;
    for (const QJsonObject &row : rows)
        items.append(row);
    return FakeReply::json({ { "items", items }, { "total", items.size() } });
}

struct OrdersPageRig {
    FakeCloud cloud;
    std::unique_ptr<PosQmlHarness> harness; // when the page works on screen
    std::unique_ptr<Scope> ownScope;
    Scope *scopeOf = nullptr;
    InMemoryPreferencesStore *prefs = nullptr;
    int unauthorized = 0;
    bool signedIn = true;

    Scope &scope() { return *scopeOf; }

    // `onScreen`: dialogs and snack bars open over a window of their own.
    explicit OrdersPageRig(bool withClient = true, bool onScreen = false)
        : signedIn(withClient)
    {
        if (!cloud.listen())
            qFatal("the fake cloud cannot listen");
        if (onScreen) {
            harness = std::make_unique<PosQmlHarness>(QSize(1280, 800));
            scopeOf = &harness->scope();
        } else {
            ownScope = std::make_unique<Scope>();
            scopeOf = ownScope.get();
        }
        Scope &scope = *scopeOf;
        const QString base = cloud.baseUrl();
        scope.override(posApiClientProvider, [this, base](Scope &) {
            std::shared_ptr<PosApiClient> client;
            if (signedIn)
                client = PosApiClient::forBaseUrl(base, QStringLiteral("7"),
                    QStringLiteral("terminal-token"), QStringLiteral("staff-token"));
            return std::make_unique<std::shared_ptr<PosApiClient>>(std::move(client));
        });
        scope.override(posSessionStateProvider, [](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->currency = QStringLiteral("EUR");
            state->timezone = QStringLiteral("Europe/Madrid");
            return state;
        });
        scope.override(posPreferencesStoreProvider, [this](Scope &) {
            auto made = std::make_unique<InMemoryPreferencesStore>();
            prefs = made.get();
            return made;
        });
        scope.override(
            posSecretStoreProvider, [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
        scope.override(posRealtimePlatformProvider, [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
            return std::make_unique<RecordingRealtimePlatform>();
        });
        scope.override(
            posDelayProvider, [](Scope &) { return std::make_unique<RecordingDelay>(); });
        await(scope.read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
    }

    // The page talks to the demo restaurant on this cloud as its signed-in cashier: the client.
    std::shared_ptr<PosApiClient> useDemoCashier()
    {
        std::shared_ptr<PosApiClient> client = demoCashierClient(cloud.baseUrl());
        scope().override(posApiClientProvider, [client](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(client);
        });
        return client;
    }

    void answerList(const QList<QJsonObject> &rows)
    {
        cloud.on("GET", QStringLiteral("/v2/pos/orders"), listReply(rows));
    }

    // A page attached to the scope, its 401 handling counted.
    std::unique_ptr<OrdersPageState> open()
    {
        auto page = std::make_unique<OrdersPageState>();
        if (harness)
            page->setContext(harness->anchor());
        OrdersPageState::Services services = OrdersPageState::services(scope());
        services.handleUnauthorized = [this] { ++unauthorized; };
        page->attach(scope(), std::move(services));
        return page;
    }

    // Opens a page and waits for its first list load and the detail load it starts.
    std::unique_ptr<OrdersPageState> openLoaded()
    {
        auto page = open();
        const bool settled = QTest::qWaitFor([&] { return !page->state().loading; }, 5000);
        if (!settled)
            qWarning("the orders page did not load");
        waitForDetail(*page);
        return page;
    }

    static void waitForDetail(OrdersPageState &page)
    {
        (void)QTest::qWaitFor([&] { return !page.state().detailLoading; }, 5000);
    }

    int listRequests() const
    {
        return int(cloud.requests("GET", QStringLiteral("/v2/pos/orders")).size());
    }
    int detailRequests(qint64 orderId) const
    {
        return int(cloud.requests("GET", QStringLiteral("/v2/pos/orders/%1").arg(orderId)).size());
    }
    RecordingDelay &delay()
    {
        return static_cast<RecordingDelay &>(scope().read(posDelayProvider));
    }
    PosRealtimeController &realtime() { return scope().read(posRealtimeControllerProvider); }
};

// Clicks once the window has drawn what it shows now: a view that just changed lays its
// controls out on the next frame.
inline bool clickSettled(PosQmlHarness &harness, const QString &name)
{
    QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
    harness.window()->requestUpdate();
    (void)frame.wait(500);
    return harness.click(name);
}

// A takeaway taken at the demo's terminal (D06 on a fresh day): a lemon tea without sugar (3.80)
// and an Americano (3.20). Gives the order as the service answered.
inline QJsonObject orderDemoTeaAndCoffee(PosApiClient &client)
{
    const auto drink = [](qint64 id, const QJsonArray &options) {
        return QJsonObject { { "menu_id", 1 }, { "category_id", 30 }, { "menu_item_id", id },
            { "quantity", 1 }, { "options", options } };
    };
    PosApiClient::OrderRequest order;
    order.orderType = QStringLiteral("takeaway");
    order.langCode = QStringLiteral("en");
    order.items = { drink(3001, { QJsonObject { { "spec_option_id", 311 }, { "quantity", 1 } } }),
        drink(3002, {}) };
    return await(client.createOrder(order));
}

// Staff give the order's dish of this name as a gift; gives the order as the service answered.
inline QJsonObject giveAsGift(PosApiClient &client, const QJsonObject &order, const QString &name)
{
    const qint64 orderId = order.value("id").toInteger();
    for (const QJsonValue &item : order.value("items").toArray()) {
        if (item["name"].toString() == name || item["name_snapshot"].toString() == name)
            return await(client.giftOrderItem(orderId, item["id"].toInteger(),
                QStringLiteral("loyal_customer"), QStringLiteral("Regular guest"), QString()));
    }
    qWarning("the order has no dish %s", qPrintable(name));
    return {};
}

// The ids of rows, in order.
inline QList<qint64> idsOf(const QList<OrderSummary> &rows)
{
    QList<qint64> ids;
    for (const OrderSummary &row : rows)
        ids.append(row.id);
    return ids;
}

} // namespace quorvale::test
