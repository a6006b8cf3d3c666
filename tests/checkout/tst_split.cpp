// The split of a bill: the orderer planner, the configuration of equal and amount shares, their
// submission and the resumption of an earlier split, against the loopback cloud and the demo
// restaurant.
#include "checkout/checkout_fixture.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "checkout/checkout_dialog_probe.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/split_controller.h"
#include "features/checkout/domain/orderer_split_plan.h"
#include "core/pos_async.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include "shared/presentation/pos_qml_harness.h"
#include "support/settled.h"
#include "support/stepped_clock.h"

#include <QCoro/QCoroSignal>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

// Drives a SplitController from preparation through configuration, submission and collection, and
// checks both the state it exposes and the requests it sends. Most tests build a SplitRig with
// scripted replies; CollectRig adds a BillService that remembers payers and payments, and
// DemoSplitRig runs against a stateful demo restaurant. A RecordingCashier stands where the till
// would be and keeps what the split tells it. Replies are registered before the controller call
// that needs them, and a later registration for the same method and path takes the place of the
// earlier one. The screen tests put the same services behind a real QML engine through
// SplitDialogHarness.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

// Registers the enum with Qt's meta-type system so that it can travel in a QVariant, which is how
// QTest::addColumn and QFETCH carry a row's values. Without it the availability and resumption
// tables below could not hold the enum itself and would need an int, as the shared item's choice
// does.
Q_DECLARE_METATYPE(quorvale::OrdererSplitUnavailableReason)
Q_DECLARE_METATYPE(quorvale::SplitPhase)

namespace {

// Builds a line of exactly one piece, kept both as 1 and as 1000 thousandths, because the planner
// divides in thousandths. The identity decides whose line it is. Passing 0 for the participant
// gives a guest line that belongs to no known participant, which the planner treats as shared.
CheckoutBillItem guestItem(qint64 id, qint64 identity, const QString &name, qint64 amount,
                           qint64 participant = 1, const QString &status = {})
{
    CheckoutBillItem item;
    item.id = id;
    item.name = QStringLiteral("item %1").arg(id);
    item.quantity = 1;
    item.quantityMilli = 1000;
    item.amountMinor = amount;
    item.orderedByActorType = QStringLiteral("guest_identity");
    item.orderedByParticipantId = participant;
    item.orderedByGuestIdentityId = identity;
    item.orderedByName = name;
    item.participantStatus = status;
    return item;
}

// Names no guest identity or participant, so the planner has nobody to give the line to and lists
// it among the shared items. The quantity is given in thousandths: 1500 means one and a half
// pieces.
CheckoutBillItem waiterItem(qint64 id, qint64 quantityMilli, qint64 amount)
{
    CheckoutBillItem item;
    item.id = id;
    item.name = QStringLiteral("waiter %1").arg(id);
    // The divisor is a double so that the fraction survives: 2 thousandths become 0.002, where an
    // integer division would give 0.
    item.quantity = quantityMilli / 1000.0;
    item.quantityMilli = quantityMilli;
    item.amountMinor = amount;
    item.orderedByActorType = QStringLiteral("staff");
    return item;
}

CheckoutBill openBill(QList<CheckoutBillItem> items)
{
    CheckoutBill bill;
    bill.id = 70;
    bill.status = QStringLiteral("open");
    bill.splitMode = QStringLiteral("none");
    // The total is fixed whatever the items add up to. The availability table relies on the
    // number: its "nothing due" row pays exactly these 5000 and so leaves nothing to split.
    bill.totalMinor = 5000;
    bill.items = std::move(items);
    return bill;
}

// Handed to the planner as the way to name a guest without a name. The planner passes the person's
// place in the plan, so the first person, if nameless, reads "Guest 1".
QString guestLabel(int ordinal)
{
    return QStringLiteral("Guest %1").arg(ordinal);
}

// The cashier as checkout sees it: the ticket shows `state.appendOrderId`; every progress
// report is kept.
class RecordingCashier : public CheckoutCashierOperations
{
public:
    // One progress report, with its fields in the order of updateLoadedBillFacts' arguments,
    // because the append there fills it by position.
    struct Facts {
        qint64 billId;
        qint64 paidMinor;
        QString splitMode;
        qint64 totalMinor;
    };

    // Returns a reference to the public `state`, so a test that edits `state` before or during a
    // split changes what the controller sees next.
    const CashierState &cashierState() const override { return state; }
    // Plays the sending of a new ticket, and the benefit approval callback is ignored. The result
    // depends on `submittedOrderId`: a positive id is returned as the new order, and 0, its
    // default, yields nothing, which the controller has to treat as a failed submission.
    QCoro::Task<std::optional<SubmittedOrderReference>>
    createOrderReferenceForSettlement(CashierBenefitApprovalCallback) override
    {
        // Counted before the possible wait, so a test can tell that the submission has begun while
        // it is still held.
        ++submissions;
        if (holdSubmission)
            co_await qCoro(&submissionGate, &QTimer::timeout);
        // With the default of 0 a rig fails each submission unless the test sets an id. The
        // "submission failed" row of the preparation table depends on that default.
        if (submittedOrderId <= 0)
            co_return std::nullopt;
        co_return SubmittedOrderReference{submittedOrderId};
    }
    void updateLoadedBillFacts(qint64 billId, qint64 paidMinor, QString splitMode,
                               qint64 totalMinor) override
    {
        reports.append({billId, paidMinor, splitMode, totalMinor});
    }
    QCoro::Task<> showOrderMadeOfTicket(qint64 orderId) override
    {
        handedBack.append(orderId);
        co_return;
    }
    void clearTicketAfterSettlement(QString orderLabel, LastOrderPayment payment) override
    {
        // `cleared` and `paidWith` grow together, so entry n of one belongs to entry n of the
        // other.
        cleared.append(orderLabel);
        paidWith.append(payment);
    }
    QCoro::Task<bool> completeAndClosePaidOrderPartyAfterSettlement(qint64) override
    {
        co_return false;
    }
    QCoro::Task<> refreshTables() override { co_return; }
    QCoro::Task<> refreshLoadedOrder(qint64) override { co_return; }
    QCoro::Task<> loadCatalog(bool) override
    {
        ++catalogLoads;
        co_return;
    }

    // Starts in English because the tests compare error texts and labels word for word.
    CashierState state = CashierState::initial("en");
    qint64 submittedOrderId = 0;
    int submissions = 0;
    // While set, a submission waits until the gate fires (`submissionGate.start(0)`).
    bool holdSubmission = false;
    // Not single-shot by default. The test that uses it makes it so, otherwise start(0) would fire
    // over and over while the event loop runs.
    QTimer submissionGate;
    QList<qint64> handedBack; // the orders the ticket was asked to show
    QList<Facts> reports;
    QStringList cleared;
    QList<LastOrderPayment> paidWith;
    int catalogLoads = 0;
};

// A `transaction` of 0 marks the payer as unpaid. A positive id is what makes a share count as
// paid when the bill is read, so `payerJson(1, "P1", 600, 71)` is a payer who has already paid
// 6.00.
QJsonObject payerJson(qint64 id, const QString &label, qint64 amount, qint64 transaction = 0)
{
    return {{"id", id},
            {"payer_label", label},
            {"payer_amount_minor", amount},
            {"payment_transaction_id", transaction}};
}

// `paid`, `status` and `payers` are independent and are not checked against each other. Tests use
// that to build bills that disagree with themselves, such as one that is still open with 999 of
// 1000 paid although both payers have a transaction.
QJsonObject billJson(qint64 id, qint64 total, qint64 paid = 0, const QString &mode = "none",
                     QJsonArray payers = {}, const QString &status = "open")
{
    return {{"id", id},      {"bill_no", QStringLiteral("B-%1").arg(id)},
            {"status", status}, {"currency", "EUR"},
            {"split_mode", mode}, {"total_minor", total},
            {"paid_minor", paid}, {"payers", payers}};
}

// A split of order 41 over the loopback cloud. The order has the bills the test gives it.
struct SplitRig {
    CheckoutCloud service;
    std::shared_ptr<RecordingCashier> cashier = std::make_shared<RecordingCashier>();
    bool shiftOpen = true;

    // Sets up the simplest case: two payment methods, no invoices, a shift open, and an order
    // without bills, so that preparing a split makes bill 55 over 10.00. Tests register their own
    // replies afterwards to change single parts of it.
    SplitRig()
    {
        // The order of the list matters. selectMethod takes a position, so in tests on this rig 0
        // is cash and 1 is the card.
        service.cloud.on("GET", "/v2/pos/payment-methods",
                         jsonReply(R"({"items": [{"id": 1, "method_code": "cash",
                             "display_name": "Cash"}, {"id": 2, "method_code": "card_terminal",
                             "display_name": "Card"}]})"));
        // With no invoice available, collecting never has to ask for a recipient. The invoice test
        // replaces this reply before it prepares its split.
        service.cloud.on("GET", "/v2/pos/fiscal-policy", jsonReply(R"({"invoice_available": false})"));
        service.cloud.on("POST", "/v2/pos/settlement-bills",
                         FakeReply::json(billJson(55, 1000), 201));
        order(41, {}, {});
    }

    // Order 41 with its bills: `active` open or locked, `all` not voided.
    void order(qint64 id, QList<qint64> active, QList<qint64> all, qint64 party = 0)
    {
        // Each bill in `all` gets a status from its presence in `active`: "open" if it is there
        // and "paid" if not. A bill that is listed in `all` alone is therefore a paid one, as in
        // `order(41, {}, {60})`.
        QJsonArray facts;
        for (const qint64 bill : all)
            facts.append(QJsonObject{{"id", bill}, {"status", active.contains(bill) ? "open" : "paid"}});
        QJsonObject json{{"id", id}, {"display_number_text", "A-41"}, {"order_type", "takeaway"},
                         {"bill_facts", facts}};
        // The first active bill alone is named as the order's current bill, and with none active
        // the key is left out rather than sent empty. Further active bills are then found only
        // through `bill_facts`.
        if (!active.isEmpty())
            json.insert("active_settlement_bill", QJsonObject{{"id", active.first()}, {"status", "open"}});
        // A party marks the order as belonging to a table. Tests that split by orderer pass one,
        // since an order without it counts as takeaway and refuses that mode.
        if (party > 0)
            json.insert("table_session_party_id", party);
        service.cloud.on("GET", QStringLiteral("/v2/pos/orders/%1").arg(id), FakeReply::json(json));
    }

    // The address comes from the JSON's own id, so a bill cannot be registered under another
    // bill's path by mistake. Tests that want a mismatch call `cloud.on` directly.
    void bill(const QJsonObject &json)
    {
        service.cloud.on("GET", QStringLiteral("/v2/pos/settlement-bills/%1")
                                    .arg(json.value("id").toInteger()),
                         FakeReply::json(json));
    }

    // The shift callback captures `this`, so the rig has to outlive the controller. The repository
    // is captured by value as a shared pointer and does not depend on the rig's lifetime.
    std::shared_ptr<SplitController> controller(qint64 orderId = 41)
    {
        SplitServices services;
        const std::shared_ptr<CheckoutRepository> repository = service.repository;
        services.repository = [repository] { return repository; };
        services.cashier = cashier;
        services.shift = [this] {
            ShiftState shift;
            // `shiftOpen` is read when the controller asks, not when it is built. A default
            // ShiftState without a shift object is what the controller reads as no open shift.
            if (shiftOpen)
                shift.shift = QJsonObject{{"id", 1}};
            return shift;
        };
        services.sessionCurrency = [] { return QStringLiteral("EUR"); };
        return std::make_shared<SplitController>(services, orderId);
    }

    // Runs prepare() to its end. It cannot be used when a reply or the submission is held back,
    // because the wait would not finish; those tests take controller() and start the preparation
    // themselves.
    std::shared_ptr<SplitController> prepared(qint64 orderId = 41)
    {
        std::shared_ptr<SplitController> split = controller(orderId);
        await(split->prepare());
        // Lets work that was queued during the preparation run before the test looks at the state
        // or the recorded requests.
        QCoreApplication::processEvents();
        return split;
    }

    // The method must match exactly but the path need only contain the text. POST with
    // "/settlement-bills" therefore also finds longer paths such as
    // "/settlement-bills/55/split-groups", which matters when a test counts or expects none.
    QList<RecordedRequest> requests(const QByteArray &method, const QString &pathPart) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : service.cloud.requests()) {
            if (request.method == method && request.path.contains(pathPart))
                out.append(request);
        }
        return out;
    }
};

// The split dialog over a real QML engine whose split services `Rig` gives; the engine goes
// before the rig's services.
template <class Rig> struct SplitDialogHarness : Rig {
    // Being a member, it is destroyed before the base class Rig, so the dialog and its controller
    // are gone before the cashier and cloud they point to.
    PosQmlHarness harness;

    explicit SplitDialogHarness(const QSize &size = QSize(1280, 800)) : harness(size)
    {
        // The dialog asks the scope for its split services, so this override has to be in place
        // before open() shows it. Each call builds a new SplitServices around the same repository
        // and cashier.
        harness.scope().override(splitServicesProvider, [this](Scope &) {
            return std::make_unique<SplitServices>(this->splitServices());
        });
    }

    // The outcome of the wait is dropped on purpose: a dialog that fails to open within 5 s leaves
    // view() empty, and the check that follows in the test reports it.
    void open(qint64 orderId = 41)
    {
        showRealSplitDialog(harness.anchor(), orderId);
        (void)QTest::qWaitFor([this] { return harness.isOpen("split-dialog"); }, 5000);
    }
    // Gives null while no dialog exists and also when its `session` is not a SplitDialogState.
    // Tests that go through it directly must first have waited for a view.
    SplitDialogState *state() const
    {
        QObject *dialog = harness.object("split-dialog");
        return dialog ? qobject_cast<SplitDialogState *>(
                            dialog->property("session").value<QObject *>())
                      : nullptr;
    }
    // An empty string stands for no dialog, so a QTRY_COMPARE can poll this while the dialog is
    // still opening.
    QString view() const { return state() ? state()->view() : QString(); }
    bool shown(const QString &name) const { return shownItem(harness, name); }
    bool click(const QString &name) { return clickSettled(harness, name); }
    QString text(const QString &name) const { return itemText(harness, name); }
};

// The rig's cloud.
struct OnTheRigCloud {
    SplitRig split;

    // Differs from SplitRig::controller in two ways: the shift is open whatever `shiftOpen` says,
    // and no session currency is given.
    SplitServices splitServices() const
    {
        SplitServices services;
        const std::shared_ptr<CheckoutRepository> repository = split.service.repository;
        services.repository = [repository] { return repository; };
        services.cashier = split.cashier;
        services.shift = [] {
            ShiftState shift;
            shift.shift = QJsonObject{{"id", 1}};
            return shift;
        };
        return services;
    }
};

using DialogRig = SplitDialogHarness<OnTheRigCloud>;

// Bill 55 of order 41 as the service keeps it: payers replaced on request, payments credited
// and allocated to their payer. A payment can be lost on its way back (`lose`: the service took
// it, the answer is an error) or never reach the service (`refuse`: an error, nothing taken), or
// wait with its provider (`pending`).
struct BillService {
    qint64 total = 1000;
    qint64 paid = 0;
    // Kept in the JSON form in which they are sent back, so a payment only has to write its id
    // into the payer for the next read of the bill to show it.
    QList<QJsonObject> payers;
    int payerLimit = 99; // how many of the sent payers the service keeps
    QString lose;        // "", "answer", "request", "pending"
    // One entry for each payment the service took, not for each request it received. Comparing its
    // size with the number of recorded requests shows whether a repeat took money again.
    QList<QJsonObject> payments;

    // Mode and status follow from the data: no payers reads as "none", and the bill turns "paid"
    // once `paid` reaches `total`. With 334 of 1000 paid it is open, with 1000 it is paid.
    QJsonObject json() const
    {
        QJsonArray list;
        for (const QJsonObject &payer : payers)
            list.append(payer);
        return billJson(55, total, paid, payers.isEmpty() ? "none" : "by_payer", list,
                        paid >= total ? "paid" : "open");
    }

    // The handlers capture `this`, so the BillService has to stay where it is for as long as the
    // cloud can be asked. A copy made afterwards would not receive the payments.
    void install(FakeCloud &cloud)
    {
        cloud.on("GET", "/v2/pos/settlement-bills/55",
                 [this](const RecordedRequest &) { return FakeReply::json(json()); });
        cloud.on("POST", "/v2/pos/settlement-bills", [this](const RecordedRequest &) {
            return FakeReply::json(json(), 201);
        });
        cloud.on("PUT", "/v2/pos/settlement-bills/55/payers", [this](const RecordedRequest &request) {
            payers.clear();
            // The id is raised before it is used, so the payers are 901, 902 and so on. The ids
            // start over at each replacement, as the list does.
            qint64 id = 900;
            for (const QJsonValue &sent : request.json().value("payers").toArray()) {
                // Payers beyond the limit are dropped without an error. With a limit of 2 and
                // three sent, the answer names 901 and 902 and says nothing of the third, which
                // leaves that share without a payer id.
                if (payers.size() < payerLimit)
                    payers.append(payerJson(++id, sent.toObject().value("payer_label").toString(),
                                            sent.toObject().value("payer_amount_minor").toInteger()));
            }
            return FakeReply::json(json());
        });
        // The order of the steps makes the kinds of loss differ. "request" and "pending" return
        // before anything is recorded; "answer" returns after the payment has been booked, so the
        // money is in although the caller sees the same 503.
        cloud.on("POST", "/v2/pos/payment-transactions", [this](const RecordedRequest &request) {
            const QJsonObject body = request.json();
            const QString key = keyOf(request);
            // A repeat is answered from the record only while nothing is being lost. This answer
            // carries no received amount and no change, so the change shown after a repeat has to
            // come from what the controller kept.
            for (const QJsonObject &earlier : std::as_const(payments)) {
                // The same key is the same payment: answered again, never taken twice.
                if (earlier.value("key").toString() == key && lose.isEmpty())
                    return FakeReply::json({{"status", "succeeded"}, {"id", earlier.value("id")}}, 201);
            }
            if (lose == "request")
                return FakeReply::error(503, "UNAVAILABLE", "Payment service unavailable.");
            if (lose == "pending")
                return FakeReply::json({{"status", "pending"}, {"id", 1}}, 201);
            // A repeat that arrives while answers are still being lost gets past the loop above.
            // This check keeps it from adding the amount a second time.
            bool known = false;
            for (const QJsonObject &earlier : std::as_const(payments))
                known = known || earlier.value("key").toString() == key;
            const qint64 amount = body.value("amount_minor").toInteger();
            const qint64 received = body.value("received_amount_minor").toInteger();
            // Counts on from 500: the first payment is 501, the second 502. It is worked out
            // before the append, hence the + 1.
            const qint64 id = 500 + payments.size() + 1;
            if (!known) {
                payments.append({{"key", key}, {"id", id}, {"amount", amount}, {"body", body}});
                paid += amount;
                // An allocation that names no payer gives 0, which matches none of them. The bill
                // is still credited, but no payer is marked as paid.
                const qint64 payer = body.value("allocations").toArray().first().toObject()
                                         .value("settlement_bill_payer_id").toInteger();
                // Iterates by reference, since the id has to land in the stored payer. This is
                // what a resumed split later reads to tell which shares are settled.
                for (QJsonObject &each : payers) {
                    if (each.value("id").toInteger() == payer)
                        each.insert("payment_transaction_id", id);
                }
            }
            if (lose == "answer")
                return FakeReply::error(503, "UNAVAILABLE", "Payment service unavailable.");
            // A card payment sends no received amount and so gets no change. For cash, 500
            // received for 334 gives 166.
            return FakeReply::json({{"status", "succeeded"}, {"id", id},
                                    {"received_amount_minor", received},
                                    {"change_due_minor", received > 0 ? received - amount : 0}},
                                   201);
        });
    }
};

// A split of bill 55 among three payers, collecting.
struct CollectRig {
    SplitRig split;
    BillService bill;
    // Declared last and so destroyed first, before the bill and the cloud that its requests go to.
    std::shared_ptr<SplitController> controller;

    // `payersKept` limits how many payers the service stores. `guests` must be at least 2, since a
    // split starts with two and the constructor only adds the difference.
    explicit CollectRig(int guests = 3, int payersKept = 99)
    {
        bill.payerLimit = payersKept;
        bill.install(split.service.cloud);
        // The ticket shows the order that is split, so the split reports its progress to the
        // cashier. Progress reports stay empty in the tests where the ticket shows another order.
        split.cashier->state.appendOrderId = 41;
        split.order(41, {}, {});
        controller = split.prepared();
        // changeGuestCount takes a difference and not a count. For three guests it is called with
        // 1, which turns 500 and 500 into 334, 333 and 333.
        controller->changeGuestCount(guests - 2);
        await(controller->submitPayers());
    }

    // Pays the current share with method 1 (cash, with `received`) or 2 (card).
    void pay(int methodIndex, const QString &received = {})
    {
        // `methodIndex` is the zero-based position in the method list: 0 is cash and 1 is the
        // card. Selecting cash fills in the exact amount due, which stays if `received` is empty.
        controller->selectMethod(methodIndex);
        if (!received.isEmpty())
            controller->updateCashReceived(received);
        await(controller->collectCurrent());
    }
    QList<RecordedRequest> payments() const
    {
        return split.requests("POST", "/payment-transactions");
    }
};

// Bill 55 with lines of 3 (9.00), 1.5 (6.00) and 2.5 (5.00).
QJsonObject itemBill()
{
    QJsonObject bill = billJson(55, 2000);
    bill.insert("items", QJsonArray{
        QJsonObject{{"id", 11}, {"name", "Noodles"}, {"quantity", "3"}, {"amount_minor", 900}},
        QJsonObject{{"id", 12}, {"name", "Tea (l)"}, {"quantity", "1.5"}, {"amount_minor", 600}},
        QJsonObject{{"id", 13}, {"name", "Rice (kg)"}, {"quantity", "2.5"}, {"amount_minor", 500}}});
    return bill;
}

QList<qint64> amountsOf(const SplitState &state)
{
    QList<qint64> out;
    for (const SplitPayerShare &share : state.shares)
        out.append(share.amountMinor);
    return out;
}

// A split at the demo restaurant, the cashier signed in with a shift open.
struct DemoSplitRig {
    // The checks of a share's code wait on it: they run when the test moves it. It starts at
    // the demo's time, which the codes' expiries follow.
    SteppedClock clock{QDateTime::currentDateTimeUtc()};
    FakeCloud cloud;
    // Built on `cloud`, which is declared before it and therefore outlives it.
    std::unique_ptr<DemoRestaurant> demo;
    // A child object of `demo` and owned by it, so it is never deleted here.
    DemoCheckout *checkout = nullptr;
    std::shared_ptr<PosApiClient> client;
    std::shared_ptr<RecordingCashier> cashier = std::make_shared<RecordingCashier>();
    SplitServices services;

    // The steps depend on each other: the cloud must listen before there is an address to sign in
    // at, the demo must be installed before the client signs in, and the shift is opened through
    // the signed-in client.
    DemoSplitRig()
    {
        // Ends the whole run, since a constructor has no other way to stop a test that cannot work
        // without the server.
        if (!cloud.listen())
            qFatal("the fake cloud cannot listen");
        demo = std::make_unique<DemoRestaurant>(cloud, 9);
        checkout = demo->findChild<DemoCheckout *>();
        client = signInToDemo(cloud.baseUrl());
        (void)await(client->openShift(20000, {}));
        auto repository = std::make_shared<ApiCheckoutRepository>(client, "EUR");
        services.repository = [repository]() -> std::shared_ptr<CheckoutRepository> {
            return repository;
        };
        services.cashier = cashier;
        services.shift = [] {
            ShiftState shift;
            shift.shift = QJsonObject{{"id", 1}};
            return shift;
        };
        services.client = [signedIn = client] { return signedIn; };
        // This and the sleep below read the rig's own clock through `this`, so the rig has to stay
        // in place while a split built from its services is alive.
        services.clock = [this] { return clock.now(); };
        // A wait made through this ends only when a test moves the clock. Periodic checks
        // therefore run at a moment the test picks and not after real seconds.
        services.sleep = [this](std::chrono::milliseconds duration) {
            return clock.sleep(duration);
        };
    }

    // The order's bill split into `guests` equal payers, collecting the first.
    std::shared_ptr<SplitController> equalSplit(qint64 orderId, int guests)
    {
        auto split = std::make_shared<SplitController>(services, orderId);
        await(split->prepare());
        // Adds to the two guests a split starts with, so a call with `guests` = 2 changes nothing
        // and leaves two equal shares.
        split->changeGuestCount(guests - 2);
        await(split->submitPayers());
        return split;
    }

    // Looks the method up by id, so a test need not know its place in the demo's list. An id that
    // is not in the list selects nothing and leaves the earlier choice standing.
    static void choose(SplitController &split, qint64 methodId)
    {
        const QList<CheckoutPaymentMethod> &methods = split.state().paymentMethods;
        for (qsizetype i = 0; i < methods.size(); ++i) {
            if (methods[i].id == methodId)
                split.selectMethod(int(i));
        }
    }

    // What the guests paid for the order, as the demo recorded it.
    qint64 paidFor(qint64 orderId) const
    {
        // A payment that is pending or has failed adds nothing. A test can therefore see 0 here
        // although payments for the order exist.
        qint64 paid = 0;
        for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(orderId))
            paid += payment.status == "succeeded" ? payment.amountMinor : 0;
        return paid;
    }
};

// The demo restaurant.
struct AtTheDemo {
    DemoSplitRig demo;

    // The copy's callbacks still reach the one client, cashier and clock of `demo`, so what the
    // dialog does can be checked through the rig.
    SplitServices splitServices() const { return demo.services; }
};

// The dialog at the demo restaurant, in English.
struct DemoDialogRig : SplitDialogHarness<AtTheDemo> {
    DemoDialogRig()
    {
        // The tests compare the screen with English texts, so the language is set before the
        // dialog is opened.
        await(harness.scope().read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
    }

    // Picks the method of this id for the current share and confirms it; the demo's invoice
    // question, asked before the split's first payment, is answered with Final Consumer.
    bool payWith(qint64 methodId, bool firstPayment)
    {
        // Each step returns false as soon as it fails, so the caller's QVERIFY stops at that point
        // and does not go on to click on the wrong view.
        if (!click(QStringLiteral("payment-method-%1").arg(methodId)))
            return false;
        // The confirm button becomes enabled only after the chosen method has taken effect. A
        // click sent earlier would be lost.
        if (!QTest::qWaitFor([this] { return harness.item("split-confirm-payment")->isEnabled(); }))
            return false;
        if (!click("split-confirm-payment"))
            return false;
        // The answer given before the first payment holds for the split, so later payments go out
        // at once. Waiting for the question again would run into the timeout.
        if (!firstPayment)
            return true;
        if (!QTest::qWaitFor([this] { return harness.isOpen("fiscal-recipient-dialog"); }))
            return false;
        return click("fiscal-recipient-confirm");
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test: it fills the table from which the slot of the same name is run once for
// each row. Apart from initTestCase the tests share nothing, as each builds its own rig.
class TestSplit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. What it sets is read early by Qt, so it has to be done
    // before the first QML engine or date conversion.
    void initTestCase()
    {
        // Redirects the standard paths to separate test locations, so that a run neither reads nor
        // changes the settings of the person running it.
        QStandardPaths::setTestModeEnabled(true);
        // Number parsing and formatting follow the default locale. With another one, typed amounts
        // such as "3.001" could be read differently.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        // Dates shown on screen are matched against a pattern, so the time zone must not depend on
        // the machine.
        qputenv("TZ", "UTC");
    }

    // ---- The orderer planner -------------------------------------------------------------------

    void plannerGroupsPersonsByIdentity()
    {
        // Ana (7) with blanks around her name, ana (9), a nameless guest (11), a guest whose
        // participant is unknown and two waiter items.
        const CheckoutBill bill = openBill({
            guestItem(1, 7, "  Ana ", 500, 1, "active"),
            guestItem(2, 9, "ana", 400),
            waiterItem(3, 1000, 300),
            guestItem(4, 7, "someone else", 200, 1, "left"),
            guestItem(5, 11, "", 100),
            guestItem(6, 12, "Zed", 50, 0),
            guestItem(7, 7, "Ana", 100, 1, "active"),
        });
        // Seven lines give three persons and two shared items. The persons do not follow the bill:
        // the nameless guest comes first although the guest's only line is the fifth.
        const OrdererSplitPlan plan = OrdererSplitPlan::fromBill(bill);
        QCOMPARE(plan.persons().size(), 3);
        const OrdererSplitPerson &nameless = plan.persons()[0];
        const OrdererSplitPerson &ana = plan.persons()[1];
        const OrdererSplitPerson &lower = plan.persons()[2];
        QCOMPARE(nameless.guestIdentityId, 11);
        QCOMPARE(nameless.displayLabel(guestLabel), QStringLiteral("Guest 1"));
        QCOMPARE(ana.guestIdentityId, 7);
        // The blanks are trimmed, and the different name on item 4 does not show. That line still
        // belongs to Ana, because the identity 7 decides and not the name.
        QCOMPARE(ana.name, QStringLiteral("Ana"));
        // Two persons whose names differ only in case would be hard to tell apart on a bill, so
        // both get a number. It counts within the name: "ana" is the third person of the plan but
        // reads "ana 2".
        QCOMPARE(ana.displayLabel(guestLabel), QStringLiteral("Ana 1"));
        QCOMPARE(ana.participantStatus, QStringLiteral("active"));
        // Items 1, 4 and 7 together: 500 + 200 + 100. The line whose participant status is "left"
        // counts as well.
        QCOMPARE(ana.estimatedMinor(), 800);
        QCOMPARE(ana.items.size(), 3);
        QCOMPARE(lower.displayLabel(guestLabel), QStringLiteral("ana 2"));
        QCOMPARE(lower.ordinal, 3);
        // The waiter's item and the one without a participant are shared, in bill order.
        QCOMPARE(plan.sharedItems().size(), 2);
        QCOMPARE(plan.sharedItems()[0].id, 3);
        QCOMPARE(plan.sharedItems()[1].id, 6);
    }

    // Each row says what happens to one waiter's item among three guests. `personParts` gives the
    // thousandths of it that each guest should receive, in the order of the plan.
    void plannerBuildsGroups_data()
    {
        QTest::addColumn<qint64>("sharedMilli");
        QTest::addColumn<int>("choice");
        QTest::addColumn<qint64>("toGuest");
        QTest::addColumn<QList<qint64>>("personParts"); // the shared item's part, per person
        QTest::addColumn<bool>("sharedGroup");

        // The choice is stored as an int, because only the enums declared at the top of this test
        // are known to the meta-type system. The test casts it back.
        const int equal = int(SharedItemSplitChoice::equal);
        // 1000 divided by 3 is 333 with 1 left over, and the leftover goes to the first person.
        // The parts add up to the whole again, which they have to, or a bit of the item would be
        // on no bill.
        QTest::newRow("one among three") << 1000LL << equal << 0LL << QList<qint64>{334, 333, 333}
                                         << false;
        // Fewer thousandths than people: the first two get one each and the third gets none.
        QTest::newRow("two thousandths") << 2LL << equal << 0LL << QList<qint64>{1, 1, 0} << false;
        // Identity 9 is Cy, the second person, who takes the whole 3000.
        QTest::newRow("to one person") << 3000LL << int(SharedItemSplitChoice::orderer) << 9LL
                                       << QList<qint64>{0, 3000, 0} << false;
        QTest::newRow("kept shared") << 3000LL << int(SharedItemSplitChoice::shared) << 0LL
                                     << QList<qint64>{0, 0, 0} << true;
    }

    void plannerBuildsGroups()
    {
        QFETCH(qint64, sharedMilli);
        QFETCH(int, choice);
        QFETCH(qint64, toGuest);
        QFETCH(QList<qint64>, personParts);
        QFETCH(bool, sharedGroup);

        // Bill order differs from id order: groups list items by ascending id.
        const CheckoutBill bill = openBill({guestItem(40, 5, "Bo", 100), guestItem(12, 5, "Bo", 100),
                                            waiterItem(30, sharedMilli, 300),
                                            guestItem(20, 9, "Cy", 100), guestItem(21, 13, "Di", 100)});
        const OrdererSplitPlan plan = OrdererSplitPlan::fromBill(bill);
        // Keyed by the id of the bill item. The second field names a guest's identity and is 0 for
        // the two choices that pick no single person.
        const QHash<qint64, SharedItemAssignment> assignments{
            {30, SharedItemAssignment{SharedItemSplitChoice(choice), toGuest}}};
        const QList<CheckoutSplitGroupInput> groups = plan.buildGroups(
            [](const OrdererSplitPerson &person) { return person.displayLabel(guestLabel); },
            assignments, QStringLiteral("Shared"));

        QCOMPARE(groups.size(), sharedGroup ? 4 : 3);
        QCOMPARE(groups[0].payerLabel, QStringLiteral("Bo"));
        QCOMPARE(groups[0].groupType, QStringLiteral("orderer"));
        QCOMPARE(groups[0].orderedByGuestIdentityId, 5);
        QCOMPARE(groups[0].items.first().billItemId, 12);
        for (int person = 0; person < 3; ++person) {
            // Stays 0 if the item is not in the person's group, which is how the rows write "no
            // part of it".
            qint64 part = 0;
            for (const CheckoutSplitGroupItemInput &item : groups[person].items) {
                if (item.billItemId == 30)
                    part = item.quantityMilli;
            }
            QCOMPARE(part, personParts[person]);
        }
        if (sharedGroup) {
            QCOMPARE(groups[3].groupType, QStringLiteral("shared"));
            QCOMPARE(groups[3].payerLabel, QStringLiteral("Shared"));
            QCOMPARE(groups[3].orderedByGuestIdentityId, 0);
            // The shared group takes the item whole, with its full quantity. The three persons'
            // groups must not hold any of it, which the zeros in that row check.
            QCOMPARE(groups[3].items, (QList<CheckoutSplitGroupItemInput>{{30, sharedMilli}}));
        }
    }

    // Identity 77 ordered nothing on this bill. The plan throws and builds no groups, since
    // leaving the item out would let the groups add up to less than the bill.
    void plannerRefusesAnUnknownOrderer()
    {
        const OrdererSplitPlan plan = OrdererSplitPlan::fromBill(
            openBill({guestItem(1, 5, "Bo", 100), guestItem(2, 9, "Cy", 100), waiterItem(3, 1000, 10)}));
        const QHash<qint64, SharedItemAssignment> assignments{
            {3, SharedItemAssignment{SharedItemSplitChoice::orderer, 77}}};
        QVERIFY_THROWS_EXCEPTION(UnknownSplitOrderer,
                                 plan.buildGroups({}, assignments, QStringLiteral("Shared")));
    }

    // The first row is a bill that can be split. Each refused row changes one fact of it, so the
    // reason it gets can come from that fact alone.
    void plannerAvailability_data()
    {
        QTest::addColumn<int>("persons");
        QTest::addColumn<bool>("dineIn");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("splitMode");
        QTest::addColumn<qint64>("parent");
        QTest::addColumn<bool>("adjusted");
        QTest::addColumn<OrdererSplitUnavailableReason>("reason");

        using R = OrdererSplitUnavailableReason;
        QTest::newRow("two guests") << 2 << true << "open" << 0LL << "none" << 0LL << false << R::none;
        // The largest number of guests allowed, together with a locked bill and an empty split
        // mode. None of the three rules the split out.
        QTest::newRow("twelve guests") << 12 << true << "locked" << 0LL << "" << 0LL << false << R::none;
        QTest::newRow("takeaway") << 2 << false << "open" << 0LL << "none" << 0LL << false << R::notDineIn;
        QTest::newRow("nothing due") << 2 << true << "open" << 5000LL << "none" << 0LL << false
                                     << R::billLocked;
        QTest::newRow("paid status") << 2 << true << "paid" << 0LL << "none" << 0LL << false
                                     << R::billLocked;
        QTest::newRow("split by payer") << 2 << true << "open" << 0LL << "by_payer" << 0LL << false
                                        << R::billLocked;
        // A bill with a parent is already a part of an earlier split, so it cannot be divided by
        // orderer again.
        QTest::newRow("child bill") << 2 << true << "open" << 0LL << "none" << 3LL << false
                                    << R::billLocked;
        QTest::newRow("adjustments") << 2 << true << "open" << 0LL << "none" << 0LL << true
                                     << R::hasAdjustments;
        QTest::newRow("one guest") << 1 << true << "open" << 0LL << "none" << 0LL << false
                                   << R::insufficientOrderers;
        QTest::newRow("thirteen") << 13 << true << "open" << 0LL << "none" << 0LL << false
                                  << R::tooManyOrderers;
    }

    void plannerAvailability()
    {
        QFETCH(int, persons);
        QFETCH(bool, dineIn);
        QFETCH(QString, status);
        QFETCH(qint64, paid);
        QFETCH(QString, splitMode);
        QFETCH(qint64, parent);
        QFETCH(bool, adjusted);
        QFETCH(OrdererSplitUnavailableReason, reason);

        // There is a shared item in each row, the one with a single guest included. It must not
        // count as a second person.
        QList<CheckoutBillItem> items{waiterItem(999, 1000, 10)};
        // Each guest gets an identity of their own, while the participant stays at the default 1
        // for all of them. The number of persons therefore shows that the planner groups by
        // identity.
        for (int i = 0; i < persons; ++i)
            items.append(guestItem(i + 1, 100 + i, QStringLiteral("G%1").arg(i), 100));
        CheckoutBill bill = openBill(items);
        bill.status = status;
        bill.paidMinor = paid;
        bill.splitMode = splitMode;
        bill.parentBillId = parent;
        bill.hasAdjustments = adjusted;
        QCOMPARE(OrdererSplitPlan::availability(bill, dineIn).reason, reason);
    }

    // ---- Equal and amount shares ---------------------------------------------------------------

    void equalSharesCarryTheRemainderFirst_data()
    {
        // Tests how a total that does not divide evenly is spread. The extra minor units go to the
        // first shares, so the shares add up to the bill.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("guests");
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::newRow("1000 among 3") << 1000LL << 3 << QList<qint64>{334, 333, 333};
        QTest::newRow("1000 among 2") << 1000LL << 2 << QList<qint64>{500, 500};
        // One minor unit for two guests leaves the second with 0. The split can be shown, but
        // submitting it is refused.
        QTest::newRow("1 among 2") << 1LL << 2 << QList<qint64>{1, 0};
    }

    void equalSharesCarryTheRemainderFirst()
    {
        QFETCH(qint64, total);
        QFETCH(int, guests);
        QFETCH(QList<qint64>, amounts);

        SplitRig rig;
        // Replaces the rig's bill of 1000 with the row's total before the split is prepared,
        // because preparing is what creates the bill.
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills",
                             FakeReply::json(billJson(55, total), 201));
        auto split = rig.prepared();
        QCOMPARE(split->state().phase, SplitPhase::configure);
        // The argument is a difference, so the present count is taken off the wanted one: for 3
        // guests it is 3 - 2 = 1.
        split->changeGuestCount(guests - split->state().guestCount);
        QCOMPARE(amountsOf(split->state()), amounts);
        QCOMPARE(split->state().shares.last().label, QStringLiteral("P%1").arg(guests));

        await(split->submitPayers());
        if (amounts.contains(0)) {
            QCOMPARE(split->state().errorText,
                     QStringLiteral("Each payer amount must be greater than 0"));
            // A share of 0 is caught before the request, so the service does not get to see such a
            // split.
            QVERIFY(rig.requests("PUT", "/payers").isEmpty());
        } else {
            QCOMPARE(rig.requests("PUT", "/payers").size(), 1);
        }
    }

    void amountModeAddsTheRemainder()
    {
        SplitRig rig;
        auto split = rig.prepared();
        split->selectMode(SplitCheckoutMode::amount);
        // The equal amounts are where amount mode starts.
        QCOMPARE(amountsOf(split->state()), (QList<qint64>{500, 500}));
        split->setShareAmount(0, 600);
        split->setShareAmount(1, 300);
        // The new payer gets what the typed amounts leave: 1000 - 600 - 300 = 100.
        split->addPayer();
        QCOMPARE(split->state().shares.last().label, QStringLiteral("P3"));
        QCOMPARE(split->state().shares.last().amountMinor, 100);
        // Nothing is left for the fourth, who starts at 0. An added payer never gets a negative
        // amount in this case, as the typed amounts and the third share already make up the bill.
        split->addPayer();
        QCOMPARE(split->state().shares.last().amountMinor, 0);
        // Removing P2 and adding again reuses the count, not the lost label.
        split->removePayer(1);
        // Three payers remain after the removal, so the new one is numbered 3 + 1 = 4.
        split->addPayer();
        QCOMPARE(split->state().shares.last().label, QStringLiteral("P4"));
        // Back to equal drops the typed amounts.
        split->selectMode(SplitCheckoutMode::equal);
        // The equal split comes back with two shares although four payers were listed, so payers
        // added in amount mode do not carry over.
        QCOMPARE(amountsOf(split->state()), (QList<qint64>{500, 500}));
    }

    void aMismatchSendsNothing()
    {
        SplitRig rig;
        auto split = rig.prepared();
        split->selectMode(SplitCheckoutMode::amount);
        // Leaves the other share at its 500, so the shares make 999 and miss the bill by one minor
        // unit. There is no tolerance.
        split->setShareAmount(1, 499);
        await(split->submitPayers());
        QCOMPARE(split->state().errorText,
                 QStringLiteral("Share total %1 must equal bill total %2")
                     .arg(formatMoneyMinor(999, "EUR"), formatMoneyMinor(1000, "EUR")));
        QVERIFY(rig.requests("PUT", "/payers").isEmpty());
        QCOMPARE(split->state().phase, SplitPhase::configure);
        // A typed change leaves the message; a mode change clears it.
        split->setShareAmount(1, 500);
        // Typing the right amount does not take the message away; only the next choice of a mode
        // does, even if it is the mode already chosen.
        QVERIFY(!split->state().errorText.isEmpty());
        split->selectMode(SplitCheckoutMode::amount);
        QVERIFY(split->state().errorText.isEmpty());
    }

    void acceptedPayersStartCollection()
    {
        SplitRig rig;
        int puts = 0;
        rig.service.cloud.on("PUT", "/v2/pos/settlement-bills/55/payers",
                             [&puts](const RecordedRequest &request) {
            // The first press is refused and the second accepted, which shows that a refusal
            // leaves the split ready to be sent again.
            if (++puts == 1)
                return FakeReply::error(409, "BILL_LOCKED", "Locked for a moment.");
            QJsonArray payers;
            qint64 id = 900;
            for (const QJsonValue &payer : request.json().value("payers").toArray()) {
                const QJsonObject sent = payer.toObject();
                payers.append(payerJson(++id, sent.value("payer_label").toString(),
                                        sent.value("payer_amount_minor").toInteger()));
            }
            return FakeReply::json(billJson(55, 1000, 0, "by_payer", payers));
        });
        auto split = rig.prepared();
        split->changeGuestCount(1);
        await(split->submitPayers());
        QCOMPARE(split->state().phase, SplitPhase::configure);
        QCOMPARE(split->state().errorText, QStringLiteral("Locked for a moment."));
        // The shares stay as they were set up, so staff need not enter the split again after a
        // refusal.
        QCOMPARE(amountsOf(split->state()), (QList<qint64>{334, 333, 333}));

        await(split->submitPayers());
        const QList<RecordedRequest> sent = rig.requests("PUT", "/payers");
        QCOMPARE(sent.size(), 2);
        // Every press is a write of its own.
        QVERIFY(keyHasScope(keyOf(sent[1]), "split-payers-55"));
        QVERIFY(keyOf(sent[0]) != keyOf(sent[1]));
        const QJsonObject body = sent[1].json();
        QCOMPARE(body.value("split_mode").toString(), QStringLiteral("by_payer"));
        QCOMPARE(body.value("payers").toArray().at(2).toObject().value("payer_label").toString(),
                 QStringLiteral("P3"));
        QCOMPARE(body.value("payers").toArray().at(0).toObject().value("payer_amount_minor").toInteger(),
                 334);
        QCOMPARE(split->state().phase, SplitPhase::collecting);
        QCOMPARE(split->state().currentShareIndex, 0);
        // The ids come from the answer and are matched by position: the third payer was given 900
        // + 3. Later payments name their payer by this id.
        QCOMPARE(split->state().shares[2].payerId, 903);
        QVERIFY(split->state().errorText.isEmpty());
    }

    // The answer to new payers marks the shares paid that it shows paid: an answer that is not
    // bill 55 (no bill, bill 0, another bill with both payers paid) pays no share and collects
    // nothing.
    void payersAnsweredForAnotherBillPayNoShare_data()
    {
        QTest::addColumn<QJsonObject>("body");
        // Both payers carry a transaction id. Were the wrong bill accepted, both shares would turn
        // paid without money having come in.
        const QJsonArray paid{payerJson(1, "P1", 500, 71), payerJson(2, "P2", 500, 72)};
        QTest::newRow("empty body") << QJsonObject();
        QTest::newRow("bill 0") << billJson(0, 1000, 1000, "by_payer", paid, "paid");
        QTest::newRow("another bill") << billJson(56, 1000, 1000, "by_payer", paid, "paid");
    }

    void payersAnsweredForAnotherBillPayNoShare()
    {
        QFETCH(QJsonObject, body);
        SplitRig rig;
        rig.service.cloud.on("PUT", "/v2/pos/settlement-bills/55/payers", FakeReply::json(body));
        auto split = rig.prepared();
        await(split->submitPayers());
        const SplitState &state = split->state();
        QCOMPARE(state.phase, SplitPhase::configure);
        QVERIFY(!state.errorText.isEmpty());
        // The bill from the preparation is kept and the answered one is not taken over, so a later
        // press still works on bill 55.
        QCOMPARE(state.bill->id, 55);
        QCOMPARE(state.paidMinor(), 0);
        for (const SplitPayerShare &share : state.shares)
            QVERIFY(!share.paid);
        QVERIFY(rig.cashier->cleared.isEmpty());
    }

    // ---- Preparation and resumption ------------------------------------------------------------

    void preparationFailures_data()
    {
        // An order id of 0 means that the ticket has not been sent yet, so preparing has to submit
        // it first. The rig's cashier then fails, because its `submittedOrderId` is 0.
        QTest::addColumn<bool>("shiftOpen");
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("submitError");
        QTest::addColumn<QString>("text");
        QTest::newRow("no shift") << false << 41LL << QString()
                                  << "No open shift. Open a shift before collecting payment.";
        QTest::newRow("submission failed") << true << 0LL << QString() << "Failed to submit order";
        // A reason that the cashier recorded is shown in place of the general text, so staff learn
        // what stopped the order.
        QTest::newRow("submission said why") << true << 0LL << "Item sold out" << "Item sold out";
    }

    void preparationFailures()
    {
        QFETCH(bool, shiftOpen);
        QFETCH(qint64, orderId);
        QFETCH(QString, submitError);
        QFETCH(QString, text);
        SplitRig rig;
        rig.shiftOpen = shiftOpen;
        // Has to be set before prepared(), which runs the whole preparation, the failing
        // submission included.
        rig.cashier->state.submitError = submitError;
        auto split = rig.prepared(orderId);
        QCOMPARE(split->state().phase, SplitPhase::error);
        QCOMPARE(split->state().errorText, text);
    }

    // No shift was held, and the read of it ended under another sign-in or restaurant: it hands
    // nothing, and the split sends nothing for the earlier one.
    void aShiftReadAcrossASignInSendsNothing()
    {
        // The services are put together by hand because this case needs `rereadShift`, which the
        // rig's own controllers leave unset.
        SplitRig rig;
        SplitServices services;
        const std::shared_ptr<CheckoutRepository> repository = rig.service.repository;
        services.repository = [repository] { return repository; };
        services.cashier = rig.cashier;
        services.shift = [] { return ShiftState{}; };
        // No value at all is different from a ShiftState without a shift. The latter would mean
        // that no shift is open; an empty optional means the read no longer belongs to this
        // session, so the split ends with the login text.
        services.rereadShift = []() -> QCoro::Task<std::optional<ShiftState>> {
            co_return std::nullopt;
        };
        auto split = std::make_shared<SplitController>(services, 41);
        await(split->prepare());
        QCOMPARE(split->state().phase, SplitPhase::error);
        QCOMPARE(split->state().errorText, QStringLiteral("Login expired. Please log in again."));
        // Not even the payment methods or the order are read, since that would happen in the name
        // of the earlier session.
        QVERIFY(rig.service.cloud.requests().isEmpty());
    }

    void anExpiredLoginIsShownAsText()
    {
        SplitRig rig;
        rig.service.cloud.on("GET", "/v2/pos/orders/41",
                             FakeReply::error(401, "UNAUTHORIZED", "Session expired."));
        auto split = rig.prepared();
        QCOMPARE(split->state().phase, SplitPhase::error);
        QCOMPARE(split->state().errorText, QStringLiteral("Session expired."));
    }

    void resumesAnEarlierSplit_data()
    {
        QTest::addColumn<QJsonObject>("bill");
        QTest::addColumn<SplitPhase>("phase");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("guests");
        QTest::addColumn<int>("current");

        // A split that nobody has paid yet opens for editing and not for collection. "by_payer" is
        // read as the equal mode, although the three amounts differ.
        QJsonArray three{payerJson(1, "Ann", 400), payerJson(2, "Bo", 300), payerJson(3, "Cy", 300)};
        QTest::newRow("three unpaid payers") << billJson(60, 1000, 0, "by_payer", three)
                                             << SplitPhase::configure << int(SplitCheckoutMode::equal)
                                             << 3 << -1;
        // The first payer has transaction 71 and so is paid. Money is in, which means the split
        // can no longer be edited and goes on at index 1.
        QJsonArray half{payerJson(1, "P1", 600, 71), payerJson(2, "P2", 400)};
        QTest::newRow("one of two paid") << billJson(60, 1000, 600, "by_amount", half)
                                         << SplitPhase::collecting << int(SplitCheckoutMode::amount)
                                         << 2 << 1;
        // The bill says 999 of 1000 and "open", yet both payers have a transaction. The split
        // follows the payers and is done, so no further money is asked for.
        QJsonArray both{payerJson(1, "P1", 600, 71), payerJson(2, "P2", 400, 72)};
        QTest::newRow("both paid, still open") << billJson(60, 1000, 999, "by_amount", both)
                                               << SplitPhase::done << int(SplitCheckoutMode::amount)
                                               << 2 << -1;
        // Twelve payers of 80 and one of 40 make 1000. Thirteen is more than the dialog lets staff
        // add, but a split that already has them is shown in full.
        QJsonArray many;
        for (int i = 1; i <= 13; ++i)
            many.append(payerJson(i, QStringLiteral("P%1").arg(i), i == 13 ? 40 : 80));
        QTest::newRow("thirteen payers") << billJson(60, 1000, 0, "by_payer", many)
                                         << SplitPhase::configure << int(SplitCheckoutMode::equal)
                                         << 13 << -1;
    }

    void resumesAnEarlierSplit()
    {
        QFETCH(QJsonObject, bill);
        QFETCH(SplitPhase, phase);
        QFETCH(int, mode);
        QFETCH(int, guests);
        QFETCH(int, current);

        SplitRig rig;
        rig.order(41, {60}, {60});
        rig.bill(bill);
        auto split = rig.prepared();
        QCOMPARE(split->state().phase, phase);
        QCOMPARE(int(split->state().mode), mode);
        QCOMPARE(split->state().guestCount, guests);
        QCOMPARE(split->state().shares.size(), guests);
        QCOMPARE(split->state().currentShareIndex, current);
        QCOMPARE(split->state().bill->id, 60);
        QVERIFY(rig.requests("POST", "/settlement-bills").isEmpty());
        // When collection resumes, the amount due is that of the current share and not that of the
        // bill: 400 in the row with one payer paid.
        if (current >= 0)
            QCOMPARE(split->state().cashTender->dueMinor, split->state().shares[current].amountMinor);

        SplitDialogState dialog(split);
        QCOMPARE(dialog.canAddGuest(), guests < 12);
        // Pressing a guest button replaces the server's payers with equal ones.
        if (phase == SplitPhase::configure && guests == 3) {
            QCOMPARE(split->state().shares[0].label, QStringLiteral("Ann"));
            dialog.changeGuests(1);
            // 1000 among four is 250 each. The amounts 400, 300 and 300 and the names from the
            // service are gone, because equal shares are always worked out anew from the total.
            QCOMPARE(amountsOf(split->state()), (QList<qint64>{250, 250, 250, 250}));
            QCOMPARE(split->state().shares[3].label, QStringLiteral("P4"));
        }
    }

    // An order whose bill is paid in full opens on the done view, whether the ticket shows the
    // order or the dialog came from the order list; no bill is made for it.
    void aFullyPaidBillOpensDone_data()
    {
        QTest::addColumn<QJsonObject>("bill");
        QTest::addColumn<bool>("inTicket");
        QTest::addColumn<int>("shares");
        QJsonArray both{payerJson(1, "P1", 600, 71), payerJson(2, "P2", 400, 72)};
        const QJsonObject byAmount = billJson(60, 1000, 1000, "by_amount", both, "paid");
        QTest::newRow("by amount, every payer paid, in the ticket") << byAmount << true << 2;
        QTest::newRow("by amount, every payer paid, from the order list") << byAmount << false << 2;
        // The bill has no payers, so there are no shares to show. The split still opens as done,
        // because the bill itself is paid.
        QTest::newRow("paid in one go") << billJson(60, 1000, 1000, "none", {}, "paid") << false
                                        << 0;
    }

    void aFullyPaidBillOpensDone()
    {
        QFETCH(QJsonObject, bill);
        QFETCH(bool, inTicket);
        QFETCH(int, shares);
        SplitRig rig;
        if (inTicket) {
            rig.cashier->state.appendOrderId = 41;
            rig.cashier->state.loadedBillId = 60;
            rig.cashier->state.loadedBillSplitMode = bill.value("split_mode").toString();
            rig.cashier->state.loadedBillTotalMinor = 1000;
            rig.cashier->state.loadedBillPaidMinor = 1000;
        }
        // Bill 60 is listed but not active, so the order presents it as paid and names no current
        // bill. The split has to find it through the list and must not make a new one.
        rig.order(41, {}, {60});
        rig.bill(bill);
        auto split = rig.prepared();
        QCOMPARE(split->state().phase, SplitPhase::done);
        QCOMPARE(split->state().bill->id, 60);
        QCOMPARE(split->state().shares.size(), shares);
        // Holds even with no shares at all, so the paid amount cannot come from adding up the
        // shares alone.
        QCOMPARE(split->state().paidMinor(), 1000);
        QVERIFY(rig.requests("POST", "/settlement-bills").isEmpty());
        SplitDialogState dialog(split);
        QCOMPARE(dialog.view(), QStringLiteral("done"));
    }

    void resumesAPaidFamilyAsDone()
    {
        SplitRig rig;
        rig.cashier->state.appendOrderId = 41;
        rig.cashier->state.loadedBillId = 60;
        rig.cashier->state.loadedBillSplitMode = "by_orderer";
        rig.cashier->state.loadedBillTotalMinor = 1000;
        rig.cashier->state.loadedBillPaidMinor = 1000;
        // The order lists 61 and 62 but not 60, which is known only from the ticket. The family is
        // complete only if both sources are joined.
        rig.order(41, {}, {61, 62});
        rig.bill(billJson(60, 400, 400, "by_orderer", {payerJson(5, "Ana", 400, 81)}, "paid"));
        rig.bill(billJson(61, 600, 600, "by_item", {}, "paid"));
        // A bill over nothing. It gets no share, which is why three bills give two shares.
        rig.bill(billJson(62, 0, 0, "by_orderer", {}, "paid"));
        auto split = rig.prepared();
        QCOMPARE(split->state().phase, SplitPhase::done);
        QCOMPARE(split->state().mode, SplitCheckoutMode::byOrderer);
        // One share per family bill that carries money, the loaded bill last as a candidate.
        QCOMPARE(split->state().shares.size(), 2);
        // Bill 61 names no payer, so its share is labelled by its place. Bill 60 has a payer and
        // shows the name, Ana.
        QCOMPARE(split->state().shares[0].label, QStringLiteral("P1"));
        QCOMPARE(split->state().shares[1].label, QStringLiteral("Ana"));
        QCOMPARE(split->state().bill->id, 60);
        QCOMPARE(split->state().familyRootBillId, 60);
        // 600 from bill 61 and 400 from bill 60. Taking the ticket's bill by itself would give
        // 400.
        QCOMPARE(split->state().totalMinor(), 1000);
        QCOMPARE(split->state().paidMinor(), 1000);
        QVERIFY(std::all_of(split->state().shares.begin(), split->state().shares.end(),
                            [](const SplitPayerShare &share) { return share.paid; }));
        QCOMPARE(rig.cashier->reports.size(), 1);
        QCOMPARE(rig.cashier->reports[0].splitMode, QStringLiteral("by_orderer"));
        QCOMPARE(rig.cashier->reports[0].billId, 60);
    }

    void aNewTicketNeverResumes()
    {
        SplitRig rig;
        rig.cashier->submittedOrderId = 41;
        // The ticket's facts name a split bill of the order, which a new order never resumes.
        rig.cashier->state.appendOrderId = 41;
        rig.cashier->state.loadedBillId = 60;
        rig.order(41, {60}, {60}, 3301);
        rig.bill(billJson(60, 1000, 0, "by_payer", {payerJson(1, "P1", 500), payerJson(2, "P2", 500)}));
        // An order id of 0 makes the split submit the ticket first. The cashier answers with 41,
        // the very order that has a split bill on the service.
        auto split = rig.prepared(0);
        QCOMPARE(rig.cashier->submissions, 1);
        QCOMPARE(split->state().phase, SplitPhase::configure);
        QCOMPARE(split->state().bill->id, 55);
        // The old bill is not even read. The split makes bill 55 for the new order instead.
        QVERIFY(rig.requests("GET", "/settlement-bills/60").isEmpty());
        const QList<RecordedRequest> created = rig.requests("POST", "/settlement-bills");
        QCOMPARE(created.size(), 1);
        QVERIFY(keyHasScope(keyOf(created[0]), "split-bill-41"));
        // A table party's order is billed for the party.
        QCOMPARE(created[0].json().value("table_session_party_id").toInteger(), 3301);
        QVERIFY(rig.cashier->reports.isEmpty());
    }

    // The ticket shows order 77; the dialog splits order 41.
    void anotherOrdersTicketFactsStayOut()
    {
        SplitRig rig;
        rig.cashier->state.appendOrderId = 77;
        rig.cashier->state.loadedBillId = 99;
        rig.cashier->state.loadedBillSplitMode = "by_item";
        rig.cashier->state.loadedBillTotalMinor = 5000;
        rig.order(41, {60}, {60});
        rig.bill(billJson(60, 1000, 0));
        rig.bill(billJson(99, 5000, 0, "by_item"));
        auto split = rig.prepared();
        // Bill 99 is the ticket's and belongs to order 77. If it were read, its 50.00 and its item
        // mode would end up in the split of order 41.
        QVERIFY(rig.requests("GET", "/settlement-bills/99").isEmpty());
        QCOMPARE(split->state().bill->id, 60);
        QCOMPARE(split->state().mode, SplitCheckoutMode::equal);
        QCOMPARE(split->state().totalMinor(), 1000);
        QVERIFY(rig.cashier->reports.isEmpty());
    }

    void anotherOrdersFamilyFollowsItsOwnBills()
    {
        SplitRig rig;
        rig.cashier->state.appendOrderId = 77;
        rig.order(41, {61}, {61, 62});
        rig.bill(billJson(61, 600, 0, "by_item"));
        rig.bill(billJson(62, 400, 400, "by_item", {}, "paid"));
        auto split = rig.prepared();
        QCOMPARE(split->state().mode, SplitCheckoutMode::byItem);
        QCOMPARE(split->state().phase, SplitPhase::collecting);
        // Bill 61 with 600 still open and bill 62 with 400 paid. The total covers the whole
        // family, so the amount left is 600.
        QCOMPARE(split->state().totalMinor(), 1000);
        QCOMPARE(split->state().paidMinor(), 400);
        // The only unpaid share, since bill 62 has been settled. Collection goes on there and not
        // at a share that has been paid.
        QCOMPARE(split->state().currentShareIndex, 0);
        QVERIFY(rig.cashier->reports.isEmpty());
    }

    // ---- Returning a family to editing ---------------------------------------------------------

    void aMergeInDoubtIsRepeatedOnceWithItsKey_data()
    {
        // `failures` is how many merges are answered with an error before one succeeds, and `sent`
        // is how many requests the split should make. A single press sends at most two.
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("sent");
        QTest::addColumn<SplitPhase>("phase");
        QTest::newRow("answered") << 0 << 1 << SplitPhase::configure;
        QTest::newRow("one unknown outcome") << 1 << 2 << SplitPhase::configure;
        // After the second error the split gives up and stays in collection, as it cannot know
        // whether the bills were merged.
        QTest::newRow("two unknown outcomes") << 2 << 2 << SplitPhase::collecting;
    }

    void aMergeInDoubtIsRepeatedOnceWithItsKey()
    {
        QFETCH(int, failures);
        QFETCH(int, sent);
        QFETCH(SplitPhase, phase);

        SplitRig rig;
        rig.cashier->state.appendOrderId = 41;
        rig.cashier->state.loadedBillId = 61;
        rig.cashier->state.loadedBillSplitMode = "by_item";
        rig.cashier->state.loadedBillTotalMinor = 1000;
        rig.order(41, {61, 62}, {61, 62});
        rig.bill(billJson(61, 600, 0, "by_item", {payerJson(1, "P1", 600)}));
        rig.bill(billJson(62, 400, 0, "by_item", {payerJson(2, "P2", 400)}));
        int calls = 0;
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills/61/merge",
                             [&calls, failures](const RecordedRequest &) {
            // The counter is compared before it is raised. With one failure the first call (0 < 1)
            // is refused and the second (1 < 1) goes through.
            if (calls++ < failures)
                return FakeReply::error(503, "UNAVAILABLE", "Try again.");
            return FakeReply::json(billJson(61, 1000, 0));
        });
        auto split = rig.prepared();
        // A family that is split by item opens in collection even with nothing paid, because its
        // bills already exist as separate bills. Returning to editing needs a merge for that
        // reason.
        QCOMPARE(split->state().phase, SplitPhase::collecting);
        await(split->returnBillFamilyToEdit());

        const QList<RecordedRequest> merges = rig.requests("POST", "/merge");
        QCOMPARE(merges.size(), sent);
        QVERIFY(keyHasScope(keyOf(merges[0]), "split-return-edit-61"));
        // The repeat carries the first request's key, so a service that did merge the bills the
        // first time can recognise it and need not do it again.
        QCOMPARE(keyOf(merges.last()), keyOf(merges[0]));
        // Bill 61 is the one merged into and stands in the path, so the body lists only 62.
        QCOMPARE(merges[0].json().value("source_bill_ids").toArray(), (QJsonArray{62}));
        QCOMPARE(merges[0].json().value("reason").toString(), QStringLiteral("split_return_to_edit"));
        QCOMPARE(split->state().phase, phase);
        QVERIFY(!split->state().submitting);
        if (phase == SplitPhase::configure) {
            QVERIFY(split->state().shares.isEmpty());
            // The merged bill comes back with the mode "none", but the split stays in item mode,
            // so staff return to the item view they came from.
            QCOMPARE(split->state().mode, SplitCheckoutMode::byItem);
            QCOMPARE(split->state().totalMinor(), 1000);
            QCOMPARE(rig.cashier->reports.last().billId, 61);
            QCOMPARE(rig.cashier->reports.last().splitMode, QStringLiteral("by_item"));
        } else {
            QCOMPARE(split->state().errorText, QStringLiteral("Try again."));
        }
    }

    void nothingReturnsOnceMoneyIsIn()
    {
        SplitRig rig;
        rig.order(41, {61}, {61, 62});
        rig.bill(billJson(61, 600, 0, "by_item"));
        rig.bill(billJson(62, 400, 400, "by_item", {}, "paid"));
        auto split = rig.prepared();
        // Calls the controller directly, without the dialog's button. The rule therefore has to
        // hold in the controller itself: bill 62 has been paid, and merging it would undo a
        // settled share.
        await(split->returnBillFamilyToEdit());
        QVERIFY(rig.requests("POST", "/merge").isEmpty());
    }

    // A ticket sent as order 41 by the split and not paid in full here: once the dialog is gone
    // the ticket is asked to show order 41, once. A split paid in full clears the ticket instead,
    // and an order opened from a list was never the ticket's draft.
    void aTicketSentHereShowsItsOrderOnceClosed_data()
    {
        QTest::addColumn<QString>("closedAt");
        QTest::addColumn<QList<qint64>>("handedBack");
        QTest::newRow("configuration") << "configure" << QList<qint64>{41};
        QTest::newRow("while the ticket is sent") << "sending" << QList<qint64>{41};
        QTest::newRow("paid in full") << "paid" << QList<qint64>();
        QTest::newRow("an order from a list") << "listed order" << QList<qint64>();
    }

    void aTicketSentHereShowsItsOrderOnceClosed()
    {
        QFETCH(QString, closedAt);
        QFETCH(QList<qint64>, handedBack);
        SplitRig rig;
        BillService bill;
        bill.install(rig.service.cloud);
        rig.cashier->submittedOrderId = 41;
        // Makes start(0) release the held submission once and then stop.
        rig.cashier->submissionGate.setSingleShot(true);
        std::shared_ptr<SplitController> split;
        if (closedAt == "sending") {
            rig.cashier->holdSubmission = true;
            // Uses controller() and not prepared(), because the submission is held and waiting for
            // the preparation here would never end.
            split = rig.controller(0);
            bool finished = false;
            // The lambda gets the task and the flag as parameters, since a coroutine keeps its
            // parameters in its frame. Captures would live in the temporary lambda, which is gone
            // by the time the coroutine resumes.
            posSpawn([](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
                co_await std::move(task);
                done = true;
            }(split->prepare(), finished));
            // True straight after the start, without a turn of the event loop, so closing below is
            // sure to fall in the middle of the submission.
            QCOMPARE(rig.cashier->submissions, 1);
            split->close();
            // The order has no number yet, so there is nothing to show. The split must remember
            // that it was closed and hand the order over when the submission returns.
            QVERIFY(rig.cashier->handedBack.isEmpty());
            rig.cashier->submissionGate.start(0);
            QTRY_VERIFY(finished);
            // The preparation ran on only as far as the hand-over. A closed split does not move to
            // another phase.
            QCOMPARE(split->state().phase, SplitPhase::preparing);
        } else {
            // With 0 the split sends the ticket itself; with 41 it opens an order that exists
            // already and owes the ticket nothing.
            split = rig.prepared(closedAt == "listed order" ? 41 : 0);
            QCOMPARE(split->state().phase, SplitPhase::configure);
        }
        if (closedAt == "paid") {
            await(split->submitPayers());
            for (int share = 0; share < 2; ++share) {
                split->selectMethod(1);
                await(split->collectCurrent());
                QCOMPARE(split->state().phase, SplitPhase::paymentComplete);
                split->acknowledgeCurrentPayment();
            }
            QVERIFY(split->state().allPaidAfterLast);
            // The cleared ticket and the hand-over exclude each other: showing a fully paid order
            // on the ticket again would undo the clearing.
            QCOMPARE(rig.cashier->cleared, QStringList{"A-41"});
        }
        // In the "sending" row this is the second close. The list compared at the end holds 41
        // once, so closing again must not hand the order over again.
        split->close();
        split.reset();
        QCOMPARE(rig.cashier->handedBack, handedBack);
    }

    void aClosedDialogChangesNothing()
    {
        SplitRig rig;
        // Holds the reply back so that the test can close the split while a read is under way.
        rig.service.cloud.hold("GET", "/v2/pos/payment-methods");
        auto split = rig.controller();
        QCoro::Task<> preparing = split->prepare();
        bool finished = false;
        posSpawn([](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        }(std::move(preparing), finished));
        // Waits until the request has reached the cloud. Closing before that would test a
        // preparation that had not started reading.
        QTRY_VERIFY(!rig.requests("GET", "/payment-methods").isEmpty());
        split->close();
        // A copy and not a reference, as it has to keep the state from before the late answer
        // arrives.
        const SplitState before = split->state();
        rig.service.cloud.releaseAll("GET", "/v2/pos/payment-methods");
        QTRY_VERIFY(finished);
        QCOMPARE(split->state(), before);
        QCOMPARE(split->state().phase, SplitPhase::preparing);
    }

    // ---- Collection ----------------------------------------------------------------------------

    void collectsEveryShare()
    {
        CollectRig rig;
        // The reference is taken once and read after each step, so `state` shows the controller's
        // present values and not those of this line.
        const SplitState &state = rig.controller->state();
        QCOMPARE(amountsOf(state), (QList<qint64>{334, 333, 333}));
        SplitDialogState dialog(rig.controller);
        // A cash method starts at the exact amount; too little cash sends nothing.
        rig.controller->selectMethod(0);
        rig.controller->updateCashReceived("2");
        QVERIFY(!dialog.canConfirm());
        // Called although the dialog would not allow it. The controller checks the cash itself:
        // 2.00 does not cover 3.34.
        await(rig.controller->collectCurrent());
        QCOMPARE(state.errorText, QStringLiteral("Received amount is less than due €3.34"));
        QVERIFY(rig.payments().isEmpty());

        rig.pay(0, "5");
        QCOMPARE(state.phase, SplitPhase::paymentComplete);
        QCOMPARE(dialog.paidWithText(), QStringLiteral("Payment completed · Cash"));
        // 5.00 received less 3.34 due.
        QCOMPARE(dialog.changeText(), formatMoneyMinor(166, "EUR"));
        // The button asks staff to confirm the change only when there is some. After the card
        // payment below it reads "Done".
        QCOMPARE(dialog.acknowledgeText(), QStringLiteral("Change given"));
        QVERIFY(!dialog.allPaid());
        const QJsonObject first = rig.payments().first().json();
        QCOMPARE(first.value("received_amount_minor").toInteger(), 500);
        // The first of the ids the service gave out, so the payment is booked to P1 and not just
        // to the bill.
        QCOMPARE(first.value("allocations").toArray().first().toObject()
                     .value("settlement_bill_payer_id").toInteger(), 901);
        QVERIFY(keyHasScope(keyOf(rig.payments().first()), "split-payment-55-1-334"));

        // False means that shares are left to collect. The call on the last share returns true,
        // which tells the dialog it can finish.
        QVERIFY(!rig.controller->acknowledgeCurrentPayment());
        QCOMPARE(state.phase, SplitPhase::collecting);
        QCOMPARE(state.currentShareIndex, 1);
        // The method is chosen anew for each share, so a confirmation pressed too early cannot
        // charge the next guest with the last one's method.
        QVERIFY(!state.selectedMethod);
        // 10.00 less 3.34.
        QCOMPARE(dialog.partialText(), QStringLiteral("Collected €3.34; remaining €6.66. Continue collecting."));
        QCOMPARE(dialog.shareChips().first().toMap().value("text").toString(),
                 QStringLiteral("P1 €3.34 \u2713"));

        rig.pay(1);
        QCOMPARE(dialog.acknowledgeText(), QStringLiteral("Done"));
        QVERIFY(rig.split.cashier->cleared.isEmpty());
        rig.controller->acknowledgeCurrentPayment();
        rig.pay(1);
        // The last share: the ticket is handed back before the cashier acknowledges.
        QVERIFY(dialog.allPaid());
        QCOMPARE(rig.split.cashier->cleared, QStringList{"A-41"});
        QCOMPARE(rig.split.cashier->catalogLoads, 1);
        QCOMPARE(rig.split.cashier->reports.last().paidMinor, 1000);
        QVERIFY(rig.controller->acknowledgeCurrentPayment());
        QCOMPARE(rig.payments().size(), 3);
    }

    // A share's payment in doubt is settled by its own record, never by its bill's totals: while
    // no answer tells, the share stays unpaid with its key, and the next press asks again under
    // that key, which takes the money once.
    void anOutcomeInDoubtIsSettledByItsOwnRecord_data()
    {
        // `made` tells whether the service booked the money although the split saw no success. The
        // split has to act the same way in all three rows, as it cannot tell them apart by itself.
        QTest::addColumn<QString>("lose");
        QTest::addColumn<bool>("made");
        QTest::newRow("answer lost, payment taken") << "answer" << true;
        QTest::newRow("request lost") << "request" << false;
        QTest::newRow("provider pending") << "pending" << false;
    }

    void anOutcomeInDoubtIsSettledByItsOwnRecord()
    {
        QFETCH(QString, lose);
        QFETCH(bool, made);
        CollectRig rig;
        // P1 is paid already: the bill's paid amount alone must not make P2's payment look made.
        rig.pay(0, "5");
        rig.controller->acknowledgeCurrentPayment();

        // Set only after P1 has been paid, so the loss meets P2's payment alone.
        rig.bill.lose = lose;
        rig.pay(0, "10");
        const SplitState &state = rig.controller->state();
        // The second recorded payment request is P2's first try, as P1 took one.
        const QString firstKey = keyOf(rig.payments()[1]);
        QCOMPARE(state.phase, SplitPhase::collecting);
        QVERIFY(!state.errorText.isEmpty());
        QVERIFY(!state.collecting);
        // The key is kept because it is the only safe way to ask again: a new one would be a new
        // payment, and the money may be in already.
        QCOMPARE(rig.controller->paymentKey(1), std::optional<QString>(firstKey));
        QVERIFY(!state.shares[1].paid);
        // P1's 334 with or without P2's 333. In the first row the bill has the money while the
        // share still shows as unpaid.
        QCOMPARE(rig.bill.paid, made ? 334 + 333 : 334);

        // The next press repeats the same payment under the same key.
        rig.bill.lose.clear();
        // Neither the method nor the cash is entered again, so the split has to have kept both
        // with the payment in doubt.
        await(rig.controller->collectCurrent());
        QCOMPARE(keyOf(rig.payments().last()), firstKey);
        QCOMPARE(state.phase, SplitPhase::paymentComplete);
        QCOMPARE(rig.bill.paid, 334 + 333);
        // Three requests but two payments. In the first row the repeat was recognised by its key,
        // in the others it was the first to be booked.
        QCOMPARE(rig.bill.payments.size(), 2);
        // 10.00 less 3.33. In the first row the repeated answer carries no change, so the figure
        // comes from the cash that was entered.
        QCOMPARE(state.lastChangeMinor, 667);
        QVERIFY(!rig.controller->paymentKey(1));
    }

    // A re-read that is not bill 55 (no bill, bill 0, another bill) says nothing about the
    // share's payment: it stays unpaid with its key, and nothing is handed back as paid.
    void aReadThatIsNotTheBillPaysNoShare_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("empty body") << QJsonObject();
        // Both bills with a foreign id claim to be paid in full. A split that trusted the totals
        // without checking the id would hand the ticket back as settled.
        QTest::newRow("bill 0") << billJson(0, 1000, 1000, "by_payer", {}, "paid");
        QTest::newRow("another bill") << billJson(56, 1000, 1000, "by_payer", {}, "paid");
    }

    void aReadThatIsNotTheBillPaysNoShare()
    {
        QFETCH(QJsonObject, body);
        CollectRig rig;
        rig.bill.lose = "request";
        // The read before the payment sees the bill; the reads after it do not.
        const qsizetype readsBefore = rig.split.requests("GET", "/settlement-bills/55").size();
        rig.split.service.cloud.on("GET", "/v2/pos/settlement-bills/55",
                                   [&rig, body, readsBefore](const RecordedRequest &) {
                                       // The request being answered is already counted here, so
                                       // the first read after the setup gives `readsBefore` + 1
                                       // and still sees the true bill. From the second on the
                                       // reads get the row's body.
                                       return rig.split.requests("GET", "/settlement-bills/55")
                                                      .size()
                                               <= readsBefore + 1
                                           ? FakeReply::json(rig.bill.json())
                                           : FakeReply::json(body);
                                   });
        rig.pay(1);
        const SplitState &state = rig.controller->state();
        QCOMPARE(state.phase, SplitPhase::collecting);
        QVERIFY(!state.errorText.isEmpty());
        QVERIFY(!state.shares[0].paid);
        // The key stays because the payment's fate is still unknown after a read that says nothing
        // about it.
        QVERIFY(rig.controller->paymentKey(0));
        QCOMPARE(state.bill->id, 55);
        QVERIFY(rig.split.cashier->cleared.isEmpty());
    }

    // Unlike a 503, a 422 is a definite answer that nothing was taken. The key has done its work,
    // and the next press has to be a new payment, or the service might repeat the refusal.
    void aRefusalDropsTheKey()
    {
        CollectRig rig;
        rig.split.service.cloud.on("POST", "/v2/pos/payment-transactions",
                                   FakeReply::error(422, "CARD_DECLINED", "Card declined."));
        rig.pay(1);
        QCOMPARE(rig.controller->state().errorText, QStringLiteral("Card declined."));
        QVERIFY(!rig.controller->paymentKey(0));
        await(rig.controller->collectCurrent());
        QVERIFY(keyOf(rig.payments()[0]) != keyOf(rig.payments()[1]));
    }

    // Every share paid, but the order costs more than its bill (items added after it was made):
    // the split says what is left and keeps the order on the ticket.
    void aSplitPaidInFullOfAnOrderThatStillOwes()
    {
        CollectRig rig;
        SplitDialogState dialog(rig.controller);
        for (int share = 0; share < 3; ++share) {
            // Changed just before the last share is paid. From then on the order costs 13.00 with
            // 10.00 received, so 3.00 is due although the bill of 10.00 is settled.
            if (share == 2) {
                rig.split.service.cloud.on(
                    "GET", "/v2/pos/orders/41",
                    FakeReply::json({{"id", 41}, {"display_number_text", "A-41"},
                                     {"order_type", "takeaway"}, {"total_minor", 1300},
                                     {"payment_status", "partially_paid"},
                                     {"payment_facts",
                                      QJsonArray{QJsonObject{{"id", 501},
                                                             {"status", "succeeded"},
                                                             {"amount_minor", 1000}}}}}));
            }
            rig.pay(1);
            rig.controller->acknowledgeCurrentPayment();
        }
        QCOMPARE(rig.bill.paid, 1000);
        QVERIFY(dialog.allPaid());
        // Clearing here would take an order off the ticket that the guests still owe money for.
        QVERIFY(rig.split.cashier->cleared.isEmpty());
        QCOMPARE(dialog.allPaidText(),
                 posT("en", "ticket.loaded_bill_progress",
                      {{"paid", formatMoneyMinor(1000, "EUR")},
                       {"due", formatMoneyMinor(300, "EUR")}}));
    }

    void sharesBeyondThePayersArePaidUnallocated()
    {
        // Three shares, but the service keeps only two payers. The third share therefore has no
        // payer id to book its payment to.
        CollectRig rig(3, 2);
        const SplitState &state = rig.controller->state();
        QCOMPARE(state.shares[2].payerId, 0);
        for (int share = 0; share < 3; ++share) {
            rig.pay(1);
            rig.controller->acknowledgeCurrentPayment();
        }
        const QJsonObject last = rig.payments().last().json();
        // The payer is left out and not sent as 0. The allocation itself is still there, so the
        // money reaches the bill.
        QVERIFY(!last.value("allocations").toArray().first().toObject()
                     .contains("settlement_bill_payer_id"));
        QCOMPARE(rig.payments().size(), 3);
        QCOMPARE(rig.bill.paid, 1000);
        // The split counts its own three shares. The bill names two payers, and going by them
        // would have ended the collection one share early.
        QVERIFY(state.allPaidAfterLast);
    }

    void killedMidCollectionNeverChargesTwice()
    {
        CollectRig rig;
        // Names bill 55 as the order's open bill, so that the second controller finds it.
        // Otherwise that controller would see an order without a bill and ask for a new one.
        rig.split.order(41, {55}, {55});
        // The payment reaches the service; the terminal goes before its answer comes back.
        rig.split.service.cloud.hold("POST", "/v2/pos/payment-transactions");
        rig.controller->selectMethod(1);
        // Started without waiting, since the answer is held and waiting for it would block the
        // test.
        posSpawn(rig.controller->collectCurrent());
        // The handler has booked the payment, while its answer is still on hold. From here on the
        // service knows more than the terminal.
        QTRY_COMPARE(rig.bill.payments.size(), 1);
        rig.controller->close();
        // Dropped before the answer is let go, so that no one is left to receive it. The key of
        // this payment goes with it.
        rig.controller.reset();
        rig.split.service.cloud.releaseAll("POST", "/v2/pos/payment-transactions");

        // Started again, the terminal knows only what the service says.
        auto again = rig.split.prepared();
        QCOMPARE(again->state().phase, SplitPhase::collecting);
        // P1's payer carries the transaction of the lost answer, so the new split goes on with the
        // second share and two payments are enough.
        QCOMPARE(again->state().currentShareIndex, 1);
        QVERIFY(again->state().shares[0].paid);
        for (int share = 1; share < 3; ++share) {
            again->selectMethod(1);
            await(again->collectCurrent());
            again->acknowledgeCurrentPayment();
        }
        QCOMPARE(rig.bill.payments.size(), 3);
        QCOMPARE(rig.bill.paid, 1000);
    }

    // Each row is a run of presses. `asked` counts the dialogs shown up to and including each
    // press, so the same number twice means that the second press did not ask.
    void theInvoiceQuestion_data()
    {
        QTest::addColumn<bool>("identityRequired");
        QTest::addColumn<QList<int>>("answers"); // per payment: 0 cancel, 1 final consumer, 2 named
        QTest::addColumn<QList<int>>("asked");   // dialogs shown after each press
        QTest::addColumn<int>("paid");
        // The answer to the first press holds for the second, whose own entry in `answers` is not
        // used.
        QTest::newRow("final consumer asked once") << false << QList<int>{1, 1} << QList<int>{1, 1}
                                                   << 2;
        QTest::newRow("cancelled sends nothing") << false << QList<int>{0} << QList<int>{1} << 0;
        // Cancelling sends nothing, and neither does Final Consumer where an identity is required.
        // The third press names someone and pays, and the fourth pays the second share with that
        // name and no further question: two payments.
        QTest::newRow("identity asked until named") << true << QList<int>{0, 1, 2, 2}
                                                    << QList<int>{1, 2, 3, 3} << 2;
    }

    void theInvoiceQuestion()
    {
        QFETCH(bool, identityRequired);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, asked);
        QFETCH(int, paid);
        SplitRig rig;
        rig.service.cloud.on("GET", "/v2/pos/fiscal-policy",
                             FakeReply::json({{"invoice_available", true},
                                              {"identity_required", identityRequired}}));
        BillService bill;
        bill.install(rig.service.cloud);
        auto split = rig.prepared();
        await(split->submitPayers());
        SplitDialogState dialog(split);
        int shown = 0;
        qsizetype press = 0;
        // Captures `press` and `shown` by reference, so each call answers for the press the loop
        // is at and the count can be checked from outside.
        dialog.setRecipientPicker([&](std::optional<CheckoutFiscalRecipient>, QString,
                                      CheckoutFiscalPolicy) -> QCoro::Task<FiscalRecipientSelection> {
            ++shown;
            const int answer = answers.value(press);
            if (answer == 0)
                co_return FiscalRecipientSelection::refused();
            // The first field says that a choice was made. With no recipient beside it that choice
            // is Final Consumer, which is not the same as refused().
            FiscalRecipientSelection selection{true, std::nullopt};
            if (answer == 2) {
                CheckoutFiscalRecipient named;
                named.name = QStringLiteral("Ana Ruiz");
                named.identifierType = QStringLiteral("nif");
                named.identifier = QStringLiteral("12345678Z");
                selection.recipient = named;
            }
            co_return selection;
        });
        for (press = 0; press < answers.size(); ++press) {
            split->selectMethod(1);
            // Goes through the dialog's state and not the controller, because the dialog is what
            // puts the question before the payment is sent.
            await(dialog.collect());
            QCOMPARE(shown, asked[press]);
            // Also called after a press that sent nothing. The third row depends on that leaving
            // the first share to be collected.
            split->acknowledgeCurrentPayment();
        }
        QCOMPARE(bill.payments.size(), qsizetype(paid));
        if (identityRequired) {
            QCOMPARE(bill.payments.last().value("body").toObject().value("fiscal_recipient")
                         .toObject().value("name").toString(),
                     QStringLiteral("Ana Ruiz"));
        } else if (paid > 0) {
            // Final Consumer is expressed by leaving the field out of the request.
            QVERIFY(!bill.payments.first().value("body").toObject().contains("fiscal_recipient"));
        }
    }

    void returnToEditOnlyWhileNothingIsPaid()
    {
        SplitRig rig;
        rig.cashier->state.appendOrderId = 41;
        rig.cashier->state.loadedBillId = 61;
        rig.cashier->state.loadedBillSplitMode = "by_item";
        rig.cashier->state.loadedBillTotalMinor = 1000;
        rig.order(41, {61, 62}, {61, 62});
        // Shared by the two handlers below: the payment raises it and the next read of bill 61
        // shows it. Bill 62 stays unpaid throughout.
        qint64 paid61 = 0;
        rig.service.cloud.on("GET", "/v2/pos/settlement-bills/61", [&paid61](const RecordedRequest &) {
            return FakeReply::json(billJson(61, 600, paid61, "by_item", {payerJson(1, "P1", 600)},
                                            paid61 >= 600 ? "paid" : "open"));
        });
        rig.bill(billJson(62, 400, 0, "by_item", {payerJson(2, "P2", 400)}));
        rig.service.cloud.on("POST", "/v2/pos/payment-transactions", [&paid61](const RecordedRequest &) {
            paid61 = 600;
            return FakeReply::json({{"status", "succeeded"}, {"id", 5}}, 201);
        });
        auto split = rig.prepared();
        SplitDialogState dialog(split);
        QVERIFY(dialog.showsReturnToEdit());
        QVERIFY(dialog.canReturnToEdit());
        split->selectMethod(1);
        await(split->collectCurrent());
        QCOMPARE(split->state().phase, SplitPhase::paymentComplete);
        QVERIFY(split->state().shares[0].paid);
        // 600 of the family's 1000. One paid bill is enough to rule out a return to editing, and
        // the family is not done yet.
        QCOMPARE(split->state().paidMinor(), 600);
        QVERIFY(!dialog.showsReturnToEdit());
        QVERIFY(!split->state().allPaidAfterLast);
        QCOMPARE(rig.cashier->reports.last().paidMinor, 600);
        // A family share is paid on its own bill, with no payer named.
        const QJsonObject allocation = rig.requests("POST", "/payment-transactions").first().json()
                                           .value("allocations").toArray().first().toObject();
        // Each bill of a family is a share of its own, so the money goes to bill 61 directly.
        QCOMPARE(allocation.value("target_id").toInteger(), 61);
        QVERIFY(!allocation.contains("settlement_bill_payer_id"));
        split->acknowledgeCurrentPayment();
        // Asked of the controller although the button is gone, which shows that the rule does not
        // depend on what the dialog offers.
        await(split->returnBillFamilyToEdit());
        QVERIFY(rig.requests("POST", "/merge").isEmpty());
    }

    // ---- By item and by orderer ------------------------------------------------------------

    void itemEstimates_data()
    {
        // The estimate is the line's amount in proportion to the quantity picked, rounded to a
        // whole minor unit. It is only a guide for staff; the service's bills say what is charged.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<double>("picked");
        QTest::addColumn<qint64>("estimate");
        QTest::newRow("3.00 of 9.00") << 3.0 << 900LL << 1.0 << 300LL;
        QTest::newRow("3.33 of 10.00") << 3.0 << 1000LL << 1.0 << 333LL;
        // 1000 x 2 / 3 is 666.67 and rounds up, while one of three is 333.33 and rounds down. The
        // two parts make 1000 again.
        QTest::newRow("6.67 of 10.00") << 3.0 << 1000LL << 2.0 << 667LL;
        // A line without a quantity has no price per piece, so it gives 0 and avoids a division by
        // zero.
        QTest::newRow("no quantity") << 0.0 << 1000LL << 1.0 << 0LL;
    }

    void itemEstimates()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, amount);
        QFETCH(double, picked);
        QFETCH(qint64, estimate);
        SplitLine line;
        line.quantity = quantity;
        line.amountMinor = amount;
        line.pickedQuantity = picked;
        QCOMPARE(line.estimateMinor(), estimate);
    }

    void itemGroupsBecomeAFamily()
    {
        SplitRig rig;
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(itemBill(), 201));
        auto split = rig.prepared();
        SplitDialogState dialog(split);
        split->selectMode(SplitCheckoutMode::byItem);
        // A first group may not take the whole bill.
        split->pickLine(0, 3);
        // Ticking a line takes all that is left of it, here 1.5. pickLine instead takes the
        // quantity it is given.
        dialog.setLinePicked(1, true);
        dialog.setLinePicked(2, true);
        QCOMPARE(split->state().splitLines[1].pickedQuantity, 1.5);
        // With all three lines picked in full, nothing would stay on the original bill, so this
        // would be no split. The picks survive the refusal and are taken back by hand below.
        split->addCurrentItemGroup();
        QCOMPARE(split->state().errorText, QStringLiteral(
            "Create at least two item groups. The final group will stay on the original bill."));
        split->pickLine(0, 1);
        dialog.setLinePicked(1, false);
        dialog.setLinePicked(2, false);
        split->addCurrentItemGroup();
        QCOMPARE(split->state().itemGroups.size(), 1);
        // Three less the one in the first group. Lines in a group are no longer free to be picked
        // again until the group is removed.
        QCOMPARE(split->state().splitLines[0].remainingQty(), 2.0);
        // The second takes all the rest: only P1 and P2 are sent.
        split->pickLine(0, 2);
        dialog.setLinePicked(1, true);
        dialog.setLinePicked(2, true);
        // Taking all the rest is allowed now, because the first group already makes it a split.
        split->addCurrentItemGroup();
        QCOMPARE(split->state().itemGroups.size(), 2);

        int calls = 0;
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills/55/split-groups",
                             [&calls](const RecordedRequest &) {
            // The first press uses up both errors, as it repeats itself once. The second press is
            // then the third request and succeeds.
            if (++calls <= 2)
                return FakeReply::error(503, "UNAVAILABLE", "Try again.");
            // The family in an order of the service's own.
            return FakeReply::json(jsonObject(R"({"root_bill_id": 55, "bills": [
                {"id": 57, "bill_no": "B-57", "status": "open", "total_minor": 1400,
                 "payers": [{"id": 2, "payer_label": "P2"}]},
                {"id": 55, "bill_no": "B-55", "status": "open", "total_minor": 300,
                 "payers": [{"id": 1, "payer_label": "P1"}]}]})"), 201);
        });
        await(split->submitItemsSplit());
        QCOMPARE(split->state().errorText, QStringLiteral("Try again."));
        QCOMPARE(calls, 2);
        // Whatever is picked now, the same groups go again under the same key.
        split->removeItemGroup(1);
        // The attempt in doubt is sent once more as it was, without the group removed above. If
        // the service had carried out the first request, other groups under its key would
        // contradict it.
        await(split->submitItemsSplit());
        const QList<RecordedRequest> sent = rig.requests("POST", "/split-groups");
        QCOMPARE(sent.size(), 3);
        QVERIFY(keyHasScope(keyOf(sent[0]), "split-items-55"));
        QCOMPARE(keyOf(sent[2]), keyOf(sent[0]));
        QCOMPARE(sent[2].body, sent[0].body);
        const QJsonArray groups = sent[0].json().value("groups").toArray();
        // Two groups and no third for the original bill, as the second left nothing over.
        QCOMPARE(groups.size(), 2);
        QCOMPARE(sent[0].json().value("split_mode").toString(), QStringLiteral("by_item"));
        const QJsonArray second = groups.at(1).toObject().value("items").toArray();
        // Sent as the shortest decimal text, so 2.0 becomes "2".
        QCOMPARE(second.at(0).toObject().value("quantity").toString(), QStringLiteral("2"));
        QCOMPARE(second.at(1).toObject().value("quantity").toString(), QStringLiteral("1.5"));
        QCOMPARE(second.at(2).toObject().value("quantity").toString(), QStringLiteral("2.5"));

        const SplitState &state = split->state();
        QCOMPARE(state.phase, SplitPhase::collecting);
        QCOMPARE(state.mode, SplitCheckoutMode::byItem);
        // The answer lists bill 57 first, but the shares come out as P1 and P2, in the order staff
        // made the groups.
        QCOMPARE(state.shares[0].label, QStringLiteral("P1"));
        QCOMPARE(state.shares[0].billId, 55);
        QCOMPARE(state.shares[1].billId, 57);
        // 1400 and 300 from the answer. The bill held 2000 before, so the family's total is taken
        // from the service and not carried over.
        QCOMPARE(state.totalMinor(), 1700);
        // The attempt has been settled, so its key must not be used for a later split.
        QVERIFY(state.groupSplitKey.isEmpty());
    }

    void pickedLinesLeaveTheRestOnTheOriginalBill()
    {
        SplitRig rig;
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(itemBill(), 201));
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills/55/split-groups",
                             FakeReply::error(422, "SPLIT_INVALID", "Not like this."));
        auto split = rig.prepared();
        split->selectMode(SplitCheckoutMode::byItem);
        split->pickLine(0, 1);
        // Submits without adding a group first. What is picked becomes the first group, and the
        // split makes a second one from all that is left.
        await(split->submitItemsSplit());
        const QJsonArray groups =
            rig.requests("POST", "/split-groups").first().json().value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(1).toObject().value("payer_label").toString(),
                 QStringLiteral("Original bill"));
        // Two of the three noodles remain. The original bill gets the rest of a line as well as
        // the lines nobody touched.
        QCOMPARE(groups.at(1).toObject().value("items").toArray().at(0).toObject()
                     .value("quantity").toString(), QStringLiteral("2"));
        // A refusal forgets the attempt: the next press is a new one.
        QCOMPARE(split->state().errorText, QStringLiteral("Not like this."));
        QVERIFY(split->state().groupSplitKey.isEmpty());
    }

    void elevenGroupsAtMost()
    {
        SplitRig rig;
        QJsonArray items;
        for (int i = 1; i <= 13; ++i)
            items.append(QJsonObject{{"id", i}, {"name", "x"}, {"quantity", "1"}, {"amount_minor", 100}});
        QJsonObject bill = billJson(55, 1300);
        bill.insert("items", items);
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(bill, 201));
        auto split = rig.prepared();
        // Twelve tries at one line each, of which the last is refused. One of the thirteen lines
        // is never picked.
        for (int i = 0; i < 12; ++i) {
            split->pickLine(i, 1);
            split->addCurrentItemGroup();
        }
        // Twelve bills are the limit, and one place is kept for the original bill with the rest.
        // So eleven groups can be made.
        QCOMPARE(split->state().itemGroups.size(), 11);
        QCOMPARE(split->state().errorText, QStringLiteral("Up to 12 item groups are supported."));
        // Removing group 2 frees its line and renumbers the rest.
        split->removeItemGroup(1);
        QCOMPARE(split->state().itemGroups.size(), 10);
        QCOMPARE(split->state().splitLines[1].remainingQty(), 1.0);
        // The line of the refused twelfth try is still picked, so it can go into a group now that
        // there is room.
        QCOMPARE(split->state().splitLines[11].pickedQuantity, 1.0);
    }

    // A gifted dish costs nothing: a group of it alone would be a share that asks nothing, so
    // it goes with a dish that costs something, and nothing is sent until it does.
    void aGroupOfFreeItemsIsNoShare_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a group of the gifted dish") << "group";
        QTest::newRow("the gifted dish left on the original bill") << "rest";
        QTest::newRow("a guest whose dish was gifted") << "orderer";
    }

    void aGroupOfFreeItemsIsNoShare()
    {
        QFETCH(QString, how);
        SplitRig rig;
        // The participant is the identity plus 100 and so never 0. The planner can give each dish
        // to its guest instead of treating it as shared.
        const auto dish = [](qint64 id, qint64 amount, qint64 identity) {
            return QJsonObject{{"id", id}, {"name", "dish"}, {"quantity", "1"},
                               {"amount_minor", amount}, {"ordered_by_actor_type", "guest_identity"},
                               {"ordered_by_participant_id", identity + 100},
                               {"ordered_by_guest_identity_id", identity},
                               {"ordered_by_name", identity == 7 ? "Ana" : "Bo"}};
        };
        QJsonObject bill = billJson(55, 1990);
        // Ana has dishes over 1290, 0 and 700, and Bo only the free one. Splitting by orderer
        // would therefore give Bo a share of 0, while Ana's free dish goes along with those that
        // cost something.
        bill.insert("items", QJsonArray{dish(1, 1290, 7), dish(2, 0, 9), dish(3, 0, 7),
                                        dish(4, 700, 7)});
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(bill, 201));
        // The party makes this a table's order, without which the split by orderer would not be
        // offered.
        rig.order(41, {}, {}, 3301);
        // Answers only the last part of the test, where the content of the request is what matters
        // and not the outcome.
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills/55/split-groups",
                             FakeReply::error(409, "BILL_LOCKED", "Locked."));
        auto split = rig.prepared();
        const QString refusal = QStringLiteral("Each group needs something to pay. Put items that "
                                               "cost nothing in a group with items that do.");
        if (how == u"orderer") {
            split->selectMode(SplitCheckoutMode::byOrderer);
            await(split->submitOrdererSplit());
        } else {
            split->selectMode(SplitCheckoutMode::byItem);
            if (how == u"group") {
                split->pickLine(1, 1);
                split->addCurrentItemGroup();
                QCOMPARE(split->state().errorText, refusal);
                QVERIFY(split->state().itemGroups.isEmpty());
            } else {
                // Takes both dishes that cost something, so the two free ones would be left for
                // the original bill. The rule covers that group as well, although staff never made
                // it.
                split->pickLine(0, 1);
                split->pickLine(3, 1);
            }
            await(split->submitItemsSplit());
        }
        QCOMPARE(split->state().errorText, refusal);
        QVERIFY(rig.requests("POST", "/split-groups").isEmpty());
        if (how == u"orderer")
            return;
        // With a dish that costs something beside it, the free dish goes.
        for (int line = 0; line < 4; ++line)
            split->pickLine(line, line < 2 ? 1 : 0);
        // Now the first group costs 1290 + 0 and the rest 0 + 700, so each of the two has
        // something to pay.
        split->addCurrentItemGroup();
        QCOMPARE(split->state().itemGroups.size(), 1);
        await(split->submitItemsSplit());
        const QJsonArray groups =
            rig.requests("POST", "/split-groups").first().json().value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(1).toObject().value("items").toArray().size(), 2);
    }

    void ordererGroups()
    {
        SplitRig rig;
        QJsonObject bill = billJson(55, 2400);
        const auto guest = [](qint64 id, qint64 identity, const char *name, qint64 amount) {
            return QJsonObject{{"id", id}, {"name", "dish"}, {"quantity", "1"}, {"amount_minor", amount},
                               {"ordered_by_actor_type", "guest_identity"},
                               {"ordered_by_participant_id", identity + 100},
                               {"ordered_by_guest_identity_id", identity},
                               {"ordered_by_name", name}};
        };
        // The water names nobody who ordered it, which makes it shared. The three amounts add up
        // to 2400.
        bill.insert("items", QJsonArray{guest(1, 7, "Ana", 500), guest(2, 9, "Bo", 700),
                                        QJsonObject{{"id", 3}, {"name", "water"}, {"quantity", "3"},
                                                    {"amount_minor", 1200}}});
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(bill, 201));
        rig.order(41, {}, {}, 3301);
        rig.service.cloud.on("POST", "/v2/pos/settlement-bills/55/split-groups",
                             FakeReply::error(409, "BILL_LOCKED", "Locked."));
        auto split = rig.prepared();
        SplitDialogState dialog(split);
        split->selectMode(SplitCheckoutMode::byOrderer);
        QCOMPARE(split->state().mode, SplitCheckoutMode::byOrderer);
        // Ana, Bo and a line for the shared items. Once the water is divided below, nothing is
        // shared any more and its line goes away.
        QCOMPARE(dialog.ordererSummary().size(), 3);
        QCOMPARE(dialog.ordererSummary().last().toMap().value("text").toString(),
                 QStringLiteral("Shared bill · €12.00"));
        dialog.assignSharedItem(0, "equal");
        QCOMPARE(dialog.ordererSummary().size(), 2);
        // Ana's own 5.00 and half of the water's 12.00.
        QCOMPARE(dialog.ordererSummary().first().toMap().value("text").toString(),
                 QStringLiteral("Ana · €11.00"));
        await(split->submitOrdererSplit());
        const QJsonObject body = rig.requests("POST", "/split-groups").first().json();
        QVERIFY(keyHasScope(keyOf(rig.requests("POST", "/split-groups").first()), "split-orderers-55"));
        QCOMPARE(body.value("split_mode").toString(), QStringLiteral("by_orderer"));
        const QJsonArray groups = body.value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).toObject().value("group_type").toString(), QStringLiteral("orderer"));
        QCOMPARE(groups.at(0).toObject().value("ordered_by_guest_identity_id").toInteger(), 7);
        // Half of the three waters. The second entry is the shared item, which comes after Bo's
        // own dish because of its higher id.
        QCOMPARE(groups.at(1).toObject().value("items").toArray().at(1).toObject()
                     .value("quantity").toString(), QStringLiteral("1.5"));
        // An assignment to nobody in the plan sends nothing.
        dialog.assignSharedItem(0, "guest:77");
        // The choice names identity 77, who is not at the table. The split stops while it builds
        // the groups and tells staff to look at the shared items, so the request count below stays
        // at one.
        await(split->submitOrdererSplit());
        QCOMPARE(split->state().errorText, QStringLiteral(
            "The orderer allocation is incomplete. Review the shared items and try again."));
        QCOMPARE(rig.requests("POST", "/split-groups").size(), 1);
    }

    // ---- The dialog on screen ------------------------------------------------------------------

    void dialogConfiguresAndSubmits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("oneRow");
        // The rule is the dialog's width: 752 in an 800 window, 612 in a 660 one.
        QTest::newRow("wide") << QSize(1280, 800) << true;
        QTest::newRow("800") << QSize(800, 600) << true;
        QTest::newRow("narrow") << QSize(660, 600) << false;
    }

    void dialogConfiguresAndSubmits()
    {
        QFETCH(QSize, size);
        QFETCH(bool, oneRow);
        DialogRig rig(size);
        QVERIFY(rig.harness.isReady());
        BillService bill;
        bill.install(rig.split.service.cloud);
        rig.open();
        QTRY_COMPARE(rig.view(), QString("configure"));
        // The positions compared below are only final once the dialog has been laid out.
        settleFrames(rig.harness);
        QQuickItem *equal = rig.harness.item("split-mode-equal");
        QQuickItem *byItem = rig.harness.item("split-mode-byItem");
        QVERIFY(equal && byItem);
        // The first and a later pill have the same height on the screen only if the pills fit in
        // one row.
        QCOMPARE(qFuzzyCompare(equal->mapToScene({}).y(), byItem->mapToScene({}).y()), oneRow);
        // A takeaway order cannot be split by orderer. The other modes say nothing of it; a tap
        // on the grey pill tells why, until another mode is chosen.
        QCOMPARE(rig.harness.item("split-mode-byOrderer")->property("actionable").toBool(), false);
        QVERIFY(!rig.shown("split-orderer-unavailable"));
        // The grey pill still takes a click, as it has to explain itself, but the mode stays as it
        // was.
        QVERIFY(rig.click("split-mode-byOrderer"));
        QTRY_VERIFY(rig.shown("split-orderer-unavailable"));
        QCOMPARE(rig.text("split-orderer-unavailable"),
                 posT(rig.state()->langCode(), "split.orderer_unavailable_dine_in"));
        QCOMPARE(rig.state()->mode(), QString("equal"));

        QVERIFY(rig.click("split-mode-amount"));
        QTRY_COMPARE(rig.state()->mode(), QString("amount"));
        settleFrames(rig.harness);
        QVERIFY(!rig.shown("split-orderer-unavailable"));
        QVERIFY(rig.shown("split-share-amount-1"));
        // With two payers there is no remove button, because a split needs at least two.
        QVERIFY(!rig.shown("split-share-remove-0"));
        // Typing into a share's field sets its amount; text that is not an amount counts as 0.
        rig.state()->amountField(0)->setText("7");
        // Three decimals are no valid amount in euros, so the share counts as 0 and is not rounded
        // to 3.00.
        rig.state()->amountField(1)->setText("3.001");
        QCOMPARE(amountsOf(rig.state()->controller().state()), (QList<qint64>{700, 0}));
        // 7.00 and 3.00 make the bill's 10.00, which the start needs.
        rig.state()->amountField(1)->setText("3");
        QVERIFY(rig.click("split-start"));
        QTRY_COMPARE(rig.view(), QString("collecting"));
        const QJsonArray payers =
            rig.split.requests("PUT", "/payers").first().json().value("payers").toArray();
        QCOMPARE(payers.at(0).toObject().value("payer_amount_minor").toInteger(), 700);
        QCOMPARE(payers.at(1).toObject().value("payer_amount_minor").toInteger(), 300);

        // P1 by card, then on to P2.
        settleFrames(rig.harness);
        QVERIFY(!rig.harness.item("split-confirm-payment")->isEnabled());
        QVERIFY(rig.click("payment-method-2"));
        QTRY_VERIFY(rig.harness.item("split-confirm-payment")->isEnabled());
        QVERIFY(rig.click("split-confirm-payment"));
        QTRY_COMPARE(rig.view(), QString("paymentComplete"));
        QVERIFY(!rig.shown("split-final-change"));
        QVERIFY(rig.click("split-acknowledge-payment"));
        QTRY_COMPARE(rig.view(), QString("collecting"));
        QCOMPARE(rig.state()->controller().state().currentShareIndex, 1);
        // Closes the dialog between two shares. What was collected stays on the bill, as the 700
        // below shows.
        QVERIFY(rig.click("split-pause"));
        QTRY_VERIFY(!rig.harness.object("split-dialog"));
        QCOMPARE(bill.paid, 700);
        POS_VERIFY_NO_WARNINGS();
    }

    // A group turned away on a short screen: its reason comes into view above the buttons.
    void aRefusalComesIntoViewOnAShortScreen()
    {
        DialogRig rig(QSize(800, 600));
        QJsonObject bill = billJson(55, 8000);
        QJsonArray items;
        // Eight dishes of 1000 and a ninth that is free make the 8000 of the bill. The list is
        // long enough to push the message off a short screen.
        for (int i = 1; i <= 9; ++i)
            items.append(QJsonObject{{"id", i}, {"name", QStringLiteral("Dish %1").arg(i)},
                                     {"quantity", "1"}, {"amount_minor", i == 9 ? 0 : 1000}});
        bill.insert("items", items);
        rig.split.service.cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(bill, 201));
        rig.open();
        QTRY_COMPARE(rig.view(), QString("configure"));
        QVERIFY(rig.click("split-mode-byItem"));
        QTRY_VERIFY(rig.harness.item("split-item-plus-8"));
        QVERIFY(!rig.shown("split-orderer-unavailable"));
        // Far down the list, as staff scrolled to it.
        rig.state()->controller().pickLine(8, 1);
        // The group holds only the ninth dish, which costs nothing, so it is refused. Going
        // through the controller leaves the scroll position alone, and the dialog has to bring the
        // message into view by itself.
        rig.state()->controller().addCurrentItemGroup();
        QTRY_COMPARE(rig.text("split-error"), posT("en", "split.group_costs_nothing"));
        // Once the dialog has laid the reason out.
        settleFrames(rig.harness);
        QTRY_VERIFY(inDialogView(rig.harness, "split-error"));
        POS_VERIFY_NO_WARNINGS();
    }

    // ---- The demo restaurant -------------------------------------------------------------------

    void demoSplitsByItemAndByOrderer()
    {
        DemoSplitRig rig;
        const SplitServices &services = rig.services;
        // Pays the shares one after the other until the last is acknowledged. It can be used for
        // both splits because it asks the split how far it is and not how many shares there are.
        const auto collectAll = [](SplitController &split) {
            // The guard ends the loop after six rounds, so that a split that never finishes fails
            // the check below and does not hang the run.
            for (int guard = 0; guard < 6 && split.state().phase == SplitPhase::collecting; ++guard) {
                split.selectMethod(1);
                await(split.collectCurrent());
                // Inside a lambda a failed check returns only from the lambda. The test is marked
                // as failed but goes on with the lines after the call.
                QVERIFY2(split.state().phase == SplitPhase::paymentComplete,
                         qPrintable(split.state().errorText));
                if (split.acknowledgeCurrentPayment())
                    break;
            }
            QVERIFY(split.state().allPaidAfterLast);
        };

        auto byItem = std::make_shared<SplitController>(services, DemoCheckout::takeawayOrderId);
        await(byItem->prepare());
        QVERIFY(!byItem->ordererAvailability().isAvailable());
        byItem->selectMode(SplitCheckoutMode::byItem);
        // One piece of the first line becomes P1 with 10.90, and the remaining 8.00 of the 18.90
        // stay on the original bill.
        byItem->pickLine(0, 1);
        await(byItem->submitItemsSplit());
        QCOMPARE(byItem->state().phase, SplitPhase::collecting);
        QCOMPARE(byItem->state().shares.size(), 2);
        QCOMPARE(byItem->state().shares[0].label, QStringLiteral("P1"));
        QCOMPARE(byItem->state().shares[0].amountMinor, 1090);
        QCOMPARE(byItem->state().shares[1].label, QStringLiteral("Original bill"));
        QCOMPARE(byItem->state().totalMinor(), 1890);
        collectAll(*byItem);

        auto byOrderer = std::make_shared<SplitController>(services, DemoCheckout::qrTableOrderId);
        await(byOrderer->prepare());
        QVERIFY(byOrderer->ordererAvailability().isAvailable());
        byOrderer->selectMode(SplitCheckoutMode::byOrderer);
        // Refers into the controller's state, so it is used only up to the submission, which may
        // change that state.
        const OrdererSplitPlan &plan = *byOrderer->state().ordererPlan;
        QCOMPARE(plan.persons().size(), 3);
        QCOMPARE(byOrderer->ordererLabel(plan.persons()[0]), QStringLiteral("Ana 1"));
        QCOMPARE(byOrderer->ordererLabel(plan.persons()[1]), QStringLiteral("ana 2"));
        // A guest who has left the table keeps a share, since the dishes still have to be paid.
        QCOMPARE(plan.persons()[2].participantStatus, QStringLiteral("left"));
        QCOMPARE(plan.sharedItems().size(), 1);
        byOrderer->setSharedAssignment(plan.sharedItems().first().id,
                                       {SharedItemSplitChoice::equal, 0});
        await(byOrderer->submitOrdererSplit());
        QCOMPARE(byOrderer->state().phase, SplitPhase::collecting);
        QCOMPARE(byOrderer->state().shares.size(), 3);
        QCOMPARE(byOrderer->state().shares[0].label, QStringLiteral("Ana 1"));
        // The tea pot of 9.00 for three: 3.00 each on top of what each ordered.
        QCOMPARE(byOrderer->state().shares[0].amountMinor, 1290 + 390 + 300);
        QCOMPARE(byOrderer->state().totalMinor(), 4160);
        collectAll(*byOrderer);
    }

    // Takeaway C02 (18.90) in two equal shares: the provider holds share 1's card payment. Staff
    // then try share 1 in cash, twice: nothing is taken while the card is pending, and the share
    // says so, also once the split is paused and resumed. Once the card is confirmed, share 1 is
    // paid by it and share 2 in cash.
    void demoShareInDoubtIsNotTakenAgain_data()
    {
        QTest::addColumn<bool>("resumed");
        QTest::newRow("in the same dialog") << false;
        QTest::newRow("paused and resumed") << true;
    }

    void demoShareInDoubtIsNotTakenAgain()
    {
        QFETCH(bool, resumed);
        DemoSplitRig rig;
        const qint64 orderId = DemoCheckout::takeawayOrderId;
        std::shared_ptr<SplitController> split = rig.equalSplit(orderId, 2);
        QCOMPARE(split->state().phase, SplitPhase::collecting);
        // 1890 halves evenly, so neither share carries a remainder.
        QCOMPARE(amountsOf(split->state()), (QList<qint64>{945, 945}));

        // Switched on for the card payment alone and off again before the cash. A cash payment
        // that did get through would then succeed at once and show up in paidFor.
        rig.checkout->setHoldPaymentsPending(true);
        DemoSplitRig::choose(*split, DemoBackoffice::cardMethodId);
        await(split->collectCurrent());
        rig.checkout->setHoldPaymentsPending(false);
        DemoSplitRig::choose(*split, DemoBackoffice::cashMethodId);
        await(split->collectCurrent());
        await(split->collectCurrent());
        QCOMPARE(rig.paidFor(orderId), qint64(0));
        const QString pending =
            posT("en", "settlement.payment_pending", {{"amount", formatMoneyMinor(945, "EUR")}});
        QCOMPARE(split->state().errorText, pending);
        if (resumed) {
            split->close();
            // A new controller has no key or memory of the card payment. It can learn of it only
            // by reading it from the service.
            split = std::make_shared<SplitController>(rig.services, orderId);
            await(split->prepare());
            QCOMPARE(split->state().errorText, pending);
            DemoSplitRig::choose(*split, DemoBackoffice::cashMethodId);
            await(split->collectCurrent());
            QCOMPARE(rig.paidFor(orderId), qint64(0));
        }
        // Taken only here, because `split` may have been replaced above and a reference into the
        // first controller would dangle.
        const SplitState &state = split->state();
        QCOMPARE(state.errorText, pending);
        QCOMPARE(state.phase, SplitPhase::collecting);
        QCOMPARE(state.currentShareIndex, 0);
        QVERIFY(!state.shares[0].paid);

        QCOMPARE(rig.checkout->confirmPendingPayments(), 1);
        // Cash is still selected, but the press first looks at the payment in doubt. It finds the
        // card paid and takes no cash.
        await(split->collectCurrent());
        QCOMPARE(state.phase, SplitPhase::paymentComplete);
        // A resumed split names the payment it found; the first knows how it sent it.
        const QString cardPayment = QStringLiteral("PAY-%1")
                                        .arg(rig.checkout->paymentsOf(orderId).first().id);
        QCOMPARE(state.lastMethodName, resumed ? cardPayment : QStringLiteral("Card terminal"));
        // The share was settled by the card, so no change is due although cash was the method
        // chosen last.
        QCOMPARE(state.lastChangeMinor, 0);
        QVERIFY(!split->acknowledgeCurrentPayment());
        DemoSplitRig::choose(*split, DemoBackoffice::cashMethodId);
        await(split->collectCurrent());
        QVERIFY(state.allPaidAfterLast);
        QCOMPARE(rig.paidFor(orderId), qint64(1890));
        QCOMPARE(rig.checkout->bills().last().paidMinor, qint64(1890));
    }

    // Share 1's card payment was started elsewhere and waits with its provider; this dialog read
    // the bill before. The service refuses the cash for share 1, and staff read why.
    void demoRefusedShareSaysItsPaymentIsPending()
    {
        DemoSplitRig rig;
        const qint64 orderId = DemoCheckout::takeawayOrderId;
        const std::shared_ptr<SplitController> split = rig.equalSplit(orderId, 2);
        const SplitState &state = split->state();
        // Sent through the client and past the split, which therefore holds neither a key nor a
        // record of it.
        PosApiClient::PaymentRequest elsewhere;
        elsewhere.settlementBillId = state.bill->id;
        elsewhere.paymentMethodId = DemoBackoffice::cardMethodId;
        elsewhere.amountMinor = 945;
        elsewhere.payerId = state.shares[0].payerId;
        rig.checkout->setHoldPaymentsPending(true);
        QCOMPARE(await(rig.client->createPayment(elsewhere)).value("status").toString(),
                 QStringLiteral("pending"));
        rig.checkout->setHoldPaymentsPending(false);

        DemoSplitRig::choose(*split, DemoBackoffice::cashMethodId);
        await(split->collectCurrent());
        QCOMPARE(rig.paidFor(orderId), qint64(0));
        // The refusal alone would not tell staff what to do. The split looks up the reason and
        // names the amount that is waiting.
        QCOMPARE(state.errorText, posT("en", "settlement.payment_pending",
                                       {{"amount", formatMoneyMinor(945, "EUR")}}));
        QCOMPARE(state.phase, SplitPhase::collecting);
    }

    // Takeaway C02 (18.90) in two equal shares, P1 by QR pay: the share shows its code in the
    // pending payment panel and the payment confirmation is printed, as a settlement does. A check
    // before the guest paid changes nothing; once the code is paid the check marks the share
    // paid, and a code that ended unpaid lets the share be paid another way. The share's money is
    // taken once.
    void demoQrShareShowsItsCode_data()
    {
        QTest::addColumn<bool>("guestPays");
        QTest::newRow("the guest pays the code") << true;
        QTest::newRow("the code ends unpaid") << false;
    }

    void demoQrShareShowsItsCode()
    {
        QFETCH(bool, guestPays);
        DemoDialogRig rig;
        QVERIFY(rig.harness.isReady());
        const qint64 orderId = DemoCheckout::takeawayOrderId;
        // With -1 no guest pays by themselves, so the code stays open until the test confirms or
        // fails it.
        rig.demo.checkout->setQrGuestDelayMs(-1);
        rig.open(orderId);
        QTRY_COMPARE(rig.view(), QString("configure"));
        QVERIFY(rig.click("split-start"));
        QTRY_COMPARE(rig.view(), QString("collecting"));
        QVERIFY(rig.payWith(DemoBackoffice::qrMethodId, true));
        QTRY_COMPARE(rig.view(), QString("pending"));

        const QList<DemoCheckout::SettlementPayment> sent = rig.demo.checkout->paymentsOf(orderId);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].status, QString("pending"));
        QTRY_VERIFY(rig.shown("pending-payment-qr"));
        QCOMPARE(rig.text("pending-payment-amount"), formatMoneyMinor(sent[0].amountMinor, "EUR"));
        // The expiry in the restaurant's time, as other times read (this session: UTC, year
        // first, 24 hours), not the service's ISO text.
        QVERIFY2(QRegularExpression("^Valid until \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")
                     .match(rig.text("pending-payment-valid-until"))
                     .hasMatch(),
                 qPrintable(rig.text("pending-payment-valid-until")));
        // While a code is open the share must not be paid in another way as well, so the views for
        // choosing and confirming a method are gone. Pausing stays possible.
        for (const char *hidden : {"split-confirm-payment", "split-methods", "split-share-due"})
            QVERIFY2(!rig.shown(hidden), hidden);
        QVERIFY(rig.shown("split-pause"));
        // The payment confirmation prints by itself, and again on "Print QR".
        const QString print =
            QStringLiteral("/v2/pos/orders/%1/payment-confirmation-print").arg(orderId);
        // The count is 1 before the button has been touched, so this print was started by the
        // split. The click below brings it to 2.
        QTRY_COMPARE(rig.demo.cloud.requests("POST", print).size(), 1);
        QVERIFY(rig.click("pending-payment-print"));
        QTRY_COMPARE(rig.demo.cloud.requests("POST", print).size(), 2);

        // Checked before the guest paid: one read of the bill, the code stays, nothing is sent.
        const QString bill = QStringLiteral("/v2/pos/settlement-bills/%1").arg(sent[0].billId);
        // Two conditions are needed: the request has been recorded, and the dialog is no longer
        // busy. The first alone would be true while the answer is still on its way.
        const auto checked = [&rig, &bill](qsizetype reads) {
            return rig.demo.cloud.requests("GET", bill).size() > reads
                && !rig.state()->collecting();
        };
        // Taken after the earlier checks and right before the click, so only a read that follows
        // the click counts.
        qsizetype reads = rig.demo.cloud.requests("GET", bill).size();
        QVERIFY(!rig.shown("pending-payment-notice"));
        QVERIFY(rig.click("pending-payment-check"));
        QTRY_VERIFY(checked(reads));
        QCOMPARE(rig.view(), QString("pending"));
        QCOMPARE(rig.demo.checkout->paymentsOf(orderId).size(), 1);
        QTRY_COMPARE(rig.text("pending-payment-notice"),
                     posT("en", "settlement.payment_not_received"));

        if (guestPays)
            QCOMPARE(rig.demo.checkout->confirmPendingPayments(), 1);
        else
            QCOMPARE(rig.demo.checkout->failPendingPayments(), 1);
        QVERIFY(rig.click("pending-payment-check"));
        if (guestPays) {
            QTRY_COMPARE(rig.view(), QString("paymentComplete"));
            QCOMPARE(rig.text("split-paid-with"),
                     posT("en", "settlement.paid_with", {{"method", "QR pay"}}));
        } else {
            QTRY_COMPARE(rig.view(), QString("collecting"));
            QCOMPARE(rig.text("split-collect-error"), posT("en", "settlement.submit_failed"));
            // False, because the recipient was asked for before the code was made. The failed code
            // does not bring the question back.
            QVERIFY(rig.payWith(DemoBackoffice::cashMethodId, false));
            QTRY_COMPARE(rig.view(), QString("paymentComplete"));
        }
        QVERIFY(rig.state()->controller().state().shares[0].paid);
        // The amount of one share in both rows. In the second there are two payments for it, but
        // the failed one does not count.
        QCOMPARE(rig.demo.paidFor(orderId), sent[0].amountMinor);
        QVERIFY(rig.click("split-acknowledge-payment"));
        QTRY_COMPARE(rig.view(), QString("collecting"));
        POS_VERIFY_NO_WARNINGS();
    }

    // Takeaway C02 (18.90) in two equal shares, P1 by QR pay: while the code shows, the split
    // reads the share's bill every 3 s by itself. A guest who pays between two reads has the
    // share paid at the next, with nothing more sent. A code nobody pays is read until it runs
    // out, once more then, and no longer: the code stays and its key is kept.
    void demoQrShareIsCheckedByItself_data()
    {
        QTest::addColumn<bool>("guestPays");
        QTest::newRow("the guest pays") << true;
        QTest::newRow("nobody pays the code") << false;
    }

    void demoQrShareIsCheckedByItself()
    {
        QFETCH(bool, guestPays);
        DemoSplitRig rig;
        rig.checkout->setQrGuestDelayMs(-1);
        const qint64 orderId = DemoCheckout::takeawayOrderId;
        const std::shared_ptr<SplitController> split = rig.equalSplit(orderId, 2);
        const SplitState &state = split->state();
        DemoSplitRig::choose(*split, DemoBackoffice::qrMethodId);
        await(split->collectCurrent());
        // Shows that the split has taken the payment as one that waits for the guest, which is
        // what starts the checks by themselves.
        QVERIFY(state.pendingReceipt);
        const QString bill = QStringLiteral("/v2/pos/settlement-bills/%1").arg(state.bill->id);
        const auto reads = [&rig, &bill] { return rig.cloud.requests("GET", bill).size(); };
        // Time moves on by `step`: the checks it made due have run once the bill was read
        // `readsAfter` times in all and nothing is being read.
        const auto passes = [&](std::chrono::milliseconds step, qsizetype readsAfter) {
            rig.clock.advance(step);
            // The count has to match exactly. A read too many would never fit, so the wait runs
            // out and the test fails, as it does with a read too few.
            return QTest::qWaitFor([&] { return reads() == readsAfter && !state.collecting; });
        };
        // Sets aside the reads that preparing, submitting and paying have made, so that only the
        // checks are counted.
        const qsizetype before = reads();
        QVERIFY(passes(std::chrono::seconds(3), before + 1));
        QVERIFY(passes(std::chrono::seconds(3), before + 2));
        QVERIFY(state.pendingReceipt);
        QCOMPARE(state.phase, SplitPhase::collecting);

        if (guestPays) {
            QCOMPARE(rig.checkout->confirmPendingPayments(), 1);
            // Moves one interval on, and no press follows. The share can only become paid through
            // the check the split makes by itself.
            rig.clock.advance(std::chrono::seconds(3));
            QTRY_COMPARE(state.phase, SplitPhase::paymentComplete);
            QVERIFY(state.shares[0].paid);
            QCOMPARE(rig.paidFor(orderId), state.shares[0].amountMinor);
        } else {
            // The demo's code runs 15 minutes.
            QVERIFY(passes(std::chrono::minutes(16), before + 4));
            QVERIFY(state.pendingReceipt);
            // The code has run out but its end was never reported, so the payment is still in
            // doubt. With the key kept, the next press asks about the same payment.
            QVERIFY(split->paymentKey(0));
            QCOMPARE(rig.paidFor(orderId), qint64(0));
        }
        // The wait has ended: time passing reads nothing more.
        QVERIFY(settled());
        // No wait is left on the clock in either row. One that was left behind would go on reading
        // the bill in the background.
        QCOMPARE(rig.clock.sleepers(), 0);
        const qsizetype last = reads();
        // A minute would hold twenty intervals of 3 s, so a check that was still running would be
        // seen in the count.
        rig.clock.advance(std::chrono::minutes(1));
        QVERIFY(settled());
        QCOMPARE(reads(), last);
        QCOMPARE(rig.checkout->paymentsOf(orderId).size(), 1);
    }

    void demoTakesThreeEqualPayers()
    {
        DemoSplitRig rig;
        const SplitServices &services = rig.services;
        RecordingCashier *cashier = rig.cashier.get();
        auto split = std::make_shared<SplitController>(services, DemoCheckout::takeawayOrderId);
        await(split->prepare());
        QCOMPARE(split->state().phase, SplitPhase::configure);
        QCOMPARE(split->state().totalMinor(), 1890);
        split->changeGuestCount(1);
        await(split->submitPayers());
        QCOMPARE(split->state().phase, SplitPhase::collecting);
        QCOMPARE(split->state().bill->splitMode, QStringLiteral("by_payer"));
        QCOMPARE(split->state().bill->payers.size(), 3);
        // 1890 among three is 630 each, without a remainder.
        QCOMPARE(split->state().bill->payers[2].payerAmountMinor, 630);
        QVERIFY(split->state().shares[0].payerId > 0);

        // Opened again, the split resumes with the demo's payers.
        auto again = std::make_shared<SplitController>(services, DemoCheckout::takeawayOrderId);
        await(again->prepare());
        // Nothing has been paid yet, so the second controller opens for editing, although the
        // first one is already collecting on the same bill.
        QCOMPARE(again->state().phase, SplitPhase::configure);
        QCOMPARE(again->state().guestCount, 3);
        QCOMPARE(again->state().bill->id, split->state().bill->id);

        // The partly paid order resumes at its unpaid payer.
        auto partly = std::make_shared<SplitController>(services, DemoCheckout::partlyPaidOrderId);
        await(partly->prepare());
        QCOMPARE(partly->state().phase, SplitPhase::collecting);
        QCOMPARE(partly->state().currentShareIndex, 1);
        QCOMPARE(partly->state().shares[1].amountMinor, 800);

        // Cash, card, then cash with change; each payment lands on its payer.
        const auto methodIndex = [&split](qint64 id) {
            const QList<CheckoutPaymentMethod> &methods = split->state().paymentMethods;
            for (qsizetype i = 0; i < methods.size(); ++i) {
                if (methods[i].id == id)
                    return int(i);
            }
            return -1;
        };
        const auto collect = [&](qint64 methodId, const QString &cash) {
            split->selectMethod(methodIndex(methodId));
            if (!cash.isEmpty())
                split->updateCashReceived(cash);
            await(split->collectCurrent());
            QCOMPARE(split->state().phase, SplitPhase::paymentComplete);
        };
        cashier->state.appendOrderId = DemoCheckout::takeawayOrderId;
        // No cash is typed, so the exact amount that the selection fills in is used and the change
        // is 0.
        collect(DemoBackoffice::cashMethodId, {});
        QCOMPARE(split->state().lastChangeMinor, 0);
        split->acknowledgeCurrentPayment();
        collect(DemoBackoffice::cardMethodId, {});
        split->acknowledgeCurrentPayment();
        // 10.00 received for a share of 6.30 leaves 3.70.
        collect(DemoBackoffice::cashMethodId, "10");
        QCOMPARE(split->state().lastChangeMinor, 370);
        QVERIFY(split->state().allPaidAfterLast);
        QCOMPARE(split->state().bill->status, QStringLiteral("paid"));
        // Each payer has a transaction of their own, which is what a later opening of this bill
        // would go by.
        for (const CheckoutBillPayer &payer : split->state().bill->payers)
            QVERIFY(payer.paymentTransactionId > 0);
        QCOMPARE(cashier->cleared, QStringList{"C02"});
        // The line under the emptied ticket tells the last payment and its change.
        QCOMPARE(cashier->paidWith.last(), (LastOrderPayment{"Efectivo", 370, "EUR"}));
    }
};

// Supplies main() with the application object that the event loop, the timers and the QML engine
// need. The class is declared in a source file and not a header, so its generated meta-object code
// has to be included here for the slots to be found.
QTEST_MAIN(TestSplit)
#include "tst_split.moc"
