// The counter's day at the demo restaurant: the notices the service pushes and the decisions
// staff take on them, settling, splitting and refunding bills. Each journey starts the real root
// application on a fresh data folder against a fresh demo, and checks what the service recorded,
// what the printer's paper shows and what the terminal announced.
#include "e2e_device.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_store.h"
#include "features/cashier/data/loaded_order_benefit_facts.h"
#include "features/shell/application/shell_modules.h"
#include "features/shell/presentation/device_status_look.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using namespace quorvale::test::e2e;

namespace {

const QString harbourTerminal = QString::number(DemoRestaurant::pairedTerminalId);
const QString shelf = QStringLiteral("realtime-notice-shelf");

// With QUORVALE_E2E_FIGURES set, how long a step took goes to the log; nothing asserts it.
void figure(const char *what, qint64 ms)
{
    if (qEnvironmentVariableIsSet("QUORVALE_E2E_FIGURES"))
        qInfo().noquote() << QStringLiteral("figure: %1 %2 ms").arg(QLatin1String(what)).arg(ms);
}

// The sound and speech the device's terminal would have given.
RecordingRealtimePlatform &sinks(Device &device)
{
    return static_cast<RecordingRealtimePlatform &>(
        device.scope().read(posRealtimePlatformProvider));
}

// The shown button of that name on the card of one event in a container (each kind of card has
// its own row, the others hidden).
QQuickItem *cardButton(Device &device, const QString &container, qint64 eventId,
                       const QString &name)
{
    return QuickWindowDriver::shownItem(
        QuickWindowDriver::item(device.item(container),
                                QStringLiteral("realtime-notice-card-%1").arg(eventId)),
        name);
}

bool tapOnCard(Device &device, const QString &container, qint64 eventId, const QString &name)
{
    QQuickItem *target = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                target = cardButton(device, container, eventId, name);
                return target && target->isEnabled() && device.isSettled(target);
            },
            screenTimeoutMs))
        return false;
    device.clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    return true;
}

// Taps a control once it has stopped moving: a dialog that changes its view resizes with an
// animation, and a tap during it lands where the control was.
bool press(Device &device, const QString &name)
{
    if (!device.waitFor(name))
        return false;
    QPointF last(-1, -1);
    QElapsedTimer still;
    still.start();
    const bool steady = QTest::qWaitFor(
        [&] {
            QQuickItem *target = device.item(name);
            if (!target)
                return false;
            const QPointF at = target->mapToScene(QPointF(0, 0));
            if (at != last) {
                last = at;
                still.restart();
                return false;
            }
            return still.elapsed() >= 100;
        },
        screenTimeoutMs);
    return steady && device.tap(name);
}

// A row of a long list is made only once it scrolls near the screen: drag the list up, a finger's
// slow stroke at a time, until the row shows whole inside it, then tap it.
bool pressRow(Device &device, const QString &list, const QString &row)
{
    if (!device.waitFor(list))
        return false;
    // The shown row of this list (a narrow screen's other layout has rows of the same names,
    // and a row keeps its other kind's buttons hidden).
    const auto target = [&] { return QuickWindowDriver::shownItem(device.item(list), row); };
    const auto inView = [&] {
        QQuickItem *pane = device.item(list);
        QQuickItem *shown = target();
        return shown
            && pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()))
                   .contains(shown->mapRectToScene(
                       QRectF(0, 0, shown->width(), shown->height())));
    };
    for (int stroke = 0; stroke < 20 && !inView(); ++stroke) {
        QQuickItem *pane = device.item(list);
        const QRectF area = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
        const QPoint from(int(area.center().x()), int(area.bottom() - 20));
        const int reach = int(area.height() / 2);
        QTest::mousePress(device.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(device.window(), from - QPoint(0, reach * step / 10), 20);
        QTest::qWait(200); // held still: no flick
        QTest::mouseRelease(device.window(), Qt::LeftButton, {}, from - QPoint(0, reach));
        QTest::qWait(50); // a frame or two for the pane to draw where it stopped
    }
    if (!inView())
        return false;
    QQuickItem *shown = target();
    device.clickAt(shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)));
    return true;
}

// The kitchen tickets of an order on the paper.
int kitchenTickets(const FakePrinter &printer, const QString &orderLabel)
{
    return ticketsWith(printer, QStringLiteral("Kitchen\n<center>%1\n").arg(orderLabel));
}

bool cardShown(Device &device, qint64 eventId)
{
    QQuickItem *card = QuickWindowDriver::item(device.item(shelf),
                                               QStringLiteral("realtime-notice-card-%1").arg(eventId));
    return card && card->isVisible();
}

const PosRealtimeNotice *noticeOf(Device &device, qint64 eventId)
{
    for (const PosRealtimeNotice &notice : device.realtime().state().notices) {
        if (notice.eventId == eventId)
            return &notice;
    }
    return nullptr;
}

int noticesWithId(Device &device, qint64 eventId)
{
    const QList<PosRealtimeNotice> &notices = device.realtime().state().notices;
    return int(std::count_if(notices.begin(), notices.end(),
                             [eventId](const PosRealtimeNotice &n) { return n.eventId == eventId; }));
}

qint64 lastEventId(DemoRealtime &events)
{
    return events.service().events(harbourTerminal).last().value("event_id").toInteger();
}

// Every event that asks for it acknowledged, each once. A drain asked for while one runs is
// dropped; the 20 s recovery pass sends the rest.
void everyEventAckedOnce(DemoRealtime &events)
{
    QList<qint64> wanted;
    for (const QJsonObject &event : events.service().events(harbourTerminal)) {
        if (event.value("requires_ack").toBool())
            wanted.append(event.value("event_id").toInteger());
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(wanted.begin(), wanted.end(),
                    [&](qint64 id) { return events.service().ackedIds(harbourTerminal).contains(id); }),
        45000);
    const QList<qint64> acked = events.service().ackedIds(harbourTerminal);
    for (const qint64 id : acked)
        QVERIFY2(acked.count(id) == 1, qPrintable(QStringLiteral("event %1 acked twice").arg(id)));
}

// The idempotency keys of the payments the terminal posted for a bill.
QSet<QByteArray> paymentKeys(const FakeCloud &cloud, qint64 billId)
{
    QSet<QByteArray> keys;
    for (const RecordedRequest &request :
         cloud.requests("POST", QStringLiteral("/v2/pos/payment-transactions"))) {
        const QJsonObject allocation =
            request.json().value("allocations").toArray().first().toObject();
        if (allocation.value("target_id").toInteger() == billId)
            keys.insert(request.header("Idempotency-Key"));
    }
    return keys;
}

QList<DemoCheckout::SettlementPayment> paymentsOn(const DemoCheckout &checkout, qint64 billId)
{
    QList<DemoCheckout::SettlementPayment> found;
    for (const DemoCheckout::SettlementPayment &payment : checkout.settlementPayments()) {
        if (payment.billId == billId)
            found.append(payment);
    }
    return found;
}

// The newest bill the demo holds for an order.
DemoCheckout::Bill billOf(const DemoCheckout &checkout, qint64 orderId)
{
    DemoCheckout::Bill found;
    for (const DemoCheckout::Bill &bill : checkout.bills()) {
        if (bill.orderIds.contains(orderId))
            found = bill;
    }
    return found;
}

QString textOf(Device &device, const QString &name)
{
    QQuickItem *found = device.item(name);
    return found ? found->property("text").toString() : QString();
}

// One demo restaurant with its printer and a device on a data folder of its own. The demo keeps
// its day in memory, or in a data folder of its own when given one.
struct Counter {
    FakePrinter printer;
    FakeCloud cloud;
    QString demoFolder;
    std::unique_ptr<DemoStore> store;
    std::unique_ptr<DemoRestaurant> restaurant;
    std::unique_ptr<Device> device;
    DemoRealtime *events = nullptr;
    DemoCheckout *checkout = nullptr;

    bool startDemo()
    {
        if (!demoFolder.isEmpty()) {
            store = std::make_unique<DemoStore>(demoFolder);
            QString error;
            if (!store->open(&error)) {
                qWarning().noquote() << error;
                return false;
            }
        }
        restaurant = std::make_unique<DemoRestaurant>(cloud, printer.port(), store.get());
        if (qEnvironmentVariableIsSet("QUORVALE_E2E_LOG"))
            QObject::connect(restaurant.get(), &DemoRestaurant::logLine, restaurant.get(),
                             [](const QString &line) { qInfo().noquote() << line; });
        events = restaurant->findChild<DemoRealtime *>();
        checkout = restaurant->findChild<DemoCheckout *>();
        return events && checkout;
    }
    bool open()
    {
        if (!printer.listen() || !cloud.listen() || !startDemo())
            return false;
        device = std::make_unique<Device>(cloud.baseUrl());
        if (!device->start())
            return false;
        // A counter terminal's screen, wide enough for the module tabs.
        device->window()->resize(1280, 800);
        return true;
    }
    // The demo stops, its socket connections with it, and starts again on the same address over
    // its data folder.
    bool restartDemo()
    {
        cloud.dropWebSockets();
        restaurant.reset();
        store.reset();
        return startDemo() && restaurant->resumed();
    }
    // Paired and signed in as the cashier, the demo's queued tickets printed.
    void signInAsCashier()
    {
        pairWithCode(*device);
        signInWithPin(*device, DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin);
        QVERIFY(device->waitFor(QStringLiteral("pos-shell")));
        // Printed on the first pass, or at the latest by the recovery pass 20 s on.
        QTRY_COMPARE_WITH_TIMEOUT(tickets(printer).size(), 3, 30000);
    }
    // Signed in as above with the waiting decisions put off for later, so that the shelf leaves
    // the screen to the orders, and the shift open when a journey takes money.
    bool readyAtTheCounter(bool withShift, const QString &keptIn = {})
    {
        demoFolder = keptIn;
        if (!open())
            return false;
        signInAsCashier();
        return !QTest::currentTestFailed()
            && press(*device, QStringLiteral("realtime-notice-shelf-snooze-all"))
            && (!withShift || openShift());
    }
    int posts(const QString &path) const { return int(cloud.requests("POST", path).size()); }

    // The cashier opens the shift from the shift badge with the counted cash proposed.
    bool openShift()
    {
        return press(*device, QStringLiteral("pos-shell-shift-badge"))
            && press(*device, QStringLiteral("review-shift-reconciliation"))
            && press(*device, QStringLiteral("confirm-shift-reconciliation"))
            && device->waitGone(QStringLiteral("shift-reconciliation-dialog"))
            && QTest::qWaitFor(
                   [this] {
                       return restaurant->findChild<DemoBackoffice *>()
                           ->openShift(DemoRestaurant::harbourRestaurantId)
                           .has_value();
                   },
                   screenTimeoutMs);
    }
    // The order list, one order chosen and one of its actions taken.
    bool orderAction(qint64 orderId, const char *action)
    {
        return press(*device, QStringLiteral("pos-shell-tab-%1").arg(int(ShellModule::orders)))
            && device->waitFor(QStringLiteral("orders-page"))
            && press(*device, QStringLiteral("orders-filter-all"))
            && pressRow(*device, QStringLiteral("orders-list-rows"),
                        QStringLiteral("orders-row-%1").arg(orderId))
            && press(*device, QStringLiteral("orders-action-") + QLatin1String(action));
    }
    // The current share of a split paid with a method at its exact amount; the first payment of
    // a split answers the invoice question (Final Consumer).
    bool collectShare(qint64 methodId, bool asksForRecipient)
    {
        return press(*device, QStringLiteral("payment-method-%1").arg(methodId))
            && press(*device, QStringLiteral("split-confirm-payment"))
            && (!asksForRecipient || press(*device, QStringLiteral("fiscal-recipient-confirm")))
            && press(*device, QStringLiteral("split-acknowledge-payment"));
    }
    // A field of the form typed through the keyboard it opens: the on-screen keys of an amount,
    // the system text input of a text.
    bool typeAmount(const QString &field, const char *amount)
    {
        if (!press(*device, field) || !press(*device, QStringLiteral("pos-virtual-key-clear")))
            return false;
        for (const char *key = amount; *key; ++key) {
            if (!press(*device, QStringLiteral("pos-virtual-key-") + QLatin1Char(*key)))
                return false;
        }
        return press(*device, QStringLiteral("pos-virtual-keyboard-done"))
            && device->waitGone(QStringLiteral("pos-virtual-keyboard-decimal"));
    }
    bool typeText(const QString &field, const QByteArray &text)
    {
        if (!press(*device, field) || !device->waitFor(QStringLiteral("pos-system-text-input-field"))
            || !QTest::qWaitFor([this] {
                   return device->item(QStringLiteral("pos-system-text-input-field"))
                       ->hasActiveFocus();
               }))
            return false;
        device->type(text);
        return press(*device, QStringLiteral("pos-system-text-input-done"))
            && device->waitGone(QStringLiteral("pos-system-text-input-dialog"));
    }
    // Cash typed on the tender's keypad over what it proposes.
    bool typeCash(const char *amount)
    {
        if (!press(*device, QStringLiteral("cash-tender-clear")))
            return false;
        for (const char *key = amount; *key; ++key) {
            if (!press(*device, *key == '.' ? QStringLiteral("cash-key-sep")
                                           : QStringLiteral("cash-key-") + QLatin1Char(*key)))
                return false;
        }
        return true;
    }
};

} // namespace

class TestCheckoutShellEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    // Each journey on a data folder of its own.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        useAsDeviceHome(m_home->path());
    }
    void cleanup() { m_home.reset(); }

    void noticesFromSignInToLock();
    void settlingOrders();
    void splittingBills();
    void refundingPayments();
    void discountWithManagerApproval();
    void aDayThatOutlivesARestartOfTheDemo();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestCheckoutShellEndToEnd::noticesFromSignInToLock()
{
    Counter counter;
    QVERIFY(counter.open());
    Device &device = *counter.device;
    DemoRealtime &events = *counter.events;

    // Signed in with a PIN: the socket connects, the bars turn green and the queued tickets
    // print with nobody asking.
    counter.signInAsCashier();
    PosRealtimeController &link = device.realtime();
    QTRY_VERIFY_WITH_TIMEOUT(link.state().connected, screenTimeoutMs);
    QTRY_COMPARE(counter.cloud.openWebSockets(), 1);
    for (int bar = 0; bar < 4; ++bar)
        QTRY_COMPARE(device.item(QStringLiteral("signal-bar-%1").arg(bar))->property("color")
                         .value<QColor>(),
                     signalBarColor(true, bar));
    QTRY_COMPARE_WITH_TIMEOUT(completedJobs(*counter.restaurant), 3, screenTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(link.state().lastEventId, lastEventId(events), screenTimeoutMs);

    // The cashier works in Spanish and has chosen the third alert.
    QVERIFY(device.tap(QStringLiteral("pos-shell-language-selector")));
    QVERIFY(device.tap(QStringLiteral("pos-language-option-es")));
    QTRY_COMPARE(device.scope().read(cashierControllerProvider).langCode(), QStringLiteral("es"));
    link.requestAlertSoundKey(QStringLiteral("3"));
    QTRY_COMPARE(link.state().alertSoundKey, QStringLiteral("3"));

    // A guest order waiting for acceptance: its card comes to the shelf, announced.
    sinks(device).calls.clear();
    QElapsedTimer pushed;
    pushed.start();
    QVERIFY(events.raise(QStringLiteral("order"), harbourTerminal));
    const qint64 orderEvent = lastEventId(events);
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(device, orderEvent), screenTimeoutMs);
    figure("push to card", pushed.elapsed());
    const PosRealtimeNotice *order = noticeOf(device, orderEvent);
    QVERIFY(order);
    QCOMPARE(order->orderId, DemoRealtime::orderToAcceptId);
    const QString spoken = QStringLiteral("speak es-ES ") + order->message;
    QTRY_VERIFY(sinks(device).calls.contains(spoken));
    QCOMPARE(sinks(device).callsStartingWith(QStringLiteral("play ")),
             QStringList{QStringLiteral("play realtime/alert_3.mp3")});
    QCOMPARE(sinks(device).callsStartingWith(QStringLiteral("speak ")), QStringList{spoken});

    // Accepted on its card: the service hears it once, and its kitchen ticket prints once.
    const int paperBefore = int(tickets(counter.printer).size());
    QVERIFY(tapOnCard(device, shelf, orderEvent, QStringLiteral("realtime-notice-accept")));
    const QString accept =
        QStringLiteral("/v2/pos/orders/%1/accept").arg(DemoRealtime::orderToAcceptId);
    QTRY_COMPARE(counter.posts(accept), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!cardShown(device, orderEvent), screenTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(tickets(counter.printer).size(), paperBefore + 1, screenTimeoutMs);
    const QString acceptedOrder =
        counter.restaurant->findChild<DemoBackoffice *>()
            ->order(DemoRealtime::orderToAcceptId)
            .value("display_number_text")
            .toString();
    QCOMPARE(kitchenTickets(counter.printer, acceptedOrder), 1);
    QCOMPARE(ticketsWith(counter.printer, QStringLiteral("<center>") + acceptedOrder + "\n"), 1);

    // A waiter call, resolved from its card.
    QVERIFY(events.raise(QStringLiteral("waiter-call"), harbourTerminal));
    const qint64 callEvent = lastEventId(events);
    const qint64 callId = events.service().events(harbourTerminal).last()
                              .value("payload").toObject().value("waiter_call_id").toInteger();
    QVERIFY(tapOnCard(device, shelf, callEvent, QStringLiteral("realtime-notice-resolve")));
    const QString resolve = QStringLiteral("/v2/pos/waiter-calls/%1/resolve").arg(callId);
    QTRY_COMPARE(counter.posts(resolve), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!cardShown(device, callEvent), screenTimeoutMs);

    // A guest's addition, reviewed from its card and accepted: the service hears it once and
    // the kitchen gets the addition's ticket once.
    QVERIFY(events.raise(QStringLiteral("addition"), harbourTerminal));
    const qint64 additionEvent = lastEventId(events);
    QVERIFY(tapOnCard(device, shelf, additionEvent,
                      QStringLiteral("realtime-notice-review-addition")));
    QVERIFY(press(device, QStringLiteral("item-batch-review-accept")));
    QVERIFY(device.waitGone(QStringLiteral("item-batch-review-dialog")));
    const QString acceptAddition = QStringLiteral("/v2/pos/orders/%1/item-batches/%2/accept")
                                       .arg(DemoBackoffice::orderWithAdditionId)
                                       .arg(QLatin1String(DemoBackoffice::pendingAdditionBatchNo));
    QTRY_COMPARE(counter.posts(acceptAddition), 1);
    const QString additionOrder = counter.restaurant->findChild<DemoBackoffice *>()
                                      ->order(DemoBackoffice::orderWithAdditionId)
                                      .value("display_number_text")
                                      .toString();
    QTRY_COMPARE_WITH_TIMEOUT(kitchenTickets(counter.printer, additionOrder), 1, screenTimeoutMs);

    // The socket drops while the demo raises a call: after the reconnection the notice shows
    // once and its acknowledgement goes once.
    events.service().pushing = false;
    QVERIFY(events.raise(QStringLiteral("waiter-call"), harbourTerminal));
    const qint64 missedEvent = lastEventId(events);
    counter.cloud.dropWebSockets();
    events.service().pushing = true;
    QTRY_VERIFY_WITH_TIMEOUT(cardShown(device, missedEvent), screenTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(link.state().connected, screenTimeoutMs);
    QCOMPARE(noticesWithId(device, missedEvent), 1);
    everyEventAckedOnce(events);
    const int paper = int(tickets(counter.printer).size());
    const qint64 stored = link.state().lastEventId;
    QCOMPARE(stored, missedEvent);

    // Switched off and on over the same data folder: the replay starts after the stored id;
    // nothing is applied, acknowledged or printed again, and only the first persistent notice
    // is announced again.
    const QList<RecordedRequest> repliesBefore =
        counter.cloud.requests("GET", QStringLiteral("/v2/pos/realtime/events"));
    const int acksBefore = int(events.service().acks().size());
    device.stop();
    QVERIFY(device.start());
    QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
    PosRealtimeController &again = device.realtime();
    QTRY_VERIFY_WITH_TIMEOUT(again.state().connected, screenTimeoutMs);
    const QList<RecordedRequest> replays =
        counter.cloud.requests("GET", QStringLiteral("/v2/pos/realtime/events"));
    QVERIFY(replays.size() > repliesBefore.size());
    QCOMPARE(replays.at(repliesBefore.size()).query.queryItemValue(QStringLiteral("after_id")),
             QString::number(stored));
    QCOMPARE(again.state().lastEventId, stored);
    QTRY_VERIFY(!sinks(device).callsStartingWith(QStringLiteral("speak ")).isEmpty());
    const PosRealtimeNotice *first = nullptr;
    for (const PosRealtimeNotice &notice : again.state().notices) {
        if (!first && notice.persistent && notice.isActive() && !notice.hiddenFromPopup)
            first = &notice;
    }
    QVERIFY(first);
    QCOMPARE(sinks(device).callsStartingWith(QStringLiteral("speak ")),
             QStringList{QStringLiteral("speak es-ES ") + first->message});
    QCOMPARE(sinks(device).callsStartingWith(QStringLiteral("play ")).size(), 1);
    QCOMPARE(int(events.service().acks().size()), acksBefore);
    QCOMPARE(int(tickets(counter.printer).size()), paper);
    QCOMPARE(noticesWithId(device, missedEvent), 0); // the catch-up recreates decisions only

    // Locked: the socket closes and nothing reconnects.
    const int tokens = events.service().tokensIssued();
    lock(device);
    QTRY_COMPARE_WITH_TIMEOUT(counter.cloud.openWebSockets(), 0, screenTimeoutMs);
    QTest::qWait(4000); // longer than the reconnection delay
    QCOMPARE(counter.cloud.openWebSockets(), 0);
    QCOMPARE(events.service().tokensIssued(), tokens);

    // The manager signs in at the harbour: a fresh socket, with only the notices the catch-up
    // recreates (decisions still waiting, forged from the service's lists).
    signInWithPin(device, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    QVERIFY(device.waitFor(QStringLiteral("pos-login-restaurant-list")));
    QVERIFY(device.tap(QStringLiteral("pos-login-restaurant-tile-0")));
    QVERIFY(device.tap(QStringLiteral("pos-login-enter-restaurant")));
    QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
    QCOMPARE(device.session().restaurantId, DemoRestaurant::harbourRestaurantId);
    PosRealtimeController &manager = device.realtime();
    QTRY_VERIFY_WITH_TIMEOUT(manager.state().connected, screenTimeoutMs);
    QTRY_COMPARE(counter.cloud.openWebSockets(), 1);
    QVERIFY(events.service().tokensIssued() > tokens);
    QTRY_VERIFY_WITH_TIMEOUT(!manager.state().notices.isEmpty(), screenTimeoutMs);
    for (const PosRealtimeNotice &notice : manager.state().notices) {
        QVERIFY2(notice.eventId < 0, qPrintable(notice.eventType));
        QVERIFY2(notice.eventType == QLatin1String("order.item_batch.submitted")
                     || notice.eventType == QLatin1String("payment.manual_transfer.proof_submitted"),
                 qPrintable(notice.eventType));
    }
    QCOMPARE(int(events.service().acks().size()), acksBefore);
    QCOMPARE(int(tickets(counter.printer).size()), paper);
}

void TestCheckoutShellEndToEnd::settlingOrders()
{
    Counter counter;
    QVERIFY(counter.readyAtTheCounter(true));
    Device &device = *counter.device;
    DemoCheckout &checkout = *counter.checkout;

    // Table 12 pays 23.50 with a 50: 26.50 change, one payment, the party closed and the
    // receipt printed once.
    QVERIFY(counter.orderAction(DemoCheckout::tableOrderId, "settle"));
    QVERIFY(press(device, QStringLiteral("payment-method-%1").arg(DemoBackoffice::cashMethodId)));
    QVERIFY(counter.typeCash("50"));
    QVERIFY(press(device, QStringLiteral("settlement-confirm-payment")));
    // The restaurant issues invoices: the first payment asks for the recipient.
    QElapsedTimer confirmed;
    QVERIFY(press(device, QStringLiteral("fiscal-recipient-confirm")));
    confirmed.start();
    QVERIFY(device.waitFor(QStringLiteral("settlement-done-title")));
    figure("confirm to done (cash)", confirmed.elapsed());
    QCOMPARE(textOf(device, QStringLiteral("settlement-change-amount")), QStringLiteral("€26.50"));
    const DemoCheckout::Bill table = billOf(checkout, DemoCheckout::tableOrderId);
    QCOMPARE(table.status, QStringLiteral("paid"));
    const QList<DemoCheckout::SettlementPayment> cash = paymentsOn(checkout, table.id);
    QCOMPARE(cash.size(), 1);
    QCOMPARE(cash.first().amountMinor, 2350);
    QCOMPARE(cash.first().receivedMinor, 5000);
    QCOMPARE(cash.first().changeMinor, 2650);
    QTRY_COMPARE(checkout.closedParties(), QList<qint64>{DemoCheckout::tablePartyId});
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(counter.printer, QStringLiteral("Chrysanthemum tea")), 1,
                              screenTimeoutMs);
    QVERIFY(press(device, QStringLiteral("settlement-acknowledge-payment")));
    QVERIFY(device.waitGone(QStringLiteral("settlement-dialog")));

    // The takeaway's payment answer is lost while the provider has not answered: the
    // reconciliation view. Once the provider has, Refresh finds it: one payment, one key.
    QVERIFY(counter.orderAction(DemoCheckout::takeawayOrderId, "settle"));
    QVERIFY(press(device, QStringLiteral("payment-method-%1").arg(DemoBackoffice::cashMethodId)));
    checkout.setHoldPaymentsPending(true);
    checkout.setDropPaymentAnswers(true);
    QVERIFY(press(device, QStringLiteral("settlement-confirm-payment")));
    QVERIFY(press(device, QStringLiteral("fiscal-recipient-confirm")));
    QVERIFY(device.waitFor(QStringLiteral("settlement-refresh-ticket")));
    checkout.setDropPaymentAnswers(false);
    checkout.setHoldPaymentsPending(false);
    QCOMPARE(checkout.confirmPendingPayments(), 1);
    QVERIFY(press(device, QStringLiteral("settlement-refresh-ticket")));
    QVERIFY(device.waitFor(QStringLiteral("settlement-done-title")));
    const DemoCheckout::Bill takeaway = billOf(checkout, DemoCheckout::takeawayOrderId);
    QCOMPARE(takeaway.status, QStringLiteral("paid"));
    QCOMPARE(paymentsOn(checkout, takeaway.id).size(), 1);
    QCOMPARE(paymentKeys(counter.cloud, takeaway.id).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(counter.printer, QStringLiteral("Sesame noodles")), 1,
                              screenTimeoutMs);
    QVERIFY(checkout.closedParties() == QList<qint64>{DemoCheckout::tablePartyId});
    QVERIFY(press(device, QStringLiteral("settlement-acknowledge-payment")));
    QVERIFY(device.waitGone(QStringLiteral("settlement-dialog")));

    // The QR method: the code waits on the pending panel until the guest pays on the phone.
    checkout.setQrGuestDelayMs(-1);
    QVERIFY(counter.orderAction(DemoCheckout::qrPayOrderId, "settle"));
    QVERIFY(press(device, QStringLiteral("payment-method-%1").arg(DemoBackoffice::qrMethodId)));
    QVERIFY(press(device, QStringLiteral("settlement-confirm-payment")));
    QVERIFY(press(device, QStringLiteral("fiscal-recipient-confirm")));
    QVERIFY(device.waitFor(QStringLiteral("pending-payment-panel")));
    const DemoCheckout::Bill qr = billOf(checkout, DemoCheckout::qrPayOrderId);
    QCOMPARE(paymentsOn(checkout, qr.id).size(), 1);
    QCOMPARE(paymentsOn(checkout, qr.id).first().status, QStringLiteral("pending"));
    QCOMPARE(checkout.confirmPendingPayments(), 1);
    QVERIFY(device.waitFor(QStringLiteral("settlement-done-title")));
    QCOMPARE(billOf(checkout, DemoCheckout::qrPayOrderId).status, QStringLiteral("paid"));
    QCOMPARE(paymentsOn(checkout, qr.id).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(counter.printer, QStringLiteral("Wonton noodles")), 1,
                              screenTimeoutMs);
    QVERIFY(press(device, QStringLiteral("settlement-acknowledge-payment")));
    QVERIFY(device.waitGone(QStringLiteral("settlement-dialog")));
}

void TestCheckoutShellEndToEnd::splittingBills()
{
    Counter counter;
    QVERIFY(counter.readyAtTheCounter(true));
    Device &device = *counter.device;
    DemoCheckout &checkout = *counter.checkout;

    // Table 14's bill (26.40) among three guests: cash, a card payment whose answer is lost
    // while the provider has not answered, then cash.
    QVERIFY(counter.orderAction(DemoCheckout::partyOrderId, "split"));
    QVERIFY(press(device, QStringLiteral("split-guests-plus")));
    QVERIFY(press(device, QStringLiteral("split-start")));
    QVERIFY(counter.collectShare(DemoBackoffice::cashMethodId, true));
    QVERIFY(press(device, QStringLiteral("payment-method-%1").arg(DemoBackoffice::cardMethodId)));
    checkout.setHoldPaymentsPending(true);
    checkout.setDropPaymentAnswers(true);
    QVERIFY(press(device, QStringLiteral("split-confirm-payment")));
    QTRY_VERIFY_WITH_TIMEOUT(!textOf(device, QStringLiteral("split-collect-error")).isEmpty(),
                             screenTimeoutMs);
    checkout.setDropPaymentAnswers(false);
    checkout.setHoldPaymentsPending(false);
    QCOMPARE(checkout.confirmPendingPayments(), 1);
    // Pressed again: the same payment under the same key, which the service answers as before.
    QVERIFY(press(device, QStringLiteral("split-confirm-payment")));
    QVERIFY(press(device, QStringLiteral("split-acknowledge-payment")));
    QVERIFY(counter.collectShare(DemoBackoffice::cashMethodId, false));
    QVERIFY(device.waitGone(QStringLiteral("split-dialog")));

    const DemoCheckout::Bill party = billOf(checkout, DemoCheckout::partyOrderId);
    QCOMPARE(party.totalMinor, 2640);
    QCOMPARE(party.status, QStringLiteral("paid"));
    const QList<DemoCheckout::SettlementPayment> shares = paymentsOn(checkout, party.id);
    QCOMPARE(shares.size(), 3);
    QCOMPARE(party.payers.size(), 3);
    const QList<qint64> methods{DemoBackoffice::cashMethodId, DemoBackoffice::cardMethodId,
                                DemoBackoffice::cashMethodId};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(shares[i].amountMinor, 880);
        QCOMPARE(shares[i].methodId, methods[i]);
        QCOMPARE(shares[i].payerId, party.payers[i].id);
        QCOMPARE(party.payers[i].paymentTransactionId, shares[i].id);
    }
    QSet<QByteArray> cardKeys;
    for (const RecordedRequest &request :
         counter.cloud.requests("POST", QStringLiteral("/v2/pos/payment-transactions"))) {
        if (request.json().value("payment_method_id").toInteger() == DemoBackoffice::cardMethodId)
            cardKeys.insert(request.header("Idempotency-Key"));
    }
    QCOMPARE(cardKeys.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(counter.printer, QStringLiteral("Mango pudding")), 1,
                              screenTimeoutMs);

    // Table 20's bill by item: the soup and the iced tea on a bill of their own, the rest stays
    // on the first; both collected in cash.
    QVERIFY(counter.orderAction(DemoCheckout::qrTableOrderId, "split"));
    QVERIFY(press(device, QStringLiteral("split-mode-byItem")));
    QVERIFY(press(device, QStringLiteral("split-item-plus-0")));
    QVERIFY(press(device, QStringLiteral("split-item-plus-1")));
    QVERIFY(press(device, QStringLiteral("split-add-item-group")));
    QVERIFY(press(device, QStringLiteral("split-start")));
    QVERIFY(counter.collectShare(DemoBackoffice::cashMethodId, true));
    QVERIFY(counter.collectShare(DemoBackoffice::cashMethodId, false));
    QVERIFY(device.waitGone(QStringLiteral("split-dialog")));

    QList<DemoCheckout::Bill> family;
    for (const DemoCheckout::Bill &bill : checkout.bills()) {
        if (bill.orderIds.contains(DemoCheckout::qrTableOrderId))
            family.append(bill);
    }
    QCOMPARE(family.size(), 2);
    QList<qint64> totals;
    for (const DemoCheckout::Bill &bill : family) {
        QCOMPARE(bill.status, QStringLiteral("paid"));
        QCOMPARE(paymentsOn(checkout, bill.id).size(), 1);
        totals.append(bill.totalMinor);
    }
    std::sort(totals.begin(), totals.end());
    QCOMPARE(totals, (QList<qint64>{1680, 2480}));
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(counter.printer, QStringLiteral("Jasmine tea (pot)")), 1,
                              screenTimeoutMs);
}

void TestCheckoutShellEndToEnd::refundingPayments()
{
    Counter counter;
    QVERIFY(counter.readyAtTheCounter(false));
    Device &device = *counter.device;
    DemoCheckout &checkout = *counter.checkout;

    // A-101 was paid 24.50 by card and 12.00 in cash. 10.00 of the card payment goes back
    // through the provider at once.
    QVERIFY(counter.orderAction(DemoCheckout::paidOrderId, "refund"));
    QVERIFY(press(device, QStringLiteral("refund-payment-0")));
    QVERIFY(counter.typeAmount(QStringLiteral("refund-amount"), "10"));
    QVERIFY(counter.typeText(QStringLiteral("refund-reason"), "wrong dish"));
    QVERIFY(press(device, QStringLiteral("refund-confirm")));
    QVERIFY(device.waitFor(QStringLiteral("refund-remaining-note")));
    QCOMPARE(checkout.refunds().size(), 1);
    const DemoCheckout::Refund card = checkout.refunds().first();
    QCOMPARE(card.paymentId, DemoCheckout::cardPaymentId);
    QCOMPARE(card.amountMinor, 1000);
    QCOMPARE(card.status, QStringLiteral("succeeded"));
    QVERIFY(press(device, QStringLiteral("refund-done")));
    QVERIFY(device.waitGone(QStringLiteral("refund-dialog")));

    // The cash goes back by hand: the refund waits until staff confirm they handed it over.
    QVERIFY(counter.orderAction(DemoCheckout::paidOrderId, "refund"));
    QVERIFY(press(device, QStringLiteral("refund-payment-1")));
    QVERIFY(counter.typeText(QStringLiteral("refund-reason"), "guest left early"));
    QVERIFY(press(device, QStringLiteral("refund-confirm")));
    QVERIFY(press(device, QStringLiteral("refund-manual-confirm")));
    QVERIFY(device.waitFor(QStringLiteral("refund-done")));
    QCOMPARE(checkout.refunds().size(), 2);
    const DemoCheckout::Refund cash = checkout.refunds().last();
    QCOMPARE(cash.paymentId, DemoCheckout::cashPaymentId);
    QCOMPARE(cash.amountMinor, 1200);
    QVERIFY(cash.manual);
    QCOMPARE(cash.status, QStringLiteral("succeeded"));
    QCOMPARE(cash.completions, 1);
    QVERIFY(press(device, QStringLiteral("refund-done")));
    QVERIFY(device.waitGone(QStringLiteral("refund-dialog")));
    const QList<DemoCheckout::SettlementPayment> paid =
        checkout.paymentsOf(DemoCheckout::paidOrderId);
    QCOMPARE(paid.size(), 2);
    QCOMPARE(paid[0].refundedMinor, 1000);
    QCOMPARE(paid[1].refundedMinor, 1200);
}

void TestCheckoutShellEndToEnd::discountWithManagerApproval()
{
    Counter counter;
    QVERIFY(counter.readyAtTheCounter(false));
    Device &device = *counter.device;
    const DemoBackoffice &backoffice = *counter.restaurant->findChild<DemoBackoffice *>();
    const DemoCashier &room = *counter.restaurant->findChild<DemoCashier *>();
    const auto orderDiscount = [&] {
        return loadedOrderBenefitFactsFromOrder(backoffice.order(DemoCashier::unpaidOrderId));
    };

    // H2's open order is loaded into the ticket from the table board (its other order waits for
    // acceptance).
    QVERIFY(press(device, QStringLiteral("right-mode-tables")));
    QVERIFY(press(device, QStringLiteral("table-card-%1").arg(DemoCashier::busyTableId)));
    QVERIFY(press(device, QStringLiteral("table-order-picker-row-0")));
    QVERIFY(device.waitGone(QStringLiteral("table-order-picker-dialog")));
    const CashierController &cashier = device.scope().read(cashierControllerProvider);
    QTRY_COMPARE_WITH_TIMEOUT(cashier.state().appendOrderId, DemoCashier::unpaidOrderId,
                              screenTimeoutMs);
    QVERIFY(cashier.state().isViewingExistingOrder());

    // 5 % off the order is the cashier's own to give.
    const auto discountOf = [&](int percent) {
        return press(device, QStringLiteral("ticket-action-benefits"))
            && press(device, QStringLiteral("benefits-tab-1"))
            && press(device, QStringLiteral("benefits-order-mode-percentage"))
            && press(device, QStringLiteral("benefits-order-percentage-%1").arg(percent))
            && press(device, QStringLiteral("benefits-apply-order-discount"));
    };
    QVERIFY(discountOf(5));
    QTRY_COMPARE_WITH_TIMEOUT(orderDiscount().orderDiscountRateBasisPoints, 500, screenTimeoutMs);
    const QList<qint64> earlier = orderDiscount().orderAdjustmentIds;
    QCOMPARE(earlier.size(), 1);
    QVERIFY(press(device, QStringLiteral("pos-dialog-close")));
    QVERIFY(device.waitGone(QStringLiteral("cashier-benefits-dialog")));

    // 20 % is beyond the cashier's limit: the manager is asked first. Cancelled, the order
    // keeps its 5 %.
    QVERIFY(discountOf(20));
    QVERIFY(press(device, QStringLiteral("manager-approval-cancel")));
    QVERIFY(device.waitGone(QStringLiteral("manager-approval-dialog")));
    QVERIFY(press(device, QStringLiteral("pos-dialog-close")));
    QVERIFY(device.waitGone(QStringLiteral("cashier-benefits-dialog")));
    QCOMPARE(orderDiscount().orderAdjustmentIds, earlier);
    QCOMPARE(orderDiscount().orderDiscountRateBasisPoints, 500);
    QVERIFY(room.approvalTokensUsed().isEmpty());

    // Asked again, M200 approves with her PIN: the 5 % gives way to the 20 %, once.
    QVERIFY(discountOf(20));
    QVERIFY(press(device, QStringLiteral("manager-approval-staff-number")));
    QTRY_VERIFY(device.object(QStringLiteral("pos-staff-number-keyboard")));
    QTRY_VERIFY(device.object(QStringLiteral("pos-staff-number-keyboard"))->property("opened").toBool());
    device.type(QByteArray(DemoRestaurant::managerStaffNo).toLower());
    QVERIFY(press(device, QStringLiteral("pos-staff-number-keyboard-done")));
    QVERIFY(device.waitGone(QStringLiteral("pos-staff-number-keyboard")));
    for (const char *digit = DemoRestaurant::managerPin; *digit; ++digit)
        QVERIFY(press(device, QStringLiteral("manager-approval-key-") + QLatin1Char(*digit)));
    QVERIFY(press(device, QStringLiteral("manager-approval-confirm")));
    QTRY_COMPARE_WITH_TIMEOUT(orderDiscount().orderDiscountRateBasisPoints, 2000, screenTimeoutMs);
    QCOMPARE(orderDiscount().orderAdjustmentIds.size(), 1);
    QVERIFY(orderDiscount().orderAdjustmentIds != earlier);
    QCOMPARE(room.approvalTokensUsed().size(), 1);
}

// The demo keeps its day in a data folder: the cashier's new order costs what the ticket quoted,
// it is settled after the demo restarted (the shift is still open there), and refunded after one
// more restart.
void TestCheckoutShellEndToEnd::aDayThatOutlivesARestartOfTheDemo()
{
    Counter counter;
    QVERIFY(counter.readyAtTheCounter(true, m_home->filePath(QStringLiteral("demo"))));
    Device &device = *counter.device;
    const CashierController &cashier = device.scope().read(cashierControllerProvider);
    const auto backoffice = [&counter] {
        return counter.restaurant->findChild<DemoBackoffice *>();
    };

    // Two pastas and an americano for takeaway, 32.80: the ticket quotes the automatic 3.00 off.
    const QString pasta = QStringLiteral("menu-item-add-i1-10-2004");
    QVERIFY(press(device, pasta));
    QVERIFY(press(device, QStringLiteral("order-context-takeaway")));
    QVERIFY(device.waitGone(QStringLiteral("order-context-dialog")));
    QVERIFY(press(device, pasta));
    QVERIFY(press(device, QStringLiteral("menu-item-add-i1-30-3002")));
    QTRY_COMPARE_WITH_TIMEOUT(cashier.state().promotionPreviewDiscountMinor, 300, screenTimeoutMs);
    QTRY_COMPARE(device.item(QStringLiteral("ticket-total-discount"))->property("value").toString(),
                 QStringLiteral("-€3.00"));
    const int before = backoffice()->orderCount(DemoRestaurant::harbourRestaurantId);
    QVERIFY(press(device, QStringLiteral("ticket-submit-order")));
    QTRY_VERIFY_WITH_TIMEOUT(!textOf(device, QStringLiteral("ticket-submitted-notice")).isEmpty(),
                             screenTimeoutMs);
    QCOMPARE(backoffice()->orderCount(DemoRestaurant::harbourRestaurantId), before + 1);
    const QJsonObject order = backoffice()->orders(DemoRestaurant::harbourRestaurantId).last();
    const qint64 orderId = order.value("id").toInteger();
    QCOMPARE(order.value("total_minor").toInteger(), 2980);

    // The demo restarts: the order, the open shift and the terminal's sign-in are still there,
    // and the order is settled in cash.
    QVERIFY(counter.restartDemo());
    QVERIFY(backoffice()->openShift(DemoRestaurant::harbourRestaurantId).has_value());
    QVERIFY(counter.orderAction(orderId, "settle"));
    QVERIFY(press(device, QStringLiteral("payment-method-%1").arg(DemoBackoffice::cashMethodId)));
    QVERIFY(press(device, QStringLiteral("settlement-confirm-payment")));
    QVERIFY(press(device, QStringLiteral("fiscal-recipient-confirm")));
    QVERIFY(device.waitFor(QStringLiteral("settlement-done-title")));
    const DemoCheckout::Bill bill = billOf(*counter.checkout, orderId);
    QCOMPARE(bill.totalMinor, 2980);
    QCOMPARE(bill.status, QStringLiteral("paid"));
    QCOMPARE(paymentsOn(*counter.checkout, bill.id).size(), 1);
    QVERIFY(press(device, QStringLiteral("settlement-acknowledge-payment")));
    QVERIFY(device.waitGone(QStringLiteral("settlement-dialog")));

    // Once more: the payment taken before the restart is refunded, by hand since it was cash.
    QVERIFY(counter.restartDemo());
    QVERIFY(counter.orderAction(orderId, "refund"));
    QVERIFY(press(device, QStringLiteral("refund-payment-0")));
    QVERIFY(counter.typeText(QStringLiteral("refund-reason"), "guest changed plans"));
    QVERIFY(press(device, QStringLiteral("refund-confirm")));
    QVERIFY(press(device, QStringLiteral("refund-manual-confirm")));
    QVERIFY(device.waitFor(QStringLiteral("refund-done")));
    QCOMPARE(counter.checkout->refunds().size(), 1);
    QCOMPARE(counter.checkout->refunds().first().amountMinor, 2980);
    QCOMPARE(counter.checkout->refunds().first().status, QStringLiteral("succeeded"));
    QVERIFY(press(device, QStringLiteral("refund-done")));
    QVERIFY(device.waitGone(QStringLiteral("refund-dialog")));
    QCOMPARE(backoffice()->order(orderId).value("payment_status").toString(),
             QStringLiteral("refunded"));
}

QTEST_MAIN(TestCheckoutShellEndToEnd)
#include "tst_checkout_shell_end_to_end.moc"
