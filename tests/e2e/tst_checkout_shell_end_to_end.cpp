// The counter's day at the demo restaurant: the notices the service pushes and the decisions
// staff take on them, settling, splitting and refunding bills. Each journey starts the real root
// application on a fresh data folder against a fresh demo, and checks what the service recorded,
// what the printer's paper shows and what the terminal announced.
#include "e2e_device.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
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

// The payments the terminal posted for a bill, and under how many keys.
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

// One demo restaurant with its printer and a device on a data folder of its own.
struct Counter {
    FakePrinter printer;
    FakeCloud cloud;
    std::unique_ptr<DemoRestaurant> restaurant;
    std::unique_ptr<Device> device;
    DemoRealtime *events = nullptr;
    DemoCheckout *checkout = nullptr;

    bool open()
    {
        if (!printer.listen() || !cloud.listen())
            return false;
        restaurant = std::make_unique<DemoRestaurant>(cloud, printer.port());
        if (qEnvironmentVariableIsSet("QUORVALE_E2E_LOG"))
            QObject::connect(restaurant.get(), &DemoRestaurant::logLine, restaurant.get(),
                             [](const QString &line) { qInfo().noquote() << line; });
        events = restaurant->findChild<DemoRealtime *>();
        checkout = restaurant->findChild<DemoCheckout *>();
        device = std::make_unique<Device>(cloud.baseUrl());
        if (!events || !checkout || !device->start())
            return false;
        // A counter terminal's screen, wide enough for the module tabs.
        device->window()->resize(1280, 800);
        return true;
    }
    // Paired and signed in as the cashier, the demo's queued tickets printed.
    void signInAsCashier()
    {
        pairWithCode(*device);
        signInWithPin(*device, DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin);
        QVERIFY(device->waitFor(QStringLiteral("pos-shell")));
        QTRY_COMPARE_WITH_TIMEOUT(tickets(printer).size(), 3, screenTimeoutMs);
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
            && press(*device, QStringLiteral("orders-row-%1").arg(orderId))
            && press(*device, QStringLiteral("orders-action-") + QLatin1String(action));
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
    QCOMPARE(counter.cloud.openWebSockets(), 1);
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
    QVERIFY2(tickets(counter.printer).last().contains(QLatin1String("Kitchen")),
             qPrintable(tickets(counter.printer).last()));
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
    QCOMPARE(counter.cloud.openWebSockets(), 1);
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
    QVERIFY(counter.open());
    Device &device = *counter.device;
    DemoCheckout &checkout = *counter.checkout;
    counter.signInAsCashier();
    // The waiting decisions are put off for later: the shelf leaves the screen to the orders.
    QVERIFY(press(device, QStringLiteral("realtime-notice-shelf-snooze-all")));
    QVERIFY(counter.openShift());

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

QTEST_MAIN(TestCheckoutShellEndToEnd)
#include "tst_checkout_shell_end_to_end.moc"
