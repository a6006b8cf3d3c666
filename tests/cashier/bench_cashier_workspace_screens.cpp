// Renders the cashier screen and its small dialogs in several languages and sizes into PNG
// files, to look at them: bench_cashier_workspace_screens [folder] [languages, comma separated]
// [scene names, comma separated]. The screen shows the demo restaurant's menu, its pictures
// served on 127.0.0.1; signed-in scenes work against the demo restaurant itself.

#include "auth/session_test_fixture.h"
#include "cashier/cashier_demo_device.h"
#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/data/pos_secret_store.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_catalog.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/presentation/cashier_workspace_services.h"
#include "features/cashier/presentation/order_context_resolution_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "features/checkout/application/split_controller.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/platform/pos_device_class_source.h"
#include "shared/preferences/pos_preferences_store.h"
#include "shared/presentation/pos_snack_bar.h"
#include "support/fake_cloud.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"
#include "support/shot_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>

// Drives the cashier workspace through a table of scenes and saves one screenshot for each scene,
// language and window size. For every shot, main prepares a fresh scope, sets the language, puts
// the workspace into a window, runs the scene's steps against the controller and grabs the
// picture. Plain scenes run in the demo phase on in-memory stores and get their menu through
// replaceState; signed-in scenes get their own device, restaurant and open shift. The helpers pick
// dishes from the controller's current state, so a menu has to be there before they run. Nothing
// is compared: the pictures are for a person to judge.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A window like the application's: the skin's colours, the language's direction, the workspace
// filling it.

struct Scene {
    // Becomes part of the file name and is matched against the third argument, so it has to be
    // unique: a second scene of the same name would overwrite the first one's pictures.
    const char *name;
    // Runs once the window is up and the demo menu is in. It may stay empty; main tests it before
    // the call.
    std::function<void(ShotWindow &, CashierController &)> steps = {};
    // Takes a single 390x780 shot instead of the two desk sizes and, in scenes without sign-in,
    // makes the platform Android.
    bool phone = false;
    // Set: the scene is signed in at the demo restaurant on loopback, with a shift open.
    std::function<void(Scope &, CashierController &)> signedInSteps = {};
};

// Three dishes of the demo menu on the ticket, one of them twice.
void fillTicket(CashierController &cashier)
{
    // Only dishes that can be sold without a choice qualify, because they are added below with an
    // empty configuration.
    QList<MenuItem> items;
    for (const MenuItem &item : cashier.state().items) {
        if (!item.soldOut && !item.hasConfiguration())
            items.append(item);
    }
    // With five such dishes this adds numbers 0, 1 and 2, and the line after the loop adds 0
    // again; with one dish it is added twice, with none the ticket stays as it was.
    for (qsizetype i = 0; i < qMin<qsizetype>(3, items.size()); ++i)
        cashier.addItemWithConfiguration(items.at(i), {});
    if (!items.isEmpty())
        cashier.addItemWithConfiguration(items.constFirst(), {});
}

// The ticket filled, under a word to staff about order A-12 (the text with key `key`).
void fillTicketWithWordOfOrder(CashierController &cashier, const char *key)
{
    fillTicket(cashier);
    // Copied from the state as it is after fillTicket, so the new lines stay and only the error
    // text changes.
    cashier.replaceState(cashier.state().copyWith({.submitError = posT(cashier.langCode(),
        QLatin1String(key), {{QStringLiteral("order"), QStringLiteral("A-12")}})}));
}

// The demo restaurant's menu in the ticket's language, as the service sends it.
void useDemoMenu(CashierController &cashier, const QString &pictures)
{
    // A reference into the controller: catalogState reads it to build the new state before
    // replaceState puts that state in its place.
    const CashierState &state = cashier.state();
    // The menu is fetched in the state's own language, so setLanguage must have finished before
    // this is called.
    const CashierCatalog catalog = buildCatalogFromApi(state.currency,
        DemoCatalog::menus(DemoRestaurant::harbourRestaurantId, state.langCode,
            QStringLiteral("dine_in"), 0, pictures),
        {}, QDateTime::currentDateTimeUtc());
    cashier.replaceState(cashier.catalogState(catalog, state));
}

// Builds a line as if the service already held it: marked submitted, with an order item id and a
// server total. At a price of 450 and a quantity of 2 the server total is 900.
TicketLine submittedLine(const MenuItem &item, int quantity, qint64 orderItemId)
{
    TicketLine line;
    // The order item id is part of the line id, so two submitted lines of the same dish stay
    // apart; order item 501 ends in "|s501".
    line.id = QStringLiteral("%1|s%2").arg(item.id).arg(orderItemId);
    line.name = item.name;
    line.quantity = quantity;
    line.unitPriceMinor = item.unitPriceMinor;
    line.menuItemId = item.menuItemId;
    line.orderItemId = orderItemId;
    line.submitted = true;
    // Has to be set on every line made here, since loadOrder and loadSetOrder dereference it when
    // they add up the bill.
    line.serverTotalMinor = item.unitPriceMinor * quantity;
    return line;
}

// A loaded dine-in order of table A1 with two submitted lines, in the given state.
void loadOrder(CashierController &cashier, const QString &status, const QString &payment,
    bool appending)
{
    const QList<MenuItem> items = cashier.state().items;
    // The lines below use the dishes at 0 and 2. With a shorter menu the controller is left
    // untouched and the scene shows whatever ticket it had.
    if (items.size() < 3)
        return;
    // Two of the first dish and one of the third: at prices of 300 and 500 the bill comes to 600 +
    // 500 = 1100.
    const QList<TicketLine> lines { submittedLine(items.at(0), 2, 501), submittedLine(items.at(2), 1, 502) };
    qint64 total = 0;
    for (const TicketLine &line : lines)
        total += *line.serverTotalMinor;
    // Order, table, lines and bill go in as one state, so the screen never sees them disagree. The
    // order id is set in both modes; appendModeActive alone tells whether staff are adding items.
    // Only "paid" counts the whole bill as collected, any other status leaves 0. Designated
    // initialisers must follow the order in which the fields are declared, so a new one goes in at
    // its place.
    cashier.replaceState(cashier.state().copyWith({ .ticketNo = QStringLiteral("A-102"),
        .tableName = QStringLiteral("A1"),
        .lines = lines,
        .selectedTableId = 1,
        .appendOrderId = 102,
        .appendOrderLabel = QStringLiteral("A-102"),
        .appendModeActive = appending,
        .loadedTableSessionPartyId = 7,
        .loadedOrderStatus = status,
        .loadedOrderPaymentStatus = payment,
        .loadedBillId = 88,
        .loadedBillTotalMinor = total,
        .loadedBillPaidMinor = payment == u"paid" ? total : 0 }));
}

// A loaded order whose second line is the demo's lunch set with a choice in every group.
void loadSetOrder(CashierController &cashier)
{
    loadOrder(cashier, QStringLiteral("accepted"), QStringLiteral("unpaid"), false);
    // A copy to edit: the set and the raised bill reach the controller together in one
    // replaceState.
    CashierState state = cashier.state();
    for (const MenuItem &item : state.items) {
        if (item.comboGroups.isEmpty())
            continue;
        TicketLine set = submittedLine(item, 1, 503);
        // Takes the first option of each group; a group without options is passed over, as
        // constFirst needs a list that is not empty.
        for (const ComboGroup &group : item.comboGroups) {
            if (!group.options.isEmpty())
                set.comboSelections.append(
                    TicketComboSelection::fromComboOption(group, group.options.constFirst()));
        }
        state.lines.append(set);
        // Keeps the bill equal to the sum of the lines: a bill of 1100 with a set at 1200 becomes
        // 2300.
        state.loadedBillTotalMinor += *set.serverTotalMinor;
        cashier.replaceState(state);
        // One set is enough. If the menu has none, the loop runs out and the order stays as
        // loadOrder left it.
        return;
    }
}

// In add-items mode on the loaded order with three more of its lines, staff add the noodles in
// their first size with their last topping ("Regular / Greens").
void addLineToLongOrder(CashierController &cashier)
{
    loadOrder(cashier, QStringLiteral("accepted"), QStringLiteral("unpaid"), true);
    CashierState state = cashier.state();
    // A list of its own, so the loop further down can go on reading it while the controller's
    // state is being replaced.
    const QList<MenuItem> items = state.items;
    // Starts after the dishes loadOrder used. Positions 3, 4 and 5 get the order item ids 513, 514
    // and 515, clear of 501 and 502; a menu of four dishes gives just one extra line.
    for (qsizetype i = 3; i < qMin<qsizetype>(6, items.size()); ++i)
        state.lines.append(submittedLine(items.at(i), 1, 510 + i));
    cashier.replaceState(state);
    for (const MenuItem &item : items) {
        // Looks for the first dish with at least two choice groups that is not a set; the first
        // group is taken as the size, the second as the topping.
        if (item.specGroups.size() < 2 || !item.comboGroups.isEmpty())
            continue;
        const SpecGroup &size = item.specGroups.at(0);
        const SpecGroup &topping = item.specGroups.at(1);
        if (size.options.isEmpty() || topping.options.isEmpty())
            continue;
        ItemConfiguration configuration;
        // Each option is stored together with the id of the group it was chosen from.
        configuration.options = {TicketLineOption::fromSpecOption(size.options.constFirst(), size.id),
                                 TicketLineOption::fromSpecOption(topping.options.constLast(),
                                                                  topping.id)};
        // Goes through the controller like a tap on the menu, not through submittedLine, so it
        // stands as a new line below those already sent.
        cashier.addItemWithConfiguration(item, configuration);
        return;
    }
}

// G01 of table G1 split in two: the first share paid in cash, the second's code shown and the
// split paused. The guest pays; the follower reads it, and the ticket and the table board say so.
void followSplitShareCode(Scope &scope, CashierController &cashier, DemoRestaurant &demo)
{
    // Found as a child object of the restaurant, which must have created it; the pointer is used
    // without a test.
    auto *checkout = demo.findChild<DemoCheckout *>();
    // Set before any code is shown. The guest's payment comes from confirmPendingPayments at the
    // end, after the dialog has closed.
    checkout->setQrGuestDelayMs(-1);
    PendingPaymentFollower &follower = scope.read(pendingPaymentFollowerProvider);
    // Polling every 50 ms leaves room for about a hundred rounds within the five seconds waited
    // below.
    follower.setInterval(std::chrono::milliseconds(50));
    await(cashier.memberAndBill().loadOrderIntoTicket(7201, QString()));
    cashier.setRightMode(CashierRightMode::tables);
    // Shared between the dialog state and this function, so the split outlives the dialog's block.
    // The order id must match the one loaded into the ticket.
    auto split = std::make_shared<SplitController>(scope.read(splitServicesProvider), 7201);
    {
        SplitDialogState dialog(split);
        // The steps build on each other: the split is prepared, then its payers are submitted, and
        // only then can a share be collected.
        await(split->prepare());
        await(split->submitPayers());
        const auto payWith = [&split](qint64 methodId) {
            const QList<CheckoutPaymentMethod> &methods = split->state().paymentMethods;
            // selectMethod wants a position in the list, not an id, so the id is looked up first.
            // If no method has it, the selection stays as it was and collectCurrent still runs.
            for (qsizetype i = 0; i < methods.size(); ++i) {
                if (methods[i].id == methodId)
                    split->selectMethod(int(i));
            }
            await(split->collectCurrent());
        };
        payWith(DemoBackoffice::cashMethodId);
        // Finishes the cash share, so that the next payment goes to the second one.
        split->acknowledgeCurrentPayment();
        payWith(DemoBackoffice::qrMethodId);
        // Closed while the second share is still unpaid: from here on only the follower can notice
        // that the guest pays.
        dialog.close();
    }
    // The payment has to arrive after the dialog is gone, or the follower would have nothing to
    // show. The wait ends when no payment is followed any more; its result is ignored, so after
    // five seconds the shot is taken anyway.
    checkout->confirmPendingPayments();
    (void)QTest::qWaitFor([&] { return follower.followed().isEmpty(); }, 5000);
}

} // namespace

// Returns 1 when the loopback server cannot listen or a window cannot be made, otherwise 0, even
// if warnings were printed. With the default languages a desk scene gives 3 x 2 = 6 pictures and a
// phone scene 3.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Qt Quick Controls takes its style when the first QML that uses it loads, so this has to come
    // before any window.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Sends the standard paths to Qt's test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    // Creates missing parent folders too; saving a picture would not.
    QDir().mkpath(out);
    // Split at bare commas without trimming, so "en,ar" works while a space after the comma would
    // become part of the code. The default includes Arabic to show the right-to-left layout.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};

    // An empty list means every scene. Names must match exactly; an unknown one simply selects
    // nothing.
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',') : QStringList();

    // Declared before the restaurant that is built on it, and alive until main ends, because the
    // menu pictures of the plain scenes are fetched from it during every shot.
    FakeCloud cloud;
    if (!cloud.listen())
        return 1;
    DemoRestaurant demo(cloud, 9);
    const QString pictures = cloud.baseUrl() + QStringLiteral("/demo/menu/");

    // The demo restaurant of the signed-in scene being shot.
    DemoRestaurant *demoOf = nullptr;
    // The fields are positional: name, steps, phone, signed-in steps. A signed-in scene therefore
    // passes {} and false to reach the fourth.
    const QList<Scene> scenes{
        {"workspace", [](ShotWindow &, CashierController &cashier) { fillTicket(cashier); }},
        {"empty-ticket", [](ShotWindow &, CashierController &) {}},
        {"paid-last-order",
         [](ShotWindow &, CashierController &cashier) {
             // The table's order just settled in cash: the next, empty ticket.
             cashier.memberAndBill().clearTicketAfterSettlement(
                 QStringLiteral("D01"), LastOrderPayment{QStringLiteral("Efectivo"), 640,
                                                         QStringLiteral("EUR")});
         }},
        {"menu-search",
         [](ShotWindow &, CashierController &cashier) {
             fillTicket(cashier);
             // The third category; value() gives a default one instead of failing when the menu
             // has fewer.
             cashier.selectCategory(cashier.state().categories.value(2).id);
             cashier.setSearchQuery(QStringLiteral("r"));
         }},
        {"loaded-order",
         [](ShotWindow &, CashierController &cashier) {
             loadOrder(cashier, QStringLiteral("accepted"), QStringLiteral("unpaid"), false);
         }},
        {"loaded-set", [](ShotWindow &, CashierController &cashier) { loadSetOrder(cashier); }},
        {"append-new-line",
         [](ShotWindow &, CashierController &cashier) { addLineToLongOrder(cashier); }},
        {"awaiting-acceptance",
         [](ShotWindow &, CashierController &cashier) {
             loadOrder(cashier, QStringLiteral("submitted"), QStringLiteral("unpaid"), false);
         }},
        {"append-mode",
         [](ShotWindow &, CashierController &cashier) {
             loadOrder(cashier, QStringLiteral("accepted"), QStringLiteral("unpaid"), true);
         }},
        {"append-takeaway",
         [](ShotWindow &, CashierController &cashier) {
             loadOrder(cashier, QStringLiteral("accepted"), QStringLiteral("unpaid"), false);
             // Append mode is still off here, so the screen first settles on a plain takeaway
             // order.
             cashier.replaceState(
                 cashier.state().copyWith({.orderType = QStringLiteral("takeaway")}));
             // Runs the event loop so the takeaway order is really drawn; the next line then
             // switches a live screen into append mode instead of starting in it.
             QTest::qWait(300);
             cashier.replaceState(cashier.state().copyWith({.appendModeActive = true}));
         }},
        {"paid-order",
         [](ShotWindow &, CashierController &cashier) {
             loadOrder(cashier, QStringLiteral("served"), QStringLiteral("paid"), false);
         }},
        {"part-paid-order",
         [](ShotWindow &, CashierController &cashier) {
             // Its first bill paid, a dish added after: no bill open for what it still owes.
             loadOrder(cashier, QStringLiteral("served"), QStringLiteral("partially_paid"), false);
             // loadOrder counted nothing as collected, because the status is not "paid". The total
             // moves from the bill to the order, with half of it collected, rounded down: 1101
             // gives 550.
             const qint64 total = cashier.state().loadedBillTotalMinor;
             cashier.replaceState(cashier.state().copyWith({.loadedBillId = 0,
                                                            .loadedBillTotalMinor = 0,
                                                            .loadedOrderTotalMinor = total,
                                                            .loadedOrderCollectedMinor = total / 2}));
         }},
        {"workspace-tables",
         [](ShotWindow &, CashierController &cashier) {
             fillTicket(cashier);
             cashier.setRightMode(CashierRightMode::tables);
         }},
        {"order-context-dialog",
         [](ShotWindow &shot, CashierController &cashier) {
             // Started without waiting, since nobody answers the dialog and it has to be open for
             // the shot. The item and the language are parameters, not captures: parameters are
             // copied into the coroutine's frame, while captures would die with the temporary
             // lambda. The QPointer turns null if the item goes away.
             posSpawn([](QPointer<QQuickItem> at, QString lang) -> QCoro::Task<> {
                 auto asking = showOrderContextResolutionDialog(at, lang);
                 co_await std::move(asking);
             }(shot.item("anchor"), cashier.langCode()));
         }},
        {"new-same-table-alert",
         [](ShotWindow &shot, CashierController &cashier) {
             const QString lang = cashier.langCode();
             posSpawn([](QPointer<QQuickItem> at, QString lang) -> QCoro::Task<> {
                 auto asking = showOrderContinuationAlert(at, lang,
                     posT(lang, QStringLiteral("ticket.new_same_table")),
                     posT(lang, QStringLiteral("ticket.new_same_table_confirm")));
                 co_await std::move(asking);
             }(shot.item("anchor"), lang));
         }},
        {"append-cancel-alert",
         [](ShotWindow &shot, CashierController &cashier) {
             // Passed as parameters for the same reason as in the order context scene. The first
             // text is left empty here, so this shows the alert with the question alone.
             posSpawn([](QPointer<QQuickItem> at, QString lang) -> QCoro::Task<> {
                 auto asking = showOrderContinuationAlert(
                     at, lang, QString(), posT(lang, QStringLiteral("ticket.append_cancel_confirm")));
                 co_await std::move(asking);
             }(shot.item("anchor"), cashier.langCode()));
         }},
        {"snack-bar",
         [](ShotWindow &shot, CashierController &cashier) {
             fillTicket(cashier);
             // The action does nothing; it is there so that the button is in the picture.
             showPosSnackBar(shot.item("anchor"),
                 posT(cashier.langCode(), QStringLiteral("ticket.item_unavailable_for_table")),
                 QStringLiteral("shot-snack"), PosSnackBarAction { QStringLiteral("OK"), [] {} });
         }},
        {"settlement",
         [](ShotWindow &shot, CashierController &) {
             showRealSettlementDialog(shot.item("anchor"), 812);
         }},
        {"phone", [](ShotWindow &, CashierController &cashier) { fillTicket(cashier); }, true},
        {"draft-change-refused",
         [](ShotWindow &, CashierController &cashier) {
             // A change of a draft whose order is not shown yet, refused with the reason.
             fillTicketWithWordOfOrder(cashier, "ticket.sent_lines_locked");
         }},
        {"paid-order-new-ticket",
         [](ShotWindow &, CashierController &cashier) {
             // Dishes added to a draft whose order was paid unread: a new ticket, and why.
             fillTicketWithWordOfOrder(cashier, "ticket.paid_order_additions_kept");
         }},
        {"followed-split-share", {}, false,
         [&demoOf](Scope &scope, CashierController &cashier) {
             // demoOf is captured by reference because it is still null when the table is built;
             // main points it at the shot's restaurant before these steps run.
             followSplitShareCode(scope, cashier, *demoOf);
         }},
        {"sent-draft-closed", {}, false,
         [](Scope &scope, CashierController &cashier) {
             // "Submit and settle" for a takeaway draft, then "Cancel (order kept)".
             cashier.orderContext().setOrderType(QStringLiteral("takeaway"));
             (void)QTest::qWaitFor(
                 [&] { return cashier.state().catalogStatus == CatalogStatus::ready; });
             // Needs the catalog waited for above, since fillTicket picks from the items in the
             // state and adds nothing when there are none.
             fillTicket(cashier);
             SettlementDialogState dialog(scope.hold(settlementControllerProvider),
                                          scope.read(checkoutCashierOperationsProvider), 0);
             // Waited for to the end before closing, so the picture shows the workspace as the
             // finished preparation left it.
             await(dialog.prepare());
             dialog.close();
         }},
    };
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        for (const QString &lang : langs) {
            for (const QSize &size : scene.phone ? QList<QSize>{QSize(390, 780)} : sizes) {
                // The first call fills the three texts, the next two the width and height, for
                // example /tmp/shots/workspace-en-1280x800.png.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                // Comes first in each round, so that warnings given while the scope and window are
                // built are recorded as well.
                WarningRecorder warnings;
                // The order of these declarations matters on the way out: the window goes first,
                // then the scopes' owner last, with the restaurant destroyed before the device
                // whose cloud it was built on.
                std::unique_ptr<SessionDevice> device;
                std::unique_ptr<DemoRestaurant> restaurant;
                Scope demoScope;
                // The rest of the round works through this pointer and need not know which kind of
                // scene it has.
                Scope *scope = &demoScope;
                if (scene.signedInSteps) {
                    device = std::make_unique<SessionDevice>();
                    restaurant = std::make_unique<DemoRestaurant>(device->cloud, 9);
                    // Valid for this round only; the restaurant is destroyed at its end.
                    demoOf = restaurant.get();
                    // The restaurant must already be on the device's cloud, as it is what the
                    // sign-in talks to.
                    signInAtDemo(*device);
                    scope = device->scope.get();
                    ShiftController &shift = scope->read(shiftControllerProvider);
                    (void)QTest::qWaitFor([&] { return !shift.state().loading; });
                    // Opened only after the shift controller's own loading has ended, and before
                    // the cashier controller is read.
                    await(shift.openShift(20000, {}));
                } else {
                    // All overrides go in before the scope's first read below, so that the
                    // controllers are built on them. In-memory stores keep one shot's settings out
                    // of the next.
                    demoScope.override(posPreferencesStoreProvider,
                        [](Scope &) { return std::make_unique<InMemoryPreferencesStore>(); });
                    demoScope.override(posSecretStoreProvider,
                        [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
                    // The demo phase: the built-in menu and tables, nothing sent.
                    demoScope.override(posSessionStateProvider, [](Scope &) {
                        auto state = std::make_unique<PosSessionState>();
                        state->phase = PosSessionPhase::demo;
                        return state;
                    });
                    const bool phone = scene.phone;
                    // Fixed to one of two platforms, so the layout does not depend on the machine
                    // that takes the shots.
                    demoScope.override(posRuntimePlatformProvider, [phone](Scope &) {
                        return std::make_unique<POSRuntimePlatform>(
                            phone ? POSRuntimePlatform::android : POSRuntimePlatform::linux);
                    });
                }
                auto &cashier = scope->read(cashierControllerProvider);
                // Before the window and the menu: useDemoMenu asks for dishes in the language held
                // by the state.
                await(cashier.setLanguage(lang));
                const bool rightToLeft = posLocaleFromCode(lang).textDirection() == Qt::RightToLeft;
                ShotWindow shot(*scope, size, rightToLeft,
                                ShotWindow::anchorItem(QStringLiteral("CashierWorkspace")));
                // Ends the whole run, not just this shot.
                if (!shot.window())
                    return 1;
                // A signed-in scene takes its catalog from its own restaurant, so the built-in one
                // must not replace it.
                if (!device)
                    useDemoMenu(cashier, pictures);
                // Lets the event loop lay out the screen before the steps look up items or open
                // dialogs on it.
                QTest::qWait(300);
                // The pointer away from the screen: no hover tooltip in the shot.
                QTest::mouseMove(shot.window(), QPoint(shot.window()->width() - 1, 0));
                // Either function may be empty, and calling an empty std::function throws.
                if (scene.steps)
                    scene.steps(shot, cashier);
                if (scene.signedInSteps)
                    scene.signedInSteps(*scope, cashier);
                // Time for pictures to load and dialogs to finish opening; a shorter wait may
                // catch them halfway.
                QTest::qWait(900);
                shot.window()->grabWindow().save(file);
                // Printed with scene and language so they can be traced to a picture; they do not
                // stop the run.
                for (const QString &warning : WarningRecorder::warnings())
                    qInfo().noquote() << scene.name << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
