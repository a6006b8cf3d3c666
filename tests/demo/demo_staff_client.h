#pragma once

#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "support/qcoro_test.h"

#include <memory>

namespace quorvale::test {

// A REST client of the demo restaurant as its paired terminal sees it with the cashier signed
// in by PIN, for screens and tests that talk to the demo directly.
inline std::shared_ptr<PosApiClient> demoCashierClient(const QString &baseUrl)
{
    const QJsonObject paired = await(
        pairPosTerminal(baseUrl, QString::fromLatin1(DemoRestaurant::pairingCode), "1.0.0"));
    const QString terminalId
        = QString::number(paired.value("terminal").toObject().value("id").toInteger());
    const QString token = paired.value("terminal_token").toString();
    auto terminal = PosApiClient::forBaseUrl(baseUrl, terminalId, token);
    const QJsonObject login
        = await(terminal->login(QString::fromLatin1(DemoRestaurant::cashierStaffNo),
            QString::fromLatin1(DemoRestaurant::cashierPin), "demo", "1.0.0"));
    return PosApiClient::forBaseUrl(
        baseUrl, terminalId, token, login.value("staff_session_token").toString());
}

// Signs a terminal's session in with a staff member's PIN at the demo's harbour restaurant,
// which the manager chooses among hers.
inline QCoro::Task<> signInAtHarbour(PosSessionController &session, QString staffNo, QString pin)
{
    co_await session.login(QStringLiteral("en"), staffNo, PosLoginMethod::pin, pin);
    const QList<PosRestaurantAccess> choices = session.state().pendingRestaurants;
    for (const PosRestaurantAccess &access : choices) {
        if (access.restaurantId == DemoRestaurant::harbourRestaurantId)
            co_await session.selectLoginRestaurant(access);
    }
}

} // namespace quorvale::test
