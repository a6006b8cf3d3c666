#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/cashier_workspace.h"
#include "features/cashier/presentation/order_context_resolution_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/platform/pos_device_class_source.h"
#include "shared/presentation/pos_qml_harness.h"
#include "shared/data/api/pos_api_client.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

Q_DECLARE_METATYPE(quorvale::POSDeviceClass)
Q_DECLARE_METATYPE(std::optional<quorvale::OrderContextResolution>)

namespace {

// True once `task` has finished, for flows that answer nothing.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

TicketLine pendingLine(const QString &name, int quantity)
{
    TicketLine line;
    line.id = name;
    line.name = name;
    line.quantity = quantity;
    return line;
}

// The harness's cashier once the session has restored itself: a session change rebuilds the
// cashier state, which would discard what a test put there.
CashierController &settledCashier(PosQmlHarness &harness)
{
    const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
    if (!QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; }))
        qWarning("the session did not restore itself");
    return harness.scope().read(cashierControllerProvider);
}

// An order of table H2 (session 9201, dining party 9301) as the service answers it.
QJsonObject tableOrder(qint64 id, const QString &status, const QString &paymentStatus)
{
    return { { "id", id }, { "display_number_text", QStringLiteral("D%1").arg(id) },
        { "order_type", "dine_in" }, { "status", status }, { "payment_status", paymentStatus },
        { "table_id", 12 }, { "table_code", "H2" }, { "table_session_id", 9201 },
        { "table_session_party_id", 9301 },
        { "items",
            QJsonArray { QJsonObject { { "id", id * 10 + 1 }, { "name", "Noodles" },
                { "quantity", 1 }, { "unit_price_minor", 1200 }, { "total_minor", 1200 } } } } };
}

// The cashier screen's dialogs over a cashier signed in to a scripted loopback cloud that knows
// table H2 with its open dining party.
struct SignedInScreen {
    FakeCloud cloud;
    PosQmlHarness harness;
    CashierController *cashier = nullptr;

    SignedInScreen()
    {
        if (!cloud.listen())
            return;
        auto client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        harness.scope().override(posApiClientProvider, [client](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(client);
        });
        harness.scope().override(posSessionStateProvider, [](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = PosSessionPhase::authenticated;
            state->restaurantId = 101;
            state->terminalId = 7;
            state->permissions = { "order.add_items", "order.create" };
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
                                QJsonArray { QJsonObject { { "menu_item_id", 56 },
                                    { "name", "Tea" }, { "unit_price_minor", 300 } } } } } } } } } } }));
        cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/tables"),
            FakeReply::json({ { "items",
                QJsonArray { QJsonObject { { "id", 12 }, { "name", "H2" }, { "area_id", 1 },
                    { "occupancy", "occupied" }, { "operational_state", "in_service" },
                    { "current_session",
                        QJsonObject { { "id", 9201 }, { "guest_count", 3 }, { "status", "open" },
                            { "parties",
                                QJsonArray { QJsonObject {
                                    { "id", 9301 }, { "status", "open" } } } } } } } } } }));
        cashier = &settledCashier(harness);
        if (!QTest::qWaitFor([this] { return cashier->state().catalogStatus == CatalogStatus::ready; }))
            cashier = nullptr;
    }

    void serve(const QJsonObject &order)
    {
        cloud.on("GET", QStringLiteral("/v2/pos/orders/%1").arg(order.value("id").toInteger()),
            FakeReply::json(order));
    }
    void load(const QJsonObject &order)
    {
        serve(order);
        await(cashier->memberAndBill().loadOrderIntoTicket(order.value("id").toInteger(), {}));
    }
};

// The cashier screen in a window of the given size, on a platform of the test's choice. The
// screen is made after the platform is set, as it is made after start-up.
struct WorkspaceScreen {
    PosQmlHarness harness;

    explicit WorkspaceScreen(QSize size,
        POSRuntimePlatform platform = POSRuntimePlatform::linux, bool rightToLeft = false)
        : harness(size,
            QStringLiteral("Loader { objectName: \"screen\"; anchors.fill: parent; active: false\n"
                           "  LayoutMirroring.enabled: %1; LayoutMirroring.childrenInherit: true\n"
                           "  sourceComponent: CashierWorkspace {} }")
                .arg(rightToLeft ? "true" : "false"))
    {
        harness.scope().override(posRuntimePlatformProvider,
            [platform](Scope &) { return std::make_unique<POSRuntimePlatform>(platform); });
        if (QQuickItem *loader = harness.item("screen"))
            loader->setProperty("active", true);
    }

    bool isReady() const { return harness.item("cashier-workspace") != nullptr; }
    CashierController &cashier() { return settledCashier(harness); }
    void resize(int width, int height) { harness.window()->resize(width, height); }
    QRectF sceneRect(const QString &name) const
    {
        QQuickItem *item = harness.item(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }
};

} // namespace

class TestCashierWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<POSDeviceClass>();
    }

    void layoutChoice_data()
    {
        QTest::addColumn<POSDeviceClass>("deviceClass");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("rightPanel");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("phone 699") << POSDeviceClass::phone << 699.0 << true << 0.0 << 0.0 << false;
        QTest::newRow("phone 700") << POSDeviceClass::phone << 700.0 << false << 1120.0 << 710.0 << true;
        QTest::newRow("tablet 650") << POSDeviceClass::tablet << 650.0 << false << 1120.0 << 710.0 << true;
        QTest::newRow("desktop 500") << POSDeviceClass::desktop << 500.0 << false << 1120.0 << 710.0 << true;
        QTest::newRow("desktop 900") << POSDeviceClass::desktop << 900.0 << false << 1120.0 << 710.0 << true;
        QTest::newRow("desktop 1120") << POSDeviceClass::desktop << 1120.0 << false << 1120.0 << 710.0 << false;
        QTest::newRow("desktop 1600") << POSDeviceClass::desktop << 1600.0 << false << 1600.0 << 1190.0 << false;
    }

    void layoutChoice()
    {
        QFETCH(POSDeviceClass, deviceClass);
        QFETCH(qreal, available);
        QFETCH(bool, phone);
        QFETCH(qreal, width);
        QFETCH(qreal, rightPanel);
        QFETCH(bool, scrolls);
        const CashierWorkspaceLayout layout = cashierWorkspaceLayout(deviceClass, available);
        QCOMPARE(layout.phone, phone);
        if (phone)
            return;
        QCOMPARE(layout.width, width);
        QCOMPARE(layout.rightPanelWidth, rightPanel);
        QCOMPARE(layout.scrolls, scrolls);
    }

    void ticketLabel_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("ticketNo");
        QTest::addColumn<QString>("label");
        QTest::newRow("new ticket in Chinese, stale number") << "zh-CN" << qint64(0) << "T-0007"
                                                             << posT("zh-CN", "ticket.new");
        QTest::newRow("new ticket in Arabic") << "ar" << qint64(0) << "" << posT("ar", "ticket.new");
        QTest::newRow("loaded order") << "en" << qint64(812) << "A-12" << "A-12";
        QTest::newRow("loaded order without a number") << "zh-CN" << qint64(812) << "" << "";
    }

    void ticketLabel()
    {
        QFETCH(QString, lang);
        QFETCH(qint64, orderId);
        QFETCH(QString, ticketNo);
        QFETCH(QString, label);
        CashierState state = CashierState::initial(lang);
        state.appendOrderId = orderId;
        state.ticketNo = ticketNo;
        QCOMPARE(cashierTicketLabel(state), label);
        QVERIFY(!label.isEmpty() || orderId > 0);
    }

    void wideLayoutKeepsItsWidthAndScrolls_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<qreal>("rightPanel");
        QTest::newRow("900") << 900 << false << 710.0;
        QTest::newRow("800, right to left") << 800 << true << 710.0;
        QTest::newRow("1600") << 1600 << false << 1190.0;
    }

    // The panels keep their widths; right to left the ticket panel stands at the far end, which
    // is the end shown first.
    void wideLayoutKeepsItsWidthAndScrolls()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, rightToLeft);
        QFETCH(qreal, rightPanel);
        WorkspaceScreen screen(QSize(windowWidth, 600), POSRuntimePlatform::linux, rightToLeft);
        QVERIFY(screen.isReady());
        QTRY_VERIFY(screen.harness.item("ticket-panel"));
        QQuickItem *scroller = screen.harness.item("cashier-workspace-scroller");
        const qreal width = qMax<qreal>(windowWidth, 1120);
        QCOMPARE(scroller->property("contentWidth").toReal(), width);
        QCOMPARE(scroller->property("interactive").toBool(), windowWidth < 1120);

        QQuickItem *ticket = screen.harness.item("ticket-panel");
        QQuickItem *right = screen.harness.item("right-work-panel");
        QCOMPARE(ticket->width(), 380.0);
        QCOMPARE(right->width(), rightPanel);
        QCOMPARE(ticket->height(), 580.0);
        const QRectF ticketArea = ticket->mapRectToItem(scroller->property("contentItem")
                                                            .value<QQuickItem *>(),
            QRectF(0, 0, ticket->width(), ticket->height()));
        if (rightToLeft) {
            QCOMPARE(ticketArea.right(), width - 10);
            QCOMPARE(scroller->property("contentX").toReal(), width - windowWidth);
            QVERIFY(screen.sceneRect("ticket-panel").right() <= windowWidth);
        } else {
            QCOMPARE(ticketArea.left(), 10.0);
            QCOMPARE(scroller->property("contentX").toReal(), 0.0);
        }
        POS_VERIFY_NO_WARNINGS();
    }

    // The tab stores the cashier's choice first and sets the right pane's mode; the controller
    // changing the mode by itself moves no tab. A new phone layout starts on the ticket again.
    void phoneTabsFollowOnlyTheCashier()
    {
        WorkspaceScreen screen(QSize(699, 500), POSRuntimePlatform::android);
        QVERIFY(screen.isReady());
        QTRY_VERIFY(screen.harness.shows("cashier-phone-workspace"));
        QVERIFY(!screen.harness.item("right-work-panel"));
        QVERIFY(screen.harness.shows("ticket-panel"));
        CashierController &cashier = screen.cashier();

        QVERIFY(screen.harness.click("cashier-phone-tab-2"));
        QTRY_VERIFY(screen.harness.shows("right-work-panel"));
        QCOMPARE(cashier.state().rightMode, CashierRightMode::tables);
        QVERIFY(screen.harness.click("cashier-phone-tab-1"));
        QTRY_COMPARE(cashier.state().rightMode, CashierRightMode::menu);

        cashier.setRightMode(CashierRightMode::tables);
        QQuickItem *orderTab = screen.harness.item("cashier-phone-tab-1");
        QVERIFY(orderTab->property("selected").toBool());
        QVERIFY(screen.harness.click("cashier-phone-tab-0"));
        QTRY_VERIFY(screen.harness.shows("ticket-panel"));
        QCOMPARE(cashier.state().rightMode, CashierRightMode::tables);
        QVERIFY(screen.harness.click("cashier-phone-tab-1"));
        QTRY_VERIFY(screen.harness.shows("right-work-panel"));

        // Exactly 700 takes the wide layout; back under it the phone layout starts over.
        screen.resize(700, 500);
        QTRY_VERIFY(screen.harness.shows("cashier-workspace-scroller"));
        screen.resize(699, 500);
        QTRY_VERIFY(screen.harness.shows("cashier-phone-workspace"));
        QTRY_VERIFY(screen.harness.shows("ticket-panel"));
        QVERIFY(screen.harness.item("cashier-phone-tab-0")->property("selected").toBool());
        POS_VERIFY_NO_WARNINGS();
    }

    void tabletKeepsTheWideLayout()
    {
        WorkspaceScreen screen(QSize(650, 900), POSRuntimePlatform::android);
        QVERIFY(screen.isReady());
        QTRY_VERIFY(screen.harness.shows("cashier-workspace-scroller"));
        QCOMPARE(screen.harness.item("ticket-panel")->width(), 380.0);
        POS_VERIFY_NO_WARNINGS();
    }

    // The ticket panel lists the lines by name and quantity under the ticket's label.
    void ticketPanelShowsTheLines()
    {
        WorkspaceScreen screen(QSize(1280, 800));
        QVERIFY(screen.isReady());
        CashierController &cashier = screen.cashier();
        cashier.replaceState(cashier.state().copyWith(
            { .ticketNo = QStringLiteral("A-12"),
                .lines = QList<TicketLine> { pendingLine("Noodles", 2), pendingLine("Tea", 1) },
                .appendOrderId = 812 }));
        QTRY_VERIFY(screen.harness.item("ticket-line-Tea"));
        QVERIFY(screen.harness.item("ticket-line-Noodles"));
        QQuickItem *header = screen.harness.item(
            screen.harness.item("ticket-panel"), "cashier-panel-header-subtitle");
        QCOMPARE(header->property("text").toString(), QStringLiteral("A-12"));
        POS_VERIFY_NO_WARNINGS();
    }

    void orderContextAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<OrderContextResolution>>("answer");
        QTest::newRow("choose table") << "order-context-select-table"
                                      << std::optional(OrderContextResolution::selectTable);
        QTest::newRow("take away") << "order-context-takeaway"
                                   << std::optional(OrderContextResolution::takeaway);
        QTest::newRow("cancel") << "order-context-cancel" << std::optional<OrderContextResolution>();
        QTest::newRow("tap outside") << "outside" << std::optional<OrderContextResolution>();
    }

    void orderContextAnswers()
    {
        QFETCH(QString, how);
        QFETCH(std::optional<OrderContextResolution>, answer);
        PosQmlHarness harness;
        auto pending = startTask(showOrderContextResolutionDialog(harness.anchor(), "es"));
        QTRY_VERIFY(harness.isOpen("order-context-dialog"));
        QCOMPARE(harness.item("order-context-message")->property("text").toString(),
            posT("es", "ticket.order_context_body"));
        if (how == u"outside")
            harness.clickAt(QPointF(4, 4));
        else
            QVERIFY(harness.click(how));
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, answer);
        POS_VERIFY_NO_WARNINGS();
    }

    void continuingNeedsALoadedOrderOutOfAppendMode_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<bool>("appending");
        QTest::addColumn<bool>("submitting");
        QTest::newRow("no order") << qint64(0) << false << false;
        QTest::newRow("appending already") << qint64(812) << true << false;
        QTest::newRow("submitting") << qint64(812) << false << true;
    }

    void continuingNeedsALoadedOrderOutOfAppendMode()
    {
        QFETCH(qint64, orderId);
        QFETCH(bool, appending);
        QFETCH(bool, submitting);
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        cashier.replaceState(cashier.state().copyWith(
            { .submitting = submitting, .appendOrderId = orderId, .appendModeActive = appending }));
        QCOMPARE(await(continueCurrentTicket(harness.anchor(), &cashier)), false);
        QVERIFY(!harness.object("order-continuation-alert"));
        QCOMPARE(cashier.state().appendOrderId, orderId);
        QCOMPARE(cashier.state().appendModeActive, appending);
    }

    void continuingTheLoadedOrder_data()
    {
        QTest::addColumn<QString>("paymentStatus");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("continued");
        QTest::addColumn<qint64>("loadedAfter");
        QTest::newRow("append") << "unpaid" << "" << true << qint64(2);
        QTest::newRow("new ticket, confirmed") << "paid" << "confirm" << true << qint64(0);
        QTest::newRow("new ticket, cancelled") << "paid" << "cancel" << false << qint64(2);
        QTest::newRow("new ticket, tapped outside") << "paid" << "outside" << false << qint64(2);
        QTest::newRow("new ticket, another order loaded meanwhile")
            << "paid" << "reload" << false << qint64(4);
    }

    // An unpaid order takes more items at once; a paid one asks before a new ticket starts on
    // the same table and dining party, and only for the order that is still loaded.
    void continuingTheLoadedOrder()
    {
        QFETCH(QString, paymentStatus);
        QFETCH(QString, answer);
        QFETCH(bool, continued);
        QFETCH(qint64, loadedAfter);
        SignedInScreen screen;
        QVERIFY(screen.cashier);
        CashierController &cashier = *screen.cashier;
        screen.load(tableOrder(2, paymentStatus == u"paid" ? "served" : "accepted", paymentStatus));
        QCOMPARE(cashier.state().appendOrderId, 2);

        auto pending = startTask(continueCurrentTicket(screen.harness.anchor(), &cashier));
        if (!answer.isEmpty()) {
            QTRY_VERIFY(screen.harness.isOpen("order-continuation-alert"));
            QCOMPARE(screen.harness.item("order-continuation-alert-title")->property("text").toString(),
                posT(cashier.langCode(), "ticket.new_same_table"));
            if (answer == u"outside") {
                screen.harness.clickAt(QPointF(4, 4));
            } else if (answer == u"reload") {
                screen.load(tableOrder(4, "served", "paid"));
                QVERIFY(screen.harness.click("order-continuation-alert-confirm"));
            } else {
                QVERIFY(screen.harness.click("order-continuation-alert-" + answer));
            }
        }
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, continued);
        QCOMPARE(cashier.state().appendOrderId, loadedAfter);
        QCOMPARE(cashier.state().appendModeActive, continued && loadedAfter > 0);
        if (continued && loadedAfter == 0) {
            QCOMPARE(cashier.state().selectedTableId, 12);
            QCOMPARE(cashier.state().selectedTableSessionPartyId, 9301);
        }
        POS_VERIFY_NO_WARNINGS();
    }

    // The service read the order again and found it paid meanwhile: nothing continues, and the
    // cashier reads why.
    void continuationThatChangedMeanwhile()
    {
        SignedInScreen screen;
        QVERIFY(screen.cashier);
        CashierController &cashier = *screen.cashier;
        screen.load(tableOrder(2, "accepted", "unpaid"));
        screen.serve(tableOrder(2, "accepted", "paid"));
        QCOMPARE(await(continueCurrentTicket(screen.harness.anchor(), &cashier)), false);
        QVERIFY(!screen.harness.object("order-continuation-alert"));
        QVERIFY(!cashier.state().appendModeActive);
        QCOMPARE(cashier.state().submitError, posT(cashier.langCode(), "ticket.append_target_changed"));
    }

    // Without unsent lines append mode ends at once; with them only once the cashier agrees.
    void leavingAppendModeDiscardsOnlyWhatTheCashierAgreedTo()
    {
        SignedInScreen screen;
        QVERIFY(screen.cashier);
        CashierController &cashier = *screen.cashier;
        screen.load(tableOrder(2, "accepted", "unpaid"));
        cashier.memberAndBill().enterAppendMode();
        QVERIFY(cashier.state().appendModeActive);
        await(cancelCurrentAppend(screen.harness.anchor(), &cashier));
        QVERIFY(!screen.harness.object("order-continuation-alert"));
        QVERIFY(!cashier.state().appendModeActive);
        QCOMPARE(cashier.state().appendOrderId, 2);

        cashier.memberAndBill().enterAppendMode();
        cashier.addItemWithConfiguration(cashier.state().items.value(0), {});
        QVERIFY(cashier.state().hasPendingLines());
        auto pending = startTask(finished(cancelCurrentAppend(screen.harness.anchor(), &cashier)));
        QTRY_VERIFY(screen.harness.isOpen("order-continuation-alert"));
        QVERIFY(screen.harness.click("order-continuation-alert-confirm"));
        QTRY_VERIFY(pending->done());
        QVERIFY(!cashier.state().appendModeActive);
        QVERIFY(!cashier.state().hasPendingLines());
        POS_VERIFY_NO_WARNINGS();
    }

    // Unsent lines are discarded only after the cashier agrees; cancelling keeps them and the
    // loaded order.
    void leavingAppendModeAsksOnlyWithUnsentLines()
    {
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        cashier.replaceState(cashier.state().copyWith({ .lines = QList<TicketLine> { pendingLine("Tea", 1) },
            .appendOrderId = 812,
            .appendModeActive = true }));
        const CashierState before = cashier.state();
        auto pending = startTask(finished(cancelCurrentAppend(harness.anchor(), &cashier)));
        QTRY_VERIFY(harness.isOpen("order-continuation-alert"));
        QVERIFY(!harness.shows("order-continuation-alert-title"));
        QCOMPARE(harness.item("order-continuation-alert-message")->property("text").toString(),
            posT(before.langCode, "ticket.append_cancel_confirm"));
        QCOMPARE(harness.item("order-continuation-alert-confirm")->property("text").toString(),
            posT(before.langCode, "common.confirm"));
        QVERIFY(harness.click("order-continuation-alert-cancel"));
        QTRY_VERIFY(pending->done());
        QCOMPARE(cashier.state().lines, before.lines);
        QCOMPARE(cashier.state().appendOrderId, 812);
        QVERIFY(cashier.state().appendModeActive);

        // While the ticket is being submitted nothing is asked.
        QTRY_VERIFY(!harness.object("order-continuation-alert"));
        cashier.replaceState(before.copyWith({ .submitting = true }));
        await(cancelCurrentAppend(harness.anchor(), &cashier));
        QVERIFY(!harness.object("order-continuation-alert"));
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestCashierWorkspace)
#include "tst_cashier_workspace.moc"
