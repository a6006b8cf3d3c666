#pragma once

// The demo till: a device paired with the demo restaurant and signed in, as the checkout tests
// and the money model use it.

#include "auth/session_test_fixture.h"
#include "cashier/cashier_demo_device.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/split_controller.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace quorvale::test {

// A device signed in at the demo restaurant as a cashier, with its own print queue and catalog
// folder and an open shift.
struct DemoTill {
    QTemporaryDir settingsDir;
    SessionDevice device;
    std::unique_ptr<DemoRestaurant> ownRestaurant;
    DemoRestaurant *restaurant = nullptr;
    CashierController *cashier = nullptr;

    // Signed in as `staffNo`; `beforeSignIn` sets up the restaurant first (a narrower role, say),
    // `overrides` replaces providers of the terminal's scope.
    explicit DemoTill(const char *staffNo = DemoRestaurant::cashierStaffNo,
                      const char *pin = DemoRestaurant::cashierPin,
                      const std::function<void(DemoRestaurant &)> &beforeSignIn = {},
                      const std::function<void(Scope &)> &overrides = {})
    {
        prepare(overrides);
        ownRestaurant = std::make_unique<DemoRestaurant>(device.cloud, 9);
        restaurant = ownRestaurant.get();
        if (beforeSignIn)
            beforeSignIn(*restaurant);
        signIn(staffNo, pin);
        ShiftController &shift = scope().read(shiftControllerProvider);
        QVERIFY(await(shift.openShift(20000, {})));
    }

    // Another terminal of `first`'s restaurant, paired with the same code; it works in the shift
    // that `first` opened.
    DemoTill(DemoTill &first, const char *staffNo, const char *pin,
             const std::function<void(Scope &)> &overrides = {})
        : restaurant(first.restaurant)
    {
        const QString base = first.device.cloud.baseUrl();
        prepare([base, overrides](Scope &scope) {
            scope.override(posDefaultApiBaseUrlProvider,
                           [base](Scope &) { return std::make_unique<QString>(base); });
            if (overrides)
                overrides(scope);
        });
        signIn(staffNo, pin);
        QTRY_VERIFY(scope().read(shiftControllerProvider).state().shift.has_value());
    }

    Scope &scope() { return *device.scope; }

    // The next start of the same device, as after its process ended: a new scope over the same
    // settings, credentials, catalog folder and local queue, signed in again where its staff
    // session was kept.
    void restart()
    {
        device.start();
        cashier = scope().read(posSessionControllerProvider).state().phase
                == PosSessionPhase::authenticated
            ? &scope().read(cashierControllerProvider)
            : nullptr;
    }
    const CashierState &ticket() const { return cashier->state(); }

    // A dish that needs no choices (the first one, or the one after `skipped` others), added to
    // the ticket.
    void addDish(int skipped = 0)
    {
        for (const MenuItem &item : ticket().items) {
            if (!item.soldOut && !item.hasConfiguration() && skipped-- == 0) {
                cashier->addItemWithConfiguration(item, {});
                return;
            }
        }
        QFAIL("the demo menu has too few plain dishes");
    }

    int kitchenTickets() const
    {
        int count = 0;
        for (const DemoRestaurant::PrintJob &job : restaurant->printJobs())
            count += job.jobType == "kitchen_ticket" ? 1 : 0;
        return count;
    }

    // The settlement dialog as Settle opens it for the ticket: the loaded order when the ticket
    // shows one to settle, else 0, which sends the ticket first.
    std::unique_ptr<SettlementDialogState> openSettle()
    {
        const qint64 existing =
            ticket().shouldSettleExistingOrder() ? ticket().appendOrderId : 0;
        return std::make_unique<SettlementDialogState>(
            scope().hold(settlementControllerProvider),
            scope().read(checkoutCashierOperationsProvider), existing);
    }

    // Settle on the ticket's draft sends it as an order: gives the dialog, open at its methods,
    // and sets `orderId` to the one order the demo made of the draft (0 when it went otherwise).
    std::unique_ptr<SettlementDialogState> sendDraftBySettle(qint64 &orderId)
    {
        std::unique_ptr<SettlementDialogState> dialog = openSettle();
        await(dialog->prepare());
        const QList<qint64> made = restaurant->findChild<DemoCashier *>()->createdOrderIds();
        orderId = dialog->view() == QLatin1String("methods") && made.size() == 1 ? made.first() : 0;
        return dialog;
    }

    // A takeaway draft with the first plain dish.
    void takeawayDraft()
    {
        cashier->orderContext().setOrderType(QStringLiteral("takeaway"));
        QTRY_COMPARE(ticket().catalogStatus, CatalogStatus::ready);
        addDish();
        QVERIFY(ticket().canQuickSettleDraft());
    }

    // Settles whatever Settle opens for the ticket in cash, to the last cent.
    void settleInCash(qint64 orderId)
    {
        std::unique_ptr<SettlementDialogState> dialog = openSettle();
        await(dialog->prepare());
        QCOMPARE(dialog->view(), QString("methods"));
        QCOMPARE(dialog->controller().state().order->id, orderId);
        for (const CheckoutPaymentMethod &method : dialog->controller().state().methods) {
            if (method.isCash())
                dialog->controller().selectMethod(method);
        }
        dialog->controller().updateCashReceived("100");
        await(dialog->controller().pay(std::nullopt));
        QCOMPARE(dialog->view(), QString("done"));
        QCOMPARE(dialog->controller().state().bill->dueMinor(), qint64(0));
    }

    // What the order costs by the service's own record.
    qint64 orderTotal(qint64 orderId) const
    {
        return restaurant->findChild<DemoBackoffice *>()->order(orderId).value("total_minor")
            .toInteger();
    }

    // The line of the ticket on the dish with this name.
    TicketLine line(const QString &name) const
    {
        for (const TicketLine &line : ticket().lines) {
            if (line.name == name)
                return line;
        }
        return {};
    }

    // What the guest paid for the order, over every payment taken.
    qint64 paidFor(qint64 orderId) const
    {
        qint64 paid = 0;
        for (const DemoCheckout::SettlementPayment &payment :
             restaurant->findChild<DemoCheckout *>()->paymentsOf(orderId))
            paid += payment.status == "succeeded" ? payment.amountMinor : 0;
        return paid;
    }
    // What the guests paid for these orders and kept, each payment once however many it paid.
    qint64 keptFor(const QList<qint64> &orderIds) const
    {
        QHash<qint64, qint64> kept;
        for (const qint64 orderId : orderIds) {
            for (const DemoCheckout::SettlementPayment &payment :
                 restaurant->findChild<DemoCheckout *>()->paymentsOf(orderId)) {
                if (payment.status == "succeeded")
                    kept.insert(payment.id, payment.amountMinor - payment.refundedMinor);
            }
        }
        qint64 sum = 0;
        for (const qint64 amount : std::as_const(kept))
            sum += amount;
        return sum;
    }

    // The order's own record at the demo.
    QJsonObject record(qint64 orderId) const
    {
        return restaurant->findChild<DemoBackoffice *>()->order(orderId);
    }
    // What the order's record says it collected: of each payment taken, its part for the order.
    qint64 collectedBy(qint64 orderId) const
    {
        qint64 collected = 0;
        for (const QJsonValue &fact : record(orderId).value("payment_facts").toArray()) {
            if (fact["status"].toString() == "succeeded")
                collected += fact.toObject().value("allocated_amount_minor").toInteger(
                    fact["amount_minor"].toInteger());
        }
        return collected;
    }
    // What the order still owes by its own record: its accepted dishes less what it collected.
    qint64 owedBy(qint64 orderId) const
    {
        return DemoCheckout::billableOf(record(orderId)) - collectedBy(orderId);
    }

    // The order's payment status by the service's own record.
    QString paymentStatus(qint64 orderId) const
    {
        return restaurant->findChild<DemoBackoffice *>()->order(orderId)
            .value("payment_status").toString();
    }

    // The REST client of the signed-in till, to act on the demo as another terminal would.
    std::shared_ptr<PosApiClient> client() { return scope().read(posApiClientProvider); }

    // Another terminal adds the menu's first plain dish to the order.
    void addDishElsewhere(qint64 orderId)
    {
        const std::shared_ptr<PosApiClient> rest = client();
        QVERIFY(rest);
        for (const MenuItem &item : ticket().items) {
            if (item.soldOut || item.hasConfiguration())
                continue;
            const QJsonObject line{{"menu_id", item.menuId},
                                   {"category_id", item.menuCategoryId},
                                   {"menu_item_id", item.menuItemId},
                                   {"quantity", 1}};
            await(rest->addOrderItems(orderId, QJsonArray{line},
                                      QStringLiteral("elsewhere-%1").arg(orderId)));
            return;
        }
        QFAIL("the demo menu has no plain dish");
    }

    // Settle on the loaded order, the payment started with `methodId` (a card held by its
    // provider) and left pending, and the dialog closed.
    void leavePaymentPending(qint64 methodId)
    {
        auto *checkout = restaurant->findChild<DemoCheckout *>();
        checkout->setQrGuestDelayMs(-1);
        std::unique_ptr<SettlementDialogState> dialog = openSettle();
        await(dialog->prepare());
        QCOMPARE(dialog->view(), QString("methods"));
        for (const CheckoutPaymentMethod &method : dialog->controller().state().methods) {
            if (method.id == methodId)
                dialog->controller().selectMethod(method);
        }
        checkout->setHoldPaymentsPending(methodId != DemoBackoffice::qrMethodId);
        await(dialog->controller().pay(std::nullopt));
        checkout->setHoldPaymentsPending(false);
        const QString view = dialog->view();
        QVERIFY(view == QString("pending") || view == QString("reconciliation"));
        dialog->close();
    }
private:
    void prepare(const std::function<void(Scope &)> &overrides)
    {
        prepareSessionTests(settingsDir);
        const QString queueFolder = settingsDir.path();
        device.overrides = [queueFolder, overrides](Scope &scope) {
            scope.override(posLocalDatabaseProvider, [queueFolder](Scope &) {
                return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(queueFolder));
            });
            if (overrides)
                overrides(scope);
        };
        keepCatalogCacheIn(device, settingsDir.filePath("catalogs"));
    }

    void signIn(const char *staffNo, const char *pin)
    {
        cashier = &signInAtDemo(device, staffNo, pin);
        await(cashier->setLanguage(QStringLiteral("en")));
        QTRY_VERIFY(!scope().read(shiftControllerProvider).state().loading);
    }
};

// Chooses the method with this id in a settlement.
inline void chooseSettleMethod(SettlementController &controller, qint64 methodId)
{
    for (const CheckoutPaymentMethod &method : controller.state().methods) {
        if (method.id == methodId)
            controller.selectMethod(method);
    }
}

// Pays what the settlement dialog asks in cash, 100.00 handed over.
inline void payInCash(SettlementDialogState &dialog)
{
    chooseSettleMethod(dialog.controller(), DemoBackoffice::cashMethodId);
    dialog.controller().updateCashReceived("100");
    await(dialog.controller().pay(std::nullopt));
}

// Collects the current share of a split in cash.
inline void collectShareInCash(SplitController &split)
{
    const QList<CheckoutPaymentMethod> &methods = split.state().paymentMethods;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        if (methods[i].isCash())
            split.selectMethod(int(i));
    }
    await(split.collectCurrent());
    QCOMPARE(split.state().phase, SplitPhase::paymentComplete);
}

} // namespace quorvale::test
