#pragma once

#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"

#include <QJsonArray>

namespace quorvale::test {

// Signs the harness's cashier in to a scripted loopback cloud (restaurant 101, terminal 7) with
// the given permissions, and serves a catalog of one dish, "Tea" at 3.00. No REST client in the
// demo phase.
inline void signInToLoopback(PosQmlHarness &harness, FakeCloud &cloud, QStringList permissions,
    bool demo = false)
{
    auto client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
    harness.scope().override(posApiClientProvider, [client, demo](Scope &) {
        return std::make_unique<std::shared_ptr<PosApiClient>>(demo ? nullptr : client);
    });
    harness.scope().override(posSessionStateProvider, [demo, permissions](Scope &) {
        auto state = std::make_unique<PosSessionState>();
        state->phase = demo ? PosSessionPhase::demo : PosSessionPhase::authenticated;
        state->restaurantId = 101;
        state->terminalId = 7;
        state->permissions = permissions;
        return state;
    });
    cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/catalog-snapshot"),
        FakeReply::json({ { "catalog_version", 1 } }));
    cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/menus"),
        FakeReply::json({ { "items",
            QJsonArray { QJsonObject { { "menu_id", 1 },
                { "categories",
                    QJsonArray { QJsonObject { { "category_id", 2 }, { "name", "All" },
                        { "items",
                            QJsonArray { QJsonObject { { "menu_item_id", 56 }, { "name", "Tea" },
                                { "unit_price_minor", 300 } } } } } } } } } } }));
}

} // namespace quorvale::test
