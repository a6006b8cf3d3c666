#pragma once

// Looking at and clicking the checkout dialogs in a QML harness, and signing in to the demo
// restaurant for the screen programs.

#include "demo/demo_restaurant.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/qcoro_test.h"

#include <QSignalSpy>

#include <memory>

namespace quorvale::test {

inline bool shownItem(const PosQmlHarness &harness, const QString &name)
{
    QQuickItem *item = harness.item(name);
    return item && item->isVisible();
}

inline QString itemText(const PosQmlHarness &harness, const QString &name)
{
    QQuickItem *item = harness.item(name);
    return item ? item->property("text").toString() : QString();
}

// True when the item lies whole within the dialog's body as it scrolls (which ends above the
// dialog's buttons).
inline bool inDialogView(const PosQmlHarness &harness, const QString &name)
{
    const QQuickItem *body = harness.item(QStringLiteral("pos-dialog-body"));
    const QQuickItem *item = harness.item(name);
    return body && item
        && body->mapRectToScene(QRectF(0, 0, body->width(), body->height()))
               .contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// Lets the window draw the view as it stands (a view that just changed lays its buttons out on
// the next frame), then waits `ms` more.
inline void settleFrames(PosQmlHarness &harness, int ms = 0)
{
    QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
    harness.window()->requestUpdate();
    (void)frame.wait(500);
    if (ms > 0)
        QTest::qWait(ms);
}

inline bool clickSettled(PosQmlHarness &harness, const QString &name)
{
    settleFrames(harness);
    return harness.click(name);
}

// A signed-in client of the demo restaurant: paired with the demo's code, the cashier's PIN.
inline std::shared_ptr<PosApiClient> signInToDemo(const QString &baseUrl)
{
    const QJsonObject paired =
        await(pairPosTerminal(baseUrl, QString::fromLatin1(DemoRestaurant::pairingCode), "1.0.0"));
    const QString terminalId =
        QString::number(paired.value("terminal").toObject().value("id").toInteger());
    const QString token = paired.value("terminal_token").toString();
    auto terminal = PosApiClient::forBaseUrl(baseUrl, terminalId, token);
    const QJsonObject login =
        await(terminal->login(QString::fromLatin1(DemoRestaurant::cashierStaffNo),
                              QString::fromLatin1(DemoRestaurant::cashierPin), "screens", "1.0.0"));
    return PosApiClient::forBaseUrl(baseUrl, terminalId, token,
                                    login.value("staff_session_token").toString());
}

// Settlement in `scope` against the demo restaurant through `client`, in euros, with the shift
// open or not.
inline void settleThroughDemo(Scope &scope, std::shared_ptr<PosApiClient> client, bool shiftOpen)
{
    scope.override(settlementControllerProvider, [client, shiftOpen](Scope &inner) {
        SettlementServices services;
        auto repository = std::make_shared<ApiCheckoutRepository>(client, "EUR");
        services.repository = [repository]() -> std::shared_ptr<CheckoutRepository> {
            return repository;
        };
        services.cashier = inner.read(checkoutCashierOperationsProvider);
        services.client = [client] { return client; };
        services.shift = [shiftOpen] {
            ShiftState shift;
            if (shiftOpen)
                shift.shift = QJsonObject { { "id", 1 } };
            return shift;
        };
        return std::make_shared<SettlementController>(services);
    });
}

} // namespace quorvale::test
