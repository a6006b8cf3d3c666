#pragma once

#include "auth/session_test_fixture.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_controller.h"

namespace quorvale::test {

// The device keeps its catalogs in a folder the test chose, to look at or seed its files.
inline void keepCatalogCacheIn(SessionDevice &device, const QString &folder)
{
    device.catalogCacheFolder = folder;
}

// Starts the device, pairs it with the demo restaurant and signs a staff member in by PIN (at
// the harbour restaurant when they work in more than one); gives the cashier controller once its
// catalog is ready.
inline CashierController &signInAtDemo(SessionDevice &device,
    const char *staffNo = DemoRestaurant::cashierStaffNo,
    const char *pin = DemoRestaurant::cashierPin)
{
    PosSessionController &session = device.start();
    await(session.pair(QStringLiteral("en"), QString::fromLatin1(DemoRestaurant::pairingCode)));
    await(session.login(QStringLiteral("en"), QString::fromLatin1(staffNo), PosLoginMethod::pin,
        QString::fromLatin1(pin)));
    // A copy: choosing replaces the session's state, and with it the list.
    const QList<PosRestaurantAccess> choices = session.state().pendingRestaurants;
    for (const PosRestaurantAccess &access : choices) {
        if (access.restaurantId == DemoRestaurant::harbourRestaurantId)
            await(session.selectLoginRestaurant(access));
    }
    CashierController &cashier = device.scope->read(cashierControllerProvider);
    (void)QTest::qWaitFor([&] { return cashier.state().catalogStatus == CatalogStatus::ready; });
    return cashier;
}

} // namespace quorvale::test
