// The notice shelf, the side panel and the decisions staff take on notices: the card's rules in
// tables, the realtime controller's decisions against the fake cloud, and the real application
// signed in at the demo restaurant, whose realtime link brings its waiting decisions.
#include "auth_screens/auth_app_harness.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "features/shell/application/shell_modules.h"
#include "features/shell/presentation/realtime_notice_card.h"
#include "shared/platform/pos_device_class_source.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

Q_DECLARE_METATYPE(quorvale::PosRealtimeNotice)
Q_DECLARE_METATYPE(quorvale::NoticeActionRow)
Q_DECLARE_METATYPE(QList<quorvale::NoticeChip>)

namespace {

const QDateTime created = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

PosRealtimeNotice orderNotice(const char *mode = "", const char *payment = "unpaid")
{
    PosRealtimeNotice notice;
    notice.eventId = 1;
    notice.eventType = QStringLiteral("order.created");
    notice.orderId = 9009;
    notice.orderStatus = QStringLiteral("submitted");
    notice.acceptanceMode = QString::fromLatin1(mode);
    notice.paymentStatus = QString::fromLatin1(payment);
    notice.tableName = QStringLiteral("Table 4");
    notice.createdAt = created;
    return notice;
}

PosRealtimeNotice typed(const char *type)
{
    PosRealtimeNotice notice;
    notice.eventId = 2;
    notice.eventType = QString::fromLatin1(type);
    return notice;
}

PosRealtimeNotice transferNotice(qint64 amount, const char *reference, const char *table)
{
    PosRealtimeNotice notice = typed("payment.manual_transfer.proof_submitted");
    notice.manualTransferRequestId = 41;
    notice.totalMinor = amount;
    notice.currency = QStringLiteral("EUR");
    notice.transferReference = QString::fromLatin1(reference);
    notice.tableName = QString::fromLatin1(table);
    return notice;
}

PosRealtimeNotice additionNotice(const char *table, const char *label)
{
    PosRealtimeNotice notice = typed("order.item_batch.submitted");
    notice.orderId = 9011;
    notice.batchNo = QStringLiteral("B-2");
    notice.batchStatus = QStringLiteral("submitted");
    notice.batchSequence = 2;
    notice.itemCount = 3;
    notice.batchTotalMinor = 1250;
    notice.currency = QStringLiteral("EUR");
    notice.tableName = QString::fromLatin1(table);
    notice.orderLabel = QString::fromLatin1(label);
    return notice;
}

// The application on a device paired with the demo restaurant, its cashier signed in.
struct NoticeScreen {
    FakePrinter printer;
    ScreenDevice device;
    std::unique_ptr<DemoRestaurant> restaurant;
    std::unique_ptr<AuthAppHarness> app;

    explicit NoticeScreen(QSize size = QSize(1280, 800))
    {
        printer.listen();
        restaurant = std::make_unique<DemoRestaurant>(device.cloud, printer.port());
        const auto scripted = device.overrides;
        device.overrides = [scripted](Scope &scope) {
            scripted(scope);
            scope.override(posRuntimePlatformProvider, [](Scope &) {
                return std::make_unique<POSRuntimePlatform>(POSRuntimePlatform::linux);
            });
            scope.override(posRealtimePlatformProvider,
                           [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                               return std::make_unique<RecordingRealtimePlatform>();
                           });
        };
        app = std::make_unique<AuthAppHarness>(device, size);
    }

    bool signIn(const char *staffNo = DemoRestaurant::cashierStaffNo,
                const char *pin = DemoRestaurant::cashierPin)
    {
        PosSessionController &session = device.session();
        if (session.state().terminalId == 0)
            await(session.pair(QStringLiteral("en"),
                               QString::fromLatin1(DemoRestaurant::pairingCode)));
        await(session.login(QStringLiteral("en"), QString::fromLatin1(staffNo),
                            PosLoginMethod::pin, QString::fromLatin1(pin)));
        if (!QTest::qWaitFor([this] { return app->shows("pos-shell"); }, 10000))
            return false;
        await(device.scope->read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        return true;
    }

    PosRealtimeController &realtime() { return device.scope->read(posRealtimeControllerProvider); }
    bool listed(qint64 eventId)
    {
        for (const PosRealtimeNotice &notice : realtime().state().notices) {
            if (notice.eventId == eventId)
                return notice.isActive();
        }
        return false;
    }
    QQuickItem *card(const QString &container, qint64 eventId)
    {
        return QuickWindowDriver::item(app->item(container),
                                       QStringLiteral("realtime-notice-card-%1").arg(eventId));
    }
    // The shown button of that name on a card (each kind of card has its own row).
    QQuickItem *button(const QString &container, qint64 eventId, const QString &name)
    {
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *from) -> QQuickItem * {
            if (!from || !from->isVisible())
                return nullptr;
            if (from->objectName() == name)
                return from;
            for (QQuickItem *child : from->childItems()) {
                if (QQuickItem *found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(card(container, eventId));
    }
    // Clicks a button of a card shown in `container`.
    bool tap(const QString &container, qint64 eventId, const QString &name)
    {
        QQuickItem *target = button(container, eventId, name);
        if (!target || !target->isEnabled())
            return false;
        app->clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
        return true;
    }
    // Once the demo's waiting notices have all arrived, puts the ones matched first in the list
    // (newest first), so that their cards stand at the top of the shelf and of the panel.
    QList<qint64> bringToFront(const QList<std::function<bool(const PosRealtimeNotice &)>> &matches)
    {
        settleNotices();
        QList<PosRealtimeNotice> rest = realtime().state().notices;
        QList<PosRealtimeNotice> front;
        QList<qint64> ids;
        for (const auto &match : matches) {
            qint64 id = 0;
            for (qsizetype i = 0; i < rest.size(); ++i) {
                if (rest.at(i).isActive() && match(rest.at(i))) {
                    id = rest.at(i).eventId;
                    front.append(rest.takeAt(i));
                    break;
                }
            }
            ids.append(id);
        }
        realtime().replaceNoticeState(front + rest);
        return ids;
    }
    // Waits until the realtime link has brought what the demo had waiting.
    void settleNotices()
    {
        QList<PosRealtimeNotice> last = realtime().state().notices;
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer total;
        total.start();
        while (quiet.elapsed() < 1500 && total.elapsed() < 10000) {
            QTest::qWait(100);
            if (realtime().state().notices != last) {
                last = realtime().state().notices;
                quiet.restart();
            }
        }
    }
    void openPanel()
    {
        device.scope->read(messageSidebarProvider).toggle();
        (void)QTest::qWaitFor([this] { return app->shows("realtime-message-side-panel"); });
    }
    QString message()
    {
        QQuickItem *shown = app->item(QStringLiteral("pos-snack-bar-text"));
        return shown && shown->isVisible() ? shown->property("text").toString() : QString();
    }
    qsizetype posts(const QString &path)
    {
        return device.cloud.requests("POST", path).size();
    }
};

const QString panel = QStringLiteral("realtime-message-side-panel");
const QString shelf = QStringLiteral("realtime-notice-shelf");

} // namespace

class TestShellNotices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        prepareSessionTests(m_settingsDir);
        PosApplication::prepareProcess();
    }

    void init() { forgetCachedMenus(); }

    void kindTable_data()
    {
        QTest::addColumn<PosRealtimeNotice>("notice");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<NoticeActionRow>("row");
        QTest::newRow("awaiting payment") << orderNotice("auto_paid", "partial") << "payments"
                                          << QColor(0xF79009) << NoticeActionRow::payment;
        QTest::newRow("awaiting acceptance") << orderNotice() << "assignment_turned_in"
                                             << QColor(0xD92D20) << NoticeActionRow::order;
        QTest::newRow("addition") << additionNotice("", "") << "add_shopping_cart"
                                  << QColor(0xF79009) << NoticeActionRow::itemBatch;
        QTest::newRow("transfer proof") << transferNotice(0, "", "") << "account_balance_wallet"
                                        << QColor(0xB56A00) << NoticeActionRow::transfer;
        PosRealtimeNotice accepted = orderNotice();
        accepted.orderStatus = QStringLiteral("accepted");
        QTest::newRow("order already taken") << accepted << "receipt" << QColor(0x5E7CE2)
                                             << NoticeActionRow::acknowledge;
        QTest::newRow("items added") << typed("order.items_added") << "add_shopping_cart"
                                     << QColor(0x5E7CE2) << NoticeActionRow::acknowledge;
        QTest::newRow("waiter call") << typed("waiter_call.created") << "room_service"
                                     << QColor(0xFF8A00) << NoticeActionRow::waiterCall;
        QTest::newRow("print task") << typed("print.task.created") << "print" << QColor(0x18A058)
                                    << NoticeActionRow::acknowledge;
        QTest::newRow("anything else") << typed("catalog.changed") << "notifications_active"
                                       << QColor(0x5E7CE2) << NoticeActionRow::acknowledge;
        // A resolved decision asks for nothing any more.
        PosRealtimeNotice resolvedProof = transferNotice(100, "", "");
        resolvedProof.resolved = true;
        QTest::newRow("resolved proof") << resolvedProof << "account_balance_wallet"
                                        << QColor(0xB56A00) << NoticeActionRow::acknowledge;
    }

    void kindTable()
    {
        QFETCH(PosRealtimeNotice, notice);
        QFETCH(QString, icon);
        QFETCH(QColor, accent);
        QFETCH(NoticeActionRow, row);
        QCOMPARE(noticeKindLook(notice), (NoticeKindLook{icon, accent}));
        QCOMPARE(noticeActionRow(notice), row);
    }

    void chips_data()
    {
        QTest::addColumn<PosRealtimeNotice>("notice");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<QList<NoticeChip>>("chips");
        const NoticeChip table{QStringLiteral("Table 4"), false};
        QTest::newRow("4:59") << orderNotice() << 299
                              << QList<NoticeChip>{table, {"Waiting 4 min", false}};
        QTest::newRow("5:00") << orderNotice() << 300
                              << QList<NoticeChip>{table, {"Waiting 5 min", true}};
        QTest::newRow("under a minute") << orderNotice() << 59
                                        << QList<NoticeChip>{table, {"Just submitted", false}};
        QTest::newRow("created in the future")
            << orderNotice() << -600 << QList<NoticeChip>{table, {"Just submitted", false}};
        QTest::newRow("payment at 4:59")
            << orderNotice("auto_paid") << 299
            << QList<NoticeChip>{table, {"Awaiting payment before preparation", false}};
        QTest::newRow("payment at 5:00")
            << orderNotice("auto_paid") << 300
            << QList<NoticeChip>{table, {"Awaiting payment before preparation", true}};
        QTest::newRow("transfer") << transferNotice(4280, "QV-5102", "Table 5") << 0
                                  << QList<NoticeChip>{{"Table 5", false},
                                                       {"€42.80", true},
                                                       {"QV-5102", false}};
        QTest::newRow("transfer without amount or reference")
            << transferNotice(0, "", "Table 5") << 0 << QList<NoticeChip>{{"Table 5", false}};
        QTest::newRow("transfer without table or label")
            << transferNotice(4280, "QV-5102", "") << 0 << QList<NoticeChip>{};
        QTest::newRow("addition") << additionNotice("", "A27") << 0
                                  << QList<NoticeChip>{{"A27", false},
                                                       {"Addition 2", false},
                                                       {"3 items", false},
                                                       {"€12.50", false}};
        QTest::newRow("addition without table or label")
            << additionNotice("", "") << 0 << QList<NoticeChip>{};
    }

    void chips()
    {
        QFETCH(PosRealtimeNotice, notice);
        QFETCH(int, ageSeconds);
        QFETCH(QList<NoticeChip>, chips);
        QCOMPARE(noticeChips(notice, created.addSecs(ageSeconds), "en"), chips);
    }

    // The demo's guest order is accepted from the shelf: the notice leaves at once, the refresh
    // counter moves, the tables are read again and the message says so; the demo's waiter call is
    // resolved from the side panel.
    void acceptAndResolve()
    {
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QList<qint64> ids = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }, [](const PosRealtimeNotice &n) {
            return n.eventType == QLatin1String("waiter_call.created");
        }});
        const qint64 order = ids.at(0);
        const qint64 call = ids.at(1);
        QVERIFY(order != 0 && call != 0);
        QTRY_VERIFY(screen.card(shelf, order));
        const qint64 tick = screen.realtime().state().refreshTick;
        const qsizetype tableReads = screen.device.cloud.requests("GET", "/v2/pos/restaurants/*/tables").size();
        QVERIFY(screen.tap(shelf, order, "realtime-notice-accept"));
        QTRY_VERIFY(!screen.listed(order));
        QVERIFY(screen.realtime().state().refreshTick > tick);
        QTRY_COMPARE(screen.message(), QStringLiteral("Order accepted and sent to preparation"));
        QTRY_VERIFY(screen.device.cloud.requests("GET", "/v2/pos/restaurants/*/tables").size() > tableReads);
        const auto accepts = screen.device.cloud.requests(
            "POST", QStringLiteral("/v2/pos/orders/%1/accept").arg(DemoRealtime::orderToAcceptId));
        QCOMPARE(accepts.size(), 1);
        QVERIFY(accepts.first().header("Idempotency-Key").startsWith("pos-order-accept-"));
        QVERIFY(screen.realtime().state().processingOrderIds.isEmpty());

        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, call));
        QVERIFY(screen.tap(panel, call, "realtime-notice-resolve"));
        QTRY_VERIFY(!screen.listed(call));
        QTRY_COMPARE(screen.message(), QStringLiteral("Service call marked as resolved"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // Declining the reject and cancel questions sends nothing; a 401 on reject signs out and the
    // card's message names the failure.
    void declinedQuestionsAndAnUnauthorizedReject()
    {
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QList<qint64> ids = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }, [](const PosRealtimeNotice &n) { return n.requiresPaymentBeforeAcceptance(); }});
        const qint64 order = ids.at(0);
        const qint64 unpaid = ids.at(1);
        QVERIFY(order != 0 && unpaid != 0);
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order) && screen.card(panel, unpaid));
        auto declineQuestion = [&](qint64 id, const char *button) {
            QVERIFY(screen.tap(panel, id, QString::fromLatin1(button)));
            QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
                        && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
            QVERIFY(screen.app->click("pos-confirm-dialog-cancel"));
            QTRY_VERIFY(!screen.app->object("pos-confirm-dialog")
                        || !screen.app->object("pos-confirm-dialog")->property("visible").toBool());
        };
        declineQuestion(order, "realtime-notice-reject");
        declineQuestion(unpaid, "payment-notice-cancel-unpaid");
        QTest::qWait(100);
        const QString rejectPath =
            QStringLiteral("/v2/pos/orders/%1/reject").arg(DemoRealtime::orderToAcceptId);
        QCOMPARE(screen.posts(rejectPath), 0);
        QCOMPARE(screen.posts(QStringLiteral("/v2/pos/orders/%1/cancel-unpaid")
                                  .arg(DemoRealtime::autoPaidOrderId)),
                 0);
        QVERIFY(screen.listed(order) && screen.listed(unpaid));

        // Routes are replaced by their pattern.
        screen.device.cloud.on("POST", QStringLiteral("/v2/pos/orders/*/reject"),
                               FakeReply::error(401, QStringLiteral("UNAUTHORIZED"),
                                                QStringLiteral("Session expired")));
        QVERIFY(screen.tap(panel, order, "realtime-notice-reject"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
                    && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));
        QTRY_COMPARE(screen.device.state().phase, PosSessionPhase::locked);
        QCOMPARE(screen.posts(rejectPath), 1);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void printCounts_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("message");
        QTest::newRow("two jobs") << QJsonObject{{"jobs_queued", 2}} << 2
                                  << "The unpaid order confirmation was sent to the cashier printer.";
        QTest::newRow("none") << QJsonObject{{"jobs_queued", 0}} << 0
                              << "This print request is already queued.";
        QTest::newRow("missing") << QJsonObject{} << 0 << "This print request is already queued.";
    }

    // The order confirmation print: queued jobs mark the order's notices pending (their print
    // button goes off); none starts a re-check of the acceptance notices. The payment print
    // changes no notice.
    void printCounts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, queued);
        QFETCH(QString, message);
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QList<qint64> ids = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }, [](const PosRealtimeNotice &n) { return n.requiresPaymentBeforeAcceptance(); }});
        const qint64 order = ids.at(0);
        const qint64 unpaid = ids.at(1);
        QVERIFY(order != 0 && unpaid != 0);
        const QString orderPrint = QStringLiteral("/v2/pos/orders/%1/confirmation-prints")
                                       .arg(DemoRealtime::orderToAcceptId);
        const QString paymentPrint = QStringLiteral("/v2/pos/orders/%1/payment-confirmation-print")
                                         .arg(DemoRealtime::autoPaidOrderId);
        // Routes are replaced by their pattern.
        screen.device.cloud.on("POST", QStringLiteral("/v2/pos/orders/*/confirmation-prints"),
                               FakeReply::json(answer));
        screen.device.cloud.on("POST",
                               QStringLiteral("/v2/pos/orders/*/payment-confirmation-print"),
                               FakeReply::json(answer));
        // The re-check lists the orders still waiting for acceptance.
        const QString orderRead = QStringLiteral("/v2/pos/orders");
        const qsizetype reads = screen.device.cloud.requests("GET", orderRead).size();
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order));

        QVERIFY(screen.tap(panel, order, "realtime-notice-print"));
        QTRY_COMPARE(screen.message(), message);
        QCOMPARE(screen.posts(orderPrint), 1);
        auto noticeOf = [&](qint64 id) {
            for (const PosRealtimeNotice &n : screen.realtime().state().notices) {
                if (n.eventId == id)
                    return n;
            }
            return PosRealtimeNotice();
        };
        QCOMPARE(noticeOf(order).orderConfirmationPrint.state == OrderConfirmationPrintState::pending,
                 queued > 0);
        QQuickItem *print = screen.button(panel, order, "realtime-notice-print");
        QTRY_COMPARE(print->isEnabled(), queued == 0);
        if (queued == 0)
            QTRY_VERIFY(screen.device.cloud.requests("GET", orderRead).size() > reads);

        const PosRealtimeNotice before = noticeOf(unpaid);
        QTRY_VERIFY(screen.card(panel, unpaid));
        QVERIFY(screen.tap(panel, unpaid, "payment-notice-print-confirmation"));
        QTRY_COMPARE(screen.posts(paymentPrint), 1);
        QTRY_VERIFY(screen.realtime().state().processingOrderIds.isEmpty());
        QCOMPARE(noticeOf(unpaid), before);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // While one action of an order runs, both cards of that order have their buttons off and a
    // second action sends nothing; the flag goes when the answer comes.
    void oneActionPerOrder()
    {
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const qint64 order = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }}).at(0);
        QVERIFY(order != 0);
        // A second card of the same order: a payment notice of the guest's order.
        PosRealtimeNotice twin;
        for (const PosRealtimeNotice &n : screen.realtime().state().notices) {
            if (n.eventId == order)
                twin = n;
        }
        twin.eventId = 777001;
        twin.acceptanceMode = QStringLiteral("auto_paid");
        twin.paymentStatus = QStringLiteral("unpaid");
        QList<PosRealtimeNotice> notices = screen.realtime().state().notices;
        notices.prepend(twin);
        screen.realtime().replaceNoticeState(notices);
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order) && screen.card(panel, twin.eventId));

        const QString acceptPath =
            QStringLiteral("/v2/pos/orders/%1/accept").arg(DemoRealtime::orderToAcceptId);
        screen.device.cloud.hold("POST", acceptPath);
        QVERIFY(screen.tap(panel, order, "realtime-notice-accept"));
        QTRY_VERIFY(screen.realtime().state().isOrderProcessing(DemoRealtime::orderToAcceptId));
        for (const char *button : {"payment-notice-later", "payment-notice-print-confirmation",
                                   "payment-notice-cancel-unpaid", "payment-notice-collect-payment"}) {
            QQuickItem *item = screen.button(panel, twin.eventId, QString::fromLatin1(button));
            QVERIFY2(item && !item->isEnabled(), button);
        }
        QVERIFY(!screen.button(panel, order, "realtime-notice-reject")
                     ->isEnabled());
        PosRealtimeNotice notice = twin;
        await(screen.realtime().cancelPendingPaymentOrderNotice(notice));
        QCOMPARE(screen.posts(QStringLiteral("/v2/pos/orders/%1/cancel-unpaid")
                                  .arg(DemoRealtime::orderToAcceptId)),
                 0);
        screen.device.cloud.releaseAll("POST", acceptPath);
        QTRY_VERIFY(screen.realtime().state().processingOrderIds.isEmpty());
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // The shelf takes the first five active notices not put aside, the panel lists every active
    // one; Later snoozes a persistent notice and dismisses any other; Snooze all empties the
    // shelf only; "View and review" opens the transfer review.
    void shelfPanelLaterAndReview()
    {
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        screen.settleNotices();
        QList<PosRealtimeNotice> notices;
        for (int i = 1; i <= 7; ++i) {
            PosRealtimeNotice n = typed(i == 1 ? "payment.manual_transfer.proof_submitted"
                                               : "waiter_call.created");
            n.eventId = 880000 + i;
            n.title = QStringLiteral("Notice %1").arg(i);
            n.manualTransferRequestId = i == 1 ? 5101 : 0;
            n.waiterCallId = i == 1 ? 0 : 600 + i;
            n.persistent = i == 2;
            n.hiddenFromPopup = i == 6 || i == 7; // put aside
            notices.append(n);
        }
        screen.realtime().replaceNoticeState(notices);
        screen.openPanel();
        auto countIn = [&](const QString &container) {
            QQuickItem *list = QuickWindowDriver::item(screen.app->item(container),
                                                       container + QStringLiteral("-list"));
            return list ? list->property("count").toInt() : -1;
        };
        QTRY_COMPARE(countIn(shelf), 5);
        QTRY_COMPARE(countIn(panel), 7);
        // The buttons speak the cashier's language from the card's first frame on.
        QCOMPARE(screen.button(panel, 880003, "realtime-notice-later")->property("text").toString(),
                 QStringLiteral("Later"));
        QCOMPARE(screen.button(panel, 880001, "realtime-notice-review")->property("text").toString(),
                 QStringLiteral("View and review"));

        QVERIFY(screen.tap(panel, 880002, "realtime-notice-later")); // persistent: snoozed
        QVERIFY(screen.tap(panel, 880003, "realtime-notice-later")); // dismissed
        QTRY_COMPARE(countIn(panel), 6);
        QTRY_COMPARE(countIn(shelf), 3);
        QVERIFY(screen.card(panel, 880002));
        QVERIFY(!screen.card(panel, 880003));

        // The cashier may review transfers: the review dialog opens for the proof's request.
        QVERIFY(screen.device.state().permissions.contains("payment.read"));
        QVERIFY(screen.tap(panel, 880001, "realtime-notice-review"));
        QTRY_VERIFY(screen.app->object("manual-transfer-review-dialog")
                    && screen.app->object("manual-transfer-review-dialog")
                           ->property("opened").toBool());
        QVERIFY(screen.app->click("manual-transfer-review-close"));
        QTRY_VERIFY(!screen.app->object("manual-transfer-review-dialog")
                    || !screen.app->object("manual-transfer-review-dialog")
                            ->property("visible").toBool());

        QVERIFY(screen.app->click("realtime-notice-shelf-snooze-all"));
        QTRY_VERIFY(!screen.app->shows(shelf));
        QCOMPARE(countIn(panel), 6);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestShellNotices)
#include "tst_shell_notices.moc"
