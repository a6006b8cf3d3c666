// The cashier's working day through the real root application: take dine-in and takeaway orders
// at the demo restaurant, add to a table's order, void a line with the manager's approval, handle
// the orders that wait, and come back after a lost answer and a restart. With QUORVALE_E2E_TIMES
// set it prints how long the sign-in took to the menu on screen and each submit to its notice.
#include "e2e_device.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_benefits.h"
#include "demo/demo_cashier.h"
#include "demo/demo_members.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using namespace quorvale::test::e2e;

namespace {

const QString createRoute = QStringLiteral("/v2/pos/orders");
const QString adjustRoute = QStringLiteral("/v2/pos/orders/*/item-adjustments");
const QString redeemRoute = QStringLiteral("/v2/pos/member-coupons/*/redeem");
const QString snapshotRoute = QStringLiteral("/v2/pos/restaurants/*/catalog-snapshot");
const QString menusRoute = QStringLiteral("/v2/pos/restaurants/*/menus");
const QString tablesRoute = QStringLiteral("/v2/pos/restaurants/*/tables");
constexpr qint64 harbour = DemoRestaurant::harbourRestaurantId;

// Dishes of the demo menu, by the key of their card.
const QString americano = QStringLiteral("i1-30-3002");
const QString noodles = QStringLiteral("i1-10-1001");
const QString lunchSet = QStringLiteral("i1-40-4001");
const QString pasta = QStringLiteral("i1-10-2004");

// Elapsed times go to the log only when asked for; nothing asserts them.
void report(const char *what, const QElapsedTimer &timer)
{
    if (qEnvironmentVariableIsSet("QUORVALE_E2E_TIMES"))
        qInfo("%s: %lld ms", what, timer.elapsed());
}

QJsonObject itemNamed(const QJsonObject &order, const QString &name)
{
    for (const QJsonValue &item : order.value("items").toArray()) {
        if (item["name"].toString() == name && item["parent_order_item_id"].toInteger() == 0)
            return item.toObject();
    }
    return {};
}

QStringList namesOf(const QJsonArray &options)
{
    QStringList out;
    for (const QJsonValue &option : options)
        out.append(QStringLiteral("%1x %2")
                       .arg(option["quantity"].toInteger())
                       .arg(option["option_name"].toString()));
    return out;
}

} // namespace

class TestWorkspaceEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInShowsTheMenuAndTables();
    void dineInOrderToATableOfTheTerrace();
    void lostCreateAnswerMakesOneOrder();
    void takeawayWithAMemberCoupon();
    void addItemsToATablesOrder();
    void voidWithTheManagersApproval();
    void openOrdersThatWait();
    void lostSubmitAnswerAndARestart();

private:
    // Dialogs are popups, not items: open once their opening transition is over.
    bool waitOpen(const QString &dialog);
    bool tapItem(QQuickItem *target);
    // Taps a control of an open dialog (dialogs share the names of their header's controls).
    bool tapInDialog(const QString &dialog, const QString &name);
    // Turns the wheel over a list until the named control shows whole inside it.
    bool scrollIntoList(const QString &list, const QString &name);
    // Taps a named control inside a named container (the steppers of an option, say).
    bool tapWithin(const QString &container, const QString &name);
    // Text fields take their words in the system's text input.
    void typeText(const QByteArray &text);
    void searchMenu(const QByteArray &text);
    void addDish(const QString &card);
    void chooseTableOfArea(int areaChip, qint64 tableId);
    void submitAndWaitFor(const QString &orderLabel);
    // Opens the shift when the submit asks for one, then taps submit again (and restarts the
    // clock of that submit).
    void openShiftIfAsked(QElapsedTimer &sinceSubmit);
    // The notices the service raised on signing in stand on a shelf over the right of the
    // workspace: they are put off to reach the tables behind them.
    void putNoticesAside();
    // Later notices (of the orders this journey handles) come back to the shelf.
    void clearShelf();
    CashierController &cashier() { return m_device->scope().read(cashierControllerProvider); }
    QJsonObject demoOrder(qint64 id) const { return m_backoffice->order(id); }

    QTemporaryDir m_home;
    std::unique_ptr<FakePrinter> m_printer;
    std::unique_ptr<FakeCloud> m_cloud;
    std::unique_ptr<DemoRestaurant> m_restaurant;
    DemoCashier *m_room = nullptr;
    DemoBackoffice *m_backoffice = nullptr;
    std::unique_ptr<Device> m_device;
};

void TestWorkspaceEndToEnd::initTestCase()
{
    QVERIFY(m_home.isValid());
    useAsDeviceHome(m_home.path());
    m_printer = std::make_unique<FakePrinter>();
    QVERIFY(m_printer->listen());
    m_cloud = std::make_unique<FakeCloud>();
    QVERIFY(m_cloud->listen());
    m_restaurant = std::make_unique<DemoRestaurant>(*m_cloud, m_printer->port());
    m_room = m_restaurant->findChild<DemoCashier *>();
    m_backoffice = m_restaurant->findChild<DemoBackoffice *>();
    QVERIFY(m_room && m_backoffice);
    if (qEnvironmentVariableIsSet("QUORVALE_E2E_LOG"))
        connect(m_restaurant.get(), &DemoRestaurant::logLine, this,
                [](const QString &line) { qInfo().noquote() << line; });
    m_device = std::make_unique<Device>(m_cloud->baseUrl());
    QVERIFY(m_device->start());
    // A counter terminal's landscape screen, wide enough for the ticket beside the menu.
    m_device->window()->resize(1280, 800);
    pairWithCode(*m_device);
    // The journey reads the English texts.
    await(cashier().setLanguage(QStringLiteral("en")));
    QCOMPARE(cashier().langCode(), QStringLiteral("en"));
}

void TestWorkspaceEndToEnd::cleanupTestCase()
{
    m_device.reset();
    m_restaurant.reset();
    m_cloud.reset();
    m_printer.reset();
}

bool TestWorkspaceEndToEnd::waitOpen(const QString &dialog)
{
    return QTest::qWaitFor(
        [&] {
            const QObject *found = m_device->object(dialog);
            return found && found->property("opened").toBool();
        },
        screenTimeoutMs);
}

bool TestWorkspaceEndToEnd::tapInDialog(const QString &dialog, const QString &name)
{
    if (!waitOpen(dialog))
        return false;
    auto *content = m_device->object(dialog)->property("contentItem").value<QQuickItem *>();
    return content && tapItem(QuickWindowDriver::item(content->parentItem(), name));
}

bool TestWorkspaceEndToEnd::scrollIntoList(const QString &list, const QString &name)
{
    QQuickItem *view = m_device->item(list);
    if (!view || !m_device->waitFor(name))
        return false;
    QQuickItem *target = m_device->item(name);
    const QRectF shown = view->mapRectToScene(view->boundingRect());
    for (int turn = 0; turn < 40; ++turn) {
        const QRectF at = target->mapRectToScene(target->boundingRect());
        if (shown.contains(at))
            return true;
        const QPointF over = shown.center();
        const QPoint delta(0, at.bottom() > shown.bottom() ? -120 : 120);
        QWheelEvent wheel(over, m_device->window()->mapToGlobal(over), QPoint(), delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_device->window(), &wheel);
        QTest::qWait(20);
    }
    return false;
}

bool TestWorkspaceEndToEnd::tapItem(QQuickItem *target)
{
    if (!target || !QTest::qWaitFor([&] { return m_device->isSettled(target); }, screenTimeoutMs))
        return false;
    m_device->clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    return true;
}

bool TestWorkspaceEndToEnd::tapWithin(const QString &container, const QString &name)
{
    if (!m_device->waitFor(container))
        return false;
    return tapItem(QuickWindowDriver::item(m_device->item(container), name));
}

void TestWorkspaceEndToEnd::typeText(const QByteArray &text)
{
    const QString dialog = QStringLiteral("pos-system-text-input-dialog");
    QVERIFY(waitOpen(dialog));
    QTRY_VERIFY(m_device->item(QStringLiteral("pos-system-text-input-field"))->hasActiveFocus());
    // The words replace what the field held.
    m_device->key(Qt::Key_A, Qt::ControlModifier);
    m_device->type(text);
    m_device->key(Qt::Key_Return);
    QVERIFY(m_device->waitGone(dialog));
}

void TestWorkspaceEndToEnd::searchMenu(const QByteArray &text)
{
    QVERIFY(m_device->tap(QStringLiteral("pos-search-menu")));
    typeText(text);
}

void TestWorkspaceEndToEnd::addDish(const QString &card)
{
    QVERIFY2(m_device->tap(QStringLiteral("menu-item-add-") + card), qPrintable(card));
}

void TestWorkspaceEndToEnd::chooseTableOfArea(int areaChip, qint64 tableId)
{
    QVERIFY(m_device->tap(QStringLiteral("cashier-table-area-%1").arg(areaChip)));
    QVERIFY(m_device->tap(QStringLiteral("table-card-%1").arg(tableId)));
}

void TestWorkspaceEndToEnd::openShiftIfAsked(QElapsedTimer &sinceSubmit)
{
    // The demo restaurant starts the day without a shift: the first submit asks for one.
    if (m_backoffice->openShift(harbour))
        return;
    QVERIFY(waitOpen(QStringLiteral("open-shift-required-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(waitOpen(QStringLiteral("shift-reconciliation-dialog")));
    // The count starts at the float of the last close, which the drawer holds.
    QVERIFY(m_device->tap(QStringLiteral("review-shift-reconciliation")));
    QVERIFY(waitOpen(QStringLiteral("shift-amount-confirmation-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("confirm-shift-reconciliation")));
    QVERIFY(m_device->waitGone(QStringLiteral("shift-reconciliation-dialog")));
    QTRY_VERIFY_WITH_TIMEOUT(m_backoffice->openShift(harbour).has_value(), screenTimeoutMs);
    sinceSubmit.start();
    QVERIFY(m_device->tap(QStringLiteral("ticket-submit-order")));
}

void TestWorkspaceEndToEnd::putNoticesAside()
{
    // Every event the service holds for the terminal has come in, and the recovery pass has
    // raised a notice for each of the three bank transfers that wait for a decision.
    DemoRealtime *events = m_restaurant->findChild<DemoRealtime *>();
    QVERIFY(events);
    const QList<QJsonObject> waiting
        = events->service().events(QString::number(DemoRestaurant::pairedTerminalId));
    QVERIFY(!waiting.isEmpty());
    PosRealtimeController &link = m_device->realtime();
    QTRY_COMPARE_WITH_TIMEOUT(link.state().lastEventId,
                              waiting.last().value("event_id").toInteger(), screenTimeoutMs);
    const auto transfers = [&link] {
        return std::count_if(link.state().notices.cbegin(), link.state().notices.cend(),
                             [](const PosRealtimeNotice &notice) {
                                 return notice.eventType
                                     == u"payment.manual_transfer.proof_submitted";
                             });
    };
    QTRY_COMPARE_WITH_TIMEOUT(transfers(), 3, screenTimeoutMs);
    clearShelf();
}

void TestWorkspaceEndToEnd::clearShelf()
{
    const QString shelf = QStringLiteral("realtime-notice-shelf");
    if (!m_device->offers(shelf))
        return;
    QVERIFY(m_device->tap(shelf + QStringLiteral("-snooze-all")));
    QTRY_VERIFY(!m_device->offers(shelf));
}

void TestWorkspaceEndToEnd::submitAndWaitFor(const QString &orderLabel)
{
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_device->tap(QStringLiteral("ticket-submit-order")));
    openShiftIfAsked(timer);
    if (QTest::currentTestFailed())
        return;
    const QString notice
        = posT(QStringLiteral("en"), QStringLiteral("ticket.submitted_notice"))
              .replace(QLatin1String("{order}"), orderLabel);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_device->item(QStringLiteral("ticket-submitted-notice"))->property("text").toString(),
        notice, screenTimeoutMs);
    report("submit tap to the submitted notice", timer);
}

// 1. The cashier signs in with her PIN: the workspace shows the demo menu and the tables, each
// read once.
void TestWorkspaceEndToEnd::signInShowsTheMenuAndTables()
{
    m_cloud->clearRequests();
    signInWithPin(*m_device, DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin);
    // From the tap on the sign-in button, which is the last thing the gesture does.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_device->waitFor(QStringLiteral("menu-item-card-") + noodles));
    report("sign-in to the workspace with the demo menu", timer);
    QVERIFY(m_device->offers(QStringLiteral("cashier-workspace")));
    m_device->snapshot(QStringLiteral("workspace"));
    QCOMPARE(m_cloud->requests("GET", snapshotRoute).size(), 1);
    QCOMPARE(m_cloud->requests("GET", menusRoute).size(), 1);
    QCOMPARE(m_cloud->requests("GET", tablesRoute).size(), 1);
    putNoticesAside();

    QVERIFY(m_device->tap(QStringLiteral("right-mode-tables")));
    QVERIFY(m_device->waitFor(QStringLiteral("table-card-%1").arg(DemoCashier::busyTableId)));
    QVERIFY(m_device->offers(QStringLiteral("table-card-%1").arg(DemoCashier::freeTableId)));
    QVERIFY(m_device->tap(QStringLiteral("right-mode-menu")));
    QVERIFY(m_device->waitFor(QStringLiteral("menu-item-card-") + noodles));
    // The orders that came in since are on the board; the menu was not read again.
    QCOMPARE(m_cloud->requests("GET", snapshotRoute).size(), 1);
    QCOMPARE(m_cloud->requests("GET", menusRoute).size(), 1);
}

// 2. A dine-in ticket: a plain dish, a dish with a quantity option and a set whose component has
// an option, taken as takeaway and turned to dine-in; the table is a free one of the terrace.
void TestWorkspaceEndToEnd::dineInOrderToATableOfTheTerrace()
{
    QVERIFY(m_device->tap(QStringLiteral("ticket-order-type-chip")));
    QTRY_COMPARE(cashier().state().orderType, QStringLiteral("takeaway"));
    addDish(americano);
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().lines.size(), 1, screenTimeoutMs);

    // Cards are built as they scroll into view: search narrows the grid first.
    searchMenu("noodles");
    addDish(noodles);
    QVERIFY(waitOpen(QStringLiteral("item-spec-dialog")));
    // A spoon of chili is chosen like any option, a second one on its stepper.
    QVERIFY(m_device->tap(QStringLiteral("item-spec-option-13-131")));
    QVERIFY(tapWithin(QStringLiteral("item-spec-option-13-131"), QStringLiteral("plus")));
    QVERIFY(m_device->tap(QStringLiteral("item-spec-confirm")));
    QVERIFY(m_device->waitGone(QStringLiteral("item-spec-dialog")));

    searchMenu("lunch");
    addDish(lunchSet);
    QVERIFY(waitOpen(QStringLiteral("item-spec-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("item-spec-component-option-411-21-212")));
    QVERIFY(m_device->tap(QStringLiteral("item-spec-confirm")));
    QVERIFY(m_device->waitGone(QStringLiteral("item-spec-dialog")));
    QTRY_COMPARE(cashier().state().lines.size(), 3);

    // Dine-in after all: the ticket keeps its dishes and needs a table.
    QVERIFY(m_device->tap(QStringLiteral("ticket-order-type-chip")));
    QTRY_COMPARE(cashier().state().orderType, QStringLiteral("dine_in"));
    QVERIFY(m_device->waitFor(QStringLiteral("ticket-table-required-banner")));
    QCOMPARE(m_device->item(QStringLiteral("ticket-submit-bar"))
                 ->property("facts").toMap().value("buttonLabel").toString(),
             QStringLiteral("Choose table or takeaway"));
    QVERIFY(m_device->tap(QStringLiteral("ticket-submit-order")));
    QVERIFY(m_device->tap(QStringLiteral("order-context-select-table")));
    QVERIFY(m_device->waitGone(QStringLiteral("order-context-dialog")));
    QVERIFY(m_device->waitFor(QStringLiteral("order-context-table-banner")));
    m_device->snapshot(QStringLiteral("choose-table"));
    chooseTableOfArea(2, DemoCashier::freeTerraceTableId);
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().selectedTableId,
                              DemoCashier::freeTerraceTableId, screenTimeoutMs);
    QCOMPARE(cashier().state().lines.size(), 3);
    QVERIFY(m_device->tap(QStringLiteral("ticket-guest-plus")));
    QVERIFY(m_device->tap(QStringLiteral("ticket-guest-plus")));

    submitAndWaitFor(QStringLiteral("D06"));
    m_device->snapshot(QStringLiteral("dine-in-submitted"));

    QCOMPARE(m_room->createdOrderIds().size(), 1);
    QCOMPARE(m_cloud->requests("POST", createRoute).size(), 1);
    const QJsonObject order = demoOrder(m_room->createdOrderIds().first());
    QCOMPARE(order.value("order_type").toString(), QStringLiteral("dine_in"));
    QCOMPARE(order.value("table_id").toInteger(), DemoCashier::freeTerraceTableId);
    QCOMPARE(order.value("guest_count").toInteger(), 3);
    QCOMPARE(m_room->tableOfSession(order.value("table_session_id").toInteger()),
             DemoCashier::freeTerraceTableId);
    QCOMPARE(itemNamed(order, QStringLiteral("Americano")).value("quantity").toInteger(), 1);
    const QJsonObject soup = itemNamed(order, QStringLiteral("Tomato beef noodles"));
    QCOMPARE(namesOf(soup.value("options").toArray()),
             (QStringList{QStringLiteral("1x Regular"), QStringLiteral("2x Chili spoon")}));
    const QJsonObject set = itemNamed(order, QStringLiteral("Lunch set for two"));
    QVERIFY(!set.isEmpty());
    QStringList components;
    for (const QJsonValue &item : order.value("items").toArray()) {
        if (item["parent_order_item_id"].toInteger() == set.value("id").toInteger())
            components.append(item["name"].toString() + QLatin1Char(' ')
                              + namesOf(item["options"].toArray()).join(QLatin1Char(',')));
    }
    QVERIFY2(components.contains(QStringLiteral("Signature beef rice 1x Large")),
             qPrintable(components.join(QLatin1String("; "))));
}

// 3. The answer to the create is lost: the terminal asks once more under the same key, and the
// service keeps one order.
void TestWorkspaceEndToEnd::lostCreateAnswerMakesOneOrder()
{
    const qsizetype created = m_room->createdOrderIds().size();
    const qsizetype sent = m_cloud->requests("POST", createRoute).size();
    m_cloud->dropAnswers("POST", createRoute, 1);
    searchMenu("pasta");
    addDish(pasta);
    QVERIFY(m_device->tap(QStringLiteral("order-context-select-table")));
    QVERIFY(m_device->waitGone(QStringLiteral("order-context-dialog")));
    chooseTableOfArea(1, DemoCashier::freeTableId);
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().lines.size(), 1, screenTimeoutMs);
    submitAndWaitFor(QStringLiteral("D07"));

    QCOMPARE(m_room->createdOrderIds().size(), created + 1);
    const QList<RecordedRequest> creates = m_cloud->requests("POST", createRoute).mid(sent);
    QVERIFY(creates.size() >= 2);
    const QByteArray key = creates.first().header("Idempotency-Key");
    QVERIFY(!key.isEmpty());
    for (const RecordedRequest &create : creates)
        QCOMPARE(create.header("Idempotency-Key"), key);
    const QJsonObject order = demoOrder(m_room->createdOrderIds().last());
    QCOMPARE(order.value("table_id").toInteger(), DemoCashier::freeTableId);
    QCOMPARE(itemNamed(order, QStringLiteral("Black pepper beef pasta")).value("quantity").toInteger(),
             1);
}

// 4. A takeaway ticket for a member who brings a coupon: the ticket shows the coupon and the
// discount the service previewed, and the coupon is redeemed on the new order.
void TestWorkspaceEndToEnd::takeawayWithAMemberCoupon()
{
    addDish(pasta);
    QVERIFY(m_device->tap(QStringLiteral("order-context-takeaway")));
    QVERIFY(m_device->waitGone(QStringLiteral("order-context-dialog")));
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().lines.size(), 1, screenTimeoutMs);
    addDish(pasta);
    QTRY_COMPARE(cashier().state().lines.first().quantity, 2);

    QVERIFY(m_device->tap(QStringLiteral("ticket-action-member")));
    QVERIFY(waitOpen(QStringLiteral("member-lookup-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("member-lookup-search")));
    typeText("Lena");
    QVERIFY(m_device->tap(QStringLiteral("member-lookup-search-button")));
    QVERIFY(m_device->tap(QStringLiteral("member-lookup-select-0")));
    QVERIFY(m_device->waitFor(QStringLiteral("member-lookup-coupons")));
    QVERIFY(m_device->tap(QStringLiteral("member-lookup-use-coupon-0")));
    QVERIFY(m_device->waitGone(QStringLiteral("member-lookup-dialog")));

    const QString chip = QStringLiteral("ticket-benefits-chip");
    QTRY_VERIFY_WITH_TIMEOUT(
        m_device->item(chip)->property("label").toString().contains(QLatin1String("5.00 off")),
        screenTimeoutMs);
    QTRY_COMPARE(m_device->item(QStringLiteral("ticket-total-discount"))
                     ->property("value").toString(),
                 QStringLiteral("-€5.00"));
    m_device->snapshot(QStringLiteral("takeaway-with-coupon"));

    submitAndWaitFor(QStringLiteral("D08"));
    const qint64 orderId = m_room->createdOrderIds().last();
    const QList<RecordedRequest> redeems = m_cloud->requests("POST", redeemRoute);
    QCOMPARE(redeems.size(), 1);
    QCOMPARE(redeems.first().path,
             QStringLiteral("/v2/pos/member-coupons/%1/redeem").arg(DemoBenefits::fiveOffCouponId));
    QCOMPARE(redeems.first().json().value("order_id").toInteger(), orderId);
    const QJsonObject order = demoOrder(orderId);
    QCOMPARE(order.value("order_type").toString(), QStringLiteral("takeaway"));
    QCOMPARE(order.value("member").toObject().value("membership_id").toInteger(),
             DemoMembers::lenaId);
    QJsonObject coupon;
    for (const QJsonValue &line : order.value("price_lines").toArray()) {
        if (line["line_type"].toString() == u"coupon")
            coupon = line.toObject();
    }
    QCOMPARE(coupon.value("metadata").toObject().value("member_coupon_id").toInteger(),
             DemoBenefits::fiveOffCouponId);
    QCOMPARE(coupon.value("amount_minor").toInteger(), -500);
}

// 5. From the board: the occupied table's first order, "Add items", one dish.
void TestWorkspaceEndToEnd::addItemsToATablesOrder()
{
    const QJsonArray before = demoOrder(DemoCashier::unpaidOrderId).value("items").toArray();
    clearShelf();
    QVERIFY(m_device->tap(QStringLiteral("right-mode-tables")));
    QVERIFY(m_device->tap(QStringLiteral("table-card-%1").arg(DemoCashier::busyTableId)));
    QVERIFY(waitOpen(QStringLiteral("table-order-picker-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("table-order-picker-row-0")));
    QVERIFY(m_device->waitGone(QStringLiteral("table-order-picker-dialog")));
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().appendOrderId, DemoCashier::unpaidOrderId,
                              screenTimeoutMs);
    QVERIFY(m_device->tap(QStringLiteral("ticket-header-add-items")));
    QVERIFY(m_device->tap(QStringLiteral("right-mode-menu")));
    searchMenu("americano");
    addDish(americano);
    submitAndWaitFor(QStringLiteral("D01"));

    const QJsonArray after = demoOrder(DemoCashier::unpaidOrderId).value("items").toArray();
    QCOMPARE(after.size(), before.size() + 1);
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i), before.at(i));
    const QJsonObject added = after.last().toObject();
    QCOMPARE(added.value("name").toString(), QStringLiteral("Americano"));
    QCOMPARE(added.value("quantity").toInteger(), 1);
    QCOMPARE(added.value("parent_order_item_id").toInteger(), 0);
}

// 6. The cashier voids the line just sent; the manager approves at the terminal. The print
// dispatch that follows prints the void ticket and the kitchen tickets of every order so far,
// each once.
void TestWorkspaceEndToEnd::voidWithTheManagersApproval()
{
    const QJsonObject added
        = demoOrder(DemoCashier::unpaidOrderId).value("items").toArray().last().toObject();
    QString lineId;
    for (const TicketLine &line : cashier().state().lines) {
        if (line.submitted && line.orderItemId == added.value("id").toInteger())
            lineId = line.id;
    }
    QVERIFY(!lineId.isEmpty());
    const QString minus = QStringLiteral("ticket-line-minus-") + lineId;
    QVERIFY(scrollIntoList(QStringLiteral("ticket-panel-lines"), minus));
    QVERIFY(m_device->tap(minus));
    QVERIFY(waitOpen(QStringLiteral("order-item-adjustment-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("order-item-adjustment-reason-customer_cancel")));
    QVERIFY(m_device->tap(QStringLiteral("order-item-adjustment-confirm")));

    QVERIFY(waitOpen(QStringLiteral("manager-approval-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("manager-approval-staff-number")));
    QVERIFY(waitOpen(QStringLiteral("pos-staff-number-keyboard")));
    m_device->type(QByteArray(DemoRestaurant::managerStaffNo).toLower());
    QVERIFY(m_device->tap(QStringLiteral("pos-staff-number-keyboard-done")));
    QVERIFY(m_device->waitGone(QStringLiteral("pos-staff-number-keyboard")));
    for (const char *digit = DemoRestaurant::managerPin; *digit; ++digit)
        QVERIFY(m_device->tap(QStringLiteral("manager-approval-key-") + QLatin1Char(*digit)));
    m_device->snapshot(QStringLiteral("approval"));
    QVERIFY(m_device->tap(QStringLiteral("manager-approval-confirm")));
    QVERIFY(m_device->waitGone(QStringLiteral("manager-approval-dialog")));

    QTRY_COMPARE_WITH_TIMEOUT(m_cloud->requests("POST", adjustRoute).size(), 1, screenTimeoutMs);
    const QList<DemoCashier::Approval> approvals = m_room->approvals();
    QCOMPARE(approvals.size(), 1);
    QCOMPARE(approvals.first().approvalType, QStringLiteral("order_item_void"));
    QCOMPARE(approvals.first().targetId, added.value("id").toInteger());
    QCOMPARE(approvals.first().approvedBy, QLatin1String(DemoRestaurant::managerStaffNo));
    QCOMPARE(m_room->approvalTokensUsed(), QStringList{approvals.first().token});
    const QJsonObject adjustment = m_cloud->requests("POST", adjustRoute).first().json();
    QCOMPARE(adjustment.value("approval_token").toString(), approvals.first().token);
    QTRY_COMPARE(demoOrder(DemoCashier::unpaidOrderId)
                     .value("items").toArray().last().toObject().value("status").toString(),
                 QStringLiteral("voided"));

    // On paper: the void, and the kitchen tickets of the three new orders and the addition.
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(*m_printer, QStringLiteral("VOID 1x Americano")), 1,
                              screenTimeoutMs);
    for (const char *order : {"<center>D06\n", "<center>D07\n", "<center>D08\n"})
        QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(*m_printer, QLatin1String(order)), 1,
                                  screenTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(*m_printer, QStringLiteral("<center>D01\n")), 2,
                              screenTimeoutMs); // the addition and the void
    // Every job of the restaurant printed once; the second restaurant's waits for its terminal.
    const auto harbourJobs = [this] {
        QList<DemoRestaurant::PrintJob> jobs;
        for (const DemoRestaurant::PrintJob &job : m_restaurant->printJobs()) {
            if (job.restaurantId == harbour)
                jobs.append(job);
        }
        return jobs;
    };
    const auto allPrinted = [&] {
        const QList<DemoRestaurant::PrintJob> jobs = harbourJobs();
        return std::all_of(jobs.cbegin(), jobs.cend(), [](const DemoRestaurant::PrintJob &job) {
            return job.status == DemoRestaurant::JobStatus::completed;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allPrinted(), screenTimeoutMs);
    for (const DemoRestaurant::PrintJob &job : harbourJobs()) {
        QCOMPARE(job.starts, 1);
        QCOMPARE(job.completions, 1);
    }
}

// 7. The orders that wait: the guests' order at H2 is accepted, the unpaid one at T5 that must
// be paid first is cancelled.
void TestWorkspaceEndToEnd::openOrdersThatWait()
{
    clearShelf();
    QVERIFY(m_device->tap(QStringLiteral("right-mode-tables")));
    QVERIFY(m_device->tap(QStringLiteral("table-actions-%1").arg(DemoCashier::busyTableId)));
    QVERIFY(m_device->tap(QStringLiteral("table-action-orders-%1").arg(DemoCashier::busyTableId)));
    QVERIFY(waitOpen(QStringLiteral("open-orders-dialog")));
    m_device->snapshot(QStringLiteral("open-orders"));
    QVERIFY(m_device->tap(QStringLiteral("open-orders-accept-%1").arg(DemoCashier::awaitingOrderId)));
    QTRY_COMPARE_WITH_TIMEOUT(demoOrder(DemoCashier::awaitingOrderId).value("status").toString(),
                              QStringLiteral("accepted"), screenTimeoutMs);
    QVERIFY(tapInDialog(QStringLiteral("open-orders-dialog"), QStringLiteral("pos-dialog-close")));
    QVERIFY(m_device->waitGone(QStringLiteral("open-orders-dialog")));

    clearShelf();
    QVERIFY(m_device->tap(QStringLiteral("cashier-table-area-2")));
    QVERIFY(m_device->tap(QStringLiteral("table-actions-%1").arg(DemoCashier::payFirstTableId)));
    QVERIFY(m_device->tap(QStringLiteral("table-action-orders-%1").arg(DemoCashier::payFirstTableId)));
    QVERIFY(waitOpen(QStringLiteral("open-orders-dialog")));
    QVERIFY(m_device->tap(
        QStringLiteral("open-orders-cancel-payment-gated-%1").arg(DemoCashier::payFirstOrderId)));
    QVERIFY(waitOpen(QStringLiteral("pos-confirm-dialog")));
    QVERIFY(m_device->tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(m_device->waitGone(QStringLiteral("pos-confirm-dialog")));
    QTRY_COMPARE_WITH_TIMEOUT(demoOrder(DemoCashier::payFirstOrderId).value("status").toString(),
                              QStringLiteral("cancelled"), screenTimeoutMs);
    QVERIFY(tapInDialog(QStringLiteral("open-orders-dialog"), QStringLiteral("pos-dialog-close")));
    QVERIFY(m_device->waitGone(QStringLiteral("open-orders-dialog")));
}

// 8. A submit whose answer and retry are both lost, then a restart over the same data: the
// cached menu shows before the service answers, the service holds the order once, and nothing
// is sent again by itself. The manager who signs in next finds nothing of it.
void TestWorkspaceEndToEnd::lostSubmitAnswerAndARestart()
{
    const qsizetype created = m_room->createdOrderIds().size();
    const qsizetype sent = m_cloud->requests("POST", createRoute).size();
    // Every answer is lost, however often the network stack and the terminal ask.
    m_cloud->dropAnswers("POST", createRoute, 100);
    // The guests seated at T3 order: the viewed order gives way to their table.
    QVERIFY(m_device->tap(QStringLiteral("right-mode-tables")));
    QVERIFY(m_device->tap(QStringLiteral("table-card-%1").arg(DemoCashier::emptySessionTableId)));
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().selectedTableId, DemoCashier::emptySessionTableId,
                              screenTimeoutMs);
    QCOMPARE(cashier().state().appendOrderId, 0);
    QVERIFY(m_device->tap(QStringLiteral("right-mode-menu")));
    searchMenu("pasta");
    addDish(pasta);
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().lines.size(), 1, screenTimeoutMs);
    QVERIFY(m_device->tap(QStringLiteral("ticket-submit-order")));
    // A lost answer usually shows as a closed connection at once. When the network stack sends
    // a request once more on a connection that then says nothing, the receive time-out (15 s,
    // started again by that send) ends the try: at worst two sends for each of the two tries.
    const bool failed = QTest::qWaitFor(
        [&] {
            return !m_device->item(QStringLiteral("ticket-submit-error"))
                        ->property("text").toString().isEmpty();
        },
        65000);
    QVERIFY2(failed, qPrintable(QStringLiteral("submitting %1, %2 create requests")
                                    .arg(cashier().state().submitting)
                                    .arg(m_cloud->requests("POST", createRoute).size() - sent)));
    m_cloud->stopDroppingAnswers("POST", createRoute);
    QCOMPARE(m_room->createdOrderIds().size(), created + 1);
    const QList<RecordedRequest> attempts = m_cloud->requests("POST", createRoute).mid(sent);
    QVERIFY(attempts.size() >= 2);
    const QByteArray key = attempts.first().header("Idempotency-Key");
    for (const RecordedRequest &attempt : attempts)
        QCOMPARE(attempt.header("Idempotency-Key"), key);

    // Off and on again, with the service slow to give the catalog.
    m_device->stop();
    for (const QString &route : {snapshotRoute, menusRoute, tablesRoute})
        m_cloud->hold("GET", route);
    const qsizetype sentBefore = m_cloud->requests("POST", createRoute).size();
    QVERIFY(m_device->start());
    m_device->window()->resize(1280, 800);
    QVERIFY(m_device->waitFor(QStringLiteral("menu-item-card-") + noodles));
    m_device->snapshot(QStringLiteral("cached-menu"));
    // It asks the service, which has not answered yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_cloud->heldCount("GET", snapshotRoute) + m_cloud->heldCount("GET", menusRoute) > 0,
        screenTimeoutMs);
    QVERIFY(m_device->offers(QStringLiteral("menu-item-card-") + noodles));
    for (const QString &route : {snapshotRoute, menusRoute, tablesRoute})
        m_cloud->releaseAll("GET", route);
    QTRY_COMPARE_WITH_TIMEOUT(cashier().state().catalogStatus, CatalogStatus::ready,
                              screenTimeoutMs);
    putNoticesAside();
    QCOMPARE(m_cloud->requests("POST", createRoute).size(), sentBefore);
    QCOMPARE(m_room->createdOrderIds().size(), created + 1);

    // The manager signs in at the same counter: an empty ticket, no word of the lost submit,
    // and her own order goes under a key of its own.
    lock(*m_device);
    signInWithPin(*m_device, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    QVERIFY(m_device->tap(QStringLiteral("pos-login-restaurant-tile-0")));
    QVERIFY(m_device->tap(QStringLiteral("pos-login-enter-restaurant")));
    QVERIFY(m_device->waitFor(QStringLiteral("menu-item-card-") + noodles));
    putNoticesAside();
    QCOMPARE(m_device->session().staffNo, QLatin1String(DemoRestaurant::managerStaffNo));
    QVERIFY(m_device->offers(QStringLiteral("ticket-empty-state")));
    QCOMPARE(m_device->item(QStringLiteral("ticket-submit-error"))->property("text").toString(),
             QString());
    QCOMPARE(m_device->item(QStringLiteral("ticket-submitted-notice"))->property("text").toString(),
             QString());
    QVERIFY(cashier().state().lines.isEmpty());
    m_device->snapshot(QStringLiteral("manager"));

    searchMenu("pasta");
    addDish(pasta);
    QVERIFY(m_device->tap(QStringLiteral("order-context-takeaway")));
    QVERIFY(m_device->waitGone(QStringLiteral("order-context-dialog")));
    submitAndWaitFor(QStringLiteral("D10"));
    QCOMPARE(m_room->createdOrderIds().size(), created + 2);
    QVERIFY(m_cloud->requests("POST", createRoute).last().header("Idempotency-Key") != key);
}

QTEST_MAIN(TestWorkspaceEndToEnd)
#include "tst_workspace_end_to_end.moc"
