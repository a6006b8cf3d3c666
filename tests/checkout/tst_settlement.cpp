// The cash tender and the settlement controller: against the loopback cloud with a scripted
// bill and a recording cashier, and once end to end against the demo restaurant.
#include "checkout/checkout_fixture.h"
#include "checkout/demo_till.h"
#include "support/settled.h"

#include "auth/session_test_fixture.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_benefits.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/checkout/application/split_controller.h"
#include "features/checkout/domain/cash_tender.h"
#include "cashier/cashier_demo_device.h"
#include "demo/demo_cashier.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "features/cashier/data/table_mapping.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/cashier/presentation/submit_order_bar_state.h"
#include "features/cashier/presentation/ticket_panel_state.h"
#include "quorvale_core/money_format.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"
#include "features/orders/data/orders_repository.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "support/fake_printer.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

const char *const orderPath = "/v2/pos/orders/41";
const char *const billPath = "/v2/pos/settlement-bills/55";
const char *const billsPath = "/v2/pos/settlement-bills";
const char *const paymentsPath = "/v2/pos/payment-transactions";

QString phaseName(SettlementPhase phase)
{
    switch (phase) {
    case SettlementPhase::idle: return "idle";
    case SettlementPhase::preparing: return "preparing";
    case SettlementPhase::ready: return "ready";
    case SettlementPhase::submitting: return "submitting";
    case SettlementPhase::awaitingPayment: return "awaitingPayment";
    case SettlementPhase::reconciliationRequired: return "reconciliationRequired";
    case SettlementPhase::succeeded: return "succeeded";
    case SettlementPhase::failed: return "failed";
    }
    return {};
}



// The cashier as checkout sees it: every call recorded, the submission scripted.
class RecordingCashier : public CheckoutCashierOperations
{
public:
    const CashierState &cashierState() const override { return state; }
    QCoro::Task<std::optional<SubmittedOrderReference>>
    createOrderReferenceForSettlement(CashierBenefitApprovalCallback) override
    {
        ++submissions;
        while (holdSubmission)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (faultsLeft > 0) {
            --faultsLeft;
            throw std::runtime_error("the submission broke");
        }
        co_return reference;
    }
    void updateLoadedBillFacts(qint64 billId, qint64 paidMinor, QString, qint64 totalMinor) override
    {
        billFacts.append({billId, paidMinor, totalMinor});
    }
    QCoro::Task<> showOrderMadeOfTicket(qint64 orderId) override
    {
        handedBack.append(orderId);
        co_return;
    }
    void clearTicketAfterSettlement(QString orderLabel, LastOrderPayment payment) override
    {
        cleared.append(orderLabel);
        paidWith.append(payment);
    }
    QCoro::Task<bool> completeAndClosePaidOrderPartyAfterSettlement(qint64 orderId) override
    {
        partyCloses.append(orderId);
        co_return true;
    }
    QCoro::Task<> refreshTables() override
    {
        ++tableRefreshes;
        co_return;
    }
    QCoro::Task<> refreshLoadedOrder(qint64) override { co_return; }
    QCoro::Task<> loadCatalog(bool) override { co_return; }

    CashierState state;
    std::optional<SubmittedOrderReference> reference = SubmittedOrderReference{41};
    int faultsLeft = 0;
    bool holdSubmission = false;
    int submissions = 0;
    QList<qint64> handedBack; // the orders the ticket was asked to show
    QList<QList<qint64>> billFacts; // id, paid, total
    QStringList cleared;
    QList<LastOrderPayment> paidWith;
    QList<qint64> partyCloses;
    int tableRefreshes = 0;
};

struct SettleRig;
QCoro::Task<> advanceClock(SettleRig *rig, std::chrono::milliseconds duration);

// A settlement of order 41 over the loopback cloud. The service holds bill 55 of 23.50 (EUR)
// with whatever it was paid so far; a payment is recorded on it unless a test scripts otherwise.
struct SettleRig {
    CheckoutCloud service;
    std::shared_ptr<RecordingCashier> cashier = std::make_shared<RecordingCashier>();
    bool signedIn = true;
    bool shiftOpen = true;
    int unauthorized = 0;
    QList<qint64> dispatched;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    QList<std::chrono::milliseconds> sleeps;
    int realWaitMs = 0; // how long each wait really takes

    // The service's side.
    QString orderType = "dine_in";
    qint64 partyId = 0;
    qint64 activeBillId = 55;
    qint64 billTotal = 2350;
    qint64 billPaid = 0;
    // A payment the service lists on the bill, with its status ("pending", "expired").
    qint64 billPending = 0;
    QString billPendingStatus = "pending";
    bool identityRequired = false;
    // What the order itself costs, when its answer says (0: it does not); what the bill took
    // is then its one payment.
    qint64 orderTotal = 0;

    std::shared_ptr<SettlementController> controller;

    SettleRig()
    {
        FakeCloud &cloud = service.cloud;
        cloud.on("GET", orderPath, [this](const RecordedRequest &) {
            QJsonObject order{{"id", 41},        {"display_number_text", "A-41"},
                              {"currency", "EUR"}, {"status", "accepted"},
                              {"payment_status", "unpaid"}, {"order_type", orderType},
                              {"checkout_mode", "postpaid"}};
            if (partyId > 0)
                order.insert("table_session_party_id", partyId);
            if (activeBillId > 0)
                order.insert("active_settlement_bill",
                             QJsonObject{{"id", activeBillId}, {"status", "open"}});
            if (orderTotal > 0) {
                order.insert("total_minor", orderTotal);
                order.insert("payment_status", billPaid >= orderTotal ? "paid"
                                               : billPaid > 0         ? "partially_paid"
                                                                      : "unpaid");
                if (billPaid > 0)
                    order.insert("payment_facts",
                                 QJsonArray{QJsonObject{{"id", 88},
                                                        {"status", "succeeded"},
                                                        {"amount_minor", billPaid}}});
            }
            return FakeReply::json(order);
        });
        cloud.on("GET", billPath, [this](const RecordedRequest &) { return FakeReply::json(bill()); });
        cloud.on("POST", billsPath, [this](const RecordedRequest &) {
            activeBillId = 55;
            return FakeReply::json(bill(), 201);
        });
        cloud.on("GET", "/v2/pos/payment-methods",
                 jsonReply(R"({"items": [
                     {"id": 1, "method_code": "efectivo", "provider": "manual",
                      "display_name": "Efectivo"},
                     {"id": 2, "method_code": "card_terminal", "display_name": "Card"},
                     {"id": 4, "method_code": "qr_pay", "display_name": "QR pay"}]})"));
        cloud.on("GET", "/v2/pos/fiscal-policy", [this](const RecordedRequest &) {
            return FakeReply::json(
                {{"invoice_available", true}, {"identity_required", identityRequired}});
        });
        // A payment the service records and confirms.
        cloud.on("POST", paymentsPath, [this](const RecordedRequest &request) {
            billPaid += request.json().value("amount_minor").toInteger();
            return FakeReply::json({{"status", "succeeded"}}, 201);
        });
        cloud.on("POST", "/v2/pos/orders/41/payment-confirmation-print",
                 jsonReply(R"({"jobs_queued": 1})"));
        cashier->state.appendOrderId = 41; // the ticket shows the order being settled
        rebuild();
    }

    void rebuild()
    {
        SettlementServices services;
        services.repository = [this]() -> std::shared_ptr<CheckoutRepository> {
            return signedIn ? service.repository : nullptr;
        };
        services.onUnauthorized = [this] { ++unauthorized; };
        services.cashier = cashier;
        services.shift = [this] {
            ShiftState shift;
            if (shiftOpen)
                shift.shift = QJsonObject{{"id", 7}, {"shift_no", "S7"}};
            return shift;
        };
        services.client = [this] { return service.client; };
        services.dispatchOrderJobs = [this](std::shared_ptr<PosApiClient>,
                                            qint64 orderId) -> QCoro::Task<> {
            dispatched.append(orderId);
            return []() -> QCoro::Task<> { co_return; }();
        };
        services.clock = [this] { return clock; };
        services.sleep = [this](std::chrono::milliseconds duration) {
            return advanceClock(this, duration);
        };
        controller = std::make_shared<SettlementController>(services);
    }

    QJsonObject bill() const
    {
        QJsonObject json{{"id", 55},           {"bill_no", "B-55"},
                         {"currency", "EUR"},  {"status", billPaid >= billTotal ? "paid" : "open"},
                         {"split_mode", "none"}, {"total_minor", billTotal},
                         {"paid_minor", billPaid}};
        if (billPending > 0)
            json.insert("payment_facts",
                        QJsonArray{QJsonObject{{"id", 9}, {"payment_no", "PAY-9"},
                                               {"status", billPendingStatus},
                                               {"amount_minor", billPending}}});
        return json;
    }

    const SettlementState &state() const { return controller->state(); }
    QString phase() const { return phaseName(state().phase); }
    QString errorCode() const { return state().error ? state().error->code : QString(); }
    QList<RecordedRequest> payments() const { return service.cloud.requests("POST", paymentsPath); }
    int billReads() const { return int(service.cloud.requests("GET", billPath).size()); }

    // Prepared order 41 with the method chosen.
    void ready(qint64 methodId)
    {
        await(controller->prepare(41));
        QCOMPARE(phase(), QString("ready"));
        for (const CheckoutPaymentMethod &method : state().methods) {
            if (method.id == methodId)
                controller->selectMethod(method);
        }
        QCOMPARE(state().selectedMethod->id, methodId);
    }
};

// Time passes at once; a turn of the event loop lets answers in.
QCoro::Task<> advanceClock(SettleRig *rig, std::chrono::milliseconds duration)
{
    rig->sleeps.append(duration);
    rig->clock = rig->clock.addMSecs(duration.count());
    co_await QCoro::sleepFor(std::chrono::milliseconds(rig->realWaitMs));
}

FakeReply pendingQr(const QString &expiresAt = {})
{
    QJsonObject action{{"qr_payload", "QVPAY:1"}};
    if (!expiresAt.isEmpty())
        action.insert("expires_at", expiresAt);
    return FakeReply::json({{"status", "pending"}, {"client_action", action}}, 201);
}

// A plain dish of the demo menu as an order line: black pepper beef pasta, 14.80.
QJsonObject pastaLine()
{
    return {{"menu_id", 1}, {"category_id", 10}, {"menu_item_id", 2004}, {"quantity", 1}};
}

// The code of the service's refusal of `write`, empty when it went through.
QString refusalOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const PosApiException &error) {
        return error.code();
    }
    return {};
}

void selectCash(SettlementController &controller)
{
    for (const CheckoutPaymentMethod &method : controller.state().methods) {
        if (method.isCash())
            controller.selectMethod(method);
    }
}

} // namespace

class TestSettlement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The cash tender.
    void quickAmounts_data();
    void quickAmounts();
    void tenderFromInput_data();
    void tenderFromInput();
    void tenderTextAndInputShape();

    // Preparing.
    void preparationRefusals_data();
    void preparationRefusals();
    void aShiftReadAcrossASignInSendsNothing();
    void ticketIsSubmittedOnceAcrossRetry();
    void openBillIsContinuedAndPaidBillReplaced();
    void billCreationTimingOutIsFoundOnTheOrder();
    void aFaultRunsThePreparationOnceMore_data();
    void aFaultRunsThePreparationOnceMore();

    // Paying.
    void cashWithChange_data();
    void cashWithChange();
    void paymentRefusedBeforeAnythingIsSent_data();
    void paymentRefusedBeforeAnythingIsSent();
    void definiteRefusalDropsTheKey();
    void aPaymentInDoubtIsSettledByItsOwnRecord();
    void moneyOfAnotherPaymentIsNotThisPayment();
    void methodChangeKeepsTheKeyUntilTheBillTells();
    void aReadThatIsNotTheBillSettlesNothing_data();
    void aReadThatIsNotTheBillSettlesNothing();

    // A pending QR payment.
    void qrPaymentIsWatchedUntilPaid();
    void qrLinkExpiresAfterOneLastCheck_data();
    void qrLinkExpiresAfterOneLastCheck();
    void disposingStopsTheWait();

    // Completion.
    void completionHandsOver_data();
    void completionHandsOver();
    void lateCompletionLeavesAnotherTicketAlone();
    void sentTicketNotPaidHereShowsTheOrder_data();
    void sentTicketNotPaidHereShowsTheOrder();
    void aPaidBillOfAnOrderThatStillOwesSaysWhatIsLeft_data();
    void aPaidBillOfAnOrderThatStillOwesSaysWhatIsLeft();

    // End to end.
    void demoOrderSettledInCashDespiteALostAnswer();
    void demoLoadedOrderPaidInCashLeavesAPaidLine();
    void demoPartlyPaidOrderLoadedAsksWhatItOwes();
    void demoDraftLeftUnpaidIsContinuedByTheNextSettle_data();
    void demoDraftLeftUnpaidIsContinuedByTheNextSettle();
    void demoDraftSplitAndClosedIsSettledOnce_data();
    void demoDraftSplitAndClosedIsSettledOnce();
    void demoHandBackOfASentDraft_data();
    void demoHandBackOfASentDraft();
    void demoBillFollowsItsOrder_data();
    void demoBillFollowsItsOrder();
    void demoRememberedDraftChargesWhatItShows_data();
    void demoRememberedDraftChargesWhatItShows();
    void demoLostCreateThenAnEditMakesOneOrder_data();
    void demoLostCreateThenAnEditMakesOneOrder();
    void demoLostAdditionIsAddedOnce_data();
    void demoLostAdditionIsAddedOnce();
    void demoHandBackKeepsTheRightToAdd();
    void demoPaymentInDoubtIsNotTakenAgain_data();
    void demoPaymentInDoubtIsNotTakenAgain();
    void demoPaymentUnderWayFixesThePrice_data();
    void demoPaymentUnderWayFixesThePrice();
    void demoOrderUnreadAfterPaymentIsNotCalledPaid_data();
    void demoOrderUnreadAfterPaymentIsNotCalledPaid();
    void demoDraftPaidWhileItsOrderIsUnreadIsFoundPaid();
    void demoSplitEndingWithMoneyOwedLeavesItToSettle_data();
    void demoSplitEndingWithMoneyOwedLeavesItToSettle();
    void demoBillThatShrankIsAskedForAnew();
    void demoBillAskingNothingIsShownAgain();
    void demoUnsentDishStaysWhenItsOrderIsSettledFromOutside_data();
    void demoUnsentDishStaysWhenItsOrderIsSettledFromOutside();

    // A table's orders, each paid once.
    void demoPartyBillLeavesOutAnOrderBilledOnItsOwn_data();
    void demoPartyBillLeavesOutAnOrderBilledOnItsOwn();
    void demoPartyBillPaidWhileAnOrderGrewLeavesTheRestOwed_data();
    void demoPartyBillPaidWhileAnOrderGrewLeavesTheRestOwed();
    void demoWaitingRoundIsChargedOnceAccepted_data();
    void demoWaitingRoundIsChargedOnceAccepted();
    void demoUnreadBillIsNotBilledAgain();
    void demoTableBoardFollowsASplit();
};

// ---- The cash tender ---------------------------------------------------------------------------

void TestSettlement::quickAmounts_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<qint64>("due");
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::newRow("EUR 12.34") << "EUR" << qint64(1234) << QList<qint64>{1234, 1500, 2000, 5000};
    QTest::newRow("EUR 20.00, all round")
        << "EUR" << qint64(2000) << QList<qint64>{2000, 2500, 3000, 4000};
    QTest::newRow("EUR 0.99") << "EUR" << qint64(99) << QList<qint64>{99, 500, 1000, 2000};
    QTest::newRow("JPY 1234") << "JPY" << qint64(1234) << QList<qint64>{1234, 1500, 2000, 5000};
    QTest::newRow("KWD 1.500")
        << "KWD" << qint64(1500) << QList<qint64>{1500, 5000, 10000, 20000};
    QTest::newRow("nothing due") << "EUR" << qint64(0) << QList<qint64>{};
    QTest::newRow("every step lands on one amount")
        << "EUR" << qint64(9999) << QList<qint64>{9999, 10000};
}

void TestSettlement::quickAmounts()
{
    QFETCH(QString, currency);
    QFETCH(qint64, due);
    QFETCH(QList<qint64>, amounts);
    QCOMPARE(cashTenderQuickAmounts(due, currency), amounts);
}

void TestSettlement::tenderFromInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("received"); // -1: none
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("change");
    using S = CashTenderStatus;
    QTest::newRow("23.5") << "23.5" << qint64(2350) << int(S::exact) << qint64(0);
    QTest::newRow("23,50") << "23,50" << qint64(2350) << int(S::exact) << qint64(0);
    QTest::newRow("20") << "20" << qint64(2000) << int(S::insufficient) << qint64(0);
    QTest::newRow("50") << "50" << qint64(5000) << int(S::changeDue) << qint64(2650);
    QTest::newRow("third decimal") << "23.505" << qint64(-1) << int(S::invalid) << qint64(0);
    QTest::newRow("empty") << "" << qint64(-1) << int(S::invalid) << qint64(0);
    QTest::newRow("negative") << "-5" << qint64(-1) << int(S::invalid) << qint64(0);
}

void TestSettlement::tenderFromInput()
{
    QFETCH(QString, text);
    QFETCH(qint64, received);
    QFETCH(int, status);
    QFETCH(qint64, change);
    const CashTenderState tender = CashTenderState::fromInput("EUR", 2350, text);
    QCOMPARE(tender.text, text);
    QCOMPARE(tender.dueMinor, qint64(2350));
    QCOMPARE(tender.receivedMinor.value_or(-1), received);
    QCOMPARE(int(tender.status), status);
    QCOMPARE(tender.changeMinor(), change);
}

void TestSettlement::tenderTextAndInputShape()
{
    QCOMPARE(formatCashTenderInput(2350, "EUR", ","), QString("23,50"));
    QCOMPARE(formatCashTenderInput(-5, "EUR"), QString("0.00"));
    QCOMPARE(formatCashTenderInput(1234, "JPY"), QString("1234"));
    const CashTenderState exact = CashTenderState::exact(0, "EUR");
    QCOMPARE(exact.status, CashTenderStatus::exact);
    QCOMPARE(CashTenderState::exact(2350, "EUR").text, QString("23.50"));

    for (const char *accepted : {"", "123456789", "1.", ".5", "12,34", "0.00"})
        QVERIFY2(cashTenderInputAccepted(accepted), accepted);
    // Arabic-Indic digits are digits to Qt's \d, but never to the keypad.
    for (const QString &refused : {QString("1234567890"), QString("1.234"), QString("1.2.3"),
                                   QString("1,2,3"), QString("a"), QString::fromUtf8("١٢"),
                                   QString("-1")})
        QVERIFY2(!cashTenderInputAccepted(refused), qPrintable(refused));
}

// ---- Preparing ---------------------------------------------------------------------------------

void TestSettlement::preparationRefusals_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unauthorized");
    QTest::newRow("signed out") << false << true << QString() << FakeReply() << "AUTH_REQUIRED"
                                << "settlement.login_expired" << 0;
    QTest::newRow("no shift") << true << false << QString() << FakeReply() << "SHIFT_REQUIRED"
                              << "settlement.open_shift_required" << 0;
    QTest::newRow("order read 401")
        << true << true << QString("GET %1").arg(orderPath)
        << FakeReply::error(401, "UNAUTHORIZED", "Expired") << "UNAUTHORIZED" << "Expired" << 1;
    QTest::newRow("no methods") << true << true << QString("GET /v2/pos/payment-methods")
                                << jsonReply(R"({"items": []})") << "NO_PAYMENT_METHODS"
                                << "settlement.no_methods" << 0;
    QTest::newRow("fiscal policy 401")
        << true << true << QString("GET /v2/pos/fiscal-policy")
        << FakeReply::error(401, "UNAUTHORIZED", "Expired") << "UNAUTHORIZED" << "Expired" << 1;
}

void TestSettlement::preparationRefusals()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, shiftOpen);
    QFETCH(QString, route);
    QFETCH(FakeReply, reply);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(int, unauthorized);
    SettleRig rig;
    rig.signedIn = signedIn;
    rig.shiftOpen = shiftOpen;
    if (!route.isEmpty())
        rig.service.cloud.on(route.section(' ', 0, 0).toLatin1(), route.section(' ', 1), reply);
    await(rig.controller->prepare(41));
    QCOMPARE(rig.phase(), QString("failed"));
    QCOMPARE(rig.errorCode(), code);
    QCOMPARE(rig.state().error->message, message);
    QCOMPARE(rig.unauthorized, unauthorized);
    if (route.isEmpty())
        QVERIFY(rig.service.cloud.requests().isEmpty());
}

// No shift was held, and the read of it ended under another sign-in or restaurant: it hands
// nothing, and the settlement sends nothing for the earlier one.
void TestSettlement::aShiftReadAcrossASignInSendsNothing()
{
    SettleRig rig;
    SettlementServices services;
    const std::shared_ptr<CheckoutRepository> repository = rig.service.repository;
    services.repository = [repository] { return repository; };
    services.shift = [] { return ShiftState{}; };
    services.rereadShift = []() -> QCoro::Task<std::optional<ShiftState>> {
        co_return std::nullopt;
    };
    rig.controller = std::make_unique<SettlementController>(services);
    await(rig.controller->prepare(41));
    QCOMPARE(rig.phase(), QString("failed"));
    QCOMPARE(rig.errorCode(), QString("AUTH_REQUIRED"));
    QVERIFY(rig.service.cloud.requests().isEmpty());
}

void TestSettlement::ticketIsSubmittedOnceAcrossRetry()
{
    SettleRig rig;
    rig.service.cloud.onSequence("GET", orderPath,
                                 {FakeReply::error(503, "UNAVAILABLE", "Try later")});
    await(rig.controller->prepare(0));
    QCOMPARE(rig.phase(), QString("failed"));
    QVERIFY(!rig.state().existingOrder);
    QCOMPARE(rig.controller->rememberedOrderId(), qint64(41));

    rig.service.cloud.on("GET", orderPath, [](const RecordedRequest &) {
        return FakeReply::json({{"id", 41}, {"display_number_text", "A-41"},
                                {"active_settlement_bill", QJsonObject{{"id", 55}, {"status", "open"}}}});
    });
    await(rig.controller->prepare(0)); // Retry
    QCOMPARE(rig.phase(), QString("ready"));
    QCOMPARE(rig.cashier->submissions, 1);
    QCOMPARE(rig.state().order->label, QString("A-41"));

    // A ticket that cannot be sent says why.
    SettleRig refused;
    refused.cashier->reference.reset();
    refused.cashier->state.submitError = "Table is closed";
    await(refused.controller->prepare(0));
    QCOMPARE(refused.errorCode(), QString("ORDER_SUBMIT_FAILED"));
    QCOMPARE(refused.state().error->message, QString("Table is closed"));
    QVERIFY(refused.service.cloud.requests().isEmpty());
}

void TestSettlement::openBillIsContinuedAndPaidBillReplaced()
{
    SettleRig rig;
    await(rig.controller->prepare(41));
    QCOMPARE(rig.state().bill->id, qint64(55));
    QVERIFY(rig.service.cloud.requests("POST", billsPath).isEmpty());
    QCOMPARE(rig.state().stepKey, QString("settlement.loading_fiscal_policy"));
    QVERIFY(!rig.state().selectedMethod);
    QCOMPARE(rig.service.cloud.requests("GET", "/v2/pos/fiscal-policy").first().query.toString(),
             QString("total_minor=2350"));

    // The only active bill is paid: a new one is made, for the table party when there is one.
    SettleRig paid;
    paid.billPaid = 2350;
    paid.partyId = 12;
    paid.service.cloud.on("POST", billsPath,
                          jsonReply(R"({"id": 56, "status": "open", "total_minor": 900})", 201));
    await(paid.controller->prepare(41));
    QCOMPARE(paid.phase(), QString("ready"));
    QCOMPARE(paid.state().bill->id, qint64(56));
    const RecordedRequest creation = paid.service.cloud.requests("POST", billsPath).first();
    QCOMPARE(creation.json(), jsonObject(R"({"order_ids": [], "table_session_party_id": 12})"));
    QVERIFY(keyHasScope(keyOf(creation), "settlement-bill-41"));
    QVERIFY(!paid.controller->billKey());
}

void TestSettlement::billCreationTimingOutIsFoundOnTheOrder()
{
    SettleRig rig;
    rig.activeBillId = 0;
    // The bill is made but its answer is lost; the order then shows it.
    rig.service.cloud.on("POST", billsPath, [&rig](const RecordedRequest &) {
        rig.activeBillId = 55;
        return droppedReply();
    });
    await(rig.controller->prepare(41));
    QCOMPARE(rig.phase(), QString("ready"));
    QCOMPARE(rig.state().bill->id, qint64(55));
    const QList<RecordedRequest> posts = rig.service.cloud.requests("POST", billsPath);
    QVERIFY(!posts.isEmpty());
    for (const RecordedRequest &post : posts)
        QCOMPARE(keyOf(post), keyOf(posts.first())); // a resend of the transport, if any

    // Still not found: the key stays for Retry, which repeats the same creation.
    SettleRig lost;
    lost.activeBillId = 0;
    lost.service.cloud.on("POST", billsPath, FakeReply::error(502, "BAD_GATEWAY", "Upstream"));
    await(lost.controller->prepare(41));
    QCOMPARE(lost.phase(), QString("failed"));
    QCOMPARE(lost.errorCode(), QString("BAD_GATEWAY"));
    QVERIFY(lost.controller->billKey());
    const QString key = *lost.controller->billKey();
    await(lost.controller->prepare(41));
    const QList<RecordedRequest> again = lost.service.cloud.requests("POST", billsPath);
    QCOMPARE(again.size(), 2);
    QCOMPARE(keyOf(again.last()), key);
}

void TestSettlement::aFaultRunsThePreparationOnceMore_data()
{
    QTest::addColumn<int>("faults");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("code");
    QTest::newRow("one fault") << 1 << "ready" << QString();
    QTest::newRow("two faults") << 2 << "failed" << "SETTLEMENT_PREPARE_FAILED";
}

void TestSettlement::aFaultRunsThePreparationOnceMore()
{
    QFETCH(int, faults);
    QFETCH(QString, phase);
    QFETCH(QString, code);
    SettleRig rig;
    rig.cashier->faultsLeft = faults;
    await(rig.controller->prepare(0));
    QCOMPARE(rig.phase(), phase);
    QCOMPARE(rig.errorCode(), code);
    QCOMPARE(rig.cashier->submissions, 2);
}

// ---- Paying ------------------------------------------------------------------------------------

void TestSettlement::cashWithChange_data()
{
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<qint64>("change");
    QTest::newRow("the service's change")
        << jsonReply(R"({"status": "succeeded", "received_amount_minor": 5000,
                         "change_due_minor": 2600})", 201)
        << qint64(2600);
    QTest::newRow("no amounts in the answer")
        << jsonReply(R"({"status": "succeeded"})", 201) << qint64(2650);
}

void TestSettlement::cashWithChange()
{
    QFETCH(FakeReply, answer);
    QFETCH(qint64, change);
    SettleRig rig;
    rig.ready(1);
    QCOMPARE(rig.state().cashTender->text, QString("23.50"));
    QCOMPARE(rig.state().cashTender->status, CashTenderStatus::exact);
    rig.controller->updateCashReceived("50.00");
    rig.service.cloud.on("POST", paymentsPath, [&rig, answer](const RecordedRequest &) {
        rig.billPaid = 2350;
        return answer;
    });
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("succeeded"));
    QCOMPARE(rig.state().changeMinor, change);
    QCOMPARE(rig.state().paidWith, QString("Efectivo"));
    QCOMPARE(rig.state().submittedCashTender->receivedMinor, std::optional<qint64>(5000));
    const RecordedRequest post = rig.payments().first();
    QCOMPARE(post.json(), jsonObject(R"({"payment_method_id": 1, "amount_minor": 2350,
        "received_amount_minor": 5000, "allocations": [{"target_type": "settlement_bill",
        "target_id": 55, "amount_minor": 2350}]})"));
    QVERIFY(keyHasScope(keyOf(post), "payment-55-1-2350"));
    QVERIFY(!rig.controller->paymentKey());
}

void TestSettlement::paymentRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<qint64>("method");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<bool>("identityRequired");
    QTest::addColumn<QString>("code");
    QTest::newRow("cash short") << qint64(1) << "20" << false << "CASH_RECEIVED_INSUFFICIENT";
    QTest::newRow("cash unreadable") << qint64(1) << "2x" << false << "CASH_RECEIVED_INSUFFICIENT";
    QTest::newRow("invoice without a named buyer")
        << qint64(2) << QString() << true << "FISCAL_RECIPIENT_IDENTITY_REQUIRED";
}

void TestSettlement::paymentRefusedBeforeAnythingIsSent()
{
    QFETCH(qint64, method);
    QFETCH(QString, cash);
    QFETCH(bool, identityRequired);
    QFETCH(QString, code);
    SettleRig rig;
    rig.identityRequired = identityRequired;
    rig.ready(method);
    if (!cash.isEmpty())
        rig.controller->updateCashReceived(cash);
    CheckoutFiscalRecipient partial;
    partial.name = "Ana";
    await(rig.controller->pay(identityRequired ? std::optional(partial) : std::nullopt));
    QCOMPARE(rig.phase(), QString("ready"));
    QCOMPARE(rig.errorCode(), code);
    QVERIFY(rig.payments().isEmpty());
    QVERIFY(!rig.controller->paymentKey());
}

void TestSettlement::definiteRefusalDropsTheKey()
{
    SettleRig rig;
    rig.ready(2);
    rig.service.cloud.on("POST", paymentsPath,
                         FakeReply::error(401, "UNAUTHORIZED", "Expired"));
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("ready"));
    QCOMPARE(rig.unauthorized, 1);
    QVERIFY(!rig.controller->paymentKey());

    rig.service.cloud.on("POST", paymentsPath,
                         FakeReply::error(409, "SHIFT_REQUIRED", "Open a shift first"));
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(checkoutFailureKindName(rig.state().error->kind), QString("shiftRequired"));
    const QList<RecordedRequest> posts = rig.payments();
    QCOMPARE(posts.size(), 2);
    QVERIFY(keyOf(posts[0]) != keyOf(posts[1]));
}

// A payment whose answer was lost is settled by its own record: the same request under the same
// key, which the service answers with the payment it made. A payment of another till that paid
// the bill meanwhile is not this one: asked under its key, the service refuses this payment, and
// the dialog says it was not taken.
void TestSettlement::aPaymentInDoubtIsSettledByItsOwnRecord()
{
    // Made, its answer lost: asked again under its key, the service gives its answer again.
    SettleRig found;
    found.ready(2);
    int sends = 0;
    found.service.cloud.on("POST", paymentsPath, [&found, &sends](const RecordedRequest &) {
        if (sends++ > 0)
            return FakeReply::json({{"id", 91}, {"status", "succeeded"}}, 201);
        found.billPaid = 2350;
        return droppedReply();
    });
    await(found.controller->pay(std::nullopt));
    QCOMPARE(found.phase(), QString("succeeded"));
    QCOMPARE(found.payments().size(), 2);
    QCOMPARE(keyOf(found.payments()[1]), keyOf(found.payments()[0]));
    QCOMPARE(found.payments()[1].body, found.payments()[0].body);
    QVERIFY(!found.controller->paymentKey());
    QCOMPARE(found.cashier->cleared, QStringList{"A-41"});

    // Lost before the service saw it: while the bill shows nothing new, Refresh only reads it.
    SettleRig rig;
    rig.ready(2);
    rig.service.cloud.on("POST", paymentsPath, droppedReply());
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("reconciliationRequired"));
    QCOMPARE(checkoutFailureKindName(rig.state().error->kind),
             QString("reconciliationRequired"));
    const QString key = *rig.controller->paymentKey();
    const qsizetype posts = rig.payments().size();
    await(rig.controller->reconcile());
    QCOMPARE(rig.phase(), QString("reconciliationRequired"));
    QCOMPARE(rig.payments().size(), posts);
    // Another till takes the whole bill: the bill shows money that is not this payment's.
    rig.billPaid = 2350;
    rig.service.cloud.on("POST", paymentsPath,
                         FakeReply::error(409, "BILL_NOT_OPEN", "This bill is not open for payment."));
    await(rig.controller->reconcile());
    QCOMPARE(rig.payments().size(), posts + 1);
    QCOMPARE(keyOf(rig.payments().last()), key);
    QCOMPARE(rig.phase(), QString("ready"));
    QCOMPARE(rig.errorCode(), QString("PAYMENT_NOT_TAKEN"));
    QCOMPARE(rig.state().bill->dueMinor(), qint64(0));
    QVERIFY(!rig.controller->paymentKey());
    QVERIFY(rig.cashier->cleared.isEmpty());
    QVERIFY(rig.dispatched.isEmpty());
}

void TestSettlement::moneyOfAnotherPaymentIsNotThisPayment()
{
    // Bill 55 of 50.00 with 10.00 paid; this payment of 40.00 is lost. Meanwhile another guest's
    // 10.00 arrives: more is paid than before, yet this payment is not on the bill.
    SettleRig rig;
    rig.billTotal = 5000;
    rig.billPaid = 1000;
    rig.ready(1);
    rig.controller->updateCashReceived("40");
    rig.service.cloud.on("POST", paymentsPath, [&rig](const RecordedRequest &) {
        rig.billPaid = 2000;
        return droppedReply();
    });
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("reconciliationRequired"));
    QCOMPARE(rig.state().bill->paidMinor, qint64(2000));
    QCOMPARE(rig.state().changeMinor, qint64(0));
    QVERIFY(rig.cashier->cleared.isEmpty());
    const QString key = keyOf(rig.payments().first());
    QCOMPARE(*rig.controller->paymentKey(), key);

    // Refresh compares with the same figures; pressing pay again repeats the same request.
    await(rig.controller->reconcile());
    QCOMPARE(rig.phase(), QString("reconciliationRequired"));
    rig.service.cloud.on("POST", paymentsPath, [&rig](const RecordedRequest &) {
        rig.billPaid = 5000;
        return FakeReply::json({{"status", "succeeded"}}, 201);
    });
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("succeeded"));
    const RecordedRequest repeat = rig.payments().last();
    QCOMPARE(keyOf(repeat), key);
    QCOMPARE(repeat.json().value("amount_minor").toInteger(), 4000);
    QCOMPARE(rig.state().changeMinor, qint64(0));
}

// A payment in doubt keeps its key when another method is chosen; paying that way first reads
// the bill, and only a bill that shows no trace of the first one lets a new payment go.
void TestSettlement::methodChangeKeepsTheKeyUntilTheBillTells()
{
    SettleRig rig;
    rig.ready(2);
    rig.service.cloud.on("POST", paymentsPath, droppedReply());
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("reconciliationRequired"));
    const QString first = *rig.controller->paymentKey();
    rig.controller->selectMethod(rig.state().methods[0]); // cash
    QCOMPARE(rig.controller->paymentKey(), std::optional<QString>(first));
    QCOMPARE(rig.state().cashTender->text, QString("23.50"));
    QVERIFY(!rig.state().error);
    rig.service.cloud.on("POST", paymentsPath, jsonReply(R"({"status": "succeeded"})", 201));
    const int reads = rig.billReads();
    await(rig.controller->pay(std::nullopt));
    QVERIFY(rig.billReads() > reads);
    const RecordedRequest second = rig.payments().last();
    QVERIFY(keyOf(second) != first);
    QVERIFY(keyHasScope(keyOf(second), "payment-55-1-2350"));
}

// A bill read whose body is no bill, bill 0 or another bill says nothing about this payment: not
// after a lost payment answer, not on Refresh, not while a QR payment is waited for.
void TestSettlement::aReadThatIsNotTheBillSettlesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    const QJsonObject paid{
        {"status", "paid"}, {"currency", "EUR"}, {"total_minor", 2350}, {"paid_minor", 2350}};
    QJsonObject billZero = paid;
    billZero.insert("id", 0);
    QJsonObject anotherBill = paid;
    anotherBill.insert("id", 56);
    for (const char *path : {"lost answer", "refresh", "qr check"}) {
        QTest::addRow("%s, empty body", path) << QString(path) << QJsonObject();
        QTest::addRow("%s, bill 0", path) << QString(path) << billZero;
        QTest::addRow("%s, another bill", path) << QString(path) << anotherBill;
    }
}

void TestSettlement::aReadThatIsNotTheBillSettlesNothing()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    SettleRig rig;
    const bool qr = path == "qr check";
    rig.ready(qr ? 4 : 2);
    // From the next read on, or the one after it: a new payment reads the bill first.
    const auto answerWithBody = [&rig, body](int goodReads) {
        const int from = rig.billReads() + goodReads;
        rig.service.cloud.on("GET", billPath, [&rig, body, from](const RecordedRequest &) {
            return rig.billReads() <= from ? FakeReply::json(rig.bill()) : FakeReply::json(body);
        });
    };
    if (qr) {
        // Three checks and the last one, each answered with the body, then the link runs out.
        rig.service.cloud.on("POST", paymentsPath, pendingQr("2026-03-01T12:00:09Z"));
        answerWithBody(1);
        await(rig.controller->pay(std::nullopt));
        QTRY_VERIFY(rig.state().phase != SettlementPhase::awaitingPayment);
        QCOMPARE(rig.phase(), QString("ready"));
        QCOMPARE(rig.errorCode(), QString("PAYMENT_LINK_EXPIRED"));
    } else {
        rig.service.cloud.on("POST", paymentsPath, droppedReply());
        if (path == "lost answer")
            answerWithBody(1);
        await(rig.controller->pay(std::nullopt));
        QCOMPARE(rig.phase(), QString("reconciliationRequired"));
        if (path == "refresh") {
            answerWithBody(0);
            await(rig.controller->reconcile());
            QCOMPARE(rig.phase(), QString("reconciliationRequired"));
        }
        QVERIFY(rig.controller->paymentKey());
    }
    QCOMPARE(rig.state().bill->id, qint64(55));
    QCOMPARE(rig.state().bill->dueMinor(), qint64(2350));
    QVERIFY(rig.cashier->cleared.isEmpty());
    QVERIFY(rig.dispatched.isEmpty());
    for (const QList<qint64> &facts : std::as_const(rig.cashier->billFacts))
        QCOMPARE(facts.first(), qint64(55));
}

// ---- A pending QR payment ----------------------------------------------------------------------

void TestSettlement::qrPaymentIsWatchedUntilPaid()
{
    SettleRig rig;
    rig.ready(4);
    rig.service.cloud.on("POST", paymentsPath, pendingQr());
    // A new payment reads what the bill asks first.
    const int readsBefore = rig.billReads() + 1;
    // The guest pays between the fourth and the fifth check.
    rig.service.cloud.on("GET", billPath, [&rig, readsBefore](const RecordedRequest &) {
        if (rig.billReads() == readsBefore + 5)
            rig.billPaid = 2350;
        return FakeReply::json(rig.bill());
    });
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("awaitingPayment"));
    QCOMPARE(rig.state().pendingReceipt->qrPayload, QString("QVPAY:1"));
    QVERIFY(rig.controller->paymentKey());
    QTRY_COMPARE(rig.phase(), QString("succeeded"));
    QCOMPARE(rig.billReads() - readsBefore, 5);
    QCOMPARE(rig.sleeps, QList<std::chrono::milliseconds>(5, std::chrono::milliseconds(3000)));
    QCOMPARE(rig.state().paidWith, QString("QR pay"));
    QVERIFY(!rig.controller->paymentKey());
    QCOMPARE(rig.payments().size(), 1);
    QTRY_COMPARE(
        rig.service.cloud.requests("POST", "/v2/pos/orders/41/payment-confirmation-print").size(),
        1);
}

void TestSettlement::qrLinkExpiresAfterOneLastCheck_data()
{
    QTest::addColumn<QString>("expiresAt");
    QTest::addColumn<int>("checks");
    QTest::addColumn<bool>("paidAtTheLastCheck");
    QTest::addColumn<bool>("stillPending"); // the bill lists the payment pending at the end
    // Without an expiry 900 s of checks every 3 s, then the last one.
    QTest::newRow("no expiry") << QString() << 301 << false << false;
    QTest::newRow("expiry in 30 s") << "2026-03-01T13:00:30+01:00" << 11 << false << false;
    QTest::newRow("paid in the last seconds") << "2026-03-01T12:00:30Z" << 11 << true << false;
    QTest::newRow("the service still waits for the guest")
        << "2026-03-01T12:00:30Z" << 11 << false << true;
}

void TestSettlement::qrLinkExpiresAfterOneLastCheck()
{
    QFETCH(QString, expiresAt);
    QFETCH(int, checks);
    QFETCH(bool, paidAtTheLastCheck);
    QFETCH(bool, stillPending);
    SettleRig rig;
    rig.ready(4);
    rig.service.cloud.on("POST", paymentsPath, [&rig, stillPending,
                                                expiresAt](const RecordedRequest &) {
        rig.billPending = stillPending ? 2350 : 0;
        return pendingQr(expiresAt);
    });
    // A new payment reads what the bill asks first.
    const int readsBefore = rig.billReads() + 1;
    rig.service.cloud.on("GET", billPath, [&rig, readsBefore, checks,
                                           paidAtTheLastCheck](const RecordedRequest &) {
        // The guest pays just as the link runs out.
        if (paidAtTheLastCheck && rig.billReads() == readsBefore + checks)
            rig.billPaid = 2350;
        return FakeReply::json(rig.bill());
    });
    await(rig.controller->pay(std::nullopt));
    QTRY_VERIFY_WITH_TIMEOUT(rig.state().phase != SettlementPhase::awaitingPayment, 20000);
    QCOMPARE(rig.billReads() - readsBefore, checks);
    if (paidAtTheLastCheck) {
        QCOMPARE(rig.phase(), QString("succeeded"));
    } else if (stillPending) {
        // Nothing else is taken while the code may still be paid; Refresh asks again.
        QCOMPARE(rig.phase(), QString("reconciliationRequired"));
        QCOMPARE(rig.errorCode(), QString("PAYMENT_PENDING"));
        QVERIFY(rig.controller->paymentKey());
        await(rig.controller->reconcile());
        QCOMPARE(rig.errorCode(), QString("PAYMENT_PENDING"));
        // Once the service lists it as run out, the bill can be paid another way.
        rig.billPendingStatus = "expired";
        await(rig.controller->reconcile());
        QCOMPARE(rig.phase(), QString("ready"));
        QVERIFY(!rig.controller->paymentKey());
    } else {
        QCOMPARE(rig.phase(), QString("ready"));
        QCOMPARE(rig.errorCode(), QString("PAYMENT_LINK_EXPIRED"));
        QVERIFY(!rig.controller->paymentKey());
    }
}

void TestSettlement::disposingStopsTheWait()
{
    SettleRig rig;
    rig.realWaitMs = 20;
    rig.ready(4);
    rig.service.cloud.on("POST", paymentsPath, pendingQr());
    await(rig.controller->pay(std::nullopt));
    QTRY_VERIFY(rig.sleeps.size() >= 2);
    rig.controller->dispose();
    QVERIFY(settled());
    const int reads = rig.billReads();
    const qsizetype sleeps = rig.sleeps.size();
    QVERIFY(settled());
    QCOMPARE(rig.billReads(), reads);
    QCOMPARE(rig.sleeps.size(), sleeps);
    QCOMPARE(rig.phase(), QString("awaitingPayment"));
}

// ---- Completion --------------------------------------------------------------------------------

void TestSettlement::completionHandsOver_data()
{
    QTest::addColumn<QString>("orderType");
    QTest::addColumn<qint64>("party");
    QTest::addColumn<qint64>("loadedOrder");
    QTest::addColumn<bool>("partyClosed");
    QTest::addColumn<bool>("ticketCleared");
    QTest::newRow("post-paid dine-in loaded in the ticket")
        << "dine_in" << qint64(12) << qint64(41) << true << true;
    QTest::newRow("takeaway") << "takeaway" << qint64(12) << qint64(41) << false << true;
    QTest::newRow("dine-in opened from elsewhere")
        << "dine_in" << qint64(12) << qint64(77) << true << false;
}

void TestSettlement::completionHandsOver()
{
    QFETCH(QString, orderType);
    QFETCH(qint64, party);
    QFETCH(qint64, loadedOrder);
    QFETCH(bool, partyClosed);
    QFETCH(bool, ticketCleared);
    SettleRig rig;
    rig.orderType = orderType;
    rig.partyId = party;
    rig.cashier->state.appendOrderId = loadedOrder;
    rig.ready(2);
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("succeeded"));
    QCOMPARE(rig.cashier->partyCloses, partyClosed ? QList<qint64>{41} : QList<qint64>{});
    QCOMPARE(rig.cashier->cleared, ticketCleared ? QStringList{"A-41"} : QStringList{});
    // The ticket's bill facts only ever describe the order it shows.
    const QList<qint64> published{55, 2350, 2350};
    QCOMPARE(rig.cashier->billFacts.contains(published), ticketCleared);
    QTRY_COMPARE(rig.cashier->tableRefreshes, 2);
    QCOMPARE(rig.dispatched, QList<qint64>{41});
    QCOMPARE(rig.state().changeMinor, qint64(0));
}

void TestSettlement::lateCompletionLeavesAnotherTicketAlone()
{
    SettleRig rig;
    rig.ready(2);
    rig.service.cloud.hold("POST", paymentsPath);
    posSpawn(rig.controller->pay(std::nullopt));
    QTRY_COMPARE(rig.service.cloud.heldCount("POST", paymentsPath), 1);
    // The dialog closes and the cashier starts the next ticket while the answer is on its way.
    rig.controller->dispose();
    rig.cashier->state.appendOrderId = 0;
    rig.service.cloud.releaseAll("POST", paymentsPath);
    QTRY_COMPARE(rig.phase(), QString("succeeded"));
    QVERIFY(rig.cashier->cleared.isEmpty());
    QCOMPARE(rig.dispatched, QList<qint64>{41});
    QTRY_COMPARE(rig.cashier->tableRefreshes, 2);
}

// A ticket sent as order 41 by this settlement and not paid here: once the dialog is gone the
// ticket is asked to show order 41, once, so that the next settlement continues it. A paid order
// clears the ticket instead.
void TestSettlement::sentTicketNotPaidHereShowsTheOrder_data()
{
    QTest::addColumn<QString>("closedAt");
    QTest::addColumn<QList<qint64>>("handedBack");
    QTest::addColumn<QStringList>("cleared");
    QTest::newRow("method picker") << "ready" << QList<qint64>{41} << QStringList();
    QTest::newRow("failed preparation") << "failed" << QList<qint64>{41} << QStringList();
    QTest::newRow("sent after the close") << "submitting order" << QList<qint64>{41}
                                          << QStringList();
    QTest::newRow("paid") << "succeeded" << QList<qint64>() << QStringList{"A-41"};
}

void TestSettlement::sentTicketNotPaidHereShowsTheOrder()
{
    QFETCH(QString, closedAt);
    QFETCH(QList<qint64>, handedBack);
    QFETCH(QStringList, cleared);
    SettleRig rig;
    TicketLine draft;
    draft.id = "1|a";
    draft.name = "Soup";
    rig.cashier->state.appendOrderId = 0;
    rig.cashier->state.lines = {draft};
    if (closedAt == "failed")
        rig.service.cloud.onSequence("GET", orderPath,
                                     {FakeReply::error(503, "UNAVAILABLE", "Try later")});
    if (closedAt == "submitting order") {
        rig.cashier->holdSubmission = true;
        posSpawn(rig.controller->prepare(0));
        QTRY_COMPARE(rig.cashier->submissions, 1);
        rig.controller->dispose();
        rig.cashier->holdSubmission = false;
        QTRY_VERIFY(!rig.cashier->handedBack.isEmpty());
    } else {
        await(rig.controller->prepare(0));
        QCOMPARE(rig.phase(), closedAt == "failed" ? QString("failed") : QString("ready"));
    }
    if (closedAt == "succeeded") {
        for (const CheckoutPaymentMethod &method : rig.state().methods) {
            if (method.id == 2)
                rig.controller->selectMethod(method);
        }
        await(rig.controller->pay(std::nullopt));
        QCOMPARE(rig.phase(), QString("succeeded"));
    }
    rig.controller->dispose();
    rig.controller.reset();
    QCOMPARE(rig.cashier->handedBack, handedBack);
    QCOMPARE(rig.cashier->cleared, cleared);
}

// A bill paid in full whose order costs more (items added after the bill was made, at a service
// that left the bill as it was): the money is taken, but the order is not called paid. The
// dialog says what is left, the ticket keeps the order with that amount due, and the table
// party stays open.
void TestSettlement::aPaidBillOfAnOrderThatStillOwesSaysWhatIsLeft_data()
{
    QTest::addColumn<qint64>("orderTotal");
    QTest::addColumn<qint64>("owed");
    QTest::newRow("items added after the bill") << qint64(3000) << qint64(650);
    QTest::newRow("the bill is the whole order") << qint64(2350) << qint64(0);
    QTest::newRow("the order gives no total") << qint64(0) << qint64(0);
}

void TestSettlement::aPaidBillOfAnOrderThatStillOwesSaysWhatIsLeft()
{
    QFETCH(qint64, orderTotal);
    QFETCH(qint64, owed);
    SettleRig rig;
    rig.partyId = 12;
    rig.orderTotal = orderTotal;
    rig.cashier->state.langCode = "en";
    SettlementDialogState dialog(rig.controller, rig.cashier, 41);
    rig.ready(2);
    await(rig.controller->pay(std::nullopt));
    QCOMPARE(rig.phase(), QString("succeeded"));
    QCOMPARE(rig.state().bill->dueMinor(), qint64(0));
    QCOMPARE(rig.state().owedMinor, owed);
    const bool paid = owed == 0;
    QCOMPARE(rig.cashier->partyCloses, paid ? QList<qint64>{41} : QList<qint64>{});
    QCOMPARE(rig.cashier->cleared, paid ? QStringList{"A-41"} : QStringList{});
    if (paid) {
        QCOMPARE(dialog.doneTitle(),
                 posT("en", "settlement.paid_with", {{"method", "Card"}}));
    } else {
        // The ticket shows the order with what is left to collect.
        QCOMPARE(rig.cashier->billFacts.last(), (QList<qint64>{55, 2350, 2350 + owed}));
        QCOMPARE(dialog.doneTitle(), posT("en", "ticket.loaded_bill_progress",
                                          {{"paid", formatMoneyMinor(2350, "EUR")},
                                           {"due", formatMoneyMinor(owed, "EUR")}}));
    }
}

// ---- End to end --------------------------------------------------------------------------------

void TestSettlement::demoOrderSettledInCashDespiteALostAnswer()
{
    QTemporaryDir settingsDir;
    prepareSessionTests(settingsDir);
    FakePrinter printer;
    QVERIFY(printer.listen());
    SessionDevice device;
    // The print queue of this device alone: rows another run left behind never print here.
    const QString queueFolder = settingsDir.path();
    device.overrides = [queueFolder](Scope &scope) {
        scope.override(posLocalDatabaseProvider, [queueFolder](Scope &) {
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(queueFolder));
        });
    };
    DemoRestaurant restaurant(device.cloud, printer.port());
    auto *checkout = restaurant.findChild<DemoCheckout *>();
    QVERIFY(checkout);
    PosSessionController &session = device.start();
    await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
    await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::cashierStaffNo),
                        PosLoginMethod::pin, QLatin1String(DemoRestaurant::cashierPin)));
    QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
    Scope &scope = *device.scope;
    ShiftController &shift = scope.read(shiftControllerProvider);
    QTRY_VERIFY(!shift.state().loading);
    QVERIFY(await(shift.openShift(20000, {})));

    const std::shared_ptr<SettlementController> controller = scope.hold(settlementControllerProvider);
    await(controller->prepare(DemoCheckout::tableOrderId));
    QCOMPARE(phaseName(controller->state().phase), QString("ready"));
    QCOMPARE(controller->state().bill->totalMinor, qint64(2350));
    for (const CheckoutPaymentMethod &method : controller->state().methods) {
        if (method.isCash())
            controller->selectMethod(method);
    }
    QCOMPARE(controller->state().selectedMethod->displayName, QString("Efectivo"));
    controller->updateCashReceived("50");
    // The answer is lost; asked again under its key, the demo gives the payment it made.
    device.cloud.dropAnswers("POST", "/v2/pos/payment-transactions", 1);
    await(controller->pay(std::nullopt));
    QCOMPARE(phaseName(controller->state().phase), QString("succeeded"));
    QCOMPARE(controller->state().changeMinor, qint64(2650));

    const QList<DemoCheckout::SettlementPayment> made = checkout->paymentsOf(DemoCheckout::tableOrderId);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first().amountMinor, qint64(2350));
    QCOMPARE(made.first().receivedMinor, qint64(5000));
    QCOMPARE(checkout->bills().last().status, QString("paid"));
    qint64 receiptJob = 0;
    for (const DemoRestaurant::PrintJob &job : restaurant.printJobs()) {
        if (job.jobType == "receipt" && job.payload.value("display_number_text") == "C01")
            receiptJob = job.id;
    }
    QVERIFY(receiptJob > 0);
    QTRY_COMPARE_WITH_TIMEOUT(restaurant.printJob(receiptJob)->status,
                              DemoRestaurant::JobStatus::completed, 20000);
    QCOMPARE(restaurant.printJob(receiptJob)->completions, 1);
}

// The table's order loaded under the ticket and paid in cash: the line under the empty ticket
// tells that it was paid and the change to hand back, and goes once the next ticket starts.
void TestSettlement::demoLoadedOrderPaidInCashLeavesAPaidLine()
{
    DemoTill till;
    CashierController &cashier = *till.cashier;
    await(cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, QString()));
    QCOMPARE(cashier.state().appendOrderLabel, QString("D01"));

    const std::shared_ptr<SettlementController> controller
        = till.scope().hold(settlementControllerProvider);
    await(controller->prepare(DemoCashier::unpaidOrderId));
    QCOMPARE(phaseName(controller->state().phase), QString("ready"));
    selectCash(*controller);
    controller->updateCashReceived("50");
    await(controller->pay(std::nullopt));
    QCOMPARE(phaseName(controller->state().phase), QString("succeeded"));
    const qint64 change = controller->state().changeMinor;
    QVERIFY(change > 0);

    QVERIFY(cashier.state().lines.isEmpty());
    const QString paid = "D01 · " + posT("en", "settlement.paid_with", {{"method", "Efectivo"}})
        + " · " + posT("en", "settlement.change") + " " + formatMoneyMinor(change, "EUR");
    QCOMPARE(submitOrderBarFacts(cashier.state()).value("submittedText").toString(), paid);

    till.addDish();
    QCOMPARE(cashier.state().lines.size(), 1);
    QCOMPARE(submitOrderBarFacts(cashier.state()).value("submittedText").toString(), QString());
}

// D01 (43.60) with its QR code left to the guest while another terminal adds a dish (14.80); the
// guest then pays the code. Loaded into the ticket again, the order asks what its record says it
// still owes, not its whole total, and Settle collects exactly that.
void TestSettlement::demoPartlyPaidOrderLoadedAsksWhatItOwes()
{
    DemoTill till;
    CashierController &cashier = *till.cashier;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    checkout->setQrGuestDelayMs(-1);
    {
        std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
        await(dialog->prepare());
        QCOMPARE(dialog->view(), QString("methods"));
        for (const CheckoutPaymentMethod &method : dialog->controller().state().methods) {
            if (method.id == DemoBackoffice::qrMethodId)
                dialog->controller().selectMethod(method);
        }
        await(dialog->controller().pay(std::nullopt));
        QCOMPARE(dialog->view(), QString("pending"));
        dialog->close();
    }
    const QJsonObject pasta{{"menu_id", 1}, {"category_id", 10}, {"menu_item_id", 2004},
                            {"quantity", 1}};
    await(till.scope().read(posApiClientProvider)->addOrderItems(orderId, {pasta}));
    QCOMPARE(checkout->confirmPendingPayments(), 1);

    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    QCOMPARE(till.restaurant->findChild<DemoBackoffice *>()->order(orderId)
                 .value("payment_status").toString(),
             QString("partially_paid"));
    const qint64 paid = till.paidFor(orderId);
    const qint64 owed = till.orderTotal(orderId) - paid;
    QVERIFY(paid > 0 && owed > 0);
    QCOMPARE(cashier.state().dueMinor(), owed);
    const QVariantMap totals = ticketTotalsFacts(cashier.state());
    QCOMPARE(totals.value("dueText").toString(), formatMoneyMinor(owed, "EUR"));
    QVERIFY(totals.value("progressShown").toBool());
    QCOMPARE(totals.value("progressText").toString(),
             posT("en", "ticket.loaded_bill_progress",
                  {{"paid", formatMoneyMinor(paid, "EUR")}, {"due", formatMoneyMinor(owed, "EUR")}}));
    QVERIFY(cashier.state().shouldSettleExistingOrder());

    till.settleInCash(orderId);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
}

// A takeaway draft sent by "Submit and settle" and left unpaid: once the dialog is gone the
// ticket shows the order that was made of it, and the next Settle pays that order instead of
// sending the same lines as a second order with a second kitchen ticket.
void TestSettlement::demoDraftLeftUnpaidIsContinuedByTheNextSettle_data()
{
    QTest::addColumn<bool>("paymentLost");
    QTest::addColumn<bool>("closedByStaff");
    QTest::newRow("cancel (order kept)") << false << true;
    QTest::newRow("payment answer lost, then closed") << true << true;
    QTest::newRow("dialog gone without a close") << false << false;
}

void TestSettlement::demoDraftLeftUnpaidIsContinuedByTheNextSettle()
{
    QFETCH(bool, paymentLost);
    QFETCH(bool, closedByStaff);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(checkout && dining);
    till.cashier->orderContext().setOrderType(QStringLiteral("takeaway"));
    QTRY_COMPARE(till.ticket().catalogStatus, CatalogStatus::ready);
    till.addDish();
    QVERIFY(till.ticket().canQuickSettleDraft());
    const int kitchenBefore = till.kitchenTickets();

    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));
    QCOMPARE(dialog->cancelText(), posT("en", "settlement.cancel_keep_order"));
    QCOMPARE(dining->createdOrderIds().size(), 1);
    const qint64 orderId = dining->createdOrderIds().first();
    if (paymentLost) {
        // Sent, but neither answered nor credited: the outcome stays unknown.
        selectCash(dialog->controller());
        dialog->controller().updateCashReceived("50");
        checkout->setHoldPaymentsPending(true);
        checkout->setDropPaymentAnswers(true);
        await(dialog->controller().pay(std::nullopt));
        checkout->setDropPaymentAnswers(false);
        checkout->setHoldPaymentsPending(false);
        QCOMPARE(dialog->view(), QString("reconciliation"));
    }
    if (closedByStaff)
        dialog->close();
    dialog.reset();

    // The ticket holds the order, no longer the draft.
    QTRY_COMPARE(till.ticket().appendOrderId, orderId);
    QVERIFY(till.ticket().pendingLines().isEmpty());
    QCOMPARE(till.ticket().lines.size(), 1);
    QVERIFY(!till.ticket().appendModeActive);

    // The payment left pending ends without the money before the next Settle takes the bill.
    if (paymentLost)
        QCOMPARE(checkout->failPendingPayments(), 1);
    std::unique_ptr<SettlementDialogState> next = till.openSettle();
    await(next->prepare());
    QCOMPARE(next->view(), QString("methods"));
    QCOMPARE(next->controller().state().order->id, orderId);
    selectCash(next->controller());
    next->controller().updateCashReceived("50");
    await(next->controller().pay(std::nullopt));
    QCOMPARE(next->view(), QString("done"));
    QCOMPARE(next->controller().state().bill->dueMinor(), qint64(0));

    QCOMPARE(dining->createdOrderIds(), QList<qint64>{orderId});
    QCOMPARE(till.kitchenTickets(), kitchenBefore + 1);
    QCOMPARE(checkout->paymentsOf(orderId).last().status, QString("succeeded"));
    QVERIFY(till.ticket().lines.isEmpty());
    QVERIFY(till.ticket().lastOrderPayment.has_value());
}

// A takeaway draft sent as an order by the split and left with the split unfinished: once the
// dialog is gone the ticket shows that order, and the next Settle takes what is still due on it,
// so the guest pays the ticket once and the kitchen gets it once.
void TestSettlement::demoDraftSplitAndClosedIsSettledOnce_data()
{
    QTest::addColumn<bool>("shareByCard");
    QTest::newRow("closed unpaid") << false;
    QTest::newRow("one equal share paid by card, then closed") << true;
}

void TestSettlement::demoDraftSplitAndClosedIsSettledOnce()
{
    QFETCH(bool, shareByCard);
    DemoTill till;
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(dining);
    till.takeawayDraft();
    const qint64 ticketDue = till.ticket().dueMinor();
    const int kitchenBefore = till.kitchenTickets();

    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), 0);
    auto dialog = std::make_unique<SplitDialogState>(split);
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("configure"));
    QCOMPARE(dining->createdOrderIds().size(), 1);
    const qint64 orderId = dining->createdOrderIds().first();
    if (shareByCard) {
        await(split->submitPayers());
        QCOMPARE(split->state().shares.size(), 2);
        const QList<CheckoutPaymentMethod> &methods = split->state().paymentMethods;
        for (qsizetype i = 0; i < methods.size(); ++i) {
            if (methods[i].id == DemoBackoffice::cardMethodId)
                split->selectMethod(int(i));
        }
        await(split->collectCurrent());
        QCOMPARE(split->state().phase, SplitPhase::paymentComplete);
        QVERIFY(!split->state().allPaidAfterLast);
    }
    dialog->close();
    dialog.reset();
    split.reset();

    QTRY_COMPARE(till.ticket().appendOrderId, orderId);
    QVERIFY(till.ticket().pendingLines().isEmpty());
    QVERIFY(!till.ticket().appendModeActive);

    till.settleInCash(orderId);
    QCOMPARE(dining->createdOrderIds(), QList<qint64>{orderId});
    QCOMPARE(till.kitchenTickets(), kitchenBefore + 1);
    QCOMPARE(till.paidFor(orderId), ticketDue);
    QVERIFY(till.ticket().lines.isEmpty());
}

// A draft sent by Settle whose dialog closed unpaid: the ticket reads the order back in place of
// the draft. A dish tapped during that read stays, to go to the order as an addition; a read that
// gets no answer leaves the draft, whose next Settle continues the order made of it. A dish tapped
// on that draft goes to the order with a Settle closed unpaid, and the ticket shows it sent: a
// Submit then sends nothing again, and the ticket asks what the order costs.
void TestSettlement::demoHandBackOfASentDraft_data()
{
    QTest::addColumn<QString>("duringTheRead");
    QTest::newRow("no answer") << "lost";
    QTest::newRow("no answer, then a dish sent by Settle") << "lost, then a dish";
    QTest::newRow("another dish tapped") << "another dish";
    QTest::newRow("the same dish tapped again") << "same dish";
}

void TestSettlement::demoHandBackOfASentDraft()
{
    QFETCH(QString, duringTheRead);
    DemoTill till;
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(dining);
    till.takeawayDraft();
    const int kitchenBefore = till.kitchenTickets();

    qint64 orderId = 0;
    std::unique_ptr<SettlementDialogState> dialog = till.sendDraftBySettle(orderId);
    QVERIFY(orderId > 0);
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
    FakeCloud &cloud = till.device.cloud;
    const bool lost = duringTheRead.startsWith("lost");
    if (lost)
        cloud.dropAnswers("GET", orderRead, 100);
    else
        cloud.hold("GET", orderRead);
    dialog->close();
    dialog.reset();

    if (lost) {
        // Staff are told, and the draft stays as it was.
        QTRY_VERIFY(!till.ticket().submitError.isEmpty());
        cloud.stopDroppingAnswers("GET", orderRead);
        QCOMPARE(till.ticket().appendOrderId, qint64(0));
        QCOMPARE(till.ticket().pendingLines().size(), 1);
    }
    if (duringTheRead == "lost, then a dish") {
        till.addDish(1);
        const QString added = till.ticket().lines.last().name;
        std::unique_ptr<SettlementDialogState> second = till.openSettle();
        await(second->prepare());
        QCOMPARE(second->view(), QString("methods"));
        QCOMPARE(second->controller().state().order->id, orderId);
        second->close();
        second.reset();
        QTRY_COMPARE(till.ticket().appendOrderId, orderId);
        QCOMPARE(till.ticket().pendingLines(), QList<TicketLine>());
        QCOMPARE(till.ticket().dueMinor(), till.orderTotal(orderId));
        await(till.cashier->orderSubmission().submitOrder({}));
        QCOMPARE(cloud.requests("POST", orderRead + "/items").size(), qsizetype(1));
        int inOrder = 0;
        const QJsonObject order = till.restaurant->findChild<DemoBackoffice *>()->order(orderId);
        for (const QJsonValue &item : order.value("items").toArray())
            inOrder += item["name"].toString() == added ? item["quantity"].toInt() : 0;
        QCOMPARE(inOrder, 1);
    } else if (!lost) {
        QTRY_COMPARE(cloud.heldCount("GET", orderRead), qsizetype(1));
        till.addDish(duringTheRead == "another dish" ? 1 : 0);
        cloud.releaseAll("GET", orderRead);
        QTRY_COMPARE(till.ticket().appendOrderId, orderId);
        // The order's line as sent, and the dish tapped since as an addition to it.
        QCOMPARE(till.ticket().submittedLines().size(), 1);
        const QList<TicketLine> added = till.ticket().pendingLines();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().quantity, 1);
        QVERIFY(till.ticket().appendModeActive);
        QVERIFY(till.ticket().canSubmit());
        await(till.cashier->orderSubmission().submitOrder({}));
        QCOMPARE(till.ticket().appendOrderId, orderId);
        QVERIFY(till.ticket().pendingLines().isEmpty());
        int sent = 0;
        for (const TicketLine &line : till.ticket().submittedLines())
            sent += line.quantity;
        QCOMPARE(sent, 2);
    }
    const qint64 due = till.ticket().dueMinor();

    till.settleInCash(orderId);
    QCOMPARE(dining->createdOrderIds(), QList<qint64>{orderId});
    QCOMPARE(till.kitchenTickets(), kitchenBefore + (duringTheRead == "lost" ? 1 : 2));
    QCOMPARE(till.paidFor(orderId), due);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QVERIFY(till.ticket().lines.isEmpty());
}

// H2's order with its bill opened by a first Settle, then changed: the bill follows the order, so
// the next Settle takes what the order costs now, by the service's own record, and the ticket
// and H2's card on the table board showed that amount before it.
void TestSettlement::demoBillFollowsItsOrder_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a dish added") << "add";
    QTest::newRow("the set voided") << "void";
    QTest::newRow("a line of two reduced by one") << "reduce";
    QTest::newRow("an order discount of 3.00") << "discount";
    QTest::newRow("the set given as a gift") << "gift";
}

void TestSettlement::demoBillFollowsItsOrder()
{
    QFETCH(QString, change);
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    CashierController &cashier = *till.cashier;
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    {
        std::unique_ptr<SettlementDialogState> first = till.openSettle();
        await(first->prepare());
        QCOMPARE(first->view(), QString("methods"));
        QCOMPARE(first->controller().state().bill->totalMinor, till.orderTotal(orderId));
        first->close();
    }
    const qint64 before = till.orderTotal(orderId);

    if (change == "add" || change == "reduce") {
        cashier.memberAndBill().enterAppendMode();
        QVERIFY(cashier.state().appendModeActive);
        till.addDish();
        if (change == "reduce")
            till.addDish();
        await(cashier.orderSubmission().submitOrder({}));
        QVERIFY(cashier.state().pendingLines().isEmpty());
    }
    if (change == "void" || change == "reduce") {
        TicketLine line = till.line("Lunch set for two");
        for (const TicketLine &sent : cashier.state().submittedLines()) {
            if (change == "reduce" && sent.quantity == 2)
                line = sent;
        }
        QVERIFY(line.submitted);
        QCOMPARE(line.quantity, change == "void" ? 1 : 2);
        OrderItemAdjustmentRequest request;
        request.action = change == "void" ? OrderItemAdjustmentAction::voidItem
                                          : OrderItemAdjustmentAction::reduceQuantity;
        request.quantityDelta = change == "void" ? line.quantity : 1;
        request.reason = OrderItemAdjustmentReason::customerCancel;
        request.reasonText = QStringLiteral("Guest changed their mind");
        await(cashier.itemAdjustment().adjustSubmittedLine(QString(), line, request));
    }
    if (change == "discount") {
        await(cashier.loadedOrderBenefits().applyLoadedOrderDiscount(
            300, QStringLiteral("fixed"), 0, QStringLiteral("Regular guest"), {}));
    }
    if (change == "gift") {
        cashier.selectLine(till.line("Lunch set for two").id);
        QVERIFY(await(cashier.loadedOrderBenefits().applyLoadedOrderItemGift(
            QStringLiteral("Regular guest"), QStringLiteral("loyal_customer"), {})));
    }
    const qint64 total = till.orderTotal(orderId);
    QVERIFY2(total != before, "the change did not reach the order");
    if (change == "reduce")
        QCOMPARE(cashier.state().submittedLines().last().quantity, 1);
    // What the ticket asks is what the order costs.
    QCOMPARE(cashier.state().dueMinor(), total);
    // The table's card on the board asks what the demo's table list asks now.
    const auto dueAtH2 = [](const QList<DiningTable> &tables) {
        for (const DiningTable &table : tables) {
            if (table.tableId == DemoCashier::busyTableId && table.billingSummary)
                return table.billingSummary->dueMinor;
        }
        return qint64(-1);
    };
    const QList<DiningTable> listed = buildTablesFromApi(
        await(till.client()->listTables(DemoRestaurant::harbourRestaurantId)), "EUR");
    QVERIFY(dueAtH2(listed) > 0);
    QTRY_COMPARE(dueAtH2(cashier.state().tables), dueAtH2(listed));

    till.settleInCash(orderId);
    QCOMPARE(till.paidFor(orderId), total);
    const QJsonObject record =
        till.restaurant->findChild<DemoBackoffice *>()->order(orderId);
    QCOMPARE(record.value("payment_status").toString(), QString("paid"));
    QVERIFY(cashier.state().lines.isEmpty());
}

// A sent draft whose hand-back read got no answer, or is still on its way: what went out with the
// order is that order's. A change the ticket cannot carry to it is refused with a message, a new
// dish goes to it as an addition, and Settle charges what the ticket shows, once, on one order.
void TestSettlement::demoRememberedDraftChargesWhatItShows_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("readHeld");
    QTest::newRow("the second dish removed") << "remove second" << false;
    QTest::newRow("a quantity lowered") << "lower" << false;
    QTest::newRow("a line discount") << "discount" << false;
    QTest::newRow("the sent dish replaced by another") << "replace" << false;
    QTest::newRow("a sent dish removed while the read is held") << "remove second" << true;
    QTest::newRow("a quantity lowered while the read is held") << "lower" << true;
}

void TestSettlement::demoRememberedDraftChargesWhatItShows()
{
    QFETCH(QString, edit);
    QFETCH(bool, readHeld);
    DemoTill till;
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(dining);
    till.takeawayDraft();
    till.addDish(); // the first dish twice
    till.addDish(1);
    QCOMPARE(till.ticket().lines.size(), 2);
    const TicketLine first = till.ticket().lines.first();
    const TicketLine second = till.ticket().lines.last();
    QCOMPARE(first.quantity, 2);
    // The promotion the ticket shows is the one the order gets.
    QTRY_COMPARE(till.ticket().promotionPreviewStatus, CashierPromotionPreviewStatus::valid);
    const int kitchenBefore = till.kitchenTickets();

    qint64 orderId = 0;
    std::unique_ptr<SettlementDialogState> dialog = till.sendDraftBySettle(orderId);
    QVERIFY(orderId > 0);
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
    FakeCloud &cloud = till.device.cloud;
    if (readHeld)
        cloud.hold("GET", orderRead);
    else
        cloud.dropAnswers("GET", orderRead, 100);
    dialog->close();
    dialog.reset();
    if (readHeld) {
        QTRY_COMPARE(cloud.heldCount("GET", orderRead), qsizetype(1));
    } else {
        QTRY_VERIFY(!till.ticket().submitError.isEmpty());
        cloud.stopDroppingAnswers("GET", orderRead);
        QCOMPARE(till.ticket().pendingLines().size(), 2);
    }

    const QList<TicketLine> sent = till.ticket().lines;
    const QString label = till.restaurant->findChild<DemoBackoffice *>()
                              ->order(orderId)
                              .value("display_number_text")
                              .toString();
    if (edit == "remove second") {
        till.cashier->removeLine(second.id);
    } else if (edit == "lower") {
        till.cashier->decrementLine(first.id);
    } else if (edit == "discount") {
        till.cashier->selectLine(first.id);
        till.cashier->applySelectedLineDiscount(200, QStringLiteral("Regular guest"));
    } else {
        till.cashier->removeLine(first.id);
        till.cashier->removeLine(second.id);
    }
    // What went out stays as it went, and the ticket says why.
    QCOMPARE(till.ticket().lines, sent);
    QCOMPARE(till.ticket().submitError,
             posT("en", "ticket.sent_lines_locked", {{"order", label}}));
    if (edit == "replace") {
        till.addDish(2);
        QTRY_COMPARE(till.ticket().promotionPreviewStatus, CashierPromotionPreviewStatus::valid);
    }
    if (readHeld) {
        cloud.releaseAll("GET", orderRead);
        QTRY_COMPARE(till.ticket().appendOrderId, orderId);
        QVERIFY(till.ticket().pendingLines().isEmpty());
    }

    const qint64 shown = till.ticket().dueMinor();
    till.settleInCash(orderId);
    QCOMPARE(dining->createdOrderIds(), QList<qint64>{orderId});
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QCOMPARE(till.paidFor(orderId), shown);
    QCOMPARE(till.kitchenTickets(), kitchenBefore + (edit == "replace" ? 2 : 1));
    QVERIFY(till.ticket().lines.isEmpty());
}

void TestSettlement::demoLostCreateThenAnEditMakesOneOrder_data()
{
    QTest::addColumn<std::optional<FakeReply>>("resendAnswer");
    QTest::newRow("lost") << std::optional<FakeReply>();
    QTest::newRow("lost, the resend rate limited")
        << std::optional(FakeReply::error(429, "RATE_LIMITED", "Too many requests"));
    QTest::newRow("lost, the resend while its key is in progress")
        << std::optional(FakeReply::error(409, "IDEMPOTENCY_KEY_IN_PROGRESS", "Still working"));
    QTest::newRow("lost, the resend timed out at the service")
        << std::optional(FakeReply::error(408, "REQUEST_TIMEOUT", "Request timed out"));
}

// The service made the order, but the answers to the send and to its retry were lost. Until an
// answer tells, the draft waits for the same send: a dish tapped meanwhile is refused with a
// message, the next Settle makes one order (the kitchen prints it once), and dishes can be added
// to that order afterwards. A resend the service turns away unread for the moment tells nothing
// of the first send: the draft still waits.
void TestSettlement::demoLostCreateThenAnEditMakesOneOrder()
{
    QFETCH(std::optional<FakeReply>, resendAnswer);
    DemoTill till;
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(dining);
    till.takeawayDraft();
    till.cashier->orderSubmission().attempt().setRetryDelay(std::chrono::milliseconds(5));
    const int kitchenBefore = till.kitchenTickets();
    FakeCloud &cloud = till.device.cloud;
    cloud.dropAnswers("POST", "/v2/pos/orders", 100);
    const auto settleFails = [&till] {
        std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
        await(dialog->prepare());
        QCOMPARE(dialog->view(), QString("error"));
        dialog->close();
    };
    settleFails();
    cloud.stopDroppingAnswers("POST", "/v2/pos/orders");
    QCOMPARE(dining->createdOrderIds().size(), 1);
    const qint64 orderId = dining->createdOrderIds().first();
    if (resendAnswer) {
        const qsizetype sends = cloud.requests("POST", "/v2/pos/orders").size();
        cloud.refuseNext("POST", "/v2/pos/orders", *resendAnswer);
        settleFails();
        QCOMPARE(cloud.requests("POST", "/v2/pos/orders").size(), sends + 1);
        QCOMPARE(dining->createdOrderIds(), QList<qint64>{orderId});
    }

    const QList<TicketLine> sent = till.ticket().lines;
    till.addDish(1);
    QCOMPARE(till.ticket().lines, sent);
    QCOMPARE(till.ticket().submitError, posT("en", "ticket.send_unconfirmed"));

    const qint64 shown = till.ticket().dueMinor();
    till.settleInCash(orderId);
    QCOMPARE(dining->createdOrderIds(), QList<qint64>{orderId});
    QCOMPARE(till.kitchenTickets(), kitchenBefore + 1);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QCOMPARE(till.paidFor(orderId), shown);
    // The ticket took a dish again once the order was known.
    till.addDish(1);
    QCOMPARE(till.ticket().lines.size(), 1);
}

void TestSettlement::demoLostAdditionIsAddedOnce_data()
{
    demoLostCreateThenAnEditMakesOneOrder_data();
}

// The same for a dish added to an order: the service took it, but the answers to the send and to
// its retry were lost. Until an answer tells, the ticket waits to send that addition again as it
// went; another dish tapped meanwhile is refused with a message, and the order gets the dish once
// (the kitchen prints it once).
void TestSettlement::demoLostAdditionIsAddedOnce()
{
    QFETCH(std::optional<FakeReply>, resendAnswer);
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    CashierController &cashier = *till.cashier;
    cashier.orderSubmission().attempt().setRetryDelay(std::chrono::milliseconds(5));
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    const qint64 before = till.orderTotal(orderId);
    const int kitchenBefore = till.kitchenTickets();
    cashier.memberAndBill().enterAppendMode();
    QVERIFY(cashier.state().appendModeActive);
    till.addDish();
    const TicketLine added = cashier.state().pendingLines().value(0);
    QVERIFY(added.unitPriceMinor > 0);

    FakeCloud &cloud = till.device.cloud;
    const QString additions = QStringLiteral("/v2/pos/orders/%1/items").arg(orderId);
    cloud.dropAnswers("POST", additions, 100);
    await(cashier.orderSubmission().submitOrder({}));
    cloud.stopDroppingAnswers("POST", additions);
    QCOMPARE(till.orderTotal(orderId), before + added.amountMinor());
    QVERIFY(!cashier.state().submitError.isEmpty());
    if (resendAnswer) {
        cloud.refuseNext("POST", additions, *resendAnswer);
        await(cashier.orderSubmission().submitOrder({}));
        QCOMPARE(till.orderTotal(orderId), before + added.amountMinor());
    }

    const QList<TicketLine> waiting = cashier.state().lines;
    till.addDish(1);
    QCOMPARE(cashier.state().lines, waiting);
    QCOMPARE(cashier.state().submitError, posT("en", "ticket.send_unconfirmed"));

    await(cashier.orderSubmission().submitOrder({}));
    QVERIFY(cashier.state().pendingLines().isEmpty());
    QCOMPARE(till.orderTotal(orderId), before + added.amountMinor());
    QCOMPARE(till.kitchenTickets(), kitchenBefore + 1);
    QCOMPARE(cashier.state().dueMinor(), till.orderTotal(orderId));
}

// A cashier whose role may create orders but not add to them: a dish tapped while the order made
// of the draft is read back stays on the ticket, unsent, with the permission message; the demo
// refuses such an addition too.
void TestSettlement::demoHandBackKeepsTheRightToAdd()
{
    QStringList rights;
    DemoTill till(DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin,
                  [&rights](DemoRestaurant &restaurant) {
                      rights = restaurant.auth().staffPermissions(DemoRestaurant::cashierStaffNo);
                      rights.removeAll("order.add_items");
                      rights.removeAll("order.update");
                      restaurant.auth().setStaffPermissions(DemoRestaurant::cashierStaffNo, rights);
                  });
    QVERIFY(rights.contains("order.create"));
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(dining);
    till.takeawayDraft();
    qint64 orderId = 0;
    std::unique_ptr<SettlementDialogState> dialog = till.sendDraftBySettle(orderId);
    QVERIFY(orderId > 0);
    const qint64 total = till.orderTotal(orderId);
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
    const QString additions = QStringLiteral("/v2/pos/orders/%1/items").arg(orderId);
    FakeCloud &cloud = till.device.cloud;
    cloud.hold("GET", orderRead);
    dialog->close();
    dialog.reset();
    QTRY_COMPARE(cloud.heldCount("GET", orderRead), qsizetype(1));
    till.addDish(1);
    cloud.releaseAll("GET", orderRead);
    QTRY_COMPARE(till.ticket().appendOrderId, orderId);

    const QString refused = posT("en", "ticket.append_permission_required");
    QCOMPARE(till.ticket().pendingLines().size(), 1);
    QCOMPARE(till.ticket().submitError, refused);
    await(till.cashier->orderSubmission().submitOrder({}));
    QCOMPARE(till.ticket().pendingLines().size(), 1);
    QCOMPARE(till.ticket().submitError, refused);
    QVERIFY(cloud.requests("POST", additions).isEmpty());

    // The service's own check, should a request get there.
    const std::shared_ptr<PosApiClient> client = till.scope().read(posApiClientProvider);
    QVERIFY(client);
    QJsonArray items{posOrderLinePayload(till.ticket().pendingLines().first())};
    int status = 0;
    try {
        await(client->addOrderItems(orderId, items, QStringLiteral("test-add")));
    } catch (const PosApiException &error) {
        status = error.statusCode();
    }
    QCOMPARE(status, 403);
    QCOMPARE(till.orderTotal(orderId), total);
}

// Takeaway C07 (12.80) on the demo till: the first payment is left pending or its answer is lost,
// then staff try to take the bill in cash, in the same dialog or in the next one. Nothing more is
// taken while the first payment is in doubt; once it ends, the guest has paid the bill once.
void TestSettlement::demoPaymentInDoubtIsNotTakenAgain_data()
{
    QTest::addColumn<QString>("first");   // "qr", "card lost" or "card pending"
    QTest::addColumn<bool>("closed");     // the dialog closed before the cash was tried
    QTest::addColumn<bool>("firstPaid");  // the first payment ends paid, or fails
    QTest::newRow("QR shown, dialog closed") << "qr" << true << true;
    QTest::newRow("card answer lost, dialog closed") << "card lost" << true << true;
    QTest::newRow("card answer lost, cash in the same dialog") << "card lost" << false << true;
    QTest::newRow("card answered pending, cash in the same dialog")
        << "card pending" << false << true;
    QTest::newRow("QR shown, dialog closed, the guest gives up") << "qr" << true << false;
    QTest::newRow("card answered pending and declined") << "card pending" << false << false;
}

void TestSettlement::demoPaymentInDoubtIsNotTakenAgain()
{
    QFETCH(QString, first);
    QFETCH(bool, closed);
    QFETCH(bool, firstPaid);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    auto *backoffice = till.restaurant->findChild<DemoBackoffice *>();
    QVERIFY(checkout && backoffice);
    checkout->setQrGuestDelayMs(-1);
    const qint64 orderId = DemoCheckout::qrPayOrderId;
    const auto open = [&till, orderId] {
        std::shared_ptr<SettlementController> controller =
            till.scope().hold(settlementControllerProvider);
        await(controller->prepare(orderId));
        return controller;
    };
    const auto choose = [](SettlementController &controller, qint64 methodId) {
        for (const CheckoutPaymentMethod &method : controller.state().methods) {
            if (method.id == methodId)
                controller.selectMethod(method);
        }
    };
    const auto tryCash = [&choose](SettlementController &controller) {
        choose(controller, DemoBackoffice::cashMethodId);
        controller.updateCashReceived("20");
        await(controller.pay(std::nullopt));
    };

    std::shared_ptr<SettlementController> dialog = open();
    QCOMPARE(phaseName(dialog->state().phase), QString("ready"));
    choose(*dialog, first == "qr" ? DemoBackoffice::qrMethodId : DemoBackoffice::cardMethodId);
    checkout->setHoldPaymentsPending(first != "qr");
    checkout->setDropPaymentAnswers(first == "card lost");
    await(dialog->pay(std::nullopt));
    checkout->setDropPaymentAnswers(false);
    checkout->setHoldPaymentsPending(false);
    QCOMPARE(phaseName(dialog->state().phase),
             QString(first == "qr" ? "awaitingPayment" : "reconciliationRequired"));
    if (closed) {
        dialog->dispose();
        dialog.reset();
        dialog = open();
    }

    tryCash(*dialog);
    QCOMPARE(till.paidFor(orderId), qint64(0));
    QCOMPARE(phaseName(dialog->state().phase), QString("reconciliationRequired"));
    QCOMPARE(settlementFailureText("en", dialog->state().error, dialog->state().bill, "EUR"),
             posT("en", "settlement.payment_pending",
                  {{"amount", formatMoneyMinor(1280, "EUR")}}));
    // The service's record of the order lists the payment still pending.
    QStringList statuses;
    for (const QJsonValue &fact : backoffice->order(orderId).value("payment_facts").toArray())
        statuses.append(fact.toObject().value("status").toString());
    QCOMPARE(statuses, QStringList{"pending"});

    // Refresh tells how the first payment ended; only a failed one lets the cash in.
    QCOMPARE(firstPaid ? checkout->confirmPendingPayments() : checkout->failPendingPayments(), 1);
    await(dialog->reconcile());
    if (firstPaid) {
        QCOMPARE(phaseName(dialog->state().phase), QString("succeeded"));
    } else {
        QCOMPARE(phaseName(dialog->state().phase), QString("ready"));
        tryCash(*dialog);
        QCOMPARE(phaseName(dialog->state().phase), QString("succeeded"));
        QCOMPARE(dialog->state().paidWith, QString("Efectivo"));
    }
    QCOMPARE(till.paidFor(orderId), qint64(1280));
    QCOMPARE(backoffice->order(orderId).value("payment_status").toString(), QString("paid"));
    QCOMPARE(checkout->bills().last().paidMinor, qint64(1280));
}

// H2's D01 (43.60) on the demo till with a manager: a payment of it is under way or taken, and
// staff then void the set, give an order discount or gift the noodles. The ticket reads the order
// first and refuses, sending nothing; the demo refuses the same write sent to it directly. The
// guest pays what the service's order costs.
void TestSettlement::demoPaymentUnderWayFixesThePrice_data()
{
    QTest::addColumn<QString>("payment"); // "qr", "card" (held by its provider) or "elsewhere"
    // "void", "discount", "item discount", "gift", "code", "member" or "coupon"
    QTest::addColumn<QString>("change");
    QTest::newRow("QR shown, dialog closed, the set voided") << "qr" << "void";
    QTest::newRow("QR shown, dialog closed, an order discount") << "qr" << "discount";
    QTest::newRow("QR shown, dialog closed, a promotion code") << "qr" << "code";
    QTest::newRow("card held, dialog closed, the set voided") << "card" << "void";
    QTest::newRow("card held, dialog closed, a gift") << "card" << "gift";
    QTest::newRow("card held, dialog closed, an item discount") << "card" << "item discount";
    QTest::newRow("card held, dialog closed, another member") << "card" << "member";
    QTest::newRow("paid in cash at another terminal, an order discount")
        << "elsewhere" << "discount";
    QTest::newRow("paid in cash at another terminal, a member coupon") << "elsewhere" << "coupon";
}

void TestSettlement::demoPaymentUnderWayFixesThePrice()
{
    QFETCH(QString, payment);
    QFETCH(QString, change);
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    CashierController &cashier = *till.cashier;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    const qint64 total = till.orderTotal(orderId);
    QCOMPARE(total, qint64(4360));
    const std::shared_ptr<PosApiClient> client = till.client();
    if (payment == "elsewhere") {
        const QJsonObject bill = await(client->createSettlementBill({orderId}));
        PosApiClient::PaymentRequest cash;
        cash.settlementBillId = bill.value("id").toInteger();
        cash.paymentMethodId = DemoBackoffice::cashMethodId;
        cash.amountMinor = total;
        cash.receivedAmountMinor = 5000;
        QCOMPARE(await(client->createPayment(cash)).value("status").toString(),
                 QString("succeeded"));
    } else {
        till.leavePaymentPending(payment == "qr" ? DemoBackoffice::qrMethodId
                                                 : DemoBackoffice::cardMethodId);
    }
    // The ticket still shows the price as it was loaded.
    QVERIFY(cashier.state().canMutateLoadedOrderPrice());

    const TicketLine set = till.line("Lunch set for two");
    const TicketLine noodles = till.line("Tomato beef noodles");
    QVERIFY(set.submitted && noodles.submitted);
    FakeCloud &cloud = till.device.cloud;
    QByteArray method = "POST";
    QString route;
    std::function<void()> direct;
    // The manager approves whatever asks for it.
    const CashierBenefitApprovalCallback approve =
        [](CashierBenefitApprovalRequest) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("manager-says-yes");
    };
    if (change == "void") {
        route = "/v2/pos/orders/*/item-adjustments";
        OrderItemAdjustmentRequest request;
        request.action = OrderItemAdjustmentAction::voidItem;
        request.quantityDelta = set.quantity;
        request.reason = OrderItemAdjustmentReason::customerCancel;
        request.reasonText = QStringLiteral("Guest changed their mind");
        await(cashier.itemAdjustment().adjustSubmittedLine(QString(), set, request));
        direct = [&] {
            await(client->adjustOrderItems(
                orderId,
                {QJsonObject{{"order_item_id", set.orderItemId}, {"action_type", "void_item"},
                             {"quantity_delta", set.quantity}}},
                "customer_cancel", "Guest changed their mind", QString()));
        };
    } else if (change == "discount") {
        route = "/v2/pos/orders/*/discounts";
        await(cashier.loadedOrderBenefits().applyLoadedOrderDiscount(
            300, QStringLiteral("fixed"), 0, QStringLiteral("Regular guest"), {}));
        direct = [&] {
            PosApiClient::OrderDiscount discount;
            discount.amountMinor = 300;
            discount.reason = QStringLiteral("Regular guest");
            await(client->applyOrderDiscount(orderId, discount));
        };
    } else if (change == "item discount") {
        route = "/v2/pos/orders/*/discounts";
        cashier.selectLine(noodles.id);
        // The noodles' discount is replaced, which the manager approves first.
        await(cashier.loadedOrderBenefits().applyLoadedOrderItemDiscount(
            200, QStringLiteral("Cold"), approve));
        direct = [&] {
            PosApiClient::OrderDiscount discount;
            discount.amountMinor = 200;
            discount.orderItemId = noodles.orderItemId;
            discount.reason = QStringLiteral("Cold");
            discount.approvalToken = QStringLiteral("manager-says-yes");
            await(client->applyOrderDiscount(orderId, discount));
        };
    } else if (change == "gift") {
        route = "/v2/pos/orders/*/items/*/gift";
        cashier.selectLine(noodles.id);
        QVERIFY(!await(cashier.loadedOrderBenefits().applyLoadedOrderItemGift(
            QStringLiteral("Birthday"), QStringLiteral("birthday"), approve)));
        direct = [&] {
            await(client->giftOrderItem(orderId, noodles.orderItemId, "birthday", "Birthday",
                                        QString()));
        };
    } else if (change == "code") {
        method = "PUT";
        route = "/v2/pos/orders/*/promotion-code";
        QVERIFY(!await(cashier.loadedOrderBenefits().validateAndApplyLoadedOrderPromotionCode(
            QString::fromLatin1(DemoBenefits::welcomeCode))));
        direct = [&] {
            await(client->updateOrderPromotionCode(orderId, DemoBenefits::welcomeCode));
        };
    } else if (change == "member") {
        method = "PUT";
        route = "/v2/pos/orders/*/membership";
        const CashierMembershipApprovalCallback approveMember =
            [](qint64, qint64) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("manager-says-yes");
        };
        QVERIFY(!await(cashier.loadedOrderBenefits().updateLoadedOrderMember(
            {}, 0, DemoBenefits::otherMemberId, approveMember)));
        direct = [&] {
            await(client->updateOrderMembership(orderId, DemoBenefits::otherMemberId,
                                                "manager-says-yes"));
        };
    } else {
        route = "/v2/pos/member-coupons/*/redeem";
        QCOMPARE(cashier.state().memberId, DemoBenefits::regularMemberId);
        QVERIFY(!await(cashier.loadedOrderBenefits().updateLoadedOrderMember(
            {}, DemoBenefits::fiveOffCouponId, DemoBenefits::regularMemberId, {})));
        direct = [&] { await(client->redeemMemberCoupon(DemoBenefits::fiveOffCouponId, orderId)); };
    }
    // A payment merely under way is waited for; money taken is refunded, never re-priced.
    QCOMPARE(cashier.state().submitError,
             payment == "elsewhere" ? posApiErrorText("en", "ORDER_PRICE_LOCKED", {})
                                    : posT("en", "ticket.payment_under_way"));
    QVERIFY(!cashier.state().submitting);
    QVERIFY(cloud.requests(method, route).isEmpty());
    // The ticket now knows the price is fixed.
    QVERIFY(!cashier.state().canMutateLoadedOrderPrice());

    // The service's own check, should such a write get there.
    QCOMPARE(refusalOf(direct), QString("ORDER_PRICE_LOCKED"));
    QCOMPARE(till.orderTotal(orderId), total);

    if (payment != "elsewhere")
        QCOMPARE(checkout->confirmPendingPayments(), 1);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QCOMPARE(till.restaurant->findChild<DemoBackoffice *>()->order(orderId)
                 .value("payment_status").toString(),
             QString("paid"));
}

// D01 paid by QR with the dialog closed (and a dish of 14.80 added at another terminal, the order
// then 58.40), and the guest pays the 43.60 code. The order read after that payment gets no
// answer: the money counts as taken, the order is not called paid and stays on the ticket; the
// next read (Refresh in the dialog, or the next Settle) decides, and what is left is collected
// once.
void TestSettlement::demoOrderUnreadAfterPaymentIsNotCalledPaid_data()
{
    QTest::addColumn<bool>("dishAdded");
    QTest::addColumn<bool>("answerLost"); // else the service turns the read away (503)
    QTest::addColumn<bool>("refresh");    // else the dialog is closed and Settle opened again
    QTest::newRow("a dish added, answer lost, Refresh") << true << true << true;
    QTest::newRow("a dish added, service unavailable, next Settle") << true << false << false;
    QTest::newRow("paid in full, answer lost, next Settle") << false << true << false;
}

void TestSettlement::demoOrderUnreadAfterPaymentIsNotCalledPaid()
{
    QFETCH(bool, dishAdded);
    QFETCH(bool, answerLost);
    QFETCH(bool, refresh);
    DemoTill till;
    CashierController &cashier = *till.cashier;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    till.leavePaymentPending(DemoBackoffice::qrMethodId);
    if (dishAdded) {
        await(till.client()->addOrderItems(orderId, {pastaLine()}));
        QCOMPARE(till.orderTotal(orderId), qint64(5840));
    }

    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("reconciliation"));
    QCOMPARE(checkout->confirmPendingPayments(), 1);
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
    FakeCloud &cloud = till.device.cloud;
    if (answerLost)
        cloud.dropAnswers("GET", orderRead, 100);
    else
        cloud.refuseNext("GET", orderRead, FakeReply::error(503, "UNAVAILABLE", "Busy."));
    await(dialog->controller().reconcile());
    cloud.stopDroppingAnswers("GET", orderRead);

    QCOMPARE(till.paidFor(orderId), qint64(4360));
    QCOMPARE(dialog->view(), QString("reconciliation"));
    QCOMPARE(dialog->errorText(), posT("en", "settlement.order_unconfirmed",
                                       {{"amount", formatMoneyMinor(4360, "EUR")}}));
    QCOMPARE(dialog->reconciliationNote(), QString());
    QCOMPARE(cashier.state().appendOrderId, orderId);
    QVERIFY(!cashier.state().lines.isEmpty());
    QVERIFY(!cashier.state().loadedOrderIsPaid());
    QVERIFY(cashier.state().canSettleFromTicket());

    if (refresh) {
        await(dialog->controller().reconcile());
        QCOMPARE(dialog->view(), QString("done"));
        QCOMPARE(dialog->doneTitle(),
                 checkoutOrderOwedText("en", 4360, till.orderTotal(orderId) - 4360, "EUR"));
        // The ticket asks what the order still owes.
        QCOMPARE(cashier.state().dueMinor(), till.orderTotal(orderId) - till.paidFor(orderId));
    }
    dialog->close();
    dialog.reset();
    const qsizetype bills = checkout->bills().size();
    if (dishAdded) {
        till.settleInCash(orderId);
    } else {
        // Paid in full: the next Settle finds it so and takes nothing more.
        std::unique_ptr<SettlementDialogState> next = till.openSettle();
        await(next->prepare());
        QCOMPARE(next->view(), QString("done"));
        QCOMPARE(checkout->bills().size(), bills);
    }
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QCOMPARE(till.restaurant->findChild<DemoBackoffice *>()->order(orderId)
                 .value("payment_status").toString(),
             QString("paid"));
    QVERIFY(cashier.state().lines.isEmpty());
}

// A takeaway draft sent by Settle and paid in cash while every read of its new order is lost: the
// dialog closed, the ticket keeps the draft with its order remembered. The next Settle reads that
// order, finds it paid and completes as Refresh would: no bill and no payment again.
void TestSettlement::demoDraftPaidWhileItsOrderIsUnreadIsFoundPaid()
{
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    QVERIFY(checkout);
    till.takeawayDraft();
    qint64 orderId = 0;
    std::unique_ptr<SettlementDialogState> dialog = till.sendDraftBySettle(orderId);
    QVERIFY(orderId > 0);
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
    FakeCloud &cloud = till.device.cloud;
    cloud.dropAnswers("GET", orderRead, 100);
    selectCash(dialog->controller());
    dialog->controller().updateCashReceived("50");
    await(dialog->controller().pay(std::nullopt));
    QCOMPARE(dialog->view(), QString("reconciliation"));
    QCOMPARE(dialog->controller().state().error->code, QString("ORDER_UNCONFIRMED"));
    dialog->close();
    dialog.reset();
    QTRY_VERIFY(!till.ticket().submitError.isEmpty());
    cloud.stopDroppingAnswers("GET", orderRead);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    const qsizetype bills = checkout->bills().size();
    const qsizetype payments = checkout->paymentsOf(orderId).size();

    std::unique_ptr<SettlementDialogState> next = till.openSettle();
    await(next->prepare());
    QCOMPARE(next->view(), QString("done"));
    QCOMPARE(next->controller().state().order->id, orderId);
    QCOMPARE(checkout->bills().size(), bills);
    QCOMPARE(checkout->paymentsOf(orderId).size(), payments);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QVERIFY(till.ticket().lines.isEmpty());
    QVERIFY(till.ticket().lastOrderPayment.has_value());
    QCOMPARE(till.restaurant->findChild<DemoCashier *>()->createdOrderIds(),
             QList<qint64>{orderId});
}

// D01 split in two: share 1's card payment is held by its provider while another terminal adds a
// dish; the card is confirmed and share 2 is paid in cash. The ticket then asks the 14.80 the
// order still owes and offers Settle, which collects it. When the order read after the last
// share gets no answer, the ticket keeps the order unpaid and the next Settle finds the rest.
void TestSettlement::demoSplitEndingWithMoneyOwedLeavesItToSettle_data()
{
    QTest::addColumn<bool>("readLost");
    QTest::newRow("the order read") << false;
    QTest::newRow("the order read without an answer") << true;
}

void TestSettlement::demoSplitEndingWithMoneyOwedLeavesItToSettle()
{
    QFETCH(bool, readLost);
    DemoTill till;
    CashierController &cashier = *till.cashier;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    QVERIFY(cashier.state().canSplitFromTicket());

    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                   orderId);
    await(split->prepare());
    await(split->submitPayers());
    const SplitState &state = split->state();
    QCOMPARE(state.phase, SplitPhase::collecting);
    QCOMPARE(state.shares.size(), 2);
    const auto choose = [&](qint64 methodId) {
        for (qsizetype i = 0; i < state.paymentMethods.size(); ++i) {
            if (state.paymentMethods[i].id == methodId)
                split->selectMethod(int(i));
        }
    };
    choose(DemoBackoffice::cardMethodId);
    checkout->setHoldPaymentsPending(true);
    await(split->collectCurrent());
    checkout->setHoldPaymentsPending(false);
    QCOMPARE(state.phase, SplitPhase::collecting);
    await(till.client()->addOrderItems(orderId, {pastaLine()}));
    QCOMPARE(checkout->confirmPendingPayments(), 1);
    await(split->collectCurrent());
    QCOMPARE(state.phase, SplitPhase::paymentComplete);
    QVERIFY(!split->acknowledgeCurrentPayment());
    choose(DemoBackoffice::cashMethodId);
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
    if (readLost)
        till.device.cloud.dropAnswers("GET", orderRead, 100);
    await(split->collectCurrent());
    till.device.cloud.stopDroppingAnswers("GET", orderRead);
    QVERIFY(state.allPaidAfterLast);
    QCOMPARE(till.paidFor(orderId), qint64(4360));
    const qint64 owed = till.orderTotal(orderId) - till.paidFor(orderId);
    QCOMPARE(owed, qint64(1480));

    // The ticket keeps the order with Settle offered; read, it asks what the order still owes,
    // as after a settlement.
    QCOMPARE(cashier.state().appendOrderId, orderId);
    QVERIFY(!cashier.state().lines.isEmpty());
    QVERIFY(!cashier.state().loadedOrderIsPaid());
    if (readLost) {
        // The split is offered again, and opening it reads the order.
        QVERIFY(cashier.state().shouldPromptSplitSettlement());
        split->close();
        split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                  orderId);
        // A background read of the order that went out while its answers were lost still
        // waits for its time-out: only what opening the split starts counts here.
        const int running = posSpawnedTasksInFlight();
        await(split->prepare());
        QVERIFY(settled(running));
    } else {
        QCOMPARE(state.orderOwedMinor, owed);
    }
    QCOMPARE(cashier.state().dueMinor(), owed);
    QVERIFY(cashier.state().canSettleFromTicket());
    QVERIFY(!cashier.state().shouldPromptSplitSettlement());
    split->close();
    split.reset();

    till.settleInCash(orderId);
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QCOMPARE(till.restaurant->findChild<DemoBackoffice *>()->order(orderId)
                 .value("payment_status").toString(),
             QString("paid"));
}

// Terminal A's Settle for D01 asks 43.60 when the set is voided at another terminal (13.80): the
// refused Pay reads the bill again, and the next Pay collects what is due now.
void TestSettlement::demoBillThatShrankIsAskedForAnew()
{
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    CashierController &cashier = *till.cashier;
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    SettlementController &controller = dialog->controller();
    QCOMPARE(controller.state().bill->dueMinor(), qint64(4360));
    selectCash(controller);

    const TicketLine set = till.line("Lunch set for two");
    await(till.client()->adjustOrderItems(
        orderId,
        {QJsonObject{{"order_item_id", set.orderItemId}, {"action_type", "void_item"},
                     {"quantity_delta", set.quantity}}},
        "customer_cancel", "Guest changed their mind", QString()));
    QCOMPARE(till.orderTotal(orderId), qint64(1380));

    await(controller.pay(std::nullopt));
    QCOMPARE(till.paidFor(orderId), qint64(0));
    QCOMPARE(dialog->view(), QString("methods"));
    QCOMPARE(controller.state().bill->dueMinor(), till.orderTotal(orderId));
    QCOMPARE(dialog->confirmText(),
             posT("en", "settlement.confirm_payment",
                  {{"amount", formatMoneyMinor(till.orderTotal(orderId), "EUR")}}));
    // Read again before the payment went: staff confirm what the bill asks now.
    QCOMPARE(dialog->errorText(),
             posT("en", "settlement.bill_changed",
                  {{"amount", formatMoneyMinor(till.orderTotal(orderId), "EUR")}}));

    await(controller.pay(std::nullopt));
    QCOMPARE(dialog->view(), QString("done"));
    QCOMPARE(till.paidFor(orderId), till.orderTotal(orderId));
    QCOMPARE(till.restaurant->findChild<DemoBackoffice *>()->order(orderId)
                 .value("payment_status").toString(),
             QString("paid"));
    QVERIFY(cashier.state().lines.isEmpty());
}

// Every dish of D01 is voided after its bill was made: the bill asks nothing. Settle opened again
// shows that bill as it stands, asks the service for no second bill (it would refuse one) and
// takes nothing.
void TestSettlement::demoBillAskingNothingIsShownAgain()
{
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    CashierController &cashier = *till.cashier;
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    for (const QString &name : {QStringLiteral("Tomato beef noodles"), QStringLiteral("Lunch set for two")}) {
        const TicketLine line = till.line(name);
        QVERIFY(line.orderItemId > 0);
        await(till.client()->adjustOrderItems(
            orderId,
            {QJsonObject{{"order_item_id", line.orderItemId}, {"action_type", "void_item"},
                         {"quantity_delta", line.quantity}}},
            "customer_cancel", "Guest changed their mind", QString()));
    }
    QCOMPARE(till.orderTotal(orderId), qint64(0));
    {
        std::unique_ptr<SettlementDialogState> first = till.openSettle();
        await(first->prepare());
        QCOMPARE(first->controller().state().bill->dueMinor(), qint64(0));
    }
    const qsizetype made = till.device.cloud.requests("POST", "/v2/pos/settlement-bills").size();
    std::unique_ptr<SettlementDialogState> again = till.openSettle();
    await(again->prepare());
    QCOMPARE(again->view(), QString("methods"));
    QCOMPARE(again->controller().state().bill->dueMinor(), qint64(0));
    QVERIFY(!again->controller().state().error);
    QCOMPARE(till.device.cloud.requests("POST", "/v2/pos/settlement-bills").size(), made);
    QCOMPARE(till.paidFor(orderId), qint64(0));
}

// ---- A table's orders, each paid once ----------------------------------------------------------

namespace {

// A plain dish added to an order by another terminal, straight to the service.
void addDishElsewhere(DemoTill &till, qint64 orderId)
{
    till.addDishElsewhere(orderId);
}

qint64 keptFor(const DemoTill &till, const QList<qint64> &orderIds)
{
    return till.keptFor(orderIds);
}

QString paymentStatusOf(const DemoTill &till, qint64 orderId)
{
    return till.paymentStatus(orderId);
}

void chooseMethod(SettlementController &controller, qint64 methodId)
{
    for (const CheckoutPaymentMethod &method : controller.state().methods) {
        if (method.id == methodId)
            controller.selectMethod(method);
    }
}

// Settle on the ticket's order by QR: the code shows, and the guest has not paid it yet.
std::unique_ptr<SettlementDialogState> showQrCode(DemoTill &till)
{
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    chooseMethod(dialog->controller(), DemoBackoffice::qrMethodId);
    await(dialog->controller().pay(std::nullopt));
    return dialog;
}

} // namespace

// H2's D01 has money on its own bill: one of two equal shares paid in cash, or a QR code still
// pending. It takes no more dishes, so the guests' dessert goes on a new order of the same party.
// The dessert's Settle asks for the dessert alone and says that D01 is settled on its own; D01's
// own bill then takes the rest of D01, and each order is paid once.
void TestSettlement::demoPartyBillLeavesOutAnOrderBilledOnItsOwn_data()
{
    QTest::addColumn<bool>("shareFirst");
    QTest::newRow("one of two equal shares paid in cash") << true;
    QTest::newRow("a QR payment pending") << false;
}

void TestSettlement::demoPartyBillLeavesOutAnOrderBilledOnItsOwn()
{
    QFETCH(bool, shareFirst);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(checkout && dining);
    checkout->setQrGuestDelayMs(-1);
    CashierController &cashier = *till.cashier;
    const qint64 main = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(main, QString()));
    const SplitServices splitting = till.scope().read(splitServicesProvider);
    if (shareFirst) {
        auto split = std::make_shared<SplitController>(splitting, main);
        await(split->prepare());
        await(split->submitPayers());
        QCOMPARE(split->state().shares.size(), 2);
        collectShareInCash(*split);
        split->close();
    } else {
        QCOMPARE(showQrCode(till)->view(), QString("pending"));
    }

    // D01 takes no more dishes: the dessert is a new order of the same guests.
    await(cashier.memberAndBill().loadOrderIntoTicket(main, QString()));
    QVERIFY(await(cashier.orderContinuation().startNewOrderOnSameTable()));
    till.addDish();
    await(cashier.orderSubmission().submitOrder({}));
    QCOMPARE(dining->createdOrderIds().size(), 1);
    const qint64 dessert = dining->createdOrderIds().first();

    SettlementDialogState dessertSettle(till.scope().hold(settlementControllerProvider),
                                        till.scope().read(checkoutCashierOperationsProvider),
                                        dessert);
    await(dessertSettle.prepare());
    QCOMPARE(dessertSettle.view(), QString("methods"));
    QCOMPARE(dessertSettle.controller().state().bill->totalMinor, till.orderTotal(dessert));
    QCOMPARE(dessertSettle.leftOutText(),
             posT("en", "settlement.party_orders_left_out", {{"orders", "D01"}}));
    selectCash(dessertSettle.controller());
    dessertSettle.controller().updateCashReceived("50");
    await(dessertSettle.controller().pay(std::nullopt));
    QCOMPARE(dessertSettle.view(), QString("done"));

    // D01's own bill takes the rest of D01.
    if (shareFirst) {
        auto split = std::make_shared<SplitController>(splitting, main);
        await(split->prepare());
        QCOMPARE(split->state().phase, SplitPhase::collecting);
        QCOMPARE(split->state().currentShareIndex, 1);
        collectShareInCash(*split);
        QVERIFY(split->state().allPaidAfterLast);
    } else {
        QCOMPARE(checkout->confirmPendingPayments(), 1);
    }
    QCOMPARE(paymentStatusOf(till, main), QString("paid"));
    QCOMPARE(paymentStatusOf(till, dessert), QString("paid"));
    QCOMPARE(keptFor(till, {main, dessert}), till.orderTotal(main) + till.orderTotal(dessert));
}

// Table 14's C03 and C04 share one bill, whose QR code shows; before the guest pays it, another
// terminal adds a dish to the order being settled. The paid bill covers what the orders cost when
// it was made: the grown order still owes the dish and the terminal says so, and the next Settle
// collects that rest once.
void TestSettlement::demoPartyBillPaidWhileAnOrderGrewLeavesTheRestOwed_data()
{
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<bool>("dialogOpen");
    QTest::newRow("C03, the dialog closed before the guest pays")
        << qint64(DemoCheckout::partyOrderId) << false;
    QTest::newRow("C04, the dialog open when the guest pays")
        << qint64(DemoCheckout::secondPartyOrderId) << true;
}

void TestSettlement::demoPartyBillPaidWhileAnOrderGrewLeavesTheRestOwed()
{
    QFETCH(qint64, orderId);
    QFETCH(bool, dialogOpen);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    QVERIFY(checkout);
    checkout->setQrGuestDelayMs(-1);
    const QList<qint64> party{DemoCheckout::partyOrderId, DemoCheckout::secondPartyOrderId};
    const auto partyTotal = [&till, &party] {
        return till.orderTotal(party.first()) + till.orderTotal(party.last());
    };
    await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    std::unique_ptr<SettlementDialogState> dialog = showQrCode(till);
    QCOMPARE(dialog->view(), QString("pending"));
    QCOMPARE(dialog->controller().state().bill->totalMinor, partyTotal());
    if (!dialogOpen) {
        dialog->close();
        dialog.reset();
    }
    const qint64 billed = till.orderTotal(orderId);
    addDishElsewhere(till, orderId);
    const qint64 rest = till.orderTotal(orderId) - billed;
    QVERIFY(rest > 0);
    QCOMPARE(checkout->confirmPendingPayments(), 1);

    // The party's bill is paid; the order that grew is not.
    QCOMPARE(paymentStatusOf(till, orderId), QString("partially_paid"));
    if (dialogOpen) {
        await(dialog->controller().checkPendingPayment());
        QTRY_COMPARE(dialog->view(), QString("done"));
        QCOMPARE(dialog->controller().state().owedMinor, rest);
        QCOMPARE(dialog->doneTitle(), checkoutOrderOwedText("en", billed, rest, "EUR"));
        QCOMPARE(till.ticket().appendOrderId, orderId);
        QCOMPARE(till.ticket().dueMinor(), rest);
        dialog->close();
        dialog.reset();
    } else {
        await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    }
    QVERIFY(till.ticket().canSettleFromTicket());

    till.settleInCash(orderId);
    QCOMPARE(checkout->bills().last().totalMinor, rest);
    for (const qint64 id : party)
        QCOMPARE(paymentStatusOf(till, id), QString("paid"));
    QCOMPARE(keptFor(till, party), partyTotal());
}

// A11 carries two rounds its guests ordered from the table's code, still waiting for the
// restaurant. Settle asks what the ticket shows, the accepted dishes, and says what the waiting
// rounds add; a round accepted after the payment is owed and collected by the next Settle, a
// round rejected was never charged. The guests pay what the order's accepted dishes cost.
void TestSettlement::demoWaitingRoundIsChargedOnceAccepted_data()
{
    QTest::addColumn<QString>("batchNo");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("qrPending");
    QTest::newRow("the first round rejected after a cash payment") << "B2" << false << false;
    QTest::newRow("the first round accepted after a cash payment") << "B2" << true << false;
    QTest::newRow("the first round accepted while a QR payment is pending")
        << "B2" << true << true;
}

void TestSettlement::demoWaitingRoundIsChargedOnceAccepted()
{
    QFETCH(QString, batchNo);
    QFETCH(bool, accept);
    QFETCH(bool, qrPending);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    auto *backoffice = till.restaurant->findChild<DemoBackoffice *>();
    QVERIFY(checkout && backoffice);
    checkout->setQrGuestDelayMs(-1);
    const qint64 orderId = DemoBackoffice::orderWithAdditionId;
    // What the rounds still waiting add to the order, by its own record.
    const auto waiting = [&] {
        qint64 amount = 0;
        for (const QJsonValue &item : backoffice->order(orderId).value("items").toArray()) {
            if (item["status"].toString() == "pending_acceptance")
                amount += item["total_minor"].toInteger();
        }
        return amount;
    };
    const auto accepted = [&] { return till.orderTotal(orderId) - waiting(); };
    QVERIFY(waiting() > 0);

    await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    QCOMPARE(till.ticket().dueMinor(), accepted());
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));
    QCOMPARE(dialog->controller().state().bill->totalMinor, accepted());
    QCOMPARE(dialog->leftOutText(),
             posT("en", "settlement.waiting_additions_left_out",
                  {{"amount", formatMoneyMinor(waiting(), "EUR")}}));
    if (qrPending) {
        chooseMethod(dialog->controller(), DemoBackoffice::qrMethodId);
        await(dialog->controller().pay(std::nullopt));
        QCOMPARE(dialog->view(), QString("pending"));
    } else {
        selectCash(dialog->controller());
        dialog->controller().updateCashReceived("50");
        await(dialog->controller().pay(std::nullopt));
        QCOMPARE(dialog->view(), QString("done"));
        dialog.reset();
    }

    const std::shared_ptr<OrdersRepository> orders = till.scope().read(ordersRepositoryProvider);
    QVERIFY(orders);
    const qint64 paidFor = accepted();
    if (accept)
        await(orders->acceptItemBatch(orderId, batchNo));
    else
        await(orders->rejectItemBatch(orderId, batchNo, QStringLiteral("Sold out")));
    if (qrPending) {
        // The guest pays the code: what the accepted round adds is still owed, and said so.
        QCOMPARE(checkout->confirmPendingPayments(), 1);
        await(dialog->controller().checkPendingPayment());
        QTRY_COMPARE(dialog->view(), QString("done"));
        QCOMPARE(dialog->doneTitle(),
                 checkoutOrderOwedText("en", paidFor, accepted() - paidFor, "EUR"));
        dialog.reset();
    }
    if (accept) {
        // The accepted round is owed, and the next Settle takes it once.
        QCOMPARE(paymentStatusOf(till, orderId), QString("partially_paid"));
        await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
        QVERIFY(till.ticket().canSettleFromTicket());
        till.settleInCash(orderId);
        QCOMPARE(checkout->bills().last().totalMinor, accepted() - paidFor);
    }
    QCOMPARE(paymentStatusOf(till, orderId), QString("paid"));
    QCOMPARE(keptFor(till, {orderId}), accepted());
}

// D01 in the ticket with a dish added and not sent yet, then settled or split in full from
// outside the ticket (the Orders tab, a table's order list, a notice's Collect): the payment takes
// D01 as the demo has it, and the dish stays on the ticket with a word to staff; it goes to
// neither D01 nor the kitchen unless staff act, and they can take it off.
void TestSettlement::demoUnsentDishStaysWhenItsOrderIsSettledFromOutside_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("Settle") << false;
    QTest::newRow("Split") << true;
}

void TestSettlement::demoUnsentDishStaysWhenItsOrderIsSettledFromOutside()
{
    QFETCH(bool, split);
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    CashierController &cashier = *till.cashier;
    const qint64 orderId = DemoCashier::unpaidOrderId;
    await(cashier.memberAndBill().loadOrderIntoTicket(orderId, QString()));
    cashier.memberAndBill().enterAppendMode();
    QVERIFY(cashier.state().appendModeActive);
    till.addDish(1);
    const TicketLine unsent = cashier.state().pendingLines().value(0);
    QVERIFY(!unsent.id.isEmpty());
    const qint64 total = till.orderTotal(orderId);
    const int kitchenBefore = till.kitchenTickets();

    if (split) {
        auto controller =
            std::make_shared<SplitController>(till.scope().read(splitServicesProvider), orderId);
        SplitDialogState dialog(controller);
        await(dialog.prepare());
        await(controller->submitPayers());
        for (int share = 0; share < 2; ++share) {
            const QList<CheckoutPaymentMethod> &methods = controller->state().paymentMethods;
            for (qsizetype i = 0; i < methods.size(); ++i) {
                if (methods[i].isCash())
                    controller->selectMethod(int(i));
            }
            await(controller->collectCurrent());
            QCOMPARE(controller->state().phase, SplitPhase::paymentComplete);
            if (share == 0)
                QVERIFY(!controller->acknowledgeCurrentPayment());
        }
        QVERIFY(controller->state().allPaidAfterLast);
        dialog.close();
    } else {
        SettlementDialogState dialog(till.scope().hold(settlementControllerProvider),
                                     till.scope().read(checkoutCashierOperationsProvider), orderId);
        await(dialog.prepare());
        QCOMPARE(dialog.view(), QString("methods"));
        selectCash(dialog.controller());
        dialog.controller().updateCashReceived("100");
        await(dialog.controller().pay(std::nullopt));
        QCOMPARE(dialog.view(), QString("done"));
        dialog.close();
    }
    QCOMPARE(till.orderTotal(orderId), total);
    QCOMPARE(till.paidFor(orderId), total);
    QCOMPARE(cashier.state().pendingLines(), QList<TicketLine>{unsent});
    QTRY_COMPARE(cashier.state().submitError, posT("en", "ticket.unsent_items_kept"));
    QCOMPARE(cashier.state().appendOrderId, orderId);
    QCOMPARE(cashier.state().pendingLines(), QList<TicketLine>{unsent});
    QVERIFY(!cashier.state().submitting);

    // The paid order takes nothing more: a Submit sends nothing, and staff take the dish off.
    await(cashier.orderSubmission().submitOrder({}));
    QVERIFY(till.device.cloud
                .requests("POST", QStringLiteral("/v2/pos/orders/%1/items").arg(orderId))
                .isEmpty());
    QCOMPARE(till.orderTotal(orderId), total);
    QCOMPARE(till.kitchenTickets(), kitchenBefore);
    cashier.memberAndBill().cancelAppendMode();
    QVERIFY(cashier.state().pendingLines().isEmpty());
}

// C05's bill B-8790 collected 10.00 of 18.00 in a split by amount. When Settle cannot read that
// bill it must not bill C05 again for what B-8790 collected: no second bill is made, and once the
// bill reads again Settle takes the 8.00 left on it.
void TestSettlement::demoUnreadBillIsNotBilledAgain()
{
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    QVERIFY(checkout);
    const qint64 orderId = DemoCheckout::partlyPaidOrderId;
    const auto billsOfOrder = [&] {
        QList<DemoCheckout::Bill> found;
        for (const DemoCheckout::Bill &bill : checkout->bills()) {
            if (bill.status != "voided" && bill.orderIds.contains(orderId))
                found.append(bill);
        }
        return found;
    };
    QCOMPARE(billsOfOrder().size(), 1);
    QCOMPARE(billsOfOrder().first().orderIds, QList<qint64>{orderId});

    await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    const QString billRead =
        QStringLiteral("/v2/pos/settlement-bills/%1").arg(DemoCheckout::partlyPaidBillId);
    till.device.cloud.refuseNext("GET", billRead,
                                 FakeReply::error(503, "SERVICE_UNAVAILABLE", "Try again."));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("error"));
    QCOMPARE(billsOfOrder().size(), 1);
    dialog.reset();

    till.settleInCash(orderId);
    QCOMPARE(billsOfOrder().size(), 1);
    QCOMPARE(paymentStatusOf(till, orderId), QString("paid"));
    // The split's first payer paid before the run: the bill's record holds what it collected.
    QCOMPARE(billsOfOrder().first().paidMinor, till.orderTotal(orderId));
}

// D01 of table H2 split from the order list in two and paid share by share: after each share the
// table board reads the tables again and shows what the table owes as the service has it.
void TestSettlement::demoTableBoardFollowsASplit()
{
    DemoTill till;
    auto *dining = till.restaurant->findChild<DemoCashier *>();
    QVERIFY(dining);
    const qint64 tableId = DemoCashier::busyTableId;
    const auto boardDue = [&till, tableId]() -> qint64 {
        for (const DiningTable &table : till.ticket().tables) {
            if (table.tableId == tableId)
                return table.billingSummary ? table.billingSummary->dueMinor : -1;
        }
        return -2;
    };
    const auto serviceDue = [dining, tableId]() -> qint64 {
        const QJsonObject tables = dining->tables(DemoRestaurant::harbourRestaurantId);
        for (const QJsonValue &table : tables.value("items").toArray()) {
            if (table["id"].toInteger() == tableId)
                return table["billing_summary"]["due_minor"].toInteger();
        }
        return -3;
    };
    QTRY_COMPARE(boardDue(), serviceDue());
    const qint64 before = boardDue();

    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                   DemoCashier::unpaidOrderId);
    await(split->prepare());
    await(split->submitPayers());
    QCOMPARE(split->state().phase, SplitPhase::collecting);
    const auto payInCash = [&split] {
        const QList<CheckoutPaymentMethod> &methods = split->state().paymentMethods;
        for (qsizetype i = 0; i < methods.size(); ++i) {
            if (methods[i].isCash())
                split->selectMethod(int(i));
        }
        await(split->collectCurrent());
        QCOMPARE(split->state().phase, SplitPhase::paymentComplete);
    };
    payInCash();
    QTRY_COMPARE(boardDue(), serviceDue());
    QCOMPARE(boardDue(), before - split->state().shares[0].amountMinor);
    QVERIFY(!split->acknowledgeCurrentPayment());
    payInCash();
    QVERIFY(split->state().allPaidAfterLast);
    QTRY_COMPARE(boardDue(), serviceDue());
    QVERIFY(boardDue() < before - split->state().shares[0].amountMinor);
}

QTEST_MAIN(TestSettlement)
#include "tst_settlement.moc"
