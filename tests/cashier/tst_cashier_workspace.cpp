/*
 * Checks the cashier screen from its plain rules up to the QML a cashier touches: layout widths,
 * ticket and card texts, dialogs, tabs and the state objects behind the panels. A test puts a
 * CashierState into the CashierController held by a PosQmlHarness, acts through the controller or
 * by clicking named items, and then reads the state, the items or the signals. Tests that reload
 * an order use SignedInScreen, which answers from a scripted loopback cloud, while tests of the
 * whole layout use WorkspaceScreen. A test must let the session settle before it writes cashier
 * state, and a flow that waits for an answer has to be started as a pending task so that the test
 * can click meanwhile. Data tables hold the boundary values of each rule next to the slot that
 * checks them.
 */
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/cashier_workspace.h"
#include "features/cashier/presentation/menu_area_state.h"
#include "features/cashier/presentation/right_work_panel_state.h"
#include "features/cashier/presentation/submit_order_bar_state.h"
#include "features/cashier/presentation/ticket_action_bar_state.h"
#include "features/cashier/presentation/ticket_panel_state.h"
#include "features/cashier/presentation/order_context_resolution_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/platform/pos_device_class_source.h"
#include "shared/presentation/pos_qml_harness.h"
#include "shared/data/api/pos_api_client.h"
#include "cashier/cashier_loopback_session.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML module is only pulled in when something refers to its plugin. Without
// this the linker may drop it, and the types the harness names in its QML text, such as
// CashierWorkspace, would not be found.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

// These types are columns of the data tables, which Qt Test stores by metatype. The macro
// specialises a Qt template, so it stands at global scope, outside the anonymous namespace, with
// the names spelled in full.
Q_DECLARE_METATYPE(quorvale::POSDeviceClass)
Q_DECLARE_METATYPE(std::optional<quorvale::OrderContextResolution>)
Q_DECLARE_METATYPE(quorvale::CatalogStatus)
Q_DECLARE_METATYPE(quorvale::CashierRightMode)

namespace {

// True once `task` has finished, for flows that answer nothing.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // The task is taken by value and so lives in this coroutine's frame until it has finished. The
    // wrapper gives a flow without a result a value, so it can be started and polled with done()
    // like the flows that do answer.
    co_await std::move(task);
    co_return true;
}

// The name doubles as the id. Rows are found in the QML by an object name built from the line id,
// so a line called Tea is looked up as "ticket-line-Tea". Whether the line was submitted stays at
// its default here; dishLine sets it.
TicketLine pendingLine(const QString &name, int quantity)
{
    TicketLine line;
    line.id = name;
    line.name = name;
    line.quantity = quantity;
    return line;
}

// The id serves as the name too, as in pendingLine. A menuItemId of 0 makes a line of a dish
// without a number from the service; such a line is matched to its card by the part of the id
// before the options instead.
TicketLine dishLine(const QString &id, qint64 menuItemId, int quantity, bool submitted)
{
    TicketLine line = pendingLine(id, quantity);
    line.menuItemId = menuItemId;
    line.submitted = submitted;
    return line;
}

// The category is the one menuState defines, so the dish belongs to that catalog. The price is in
// minor units and the same for every dish made here, so the tests tell dishes apart by id and
// name.
MenuItem dish(const QString &id, qint64 menuItemId, const QString &name)
{
    MenuItem item;
    item.id = id;
    item.categoryId = QStringLiteral("c1");
    item.name = name;
    item.unitPriceMinor = 450;
    item.menuItemId = menuItemId;
    return item;
}

// A ready catalog of one category: a plain dish and one with a size to choose.
CashierState menuState(const CashierState &from)
{
    // The order of the two dishes matters to the tests: index 0 is Tea, which has nothing to
    // choose, and index 1 is Noodles, whose size group makes a tap open the configuration dialog.
    MenuItem sized = dish("i1-1-2", 2, "Noodles");
    SpecGroup size;
    size.id = 7;
    size.name = QStringLiteral("Size");
    size.selectionType = QStringLiteral("single");
    SpecOption large;
    large.id = 71;
    large.name = QStringLiteral("Large");
    size.options = { large };
    sized.specGroups = { size };
    // Fields left out keep the value they have in the state passed in. The initialisers are
    // designated, so they must follow the order in which the fields are declared. The selected
    // category "__all__" shows both dishes, which is why the grid tests start from two rows.
    return from.copyWith({ .categories = QList<MenuCategory> { { "c1", "Mains" } },
        .items = QList<MenuItem> { dish("i1-1-1", 1, "Tea"), sized },
        .selectedCategoryId = QStringLiteral("__all__"),
        .catalogStatus = CatalogStatus::ready });
}

// The harness's cashier once the session has restored itself: a session change rebuilds the
// cashier state, which would discard what a test put there.
CashierController &settledCashier(PosQmlHarness &harness)
{
    // The reference is to the live controller, so the wait below sees each new phase as the event
    // loop delivers it.
    const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
    // qWaitFor spins the event loop and returns false on a timeout. QVERIFY cannot be used here,
    // because it returns without a value and this function has to return a reference; a timeout is
    // therefore only logged and the test goes on.
    if (!QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; }))
        qWarning("the session did not restore itself");
    // Read after the wait, so that the rebuild caused by the session comes before anything the
    // caller stores in the state.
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
    // Declared before the harness and therefore destroyed after it, so the server is still there
    // while the client side is torn down.
    FakeCloud cloud;
    PosQmlHarness harness;
    // Null means that the set-up failed. A constructor cannot fail a Qt test by itself, so each
    // test checks this pointer with QVERIFY before it uses the screen.
    CashierController *cashier = nullptr;

    // Goes from listening to signing in, then scripts the tables answer and waits for the cashier.
    // Leaving early, when the server cannot listen, keeps the cashier pointer null, and the test
    // then stops at its first check.
    SignedInScreen()
    {
        if (!cloud.listen())
            return;
        signInToLoopback(harness, cloud, { "order.add_items", "order.create" });
        // The table, session and party ids repeat those in tableOrder. They have to stay in step,
        // since a loaded order refers to its table and dining party by these numbers and the tests
        // compare them after a new ticket has started.
        cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/tables"),
            FakeReply::json({ { "items",
                QJsonArray { QJsonObject { { "id", 12 }, { "name", "H2" }, { "area_id", 1 },
                    { "occupancy", "occupied" }, { "operational_state", "in_service" },
                    { "current_session",
                        QJsonObject { { "id", 9201 }, { "guest_count", 3 }, { "status", "open" },
                            { "parties",
                                QJsonArray { QJsonObject {
                                    { "id", 9301 }, { "status", "open" } } } } } } } } } }));
        // The pointer refers to an object held by the harness's scope, so it must not outlive this
        // struct.
        cashier = &settledCashier(harness);
        // Tests take dishes straight from the state's items, so the catalog has to have arrived.
        // On a timeout the pointer goes back to null, which turns a slow or failed catalog into a
        // clear failure at the start of the test.
        if (!QTest::qWaitFor([this] { return cashier->state().catalogStatus == CatalogStatus::ready; }))
            cashier = nullptr;
    }

    // Sets what the service answers for this order id without telling the cashier. Called again
    // after load, it stands for an order that changed on the server while the cashier still shows
    // the earlier record.
    void serve(const QJsonObject &order)
    {
        cloud.on("GET", QStringLiteral("/v2/pos/orders/%1").arg(order.value("id").toInteger()),
            FakeReply::json(order));
    }
    // The answer has to be scripted before the load asks for it. The call returns only after the
    // load has finished, so the test can read the loaded order from the state at once.
    void load(const QJsonObject &order)
    {
        serve(order);
        await(cashier->memberAndBill().loadOrderIntoTicket(order.value("id").toInteger(), {}));
    }
};

// The cashier screen in a window of the given size, on a platform of the test's choice. The
// screen is made after the platform is set, as it is made after start-up.
struct WorkspaceScreen {
    // Owns the window and the scope; the other members reach everything through it by object name.
    PosQmlHarness harness;

    // The Loader starts inactive, so the harness can build its window without creating the
    // workspace. Mirroring is set on the Loader and inherited by its children, which turns the
    // whole screen right to left without a change to the workspace itself.
    explicit WorkspaceScreen(QSize size,
        POSRuntimePlatform platform = POSRuntimePlatform::linux, bool rightToLeft = false)
        : harness(size,
            QStringLiteral("Loader { objectName: \"screen\"; anchors.fill: parent; active: false\n"
                           "  LayoutMirroring.enabled: %1; LayoutMirroring.childrenInherit: true\n"
                           "  sourceComponent: CashierWorkspace {} }")
                .arg(rightToLeft ? "true" : "false"))
    {
        // The platform is captured by value, so the factory does not depend on when the scope
        // first calls it. The override has to stand before the Loader becomes active, or the
        // screen could already have read another platform.
        harness.scope().override(posRuntimePlatformProvider,
            [platform](Scope &) { return std::make_unique<POSRuntimePlatform>(platform); });
        // If the harness failed to build its QML there is no Loader. Nothing is activated then,
        // and isReady reports it to the test.
        if (QQuickItem *loader = harness.item("screen"))
            loader->setProperty("active", true);
    }

    // The workspace exists only when the Loader was found and its component could be created, so a
    // false answer covers both failures. Tests check it before they look up any other item.
    bool isReady() const { return harness.item("cashier-workspace") != nullptr; }
    // Waits for the session on each call, so the state a test writes afterwards is not thrown away
    // by the session restoring itself.
    CashierController &cashier() { return settledCashier(harness); }
    // The new size reaches the QML through the event loop. Callers therefore poll for the layout
    // they expect instead of checking it right after the call.
    void resize(int width, int height) { harness.window()->resize(width, height); }
    // Scene coordinates include scrolling and mirroring, so rectangles of items in different
    // parents can be compared directly. An item that does not exist gives an empty rectangle, and
    // QRectF::contains does not count that as inside anything.
    QRectF sceneRect(const QString &name) const
    {
        QQuickItem *item = harness.item(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }
};

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, once per row. The class has no fields, so a test shares nothing with the next one through
// it.
class TestCashierWorkspace : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test, so both settings are in place when the first
    // harness is built.
    void initTestCase()
    {
        // Moves the standard locations to test directories, so a run neither reads nor overwrites
        // the settings and data of whoever runs it.
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<POSDeviceClass>();
    }

    // The phone layout needs both a phone and less than 700 of width, so 699 takes it and 700 does
    // not, while a desktop of 500 stays wide. The wide layout is at least 1120 across and scrolls
    // below that. The right panel gets what 410 leaves over: 1120 - 410 = 710 and 1600 - 410 =
    // 1190.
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
        // The widths and the scroll flag describe the wide layout only. The zeros in the phone row
        // are placeholders and are not compared.
        if (phone)
            return;
        QCOMPARE(layout.width, width);
        QCOMPARE(layout.rightPanelWidth, rightPanel);
        QCOMPARE(layout.scrolls, scrolls);
    }

    // The order id decides, not the number. With id 0 the ticket is new and a number left over
    // from before, such as T-0007, is ignored; with a loaded order the number is shown as it is,
    // even when it is empty.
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
        // Guards the expected value itself. If a translation were missing and came back empty, an
        // empty label would compare equal and hide the fault; an empty text is accepted only for a
        // loaded order.
        QVERIFY(!label.isEmpty() || orderId > 0);
    }

    // The rows cover a window below the least width in both directions and one above it, where the
    // right panel takes the extra room.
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
        // The same rule as in layoutChoice: a window of 900 or 800 gives a content width of 1120,
        // one of 1600 gives 1600. Only the first two are wider than their window and can be
        // dragged.
        const qreal width = qMax<qreal>(windowWidth, 1120);
        QCOMPARE(scroller->property("contentWidth").toReal(), width);
        QCOMPARE(scroller->property("interactive").toBool(), windowWidth < 1120);

        QQuickItem *ticket = screen.harness.item("ticket-panel");
        QQuickItem *right = screen.harness.item("right-work-panel");
        QCOMPARE(ticket->width(), 380.0);
        QCOMPARE(right->width(), rightPanel);
        // The window is 600 high, and a margin of 10 above and below leaves 580 for the panel.
        QCOMPARE(ticket->height(), 580.0);
        // Mapped to the scroller's content item instead of the scene, so the position within the
        // layout does not depend on how far the content is scrolled.
        const QRectF ticketArea = ticket->mapRectToItem(scroller->property("contentItem")
                                                            .value<QQuickItem *>(),
            QRectF(0, 0, ticket->width(), ticket->height()));
        if (rightToLeft) {
            // At 800 the ticket panel ends at 1120 - 10 = 1110 in the content. The content starts
            // scrolled by 1120 - 800 = 320, which puts that edge at 790 in the window, so the
            // ticket is in view without any dragging.
            QCOMPARE(ticketArea.right(), width - 10);
            QCOMPARE(scroller->property("contentX").toReal(), width - windowWidth);
            QVERIFY(screen.sceneRect("ticket-panel").right() <= windowWidth);
        } else {
            QCOMPARE(ticketArea.left(), 10.0);
            // Left to right the ticket already stands at the start of the content, so nothing is
            // scrolled at first, even when the content is wider than the window.
            QCOMPARE(scroller->property("contentX").toReal(), 0.0);
        }
        POS_VERIFY_NO_WARNINGS();
    }

    void longLineKeepsItsAmountOnThePanel_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    // A set with many choices and a long name beside a short line: the texts under the name
    // give way, the amount stays whole inside the ticket panel and the steppers line up.
    void longLineKeepsItsAmountOnThePanel()
    {
        QFETCH(bool, rightToLeft);
        WorkspaceScreen screen(QSize(1280, 800), POSRuntimePlatform::linux, rightToLeft);
        QVERIFY(screen.isReady());
        CashierController &cashier = screen.cashier();
        // A one-piece set whose price is wide when written out, with a list of choices too long
        // for the panel. The name and the choices compete with the amount for the width of the
        // row.
        TicketLine set;
        set.id = QStringLiteral("set|s1");
        set.name = QStringLiteral("Lunch set for two with a long name");
        set.quantity = 1;
        set.unitPriceMinor = 129800;
        set.menuItemId = 4001;
        set.orderItemId = 1;
        set.submitted = true;
        set.serverTotalMinor = 129800;
        set.specText = QStringLiteral(
            "Braised beef noodles / Jasmine tea / Sesame balls / Pickled cucumber / Extra egg");
        // Copied from the set so that price, total and quantity are equal. What differs is the
        // name, the ids and the missing choices, so an offset between the two steppers can only
        // come from the texts.
        TicketLine noodles = set;
        noodles.id = QStringLiteral("noodles|s2");
        noodles.name = QStringLiteral("Noodles");
        noodles.orderItemId = 2;
        noodles.specText.reset();
        CashierState state = cashier.state();
        // The lines count as submitted, so the state also describes the accepted, unpaid order
        // they belong to.
        state.lines = { set, noodles };
        state.appendOrderId = 102;
        state.appendOrderLabel = QStringLiteral("A-102");
        state.loadedOrderStatus = QStringLiteral("accepted");
        state.loadedOrderPaymentStatus = QStringLiteral("unpaid");
        cashier.replaceState(state);
        QTRY_VERIFY(screen.harness.item("ticket-line-amount-set|s1"));
        QQuickItem *amount = screen.harness.item("ticket-line-amount-set|s1");
        // A row can exist before it has been laid out. Waiting for a width keeps the rectangles
        // below from being read while the amount is still empty.
        QTRY_VERIFY(amount->width() > 0);
        const QRectF lines = screen.sceneRect("ticket-panel-lines");
        const QRectF shown = screen.sceneRect("ticket-line-amount-set|s1");
        // Being inside the list is not enough: an amount squeezed to fit would pass this check,
        // which is why the truncated flag is looked at afterwards as well.
        QVERIFY2(lines.contains(shown),
            qPrintable(QStringLiteral("amount %1..%2 outside the list %3..%4")
                           .arg(shown.left()).arg(shown.right())
                           .arg(lines.left()).arg(lines.right())));
        QVERIFY(!amount->property("truncated").toBool());
        // The quantity column keeps its width on every row, so the steppers line up.
        QCOMPARE(screen.sceneRect("ticket-line-minus-set|s1").x(),
                 screen.sceneRect("ticket-line-minus-noodles|s2").x());
        POS_VERIFY_NO_WARNINGS();
    }

    // The language also chooses the direction, since the test mirrors the screen for Arabic. At
    // 800 the layout is wider than the window, so the row must be in view sideways too; at 1280
    // the whole layout fits.
    void addedLineComesIntoView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::newRow("800x600") << QSize(800, 600) << "en";
        QTest::newRow("800x600, Arabic") << QSize(800, 600) << "ar";
        QTest::newRow("1280x800, Chinese") << QSize(1280, 800) << "zh-CN";
    }

    // Adding items to a loaded order of five lines: the dish added stands whole in view at the
    // foot of the list, its options ("Regular / Greens") whole where the line has room for them.
    void addedLineComesIntoView()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        WorkspaceScreen screen(size, POSRuntimePlatform::linux, lang == "ar");
        QVERIFY(screen.isReady());
        CashierController &cashier = screen.cashier();
        // Done before the state is copied below. A copy taken earlier would hold the old language
        // and bring it back when it replaces the state.
        await(cashier.setLanguage(lang));
        CashierState state = cashier.state();
        state.lines.clear();
        // Five submitted lines fill the list, so the added dish comes after them. All carry menu
        // item 1 while the added dish is item 2, which keeps it from being counted to one of them.
        for (const char *name : { "Tea", "Rice", "Soup", "Dumplings", "Buns" })
            state.lines.append(dishLine(QLatin1String(name), 1, 1, true));
        state.appendOrderId = 102;
        state.appendOrderLabel = QStringLiteral("A-102");
        // Append mode is on, so the dish goes to the loaded order as an unsent line.
        state.appendModeActive = true;
        state.loadedOrderStatus = QStringLiteral("accepted");
        state.loadedOrderPaymentStatus = QStringLiteral("unpaid");
        cashier.replaceState(state);
        // Waits for the last of the five rows, so the new dish arrives in a list that has already
        // been filled.
        QTRY_VERIFY(screen.harness.item("ticket-line-Buns"));

        MenuItem noodles = dish("i1-1-2", 2, "Noodles");
        SpecGroup portion;
        portion.id = 7;
        portion.options = { SpecOption { 71, QStringLiteral("Regular") } };
        SpecGroup topping;
        topping.id = 8;
        topping.options = { SpecOption { 81, QStringLiteral("Greens"), 120 } };
        noodles.specGroups = { portion, topping };
        ItemConfiguration chosen;
        // Each chosen option carries the id of its group, because the option alone does not say
        // which group it answers.
        chosen.options = { TicketLineOption::fromSpecOption(portion.options.first(), portion.id),
            TicketLineOption::fromSpecOption(topping.options.first(), topping.id) };
        cashier.addItemWithConfiguration(noodles, chosen);
        // Adding a dish selects its new line. The selected id is the way to find the row, since
        // the id is made up by the controller and is not known here.
        QVERIFY(cashier.state().selectedLineId);
        const QString row = QStringLiteral("ticket-line-") + *cashier.state().selectedLineId;
        QTRY_VERIFY(screen.harness.item(row));
        // Asks for the whole row inside the list, inside the scroller's view and inside the
        // window, because each of them can cut it off separately. The positions are read afresh at
        // each poll, as the scrolling may settle only after the row was made.
        const auto whole = [&] {
            const QRectF line = screen.sceneRect(row);
            return !line.isEmpty() && screen.sceneRect("ticket-panel-lines").contains(line)
                && screen.sceneRect("ticket-panel-scroller").contains(line)
                && QRectF(QPointF(0, 0), QSizeF(size)).contains(line);
        };
        QTRY_VERIFY2(whole(), qPrintable(row));
        QQuickItem *spec = nullptr;
        // The text has no object name of its own, so it is found by its ending; this leaves room
        // for something written in front of the options.
        for (QQuickItem *text : screen.harness.item(row)->findChildren<QQuickItem *>()) {
            if (text->property("text").toString().endsWith(QStringLiteral("Regular / Greens")))
                spec = text;
        }
        QVERIFY(spec);
        QVERIFY(!spec->property("truncated").toBool());
        POS_VERIFY_NO_WARNINGS();
    }

    // The tab stores the cashier's choice first and sets the right pane's mode; the controller
    // changing the mode by itself moves no tab. A new phone layout starts on the ticket again.
    void phoneTabsFollowOnlyTheCashier()
    {
        // On a phone of this size the width is one below the limit of 700, so a single step of
        // resizing is enough to switch the layout further down.
        WorkspaceScreen screen(QSize(699, 500), POSRuntimePlatform::android);
        QVERIFY(screen.isReady());
        QTRY_VERIFY(screen.harness.shows("cashier-phone-workspace"));
        // The panel behind a tab that is not shown is not merely hidden, it has not been created.
        QVERIFY(!screen.harness.item("right-work-panel"));
        QVERIFY(screen.harness.shows("ticket-panel"));
        CashierController &cashier = screen.cashier();

        // Tab 0 is the ticket, tab 1 the menu and tab 2 the tables. The last two show the same
        // right panel in different modes, so a click on them has to change the controller's mode
        // as well.
        QVERIFY(screen.harness.click("cashier-phone-tab-2"));
        QTRY_VERIFY(screen.harness.shows("right-work-panel"));
        QCOMPARE(cashier.state().rightMode, CashierRightMode::tables);
        QVERIFY(screen.harness.click("cashier-phone-tab-1"));
        QTRY_COMPARE(cashier.state().rightMode, CashierRightMode::menu);

        // Now the mode says tables while the menu tab is still selected. The tab must stay, or an
        // action of the controller would move the page away under the cashier's finger.
        cashier.setRightMode(CashierRightMode::tables);
        QQuickItem *orderTab = screen.harness.item("cashier-phone-tab-1");
        QVERIFY(orderTab->property("selected").toBool());
        // Going to the ticket leaves the mode alone, because the ticket tab has no mode of the
        // right panel to set.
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
        // The menu tab was selected before the window grew, so finding the ticket tab selected
        // shows that the choice did not survive the wide layout.
        QVERIFY(screen.harness.item("cashier-phone-tab-0")->property("selected").toBool());
        POS_VERIFY_NO_WARNINGS();
    }

    void tabletKeepsTheWideLayout()
    {
        // At 650 a phone would get the tabs. The wide layout appears, so on this platform a window
        // of 650 by 900 is not taken for a phone.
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
        // An order id above 0 makes the panel use the ticket number as its label, by the rule
        // ticketLabel checks; without it the header would read as a new ticket.
        cashier.replaceState(cashier.state().copyWith(
            { .ticketNo = QStringLiteral("A-12"),
                .lines = QList<TicketLine> { dishLine("Noodles", 0, 2, true), dishLine("Tea", 0, 1, true) },
                .appendOrderId = 812 }));
        QTRY_VERIFY(screen.harness.item("ticket-line-Tea"));
        QVERIFY(screen.harness.item("ticket-line-Noodles"));
        // Searched for under the ticket panel, because the object name does not say which panel's
        // header it belongs to.
        QQuickItem *header = screen.harness.item(
            screen.harness.item("ticket-panel"), "cashier-panel-header-subtitle");
        QCOMPARE(header->property("text").toString(), QStringLiteral("A-12"));
        POS_VERIFY_NO_WARNINGS();
    }

    // The first column is the object name of the button to click, or "outside" for a tap beside
    // the dialog. Cancelling and tapping outside both answer with an empty optional, so a caller
    // need not tell them apart.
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
        // Started without waiting, because the task ends only once the dialog is answered, and
        // that answer comes from the clicks below.
        auto pending = startTask(showOrderContextResolutionDialog(harness.anchor(), "es"));
        QTRY_VERIFY(harness.isOpen("order-context-dialog"));
        QCOMPARE(harness.item("order-context-message")->property("text").toString(),
            posT("es", "ticket.order_context_body"));
        // The point lies close to the window's corner, away from the dialog in the middle.
        if (how == u"outside")
            harness.clickAt(QPointF(4, 4));
        else
            QVERIFY(harness.click(how));
        // The value is read only after the task is done; before that there is no answer to look
        // at.
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, answer);
        POS_VERIFY_NO_WARNINGS();
    }

    // Each row breaks one condition and leaves the others as they are. An order id of 0 stands for
    // no loaded order.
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
        // Awaited directly, since no question may appear in these cases. If one did, nobody would
        // answer it and this call would not come back with a result.
        QCOMPARE(await(continueCurrentTicket(harness.anchor(), &cashier)), false);
        QVERIFY(!harness.object("order-continuation-alert"));
        // Besides answering false, the refusal must leave the ticket as it was, including an
        // append mode that was already on.
        QCOMPARE(cashier.state().appendOrderId, orderId);
        QCOMPARE(cashier.state().appendModeActive, appending);
    }

    // An empty answer means that no question is expected. The last column is the order loaded at
    // the end: 2 is the one the test started with, 0 a new ticket, and 4 the order that took its
    // place while the question was open.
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
        // The paid order is served as well, and the unpaid one is only accepted.
        screen.load(tableOrder(2, paymentStatus == u"paid" ? "served" : "accepted", paymentStatus));
        QCOMPARE(cashier.state().appendOrderId, 2);

        // Not awaited yet: for a paid order the flow stops at its question until the clicks below
        // answer it.
        auto pending = startTask(continueCurrentTicket(screen.harness.anchor(), &cashier));
        if (!answer.isEmpty()) {
            QTRY_VERIFY(screen.harness.isOpen("order-continuation-alert"));
            QCOMPARE(screen.harness.item("order-continuation-alert-title")->property("text").toString(),
                posT(cashier.langCode(), "ticket.new_same_table"));
            if (answer == u"outside") {
                screen.harness.clickAt(QPointF(4, 4));
            } else if (answer == u"reload") {
                // Order 4 is loaded behind the open question, which was asked about order 2.
                // Confirming now must not start a new ticket, as the cashier agreed to something
                // that is no longer on the screen.
                screen.load(tableOrder(4, "served", "paid"));
                QVERIFY(screen.harness.click("order-continuation-alert-confirm"));
            } else {
                QVERIFY(screen.harness.click("order-continuation-alert-" + answer));
            }
        }
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, continued);
        QCOMPARE(cashier.state().appendOrderId, loadedAfter);
        // Append mode belongs to an order that stays loaded. Appending to order 2 gives true; a
        // new ticket continued with id 0 gives false, and so does each refusal.
        QCOMPARE(cashier.state().appendModeActive, continued && loadedAfter > 0);
        if (continued && loadedAfter == 0) {
            // The new ticket inherits the table and the dining party of the paid order, so the
            // guests stay together although the order id has gone.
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
        // The cashier still holds the unpaid record from the load, while the next read returns a
        // paid one. The order status stays the same, so the payment alone has to stop the flow.
        screen.serve(tableOrder(2, "accepted", "paid"));
        QCOMPARE(await(continueCurrentTicket(screen.harness.anchor(), &cashier)), false);
        QVERIFY(!screen.harness.object("order-continuation-alert"));
        QVERIFY(!cashier.state().appendModeActive);
        // No dialog is shown in this case; the reason reaches the cashier through the state's
        // submit error, in the language in use.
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
        // Awaited directly, because without unsent lines there is nothing to confirm.
        await(cancelCurrentAppend(screen.harness.anchor(), &cashier));
        QVERIFY(!screen.harness.object("order-continuation-alert"));
        QVERIFY(!cashier.state().appendModeActive);
        // Leaving append mode does not unload the order; the cashier is back to viewing it. The
        // second half of the test relies on this when it enters append mode again.
        QCOMPARE(cashier.state().appendOrderId, 2);

        cashier.memberAndBill().enterAppendMode();
        // The dish comes from the catalog of the loopback cloud, which the set-up waited for. The
        // next check makes sure that the line really counts as unsent, or no question would come.
        cashier.addItemWithConfiguration(cashier.state().items.value(0), {});
        QVERIFY(cashier.state().hasPendingLines());
        auto pending = startTask(finished(cancelCurrentAppend(screen.harness.anchor(), &cashier)));
        QTRY_VERIFY(screen.harness.isOpen("order-continuation-alert"));
        QVERIFY(screen.harness.click("order-continuation-alert-confirm"));
        QTRY_VERIFY(pending->done());
        QVERIFY(!cashier.state().appendModeActive);
        // After the cashier agrees, the unsent line has to go together with the mode. One left
        // behind would sit on an order that is only being viewed.
        QVERIFY(!cashier.state().hasPendingLines());
        POS_VERIFY_NO_WARNINGS();
    }

    // Unsent lines are discarded only after the cashier agrees; cancelling keeps them and the
    // loaded order.
    void leavingAppendModeAsksOnlyWithUnsentLines()
    {
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        // Set up by hand without a cloud: one unsent line on a loaded order in append mode is all
        // the question depends on.
        cashier.replaceState(cashier.state().copyWith({ .lines = QList<TicketLine> { pendingLine("Tea", 1) },
            .appendOrderId = 812,
            .appendModeActive = true }));
        // Kept for two uses: to show that cancelling changed nothing, and to set up the submitting
        // case from the same ticket.
        const CashierState before = cashier.state();
        auto pending = startTask(finished(cancelCurrentAppend(harness.anchor(), &cashier)));
        QTRY_VERIFY(harness.isOpen("order-continuation-alert"));
        // The alert shares its object names with the question about a new ticket. That one has a
        // title, this one has only a message.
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
        // The wait above lets the first alert go completely. Otherwise the check at the end could
        // find that one and take it for a new question.
        cashier.replaceState(before.copyWith({ .submitting = true }));
        await(cancelCurrentAppend(harness.anchor(), &cashier));
        QVERIFY(!harness.object("order-continuation-alert"));
        POS_VERIFY_NO_WARNINGS();
    }
    // The badge text is capped above 999 but the spoken text keeps the full number, so 1000 gives
    // "×999+" on the card and "×1000" to a screen reader. The last column is checked against a
    // second, local dish; a quantity on that dish must not show on the Tea card.
    void ticketQuantitiesOfADish_data()
    {
        QTest::addColumn<QList<TicketLine>>("lines");
        QTest::addColumn<bool>("loadedOrder");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("localAdded");
        QTest::newRow("a thousand pending, capped on the badge only")
            << QList<TicketLine> { dishLine("i1-1-1", 1, 1000, false) } << false << ""
            << "Selected ×999+" << "Tea, Selected ×1000" << 0;
        // Submitted lines count as existing and unsent ones as added. With an order loaded the
        // second badge says "Added", while on a new ticket the same quantity reads "Selected".
        QTest::newRow("submitted and pending, existing first")
            << QList<TicketLine> { dishLine("i1-1-1|a", 1, 2, true), dishLine("i1-1-1|b", 1, 1, false) }
            << true << "Existing ×2" << "Added ×1" << "Tea, Existing ×2, Added ×1" << 0;
        // The line's id comes from another place in the menu, but its menu item number is 1 as on
        // the card, and the number decides.
        QTest::newRow("the same dish listed in another category")
            << QList<TicketLine> { dishLine("i9-9-1", 1, 3, false) } << false << ""
            << "Selected ×3" << "Tea, Selected ×3" << 0;
        QTest::newRow("quantity 0 counts nowhere")
            << QList<TicketLine> { dishLine("i1-1-1", 1, 0, false) } << false << "" << "" << "Tea" << 0;
        // There is no menu item number here, so the key is the id up to the bar: "local-tea|opt=1"
        // counts its 2 for the dish "local-tea" whatever options were chosen.
        QTest::newRow("a local dish by its id before the options")
            << QList<TicketLine> { dishLine("local-tea|opt=1", 0, 2, false) } << false << ""
            << "" << "Tea" << 2;
    }

    // The badges and the accessibility label of the "Tea" card (menu item 1) in English.
    void ticketQuantitiesOfADish()
    {
        QFETCH(QList<TicketLine>, lines);
        QFETCH(bool, loadedOrder);
        QFETCH(QString, existing);
        QFETCH(QString, added);
        QFETCH(QString, spoken);
        CashierState state = CashierState::initial("en");
        state.lines = lines;
        state.appendOrderId = loadedOrder ? 812 : 0;
        const MenuItem tea = dish("i1-1-1", 1, "Tea");
        MenuCardContext context = menuCardContext(state, PosSessionState());
        // The quantities are a map by dish. A dish that is not on the ticket has no entry, and
        // value() then returns the default, which gives a card without badges.
        const MenuItemCardFacts card = menuItemCardFacts(
            tea, menuItemTicketQuantities(state).value(menuItemQuantityKey(tea)), context);
        QCOMPARE(card.existingText, existing);
        QCOMPARE(card.addedText, added);
        QCOMPARE(card.accessibleLabel, spoken);
        // The highlight follows what is being added now.
        QCOMPARE(card.highlighted, !added.isEmpty());
        QFETCH(int, localAdded);
        const MenuItem local = dish("local-tea", 0, "Tea");
        QCOMPARE(menuItemTicketQuantities(state).value(menuItemQuantityKey(local)).added, localAdded);
    }

    // The label starts at exactly 10, so 9.99 gives none. Decimals are kept only as far as they
    // say something: 12.50 is written 12.5 while 10.25 stays whole. The approximate mode adds a
    // plus sign after the number.
    void salesLabel_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("9.99") << 9.99 << "exact" << "";
        QTest::newRow("10") << 10.0 << "exact" << "10 sold in 30 days";
        QTest::newRow("12.50") << 12.50 << "exact" << "12.5 sold in 30 days";
        QTest::newRow("10.25") << 10.25 << "exact" << "10.25 sold in 30 days";
        QTest::newRow("approximate") << 12.50 << "approximate" << "12.5+ sold in 30 days";
    }

    void salesLabel()
    {
        QFETCH(double, quantity);
        QFETCH(QString, mode);
        QFETCH(QString, label);
        MenuItem item = dish("i1-1-1", 1, "Tea");
        item.salesProofQuantity = quantity;
        item.salesProofMode = mode;
        QCOMPARE(menuItemSalesLabel(item, "en"), label);
    }

    // An end time counts only for the business day mode; for a manual one it is ignored, and a
    // business day without an end reads like a manual one. Restoring needs the permission and a
    // ticket that is not being submitted, and the last two rows each take one of these away.
    void soldOutCard_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withEnd");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("canRestore");
        const QStringList voider { "order.void_item" };
        QTest::newRow("manual with an end time") << "manual" << true << voider << false
                                                 << "Until manually restored" << true;
        // The end is 22:30 in UTC. Madrid is one hour ahead on that day in March, before summer
        // time begins, so the card says 23:30 in the day, month, year order set on the session.
        QTest::newRow("business day with an end time")
            << "business_day" << true << voider << false << "Sold out until 14/03/2026 23:30" << true;
        QTest::newRow("no end time") << "business_day" << false << QStringList() << false
                                     << "Until manually restored" << false;
        QTest::newRow("submitting") << "manual" << false << voider << true
                                    << "Until manually restored" << false;
    }

    // A sold-out card says until when, never offers to add, and offers the restore only to staff
    // who may void items while nothing is being submitted.
    void soldOutCard()
    {
        QFETCH(QString, mode);
        QFETCH(bool, withEnd);
        QFETCH(QStringList, permissions);
        QFETCH(bool, submitting);
        QFETCH(QString, text);
        QFETCH(bool, canRestore);
        MenuItem item = dish("i1-1-1", 1, "Tea");
        item.soldOut = true;
        item.soldOutMode = mode;
        if (withEnd)
            item.soldOutUntil = QDateTime(QDate(2026, 3, 14), QTime(22, 30), Qt::UTC);
        PosSessionState session;
        session.timezone = QStringLiteral("Europe/Madrid");
        session.effectiveDateFormat = QStringLiteral("dd_mm_yyyy");
        session.permissions = permissions;
        CashierState state = CashierState::initial("en");
        state.submitting = submitting;
        // No quantities are passed, so the dish is not on the ticket and what is checked comes
        // from its sold-out fields, the session and the submitting flag.
        const MenuItemCardFacts card = menuItemCardFacts(item, {}, menuCardContext(state, session));
        QCOMPARE(card.soldOutText, text);
        QCOMPARE(card.canRestore, canRestore);
        QVERIFY(!card.canAdd);
        QCOMPARE(card.soldOutLabel, QStringLiteral("Sold out"));
    }

    // One more line on the ticket changes one row of the grid; another list of dishes resets it.
    void gridChangesOnlyTheRowsThatChanged()
    {
        MenuItemGridModel model;
        // Watches the model for as long as it lives and fails the test when the rows and the
        // signals announcing them do not agree.
        QAbstractItemModelTester tester(&model);
        CashierState state = menuState(CashierState::initial("en"));
        const MenuCardContext context = menuCardContext(state, PosSessionState());
        // Builds the cards as they should look for a given state. The context stays the same in
        // each call, so a difference between two lists comes from the quantities or from the
        // dishes shown.
        const auto cards = [&](const CashierState &from) {
            QList<MenuItemCardFacts> out;
            const auto quantities = menuItemTicketQuantities(from);
            for (const MenuItem &item : from.visibleItems())
                out.append(menuItemCardFacts(item, quantities.value(menuItemQuantityKey(item)), context));
            return out;
        };
        model.setCards(cards(state));
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The line is for menu item 2, the Noodles, which stand at row 1. That row alone may be
        // announced.
        state.lines = { dishLine("i1-1-2", 2, 1, false) };
        model.setCards(cards(state));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(1), MenuItemGridModel::AddedTextRole).toString(),
            QStringLiteral("Selected ×1"));
        // The same cards once more: the count staying at 1 shows that setting equal rows sends
        // nothing to the view.
        model.setCards(cards(state));
        QCOMPARE(changed.size(), 1);
        // The query matches Tea without regard to case and leaves one dish. The rows no longer
        // stand for the same dishes, so the model resets instead of reporting changed rows.
        state.menuSearchQuery = QStringLiteral("tea");
        model.setCards(cards(state));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 1);
    }

    // The area makes again only the cards whose quantities changed, and all of them when the
    // dishes shown change.
    void menuAreaFollowsTheTicket()
    {
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        // English is fixed because the badge texts are compared literally. A takeaway ticket takes
        // dishes without a table, unlike the dine-in ticket that menuState leaves.
        cashier.replaceState(menuState(cashier.state()).copyWith({ .langCode = QStringLiteral("en"),
            .orderType = QStringLiteral("takeaway") }));
        MenuAreaState area;
        area.setCashier(&cashier);
        // The same model object is followed to the end, so the checks also show that the area
        // updates its rows in place instead of handing out a new model.
        MenuItemGridModel &cards = *area.cards();
        QCOMPARE(cards.rowCount(), 2);
        QSignalSpy changed(&cards, &QAbstractItemModel::dataChanged);
        cashier.addItemWithConfiguration(cashier.state().items.at(0), {});
        // One signal for one added dish; the Noodles beside it keep their card and their empty
        // badge.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(cards.rows().at(0).addedText, QStringLiteral("Selected ×1"));
        QCOMPARE(cards.rows().at(1).addedText, QString());
        cashier.incrementLine(cashier.state().lines.at(0).id);
        QCOMPARE(cards.rows().at(0).addedText, QStringLiteral("Selected ×2"));
        // Written in capitals to show that the search ignores case.
        cashier.setSearchQuery(QStringLiteral("NOOD"));
        QCOMPARE(cards.rowCount(), 1);
        QCOMPARE(cards.rows().at(0).name, QStringLiteral("Noodles"));
        // A query of blanks only counts as no query, so both dishes return. Their cards are made
        // anew and must pick up the quantity already on the ticket, which the last check looks
        // for.
        cashier.setSearchQuery(QStringLiteral("   "));
        QCOMPARE(cards.rowCount(), 2);
        QCOMPARE(cards.rows().at(0).addedText, QStringLiteral("Selected ×2"));
    }

    // A card is at most 224 wide and the gap between cards is 12. At 225 one card would be too
    // wide, so there are two of (225 - 12) / 2 = 106.5 each. At 460 two cards of exactly 224 fit,
    // and at 686 there are three of about 220.7.
    void gridColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("one card") << 224.0 << 1;
        QTest::newRow("just over one card") << 225.0 << 2;
        QTest::newRow("two cards and the gap") << 460.0 << 2;
        QTest::newRow("wide panel") << 686.0 << 3;
    }

    void gridColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(MenuAreaState::columnsFor(width), columns);
        // Checks the table itself against the limit: the width without the gaps, shared among the
        // columns, must not exceed one card's greatest width.
        QVERIFY((width - (columns - 1) * 12) / columns <= 224);
    }

    // The status decides on the catalog notice: while loading or after an error no catalog is
    // shown for the notice to refer to. The last row shows that the pane does not matter.
    void refreshNotices_data()
    {
        QTest::addColumn<CatalogStatus>("status");
        QTest::addColumn<CashierRightMode>("mode");
        QTest::addColumn<bool>("catalogNotice");
        QTest::newRow("ready") << CatalogStatus::ready << CashierRightMode::menu << true;
        QTest::newRow("loading") << CatalogStatus::loading << CashierRightMode::menu << false;
        QTest::newRow("error") << CatalogStatus::error << CashierRightMode::menu << false;
        QTest::newRow("tables pane") << CatalogStatus::ready << CashierRightMode::tables << true;
    }

    // The catalog notice only while a catalog is shown; the table notice in either pane.
    void refreshNotices()
    {
        QFETCH(CatalogStatus, status);
        QFETCH(CashierRightMode, mode);
        QFETCH(bool, catalogNotice);
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        // Both errors are set in each row, so a missing catalog notice can only come from the
        // status and not from an empty text.
        cashier.replaceState(cashier.state().copyWith({ .rightMode = mode,
            .catalogStatus = status,
            .catalogError = QStringLiteral("Sync failed"),
            .tableRefreshError = QStringLiteral("Tables failed") }));
        RightWorkPanelState panel;
        panel.setCashier(&cashier);
        QCOMPARE(panel.catalogNotice(), catalogNotice ? QStringLiteral("Sync failed") : QString());
        QCOMPARE(panel.tableNotice(), QStringLiteral("Tables failed"));
    }

    // Each pane keeps its own query; a query cleared by the controller empties the field.
    void searchFieldFollowsThePaneQuery()
    {
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        ContextSearchFieldState field;
        field.setCashier(&cashier);
        QCOMPARE(field.fieldKey(), QStringLiteral("pos-search-menu"));
        // Typing goes through the buffer into the query of the pane in front. The blank at the end
        // is kept, because trimming it while the cashier types would swallow the space between two
        // words.
        field.buffer()->setText(QStringLiteral("noo "));
        QCOMPARE(cashier.state().menuSearchQuery, QStringLiteral("noo "));
        QVERIFY(field.showsClear());

        // Changing the pane swaps the text in the same buffer. If that swap were written back as
        // typing, it would clear the menu's query, which the checks below rule out.
        cashier.setRightMode(CashierRightMode::tables);
        QCOMPARE(field.fieldKey(), QStringLiteral("pos-search-tables"));
        QCOMPARE(field.buffer()->text(), QString());
        QVERIFY(!field.showsClear());
        field.buffer()->setText(QStringLiteral("H2"));
        QCOMPARE(cashier.state().tableSearchQuery, QStringLiteral("H2"));
        QCOMPARE(cashier.state().menuSearchQuery, QStringLiteral("noo "));

        cashier.setRightMode(CashierRightMode::menu);
        QCOMPARE(field.buffer()->text(), QStringLiteral("noo "));
        // The change comes from the controller this time, not from the field. It concerns the menu
        // in front, so the query of the tables pane has to survive it.
        cashier.setSearchQuery(QString());
        QCOMPARE(field.buffer()->text(), QString());
        QVERIFY(!field.showsClear());
        QCOMPARE(cashier.state().tableSearchQuery, QStringLiteral("H2"));
    }

    // The rows pair a panel with a change it shows or does not show: a new line matters to the
    // ticket but not to the right panel, and the tables pane matters to the right panel but not to
    // the submit bar. A change of language reaches each panel it is tried on.
    void panelsAnnounceOnlyWhatTheyShowChanged_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("announced");
        QTest::newRow("right panel, a line") << "right" << "line" << false;
        QTest::newRow("right panel, tables pane") << "right" << "tables" << true;
        QTest::newRow("right panel, language") << "right" << "language" << true;
        QTest::newRow("action bar, a search") << "actions" << "search" << false;
        QTest::newRow("action bar, first line") << "actions" << "line" << true;
        QTest::newRow("submit bar, tables pane") << "submit" << "tables" << false;
        QTest::newRow("submit bar, language") << "submit" << "language" << true;
        QTest::newRow("ticket panel, tables pane") << "ticket" << "tables" << false;
        QTest::newRow("ticket panel, a line") << "ticket" << "line" << true;
        QTest::newRow("ticket panel, language") << "ticket" << "language" << true;
    }

    // A panel tells its view of a new record only when a value it shows differs, and then once.
    void panelsAnnounceOnlyWhatTheyShowChanged()
    {
        QFETCH(QString, panel);
        QFETCH(QString, change);
        QFETCH(bool, announced);
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        // The catalog, the language and the order type are in place before the view is made, so
        // the later change is the only difference it can see.
        cashier.replaceState(menuState(cashier.state()).copyWith({ .langCode = QStringLiteral("en"),
            .orderType = QStringLiteral("takeaway") }));
        std::unique_ptr<CashierViewState> view;
        if (panel == u"right")
            view = std::make_unique<RightWorkPanelState>();
        else if (panel == u"actions")
            view = std::make_unique<TicketActionBarState>();
        else if (panel == u"submit")
            view = std::make_unique<SubmitOrderBarState>();
        else
            view = std::make_unique<TicketPanelState>();
        view->setCashier(&cashier);
        // Reads each property that announces itself through viewChanged. It goes through the
        // meta-object of the actual class, so a property added to a panel is covered without a
        // change here.
        const auto shown = [&view] {
            QVariantList values;
            const QMetaObject *meta = view->metaObject();
            const int notify = meta->indexOfSignal("viewChanged()");
            for (int i = 0; i < meta->propertyCount(); ++i) {
                if (meta->property(i).notifySignalIndex() == notify)
                    values.append(meta->property(i).read(view.get()));
            }
            return values;
        };
        const QVariantList before = shown();
        // Without this an empty list would equal itself afterwards, and the rows that expect no
        // change would pass without having looked at anything.
        QVERIFY(!before.isEmpty());
        QSignalSpy changed(view.get(), &CashierViewState::viewChanged);
        if (change == u"line")
            cashier.addItemWithConfiguration(cashier.state().items.at(0), {});
        else if (change == u"tables")
            cashier.setRightMode(CashierRightMode::tables);
        else if (change == u"search")
            cashier.setSearchQuery(QStringLiteral("tea"));
        else
            cashier.replaceState(cashier.state().copyWith({ .langCode = QStringLiteral("zh-CN") }));
        // Tested in both directions: a signal must come with a changed value, and a value that
        // changed without a signal fails the next line. Exactly one signal is expected even when
        // several values change together.
        QCOMPARE(changed.size(), announced ? 1 : 0);
        QCOMPARE(shown() != before, announced);
    }

    // The ticket's rows and amount column follow every record, announced or not, and a new font
    // measures the column again.
    void ticketPanelFollowsRecordsItDoesNotAnnounce()
    {
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        cashier.replaceState(menuState(cashier.state()).copyWith({ .langCode = QStringLiteral("en"),
            .orderType = QStringLiteral("takeaway") }));
        // The plain dish is added twice and ends up as a single row, so the ticket joins equal
        // unsent dishes into one line.
        cashier.addItemWithConfiguration(cashier.state().items.at(0), {});
        cashier.addItemWithConfiguration(cashier.state().items.at(0), {});
        TicketPanelState panel;
        panel.setCashier(&cashier);
        QCOMPARE(panel.lines()->rowCount(), 1);
        QSignalSpy changed(&panel, &CashierViewState::viewChanged);
        const QString lineId = cashier.state().lines.at(0).id;
        // Selecting touches the row itself, so it shows whether the line model follows the new
        // record.
        cashier.selectLine(lineId);
        QVERIFY(panel.lines()->rows().at(0).selected);

        // Taken with the first font, as the measure to compare against. The lines stay the same
        // from here on, so only the font can widen the column.
        const qreal narrow = panel.amountWidth();
        QFont large = panel.font();
        large.setPixelSize(40);
        panel.setFont(large);
        QVERIFY(panel.amountWidth() > narrow);
        // The width must equal a fresh measurement of the current ticket with the new font, so a
        // width remembered from the old font would fail.
        QCOMPARE(panel.amountWidth(), TicketAmountColumn::measure(cashier.state(), large));
        // The count is not fixed, as it does not matter how many of the steps above announced
        // something. It only has to stay still when the mode of the other panel changes.
        const int announcements = changed.size();
        QVERIFY(announcements > 0);
        cashier.setRightMode(CashierRightMode::tables);
        QCOMPARE(changed.size(), announcements);
    }

    // The limit belongs to the wide side: 620 is wide and 619 is compact.
    void panelHeaderByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("620") << 620 << true;
        QTest::newRow("619") << 619 << false;
    }

    // From 620 the wide header with the mode switch; below it the compact strip without.
    void panelHeaderByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        // The window is wider than the panel in both rows, so it is the panel's own width that
        // picks the header.
        PosQmlHarness harness(QSize(900, 700),
            QStringLiteral("RightWorkPanel { width: %1; height: 600; cashier: Cashier }").arg(width));
        QTRY_VERIFY(harness.item("right-work-panel"));
        QCOMPARE(harness.shows("right-work-panel-header"), wide);
        QCOMPARE(harness.shows("right-mode-switch"), wide);
        QCOMPARE(harness.shows("right-work-panel-compact-header"), !wide);
        // The search field has to be there in both forms, since the compact strip drops the mode
        // switch but not the search.
        QTRY_VERIFY(harness.shows("pos-search-menu"));
        POS_VERIFY_NO_WARNINGS();
    }

    // An order being viewed never takes a dish: the cashier is told how to go on, with the
    // action only when the staff member may continue.
    void tapOnAViewedOrderAddsNothing_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("action");
        QTest::newRow("may add items") << QStringList { "order.add_items" } << true;
        QTest::newRow("may not") << QStringList() << false;
    }

    void tapOnAViewedOrderAddsNothing()
    {
        QFETCH(QStringList, permissions);
        QFETCH(bool, action);
        PosQmlHarness harness;
        // Gives the session its permissions directly, without signing in. The override has to come
        // before the cashier is read, which would otherwise start from another session state.
        harness.scope().override(posSessionStateProvider, [permissions](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = PosSessionPhase::authenticated;
            state->permissions = permissions;
            return state;
        });
        CashierController &cashier = settledCashier(harness);
        // An accepted, unpaid order is loaded, but append mode is not switched on, so the ticket
        // is only being viewed. Tea is already on it, and a tap that wrongly added one more would
        // change the compared lines.
        cashier.replaceState(menuState(cashier.state()).copyWith({
            .lines = QList<TicketLine> { dishLine("i1-1-1|s", 1, 1, true) },
            .langCode = QStringLiteral("en"),
            .appendOrderId = 812,
            .loadedOrderStatus = QStringLiteral("accepted"),
            .loadedOrderPaymentStatus = QStringLiteral("unpaid") }));
        const CashierState before = cashier.state();
        // The flow shows a notice and does not wait for the cashier, so it can be awaited
        // directly.
        await(handleMenuItemTap(harness.anchor(), &cashier, before, before.items.at(0)));
        QCOMPARE(cashier.state().lines, before.lines);
        QTRY_VERIFY(harness.object("menu-existing-ticket-notice"));
        QCOMPARE(harness.shows("pos-snack-bar-action"), action);
        POS_VERIFY_NO_WARNINGS();
    }

    // No line is added in any row, not even the confirmed one: that dish is remembered with its
    // configuration until a table has been chosen. An empty second column means that the flow ends
    // at the first question.
    void tapOnADineInTicketWithoutATable_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("configure");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("waitsForTable");
        QTest::newRow("table, then configured") << "order-context-select-table" << "item-spec-confirm" << 0 << true;
        QTest::newRow("question dismissed") << "outside" << "" << 0 << false;
        QTest::newRow("configuration cancelled") << "order-context-select-table" << "item-spec-cancel" << 0 << false;
    }

    // The table question comes first, then the configuration; cancelling either adds nothing.
    void tapOnADineInTicketWithoutATable()
    {
        QFETCH(QString, answer);
        QFETCH(QString, configure);
        QFETCH(int, lines);
        QFETCH(bool, waitsForTable);
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        cashier.replaceState(menuState(cashier.state()));
        // Makes sure the test starts from the case it is about; with a table already chosen the
        // first dialog would not appear.
        QVERIFY(cashier.state().needsTable());
        const CashierState before = cashier.state();
        // Uses the second dish, the Noodles, because their size has to be chosen and so the
        // configuration dialog comes into play.
        auto pending = startTask(finished(
            handleMenuItemTap(harness.anchor(), &cashier, before, before.items.at(1))));
        QTRY_VERIFY(harness.isOpen("order-context-dialog"));
        // Only one question at a time: the configuration may not open until the table question is
        // answered.
        QVERIFY(!harness.object("item-spec-dialog"));
        if (answer == u"outside")
            harness.clickAt(QPointF(4, 4));
        else
            QVERIFY(harness.click(answer));
        if (!configure.isEmpty()) {
            QTRY_VERIFY(harness.isOpen("item-spec-dialog"));
            QVERIFY(harness.click(configure));
        }
        QTRY_VERIFY(pending->done());
        QCOMPARE(cashier.state().lines.size(), lines);
        // The dish is remembered only when both dialogs were confirmed. Cancelling the
        // configuration after choosing the table must leave no intent behind, or the dish would
        // turn up later on its own.
        QCOMPARE(cashier.state().pendingMenuItemIntent.has_value(), waitsForTable);
        if (waitsForTable) {
            // The tables pane comes to the front, so the cashier can pick the table the remembered
            // dish is waiting for.
            QCOMPARE(cashier.state().rightMode, CashierRightMode::tables);
            QCOMPARE(cashier.state().pendingMenuItemIntent->menuItemId, QStringLiteral("i1-1-2"));
        }
        POS_VERIFY_NO_WARNINGS();
    }
};

// Supplies main with the application object and runs the slots. The class with Q_OBJECT is
// declared in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestCashierWorkspace)
#include "tst_cashier_workspace.moc"
