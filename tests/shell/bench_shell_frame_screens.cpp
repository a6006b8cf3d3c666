// Renders the signed-in shell (top bar, modules, shift menu, side panel, lock question, the
// compact bar of a phone, a guest's addition: its card, its review, the review once decided
// elsewhere, the review's failure view; the bar at its fullest with a shift open and a printer
// unreachable, its module menu, a module chosen in it and the first one chosen again, its alert
// beside or behind a dialog; the demo's notices on the shelf, every kind of card, under an open
// dialog; the tables beside the empty ticket; a table's paid order in the ticket and the sign-in
// screen after a lock, both with the printer warning; a paid order in the order list beside the
// printer's alert; the demo's pickup order in the order list; a ticket of one dish, of a dish
// with a short name, of a dine-in dish with its options; a table's split order in the ticket,
// another table's order taking additions; the empty ticket after an order and after a payment;
// the order list's Open bills, a pickup order taken into the ticket from there and its additions
// sent; the lock message at the foot of a draft) in several languages and sizes into PNG files,
// to look at them:
//   bench_shell_frame_screens [folder] [languages, comma separated] [scene names, comma separated]

#include "auth_screens/auth_app_harness.h"
#include "core/pos_async.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_shell.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/item_spec_dialog_state.h"
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/orders/presentation/orders_page_state.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "features/shell/application/shell_modules.h"
#include "features/shell/presentation/item_batch_review_dialog.h"
#include "shared/i18n/pos_i18n.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/platform/pos_device_class_source.h"
#include "shell/paid_table_order.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

struct Scene {
    const char *name;
    bool phone = false;
    std::function<void(AuthAppHarness &, Scope &)> steps = {};
    // The restaurant has a printer nobody answers at: the bar shows the printer warning.
    bool unreachablePrinter = false;
};

void settle(int ms = 400)
{
    QTest::qWait(ms);
}

// The notice of the demo's first addition, or of one the order does not have.
PosRealtimeNotice additionNotice(bool known = true)
{
    PosRealtimeNotice notice;
    notice.eventId = 990001;
    notice.eventType = QStringLiteral("order.item_batch.submitted");
    notice.title = QStringLiteral("Guest added items");
    notice.message = QStringLiteral("Table 4 added items");
    notice.createdAt = QDateTime::currentDateTimeUtc();
    notice.orderId = DemoBackoffice::orderWithAdditionId;
    notice.orderLabel = QStringLiteral("A11");
    notice.tableName = QStringLiteral("Table 4");
    notice.currency = QStringLiteral("EUR");
    notice.batchNo = known ? QLatin1String(DemoBackoffice::pendingAdditionBatchNo)
                           : QStringLiteral("B9");
    notice.batchStatus = QStringLiteral("submitted");
    notice.batchSequence = 2;
    notice.itemCount = 3;
    return notice;
}

// One notice of each kind with buttons, the first five on the shelf: an order paid in part
// that waits for payment, one that waits for acceptance, a guest's addition, a transfer proof
// and a waiter's call.
QList<PosRealtimeNotice> noticeKinds()
{
    QList<PosRealtimeNotice> kinds;
    for (int i = 0; i < 5; ++i) {
        PosRealtimeNotice n;
        n.eventId = 970001 + i;
        n.createdAt = QDateTime::currentDateTimeUtc();
        n.tableName = QStringLiteral("Table %1").arg(4 + i);
        n.orderLabel = QStringLiteral("A%1").arg(20 + i);
        n.currency = QStringLiteral("EUR");
        kinds.append(n);
    }
    for (PosRealtimeNotice *order : {&kinds[0], &kinds[1]}) {
        order->eventType = QStringLiteral("order.created");
        order->orderStatus = QStringLiteral("submitted");
        order->title = QStringLiteral("New order");
        order->message = QStringLiteral("A guest ordered from the table");
    }
    kinds[0].orderId = 9101;
    kinds[0].acceptanceMode = QStringLiteral("auto_paid");
    kinds[0].paymentStatus = QStringLiteral("partial");
    kinds[1].orderId = 9102;
    kinds[1].paymentStatus = QStringLiteral("unpaid");
    kinds[2] = additionNotice();
    kinds[2].eventId = 970003;
    kinds[3].eventType = QStringLiteral("payment.manual_transfer.proof_submitted");
    kinds[3].title = QStringLiteral("Transfer payment needs review");
    kinds[3].manualTransferRequestId = 5103;
    kinds[3].totalMinor = 1560;
    kinds[3].transferReference = QStringLiteral("QV-5103");
    kinds[4].eventType = QStringLiteral("waiter_call.created");
    kinds[4].title = QStringLiteral("Waiter called");
    kinds[4].waiterCallId = 77;
    return kinds;
}

// Shows the addition's notice first, and its review unless only the card is wanted.
void showAddition(AuthAppHarness &h, Scope &scope, bool known, bool review)
{
    // After the link's first catch-up, which would put the order's later addition in its place.
    settle(2000);
    const PosRealtimeNotice notice = additionNotice(known);
    scope.read(posRealtimeControllerProvider).pushNotice(notice);
    settle(300);
    if (review)
        posSpawn(showItemBatchReviewDialog(h.item(QStringLiteral("pos-shell")), notice));
}

// Taps the drawer during a shift and lets M200 type `pin` on the approval's keypad.
template <typename OpenShift>
void approveDrawer(AuthAppHarness &h, Scope &scope, const OpenShift &openShift, const QString &pin)
{
    openShift(scope);
    settle();
    h.click(QStringLiteral("pos-shell-drawer"));
    ManagerApprovalDialogState *approval = nullptr;
    (void)QTest::qWaitFor([&] {
        QObject *dialog = h.object(QStringLiteral("manager-approval-dialog"));
        approval = dialog ? qobject_cast<ManagerApprovalDialogState *>(
                                dialog->property("session").value<QObject *>())
                          : nullptr;
        return approval && approval->canConfirm();
    }, 5000);
    if (!approval)
        return;
    approval->acceptStaffNumber(QString::fromLatin1(DemoRestaurant::managerStaffNo));
    for (const QChar digit : pin)
        h.click(QStringLiteral("manager-approval-key-") + digit);
    settle(300);
}

// A dish's options dialog, left open.
QCoro::Task<> openOptions(QPointer<QQuickItem> context, MenuItem item, QString currency,
                          QString langCode)
{
    auto configuring = showItemSpecDialog(context, std::move(item), std::move(currency),
                                          std::move(langCode));
    (void)co_await std::move(configuring);
}

// Until the unreachable printer's warning has taken its place in the bar.
void waitForPrinterWarning(AuthAppHarness &h)
{
    (void)QTest::qWaitFor([&] { return h.shows(QStringLiteral("pos-shell-printer-indicator")); },
                          15000);
    settle();
}

// Chooses a module as staff would: by its tab when that is in sight, else through the menu.
void chooseModule(AuthAppHarness &h, ShellModule module)
{
    const QString tab = QStringLiteral("pos-shell-tab-") + QString::number(int(module));
    QQuickItem *tabs = h.item(QStringLiteral("pos-shell-tabs"));
    QQuickItem *shown = h.item(tab);
    const auto scene = [](const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    if (tabs && shown && tabs->isVisible() && scene(tabs).contains(scene(shown))) {
        h.click(tab);
        return;
    }
    h.click(QStringLiteral("pos-shell-module-menu"));
    h.click(QStringLiteral("pos-shell-module-entry-") + QString::number(int(module)));
}

// The order `label` chosen in the order list, the shelf put aside.
void showOrder(AuthAppHarness &h, Scope &scope, const QString &label, qint64 orderId)
{
    settle(2600);
    scope.read(posRealtimeControllerProvider).snoozeAllNotices();
    chooseModule(h, ShellModule::orders);
    (void)QTest::qWaitFor([&] { return h.shows(QStringLiteral("orders-page")); }, 5000);
    auto *page = h.item(QStringLiteral("orders-page"))->property("orders").value<OrdersPageState *>();
    page->searchController()->setText(label);
    const QString row = QStringLiteral("orders-row-%1").arg(orderId);
    (void)QTest::qWaitFor([&] { return h.shows(row); }, 5000);
    settle(200);
    h.click(row);
    (void)QTest::qWaitFor([&] { return h.shows(QStringLiteral("orders-detail-actions")); }, 5000);
    settle(300);
}

// A ticket of the dish `menuItemId` (the menu's first when none has it), the shelf put aside: a
// takeaway, or a dine-in draft; with the first choice of each of its option groups, or none.
void ticketOfOne(Scope &scope, qint64 menuItemId, bool takeaway, bool options = false)
{
    settle(3000);
    scope.read(posRealtimeControllerProvider).snoozeAllNotices();
    CashierController &cashier = scope.read(cashierControllerProvider);
    (void)QTest::qWaitFor([&] { return cashier.state().catalogStatus == CatalogStatus::ready; },
                          5000);
    const QList<MenuItem> &menu = cashier.state().items;
    const auto found = std::find_if(menu.cbegin(), menu.cend(), [&](const MenuItem &item) {
        return item.menuItemId == menuItemId;
    });
    const MenuItem dish = found != menu.cend() ? *found : menu.value(0);
    ItemConfiguration chosen;
    for (const SpecGroup &group : dish.specGroups) {
        if (options && !group.options.isEmpty())
            chosen.options.append(TicketLineOption::fromSpecOption(group.options.first(), group.id));
    }
    if (takeaway)
        cashier.orderContext().setOrderType(QStringLiteral("takeaway"));
    cashier.addItemWithConfiguration(dish, chosen);
}

// Open bills from the order list, as staff tap it; with `orderId` its Add items too, which takes
// the order into the ticket in add-items mode, the shelf put aside.
void openBillsFromOrders(AuthAppHarness &h, Scope &scope, qint64 orderId = 0)
{
    settle(2600);
    scope.read(posRealtimeControllerProvider).snoozeAllNotices();
    chooseModule(h, ShellModule::orders);
    (void)QTest::qWaitFor([&] { return h.shows(QStringLiteral("orders-page")); }, 5000);
    settle(300);
    if (!h.click(QStringLiteral("orders-open-bills"), 2000))
        qWarning("Open bills cannot be tapped");
    (void)QTest::qWaitFor([&] { return h.object(QStringLiteral("open-orders-dialog")); }, 5000);
    if (orderId <= 0)
        return;
    const QString add = QStringLiteral("open-orders-add-items-") + QString::number(orderId);
    // The row's Add items that shows (a row lays its buttons out two ways), once the list has
    // scrolled it into view as a finger would.
    QQuickItem *list = h.item(QStringLiteral("open-orders-list"));
    QObject *dialog = h.object(QStringLiteral("open-orders-dialog"));
    (void)QTest::qWaitFor([&] {
        return dialog && dialog->property("opened").toBool() && list
            && list->property("count").toInt() > 0;
    }, 5000);
    const auto shownButton = [&]() -> QQuickItem * {
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *from) -> QQuickItem * {
            if (from->objectName() == add && from->isVisible())
                return from;
            for (QQuickItem *child : from->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem *button = list ? find(list) : nullptr;
        const bool inView = button
            && list->contains(list->mapFromItem(button, QPointF(button->width() / 2,
                                                                button->height() / 2)));
        return inView ? button : nullptr;
    };
    for (int step = 0; list && step < 20 && !shownButton(); ++step) {
        list->setProperty("contentY", list->property("contentY").toReal() + 120);
        settle(100);
    }
    settle(200);
    if (QQuickItem *button = shownButton())
        h.clickAt(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
    (void)QTest::qWaitFor([&] { return h.shows(QStringLiteral("ticket-panel")); }, 5000);
}

// With a shift open, in add-items mode on `orderId`, the menu's first dishes without options
// added and sent.
void sendAdditions(AuthAppHarness &h, Scope &scope, qint64 orderId, int dishes)
{
    ShiftController &shift = scope.read(shiftControllerProvider);
    (void)QTest::qWaitFor([&] { return !shift.loading(); }, 5000);
    if (!shift.hasShift())
        (void)await(shift.openShift(10000, QJsonArray()));
    openBillsFromOrders(h, scope, orderId);
    CashierController &cashier = scope.read(cashierControllerProvider);
    (void)QTest::qWaitFor([&] { return cashier.state().appendModeActive; }, 5000);
    int added = 0;
    for (const MenuItem &item : cashier.state().items) {
        if (added < dishes && !item.soldOut && !item.hasConfiguration()) {
            cashier.addItemWithConfiguration(item, {});
            ++added;
        }
    }
    settle(300);
    h.click(QStringLiteral("ticket-submit-order"));
    (void)QTest::qWaitFor([&] { return !cashier.state().submitting
                                       && !cashier.state().hasPendingLines(); }, 8000);
}

// A draft of three plain dishes (a takeaway, or dine-in without a table) whose change was
// refused because it went out with an order the ticket does not show yet.
void refusedDraftChange(Scope &scope, bool takeaway)
{
    ticketOfOne(scope, 1001, takeaway);
    CashierController &cashier = scope.read(cashierControllerProvider);
    for (const qint64 id : {3001, 2001}) {
        for (const MenuItem &item : cashier.state().items) {
            if (item.menuItemId == id)
                cashier.addItemWithConfiguration(item, {});
        }
    }
    settle(1500);
    cashier.replaceState(cashier.state().copyWith(
        {.submitError = posT(cashier.langCode(), QStringLiteral("ticket.sent_lines_locked"),
                             {{QStringLiteral("order"), QStringLiteral("D12")}})}));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PosApplication::prepareProcess();
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    prepareSessionTests(settingsDir);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',')
                                      : QStringList{};

    auto click = [](const char *name) {
        return [name](AuthAppHarness &h, Scope &) { h.click(QLatin1String(name)); };
    };
    auto openShift = [](Scope &scope) {
        ShiftController &shift = scope.read(shiftControllerProvider);
        (void)QTest::qWaitFor([&] { return !shift.loading(); }, 5000);
        if (!shift.hasShift())
            (void)await(shift.openShift(10000, QJsonArray()));
    };
    const QList<Scene> scenes{
        {"cashier"},
        // The demo's waiting decisions in the side panel, over the order list.
        {"orders-panel", false,
         [](AuthAppHarness &h, Scope &scope) {
             scope.read(shellModuleProvider).select(ShellModule::orders);
             settle();
             h.click(QStringLiteral("pos-shell-bell"));
         }},
        {"shift-menu", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             settle();
             h.click(QStringLiteral("pos-shell-shift-badge"));
         }},
        // The drawer asks the manager M200, who has typed three digits of the PIN, or approved.
        {"drawer-approval", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             approveDrawer(h, scope, openShift, QStringLiteral("135"));
         }},
        {"drawer-opened", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             approveDrawer(h, scope, openShift, QString::fromLatin1(DemoRestaurant::managerPin));
             h.click(QStringLiteral("manager-approval-confirm"));
             (void)QTest::qWaitFor([&] { return h.object("shell-drawer-message"); }, 5000);
         }},
        {"profile", false,
         [](AuthAppHarness &, Scope &scope) {
             scope.read(shellModuleProvider).select(ShellModule::profile);
         }},
        {"lock", false, click("pos-shell-lock")},
        {"phone", true},
        {"phone-menu", true, click("pos-shell-module-menu")},
        {"addition-card", false,
         [](AuthAppHarness &h, Scope &scope) { showAddition(h, scope, true, false); }},
        {"addition-review", false,
         [](AuthAppHarness &h, Scope &scope) { showAddition(h, scope, true, true); }},
        {"addition-decided-elsewhere", false,
         [](AuthAppHarness &h, Scope &scope) {
             showAddition(h, scope, true, true);
             settle(900);
             scope.read(posRealtimeControllerProvider)
                 .markItemBatchNoticeResolved(additionNotice().batchNo);
         }},
        {"addition-failure", false,
         [](AuthAppHarness &h, Scope &scope) { showAddition(h, scope, false, true); }},
        {"shift-printer", false,
         [openShift](AuthAppHarness &, Scope &scope) {
             openShift(scope);
             scope.read(shellModuleProvider).select(ShellModule::orders);
             settle(3000);
         },
         true},
        {"shift-printer-menu", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             scope.read(shellModuleProvider).select(ShellModule::orders);
             settle(3000);
             h.click(QStringLiteral("pos-shell-module-menu"));
         },
         true},
        // Orders chosen in the module menu of the fullest bar, then Order tapped (or chosen
        // in the menu where its tab is out of sight): the shown tab in view each time.
        {"shift-printer-chosen", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             waitForPrinterWarning(h);
             chooseModule(h, ShellModule::orders);
         },
         true},
        {"shift-printer-back", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             waitForPrinterWarning(h);
             chooseModule(h, ShellModule::orders);
             settle();
             chooseModule(h, ShellModule::cashier);
         },
         true},
        // The printer's alert at the foot while a dialog is open: the drawer's approval, the
        // settings, a dish's options.
        {"printer-approval", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             waitForPrinterWarning(h);
             h.click(QStringLiteral("pos-shell-drawer"));
         },
         true},
        {"printer-settings", false,
         [](AuthAppHarness &h, Scope &) {
             waitForPrinterWarning(h);
             h.click(QStringLiteral("pos-shell-settings"));
         },
         true},
        {"printer-options", false,
         [](AuthAppHarness &h, Scope &scope) {
             waitForPrinterWarning(h);
             const CashierState &state = scope.read(cashierControllerProvider).state();
             for (const MenuItem &item : state.items) {
                 if (item.hasConfiguration()) {
                     posSpawn(openOptions(h.item(QStringLiteral("pos-shell")), item,
                                          state.currency, state.langCode));
                     break;
                 }
             }
         },
         true},
        // The demo's tables beside the empty ticket, the shelf put aside.
        {"tables", false,
         [](AuthAppHarness &, Scope &scope) {
             settle(3000);
             scope.read(posRealtimeControllerProvider).snoozeAllNotices();
             scope.read(cashierControllerProvider).setRightMode(CashierRightMode::tables);
         }},
        // The demo's paid order A01 chosen in the order list with the printer warning, the
        // shelf put aside: its lines, its amount and its commands beside the alert.
        {"orders-paid-printer", false,
         [](AuthAppHarness &h, Scope &scope) {
             waitForPrinterWarning(h);
             showOrder(h, scope, QStringLiteral("A01"), 9001);
         },
         true},
        // The demo's takeaway A06, ready at the counter, chosen in the order list.
        {"orders-pickup", false,
         [](AuthAppHarness &h, Scope &scope) {
             showOrder(h, scope, QStringLiteral("A06"), DemoBackoffice::takeawayReadyId);
         }},
        // Table T1 chosen on the board with a shift open and the printer warning: its paid order
        // in the ticket, the alert at the foot.
        {"paid-order", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             waitForPrinterWarning(h);
             (void)showPaidTableOrder(scope);
         },
         true},
        // A takeaway of one dish, the shelf put aside: the ticket's totals under its line.
        {"one-dish", false,
         [](AuthAppHarness &, Scope &scope) { ticketOfOne(scope, 0, true); }},
        // The same with a short name, which reads whole: the demo's lemon tea.
        {"one-tea", false,
         [](AuthAppHarness &, Scope &scope) { ticketOfOne(scope, 3001, true); }},
        // A dine-in draft of tomato beef noodles, regular: a line with its options.
        {"one-dish-options", false,
         [](AuthAppHarness &, Scope &scope) { ticketOfOne(scope, 1001, false, true); }},
        // Table H3's order D02, split and partly paid, loaded from the board.
        {"table-order", false,
         [](AuthAppHarness &, Scope &scope) {
             settle(3000);
             scope.read(posRealtimeControllerProvider).snoozeAllNotices();
             (void)showTableOrder(scope, QStringLiteral("H3"));
         }},
        // Table G1's order G01 loaded from the board, then Add items.
        {"table-append", false,
         [](AuthAppHarness &, Scope &scope) {
             settle(3000);
             scope.read(posRealtimeControllerProvider).snoozeAllNotices();
             if (showTableOrder(scope, QStringLiteral("G1")))
                 scope.read(cashierControllerProvider).memberAndBill().enterAppendMode();
         }},
        // The empty ticket after order D09 was sent to the kitchen, the shelf put aside.
        {"after-order", false,
         [](AuthAppHarness &, Scope &scope) {
             settle(3000);
             scope.read(posRealtimeControllerProvider).snoozeAllNotices();
             scope.read(cashierControllerProvider)
                 .memberAndBill()
                 .clearTicketAfterSettlement(QStringLiteral("D09"), std::nullopt);
         }},
        // The empty ticket after order D01 was paid in cash, the shelf put aside.
        {"after-payment", false,
         [](AuthAppHarness &, Scope &scope) {
             settle(3000);
             scope.read(posRealtimeControllerProvider).snoozeAllNotices();
             scope.read(cashierControllerProvider)
                 .memberAndBill()
                 .clearTicketAfterSettlement(QStringLiteral("D01"),
                                             LastOrderPayment{QStringLiteral("Efectivo"), 640,
                                                              QStringLiteral("EUR")});
         }},
        // Locked with the printer warning up: the sign-in screen.
        {"locked-printer", false,
         [openShift](AuthAppHarness &h, Scope &scope) {
             openShift(scope);
             waitForPrinterWarning(h);
             settle(1500);
             h.click(QStringLiteral("pos-shell-lock"));
             h.click(QStringLiteral("pos-confirm-dialog-confirm"));
             (void)QTest::qWaitFor([&] { return h.shows(QStringLiteral("pos-login-page")); },
                                   5000);
         },
         true},
        // Open bills from the order list; the pickup order C02 taken into the ticket from there;
        // then two dishes added to it and sent.
        {"orders-open-bills", false,
         [](AuthAppHarness &h, Scope &scope) { openBillsFromOrders(h, scope); }},
        {"orders-append", false,
         [](AuthAppHarness &h, Scope &scope) {
             openBillsFromOrders(h, scope, DemoCheckout::takeawayOrderId);
         }},
        {"orders-append-sent", false,
         [](AuthAppHarness &h, Scope &scope) {
             sendAdditions(h, scope, DemoCheckout::takeawayOrderId, 2);
         }},
        // A draft of three dishes whose change was refused, the lock message at the ticket's
        // foot: a takeaway, and a dine-in draft without a table (its banner too).
        {"lock-message", false,
         [](AuthAppHarness &, Scope &scope) { refusedDraftChange(scope, true); }},
        {"lock-message-table", false,
         [](AuthAppHarness &, Scope &scope) { refusedDraftChange(scope, false); }},
        // Every kind of card with buttons, on the shelf.
        {"notice-kinds", false,
         [](AuthAppHarness &, Scope &scope) {
             settle(3000);
             scope.read(posRealtimeControllerProvider).replaceNoticeState(noticeKinds());
         }},
        // The demo's waiting decisions, newest first, once its link has caught up.
        {"notices-five", false, [](AuthAppHarness &, Scope &) { settle(4000); }},
        {"dialog-under-notices", false,
         [](AuthAppHarness &h, Scope &scope) {
             settle(4000);
             auto &cashier = scope.read(cashierControllerProvider);
             posSpawn(showPOSMemberLookupDialog(h.item(QStringLiteral("pos-shell")), &cashier,
                                                cashier.state()));
         }},
    };
    for (const Scene &scene : scenes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        const QList<QSize> sizes = scene.phone ? QList<QSize>{QSize(420, 800), QSize(800, 480)}
                                               : QList<QSize>{QSize(1280, 800), QSize(800, 600)};
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                FakePrinter printer;
                printer.listen();
                ScreenDevice device;
                DemoRestaurant restaurant(device.cloud, printer.port());
                if (scene.unreachablePrinter)
                    addUnreachableDemoPrinter(restaurant);
                const auto scripted = device.overrides;
                const POSRuntimePlatform platform =
                    scene.phone ? POSRuntimePlatform::android : POSRuntimePlatform::linux;
                device.overrides = [scripted, platform](Scope &scope) {
                    scripted(scope);
                    scope.override(posRuntimePlatformProvider, [platform](Scope &) {
                        return std::make_unique<POSRuntimePlatform>(platform);
                    });
                    scope.override(posRealtimePlatformProvider,
                        [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                            return std::make_unique<RecordingRealtimePlatform>();
                        });
                };
                AuthAppHarness harness(device, size);
                if (!harness.isReady())
                    return 1;
                PosSessionController &session = device.session();
                await(session.pair(lang, QString::fromLatin1(DemoRestaurant::pairingCode)));
                await(session.login(lang, QString::fromLatin1(DemoRestaurant::cashierStaffNo),
                    PosLoginMethod::pin, QString::fromLatin1(DemoRestaurant::cashierPin)));
                if (!QTest::qWaitFor([&] { return harness.shows("pos-shell"); }, 10000))
                    return 2;
                await(device.scope->read(cashierControllerProvider).setLanguage(lang));
                settle(800);
                if (scene.steps)
                    scene.steps(harness, *device.scope);
                settle(700);
                const QString file = QStringLiteral("%1/shell-%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : AuthAppHarness::warnings())
                    qInfo().noquote() << scene.name << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
