// The money model: random sequences of staff actions at two terminals of the demo restaurant,
// with provider holds, lost and refused answers in between, checked after every step against the
// demo's own records. A step is an action's name and its own seed, so a sequence replays exactly;
// a failure prints its seed and a shortened sequence that pastes as a row of fixedSequences_data.
//
// Run more: MONEY_MODEL_SEEDS=N MONEY_MODEL_STEPS=M MONEY_MODEL_FIRST_SEED=S ./tst_money_model
// randomSequences, with QTEST_FUNCTION_TIMEOUT (ms) raised past Qt Test's five minutes.
#include "checkout/demo_till.h"
#include "support/patience.h"
#include "support/stepped_clock.h"

#include "cashier/cashier_order_rig.h"
#include "core/json_readers.h"
#include "core/pos_spawned_tasks.h"
#include "demo/demo_benefits.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/data/manager_approval_service.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/open_orders_dialog_state.h"
#include "features/cashier/presentation/order_item_adjustment_flow.h"
#include "features/cashier/presentation/ticket_action_bar_state.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/split_controller.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/domain/order_records.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "quorvale_core/money_format.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <random>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// ---- Steps and their random sources --------------------------------------------------------

// A step's own random source: the same seed makes the same choices.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_engine(seed) {}
    quint64 next() { return m_engine(); }
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    T pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

private:
    std::mt19937_64 m_engine;
};

struct Step {
    QString action;
    quint64 seed = 0;
};

// "load:12 pay:34": the form a sequence takes in a fixed row.
QString sequenceText(const QList<Step> &steps)
{
    QStringList words;
    for (const Step &step : steps)
        words.append(QStringLiteral("%1:%2").arg(step.action).arg(step.seed));
    return words.join(QLatin1Char(' '));
}

QList<Step> parseSequence(const QString &text)
{
    QList<Step> steps;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        steps.append({word.section(QLatin1Char(':'), 0, 0),
                      word.section(QLatin1Char(':'), 1).toULongLong()});
    return steps;
}

qint64 envNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value >= 0 ? value : fallback;
}

// ---- The settlement's clock -----------------------------------------------------------------

// Time as the settlements and splits see it: it moves only when the model moves it, and the
// waits between the checks of a pending payment end then. No step waits on the wall clock.
using ModelClock = SteppedClock;

// ---- One terminal of the day ----------------------------------------------------------------

struct Till {
    QString name;
    QByteArray staffNo;
    QByteArray pin;
    std::unique_ptr<DemoTill> till;
    std::unique_ptr<SettlementDialogState> settle;
    std::unique_ptr<SplitDialogState> split;
    std::unique_ptr<RefundDialogState> refund;
    std::unique_ptr<CashManagementDialogState> cash;
    int cashMovement = -1; // the movement the cash dialog holds

    Scope &scope() { return till->scope(); }
    CashierController &cashier() { return *till->cashier; }
    const CashierState &ticket() const { return till->cashier->state(); }
    const PosSessionState &session() { return scope().read(posSessionControllerProvider).state(); }
    bool dialogOpen() const { return settle || split || refund || cash; }
    bool signedIn() { return session().phase == PosSessionPhase::authenticated; }
};

// What the demo answered, and to whom.
struct Answer {
    QByteArray method;
    QString path;
    QJsonObject body;
    QString staffNo;
    int status = 0;
};

// A cash movement staff pressed: its amount tells it apart in the drawer's record.
struct Movement {
    qint64 amountMinor = 0;
    bool cashIn = true;
    QString reason;
    bool confirmed = false; // the screen said it was recorded
    int till = 0; // where it was pressed
};

// The routes whose next request the model may lose or refuse.
struct FaultRoute {
    const char *method;
    const char *pattern;
};
const QList<FaultRoute> faultRoutes{
    {"POST", "/v2/pos/orders"},
    {"POST", "/v2/pos/orders/*/items"},
    {"POST", "/v2/pos/payment-transactions"},
    {"POST", "/v2/pos/settlement-bills"},
    {"GET", "/v2/pos/orders/*"},
    {"GET", "/v2/pos/settlement-bills/*"},
    {"POST", "/v2/pos/payment-refunds"},
    {"POST", "/v2/pos/cash-drawer-events"},
    {"POST", "/v2/pos/orders/*/item-adjustments"},
    {"POST", "/v2/pos/orders/*/discounts"},
    {"PUT", "/v2/pos/settlement-bills/*/payers"},
};

// The open orders of the demo's day that the model plays with, besides the ones it makes.
const QList<qint64> seededOrders{
    DemoCashier::unpaidOrderId,        DemoCheckout::tableOrderId,
    DemoCheckout::takeawayOrderId,     DemoCheckout::partyOrderId,
    DemoCheckout::secondPartyOrderId,  DemoCheckout::qrPayOrderId,
    DemoCheckout::partlyPaidOrderId,   DemoBackoffice::orderWithAdditionId,
};

bool closes(const QString &status)
{
    return status == u"cancelled" || status == u"rejected" || status == u"voided";
}

// The order the till's ticket shows as paid, or 0.
qint64 ticketShowsPaid(const Till &till)
{
    const CashierState &ticket = till.ticket();
    if (ticket.isViewingExistingOrder() && !ticket.hasPendingLines()
        && (ticket.loadedOrderIsPaid() || (ticket.hasLoadedBill() && ticket.dueMinor() == 0)))
        return ticket.appendOrderId;
    return 0;
}

// The till's Settle says the payment completed and nothing is owed.
bool settleSaysDone(const Till &till)
{
    if (!till.settle)
        return false;
    const SettlementState &state = till.settle->controller().state();
    return state.phase == SettlementPhase::succeeded && state.owedMinor == 0 && state.bill
        && state.bill->dueMinor() == 0 && state.order;
}

// The till's split says every share is paid and the order owes nothing.
bool splitSaysDone(const Till &till)
{
    if (!till.split)
        return false;
    const SplitState &state = till.split->controller().state();
    return state.allPaidAfterLast && state.orderOwedMinor == 0 && state.order;
}

// ---- The day --------------------------------------------------------------------------------

// A fresh demo day with two terminals signed in and a shift open, and what the model keeps to
// judge the demo's records by.
class MoneyDay
{
public:
    explicit MoneyDay(quint64 seed);
    ~MoneyDay();

    // The clock outlives the tills, whose settlements wait on it.
    ModelClock clock;
    Till tills[2];
    DemoRestaurant *restaurant = nullptr;
    DemoCheckout *checkout = nullptr;
    DemoBackoffice *backoffice = nullptr;
    DemoCashier *dining = nullptr;

    // What the model did, for the checks.
    QSet<qint64> touched; // orders an action worked on
    int drafts = 0; // tickets begun as drafts
    int tappedUnits = 0; // dishes staff added to tickets, less those they took off
    QList<Movement> movements;
    QList<Answer> answers;
    QStringList narrowed; // rights the cashier's role lacks today
    QList<std::pair<QByteArray, QString>> faults;
    qsizetype jobsBefore = 0;
    qsizetype drawerEventsBefore = 0;
    // The till that acted in this step, and whether it read the loaded order last.
    Till *acting = nullptr;
    bool freshRead = false;
    QString note; // what the step did, for a trace
    std::optional<LastOrderPayment> paymentShownBefore;
    QString lastOrderBefore;
    // The acting till's Settle or split said so before the step: what it said was judged then.
    bool settleDoneBefore = false;
    bool splitDoneBefore = false;
    qint64 shownPaidBefore = 0;

    FakeCloud &cloud() { return tills[0].till->device.cloud; }
    // Staff mostly go on at the till they used last; now and then the other one acts.
    Till &pickTill(Rng &rng) { return tills[rng.chance(80) ? lastTill : 1 - lastTill]; }
    int lastTill = 0;
    void act(Till &till)
    {
        acting = &till;
        lastTill = &till == &tills[0] ? 0 : 1;
        paymentShownBefore = till.ticket().lastOrderPayment;
        lastOrderBefore = till.ticket().lastOrderNo;
        settleDoneBefore = settleSaysDone(till);
        splitDoneBefore = splitSaysDone(till);
        shownPaidBefore = ticketShowsPaid(till);
    }
    // The demo answered a read of the order since `answered` answers.
    bool readOrderSince(qsizetype answered, qint64 orderId) const
    {
        const QString path = QStringLiteral("/v2/pos/orders/%1").arg(orderId);
        for (qsizetype i = answered; i < answers.size(); ++i) {
            const Answer &answer = answers.at(i);
            if (answer.method == "GET" && answer.path == path && answer.status == 200)
                return true;
        }
        return false;
    }
    // Every task the step set going has ended, except the waits parked on the clock.
    bool settle();
    CashierBenefitApprovalCallback approval(Till &till, Rng &rng);
    QCoro::Task<std::optional<QString>> askManager(Till &till, ManagerApprovalPrompt prompt,
                                                    bool grant);

    // The demo's records.
    QJsonObject order(qint64 id) const { return backoffice->order(id); }
    QList<qint64> groupOf(qint64 orderId) const;
    qint64 cost(const QList<qint64> &group) const;
    qint64 paid(const QList<qint64> &group) const;
    qint64 refunded(const QList<qint64> &group) const;
    qint64 owed(qint64 orderId) const
    {
        const QList<qint64> group = groupOf(orderId);
        return std::max<qint64>(0, cost(group) - paid(group));
    }
    qint64 orderIdOfLabel(const QString &label) const;
    // The order as the Orders tab lists it, which decides the actions it offers.
    OrderSummary summary(qint64 id) const
    {
        return OrderSummary::fromMap(order(id), QStringLiteral("EUR"));
    }
    QList<qint64> playedOrders() const;
};

MoneyDay::MoneyDay(quint64 seed)
{
    Rng rng(seed ^ 0x5eedda7a);
    const bool managerFirst = rng.chance(50);
    const QStringList narrowable{"order.add_items", "order.discount", "order.gift",
                                 "promotion.redeem"};
    if (rng.chance(30)) {
        for (const QString &right : narrowable) {
            if (rng.chance(50))
                narrowed.append(right);
        }
    }
    const auto overrides = [this](Scope &scope) {
        ModelClock *clock = &this->clock;
        scope.override(settlementControllerProvider, [clock](Scope &scope) {
            SettlementServices services = settlementServices(scope);
            // Receipts are not money: the printers stay out of it.
            services.dispatchOrderJobs = {};
            services.clock = [clock] { return clock->now(); };
            services.sleep = [clock](std::chrono::milliseconds duration) {
                return clock->sleep(duration);
            };
            return std::make_shared<SettlementController>(services);
        });
        scope.override(splitServicesProvider, [clock](Scope &scope) {
            SplitServices services = splitServices(scope);
            services.clock = [clock] { return clock->now(); };
            services.sleep = [clock](std::chrono::milliseconds duration) {
                return clock->sleep(duration);
            };
            return std::make_unique<SplitServices>(services);
        });
    };
    const auto narrow = [this](DemoRestaurant &demo) {
        QStringList rights = demo.auth().staffPermissions(DemoRestaurant::cashierStaffNo);
        for (const QString &right : std::as_const(narrowed)) {
            rights.removeAll(right);
            if (right == u"order.add_items")
                rights.removeAll(QStringLiteral("order.update"));
        }
        demo.auth().setStaffPermissions(DemoRestaurant::cashierStaffNo, rights);
    };
    const QByteArray staff[2] = {managerFirst ? DemoRestaurant::managerStaffNo
                                              : DemoRestaurant::cashierStaffNo,
                                 managerFirst ? DemoRestaurant::cashierStaffNo
                                              : DemoRestaurant::managerStaffNo};
    for (int i = 0; i < 2; ++i) {
        tills[i].name = i == 0 ? QStringLiteral("A") : QStringLiteral("B");
        tills[i].staffNo = staff[i];
        tills[i].pin = staff[i] == DemoRestaurant::managerStaffNo ? DemoRestaurant::managerPin
                                                                  : DemoRestaurant::cashierPin;
    }
    tills[0].till = std::make_unique<DemoTill>(tills[0].staffNo.constData(),
                                               tills[0].pin.constData(), narrow, overrides);
    tills[1].till = std::make_unique<DemoTill>(*tills[0].till, tills[1].staffNo.constData(),
                                               tills[1].pin.constData(), overrides);
    restaurant = tills[0].till->restaurant;
    checkout = restaurant->findChild<DemoCheckout *>();
    backoffice = restaurant->findChild<DemoBackoffice *>();
    dining = restaurant->findChild<DemoCashier *>();
    checkout->setQrGuestDelayMs(-1);
    for (Till &till : tills)
        till.cashier().benefits().setPreviewDelay(std::chrono::milliseconds(0));
    QObject::connect(restaurant, &DemoRestaurant::answered, restaurant,
                     [this](const RecordedRequest &request, int status) {
                         const DemoRestaurant::Caller who = restaurant->caller(request);
                         answers.append({request.method, request.path, request.json(),
                                         who.staff ? who.staff->staffNo : QString(), status});
                     });
    jobsBefore = restaurant->printJobs().size();
    drawerEventsBefore = backoffice->drawerEvents().size();
}

MoneyDay::~MoneyDay()
{
    for (Till &till : tills) {
        till.settle.reset();
        till.split.reset();
        till.refund.reset();
        till.cash.reset();
    }
    // The waits of pending payments end once their dialogs are gone.
    clock.advance(std::chrono::hours(2));
    (void)settle();
}

bool MoneyDay::settle()
{
    // Quiet: no preview waits for its timer, and the only tasks left are the waits of pending
    // payments parked on the clock. Twice in a row, so that what the last tasks left behind
    // (queued calls, timers due at once) has been delivered too.
    const auto quiet = [this] {
        for (Till &till : tills) {
            if (till.till && till.cashier().benefits().previewScheduled())
                return false;
        }
        return posSpawnedTasksInFlight() <= clock.sleepers();
    };
    const QDeadlineTimer deadline(patientTimeoutMs);
    do {
        if (!QTest::qWaitFor(quiet, int(deadline.remainingTime())))
            return false;
        QCoreApplication::processEvents();
        if (quiet()) {
            QCoreApplication::processEvents();
            if (quiet())
                return true;
        }
    } while (!deadline.hasExpired());
    return false;
}

QCoro::Task<std::optional<QString>> MoneyDay::askManager(Till &till, ManagerApprovalPrompt prompt,
                                                          bool grant)
{
    ManagerApprovalDialogState dialog(till.scope().read(managerApprovalServiceProvider),
                                      till.session().staffNo, std::move(prompt));
    co_await dialog.createRequest();
    if (!grant) {
        dialog.cancel();
        co_return std::nullopt;
    }
    dialog.acceptStaffNumber(QString::fromLatin1(DemoRestaurant::managerStaffNo));
    for (const QChar digit : QString::fromLatin1(DemoRestaurant::managerPin))
        dialog.pressKey(QString(digit));
    co_await dialog.approve();
    const std::optional<QVariant> token = dialog.result();
    if (!token || token->toString().isEmpty())
        co_return std::nullopt;
    co_return token->toString();
}

// The manager comes to the till when a price change asks for her, and mostly approves.
CashierBenefitApprovalCallback MoneyDay::approval(Till &till, Rng &rng)
{
    const bool grant = rng.chance(85);
    return [this, &till, grant](CashierBenefitApprovalRequest request)
               -> QCoro::Task<std::optional<QString>> {
        return askManager(till, cashierBenefitApprovalPrompt(request, QStringLiteral("en")),
                          grant);
    };
}

QList<qint64> MoneyDay::groupOf(qint64 orderId) const
{
    // Orders that share a bill pay together.
    QList<qint64> group{orderId};
    const QList<DemoCheckout::Bill> bills = checkout->bills();
    for (qsizetype i = 0; i < group.size(); ++i) {
        for (const DemoCheckout::Bill &bill : bills) {
            if (!bill.orderIds.contains(group.at(i)))
                continue;
            for (const qint64 other : bill.orderIds) {
                if (!group.contains(other))
                    group.append(other);
            }
        }
    }
    std::sort(group.begin(), group.end());
    return group;
}

qint64 MoneyDay::cost(const QList<qint64> &group) const
{
    qint64 sum = 0;
    for (const qint64 id : group) {
        const QJsonObject record = order(id);
        // A guests' round still waiting for the restaurant is charged once it is accepted.
        if (!closes(record.value("status").toString()))
            sum += DemoCheckout::billableOf(record);
    }
    return sum;
}

qint64 MoneyDay::paid(const QList<qint64> &group) const
{
    // What the group's bills collected (seeded bills included), and what was paid before them.
    qint64 sum = 0;
    for (const DemoCheckout::Bill &bill : checkout->bills()) {
        for (const qint64 id : bill.orderIds) {
            if (group.contains(id)) {
                sum += bill.paidMinor;
                break;
            }
        }
    }
    QSet<qint64> seen;
    for (const qint64 id : group) {
        for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(id)) {
            if (payment.billId <= 0 && payment.status == u"succeeded" && !seen.contains(payment.id)) {
                seen.insert(payment.id);
                sum += payment.amountMinor;
            }
        }
    }
    return sum;
}

qint64 MoneyDay::refunded(const QList<qint64> &group) const
{
    // Refunds asked for count as money on its way back to the guest.
    QSet<qint64> seen;
    qint64 sum = 0;
    for (const qint64 id : group) {
        for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(id)) {
            if (!seen.contains(payment.id)) {
                seen.insert(payment.id);
                sum += payment.reservedMinor;
            }
        }
    }
    return sum;
}

qint64 MoneyDay::orderIdOfLabel(const QString &label) const
{
    for (const QJsonObject &record : backoffice->orders(DemoRestaurant::harbourRestaurantId)) {
        if (record.value("display_number_text").toString() == label)
            return record.value("id").toInteger();
    }
    return 0;
}

QList<qint64> MoneyDay::playedOrders() const
{
    QList<qint64> ids = seededOrders;
    for (const qint64 id : dining->createdOrderIds()) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// ---- The checks -------------------------------------------------------------------------------

struct Broken {
    QString invariant;
    QString detail;
    QString subject = {}; // the orders it is about; a shortened sequence keeps breaking it there
};

QString money(qint64 minor)
{
    return formatMoneyMinor(minor, QStringLiteral("EUR"));
}

QString groupLabels(const MoneyDay &day, const QList<qint64> &group)
{
    QStringList labels;
    for (const qint64 id : group)
        labels.append(day.order(id).value("display_number_text").toString());
    return labels.join(QLatin1Char('+'));
}

QString describeGroup(const MoneyDay &day, const QList<qint64> &group)
{
    QStringList labels;
    for (const qint64 id : group)
        labels.append(day.order(id).value("display_number_text").toString());
    QStringList bills;
    for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
        if (std::any_of(group.begin(), group.end(),
                        [&bill](qint64 id) { return bill.orderIds.contains(id); }))
            bills.append(QStringLiteral("%1 %2 %3/%4").arg(bill.billNo, bill.status,
                                                           money(bill.paidMinor),
                                                           money(bill.totalMinor)));
    }
    return QStringLiteral("%1 (cost %2, paid %3, refunds %4; bills: %5)")
        .arg(labels.join(QLatin1Char('+')), money(day.cost(group)), money(day.paid(group)),
             money(day.refunded(group)), bills.isEmpty() ? QStringLiteral("none") : bills.join(QStringLiteral(", ")));
}

// No order holds more than it costs, less what was handed back or is on its way back.
std::optional<Broken> checkNothingHeldBeyondCost(const MoneyDay &day)
{
    QSet<qint64> done;
    for (const qint64 id : day.playedOrders() + QList<qint64>(day.touched.begin(), day.touched.end())) {
        if (done.contains(id))
            continue;
        const QList<qint64> group = day.groupOf(id);
        for (const qint64 member : group)
            done.insert(member);
        if (day.paid(group) - day.refunded(group) > day.cost(group))
            return Broken{QStringLiteral("held beyond cost"), describeGroup(day, group),
                          groupLabels(day, group)};
    }
    return std::nullopt;
}

// What the acting till calls paid owes nothing at the service.
std::optional<Broken> checkPaidMeansPaid(MoneyDay &day)
{
    Till *till = day.acting;
    if (!till || !till->till)
        return std::nullopt;
    const auto owes = [&day](qint64 orderId, const char *how) -> std::optional<Broken> {
        if (orderId > 0 && day.owed(orderId) > 0)
            return Broken{QStringLiteral("called paid while owing"),
                          QStringLiteral("%1: %2").arg(QLatin1String(how),
                                                       describeGroup(day, day.groupOf(orderId))),
                          groupLabels(day, day.groupOf(orderId))};
        return std::nullopt;
    };
    const CashierState &ticket = till->ticket();
    if (ticket.lastOrderPayment && (ticket.lastOrderPayment != day.paymentShownBefore
                                    || ticket.lastOrderNo != day.lastOrderBefore)) {
        if (auto broken = owes(day.orderIdOfLabel(ticket.lastOrderNo), "the ticket was cleared as paid"))
            return broken;
    }
    // Judged when the ticket came to say so, or read the order again: a ticket that showed the
    // order paid before a round was accepted elsewhere said so when it was true.
    if (const qint64 shown = ticketShowsPaid(*till);
        shown > 0 && (shown != day.shownPaidBefore || day.freshRead)) {
        if (auto broken = owes(shown, "the ticket shows the order paid"))
            return broken;
    }
    // A dialog still open on "done" said so when it was true; a round accepted since makes the
    // order owe again, which the next Settle collects.
    if (settleSaysDone(*till) && !day.settleDoneBefore) {
        if (auto broken = owes(till->settle->controller().state().order->id,
                               "Settle said the payment completed"))
            return broken;
    }
    if (splitSaysDone(*till) && !day.splitDoneBefore) {
        if (auto broken = owes(till->split->controller().state().order->id,
                               "the split said every share is paid"))
            return broken;
    }
    return std::nullopt;
}

// MONEY_MODEL_UNCHECKED_DUE="9011 ..." leaves the Due of those orders unchecked, so that a long
// run can look past a fault already known and mended elsewhere. Empty by default.
const QList<qint64> &dueUnchecked()
{
    static const QList<qint64> orders = [] {
        QList<qint64> ids;
        for (const QString &word : qEnvironmentVariable("MONEY_MODEL_UNCHECKED_DUE")
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            ids.append(word.toLongLong());
        return ids;
    }();
    return orders;
}

// Right after the acting till read its loaded order, its Due is what the service says is owed.
std::optional<Broken> checkDueAfterRead(MoneyDay &day)
{
    Till *till = day.acting;
    if (!till || !day.freshRead || !till->till)
        return std::nullopt;
    const CashierState &ticket = till->ticket();
    if (!ticket.isViewingExistingOrder() || ticket.hasPendingLines() || ticket.submitting
        || !ticket.submitError.isEmpty())
        return std::nullopt;
    const QList<qint64> group = day.groupOf(ticket.appendOrderId);
    for (const qint64 orderId : group) {
        if (dueUnchecked().contains(orderId))
            return std::nullopt;
    }
    QList<qint64> billed{ticket.appendOrderId};
    std::optional<qint64> keptBillDue;
    if (ticket.hasLoadedBill()) {
        for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
            if (bill.id != ticket.loadedBillId)
                continue;
            // A share of a split says nothing of the whole order.
            if (bill.parentBillId > 0 || bill.items || bill.status != u"open")
                return std::nullopt;
            billed = bill.orderIds;
            // A party's bill that took money, or has a payment under way, keeps its amount; what
            // one of its orders came to cost since is owed beside it, and the order's own record
            // cannot tell the ticket what that order's part of the bill was. The ticket shows
            // what the bill asks; the day's end sees the rest collected.
            const bool kept = bill.paidMinor > 0 || day.checkout->pendingOn(bill) > 0;
            if (bill.orderIds.size() > 1 && kept)
                keptBillDue = std::max<qint64>(0, bill.totalMinor - bill.paidMinor);
        }
        std::sort(billed.begin(), billed.end());
    }
    if (billed != group)
        return std::nullopt;
    const qint64 owed =
        keptBillDue.value_or(std::max<qint64>(0, day.cost(group) - day.paid(group)));
    if (ticket.dueMinor() != owed)
        return Broken{QStringLiteral("due differs from the service"),
                      QStringLiteral("till %1 shows %2 due for %3; its ticket read bill %4 "
                                     "paid %5/%6, order collected %7/%8, \"%9\"")
                          .arg(till->name, money(ticket.dueMinor()), describeGroup(day, group))
                          .arg(ticket.loadedBillId)
                          .arg(money(ticket.loadedBillPaidMinor),
                               money(ticket.loadedBillTotalMinor),
                               money(ticket.loadedOrderCollectedMinor),
                               money(ticket.loadedOrderTotalMinor),
                               ticket.loadedOrderPaymentStatus),
                      groupLabels(day, group)};
    return std::nullopt;
}

// A draft becomes at most one order, and the kitchen cooks no dish more often than staff added.
std::optional<Broken> checkOneOrderPerDraft(const MoneyDay &day)
{
    const qsizetype made = day.dining->createdOrderIds().size();
    if (made > day.drafts)
        return Broken{QStringLiteral("a draft became two orders"),
                      QStringLiteral("%1 orders made of %2 drafts").arg(made).arg(day.drafts)};
    int cooked = 0;
    const QList<DemoRestaurant::PrintJob> jobs = day.restaurant->printJobs();
    for (qsizetype i = day.jobsBefore; i < jobs.size(); ++i) {
        if (jobs.at(i).jobType != u"kitchen_ticket")
            continue;
        for (const QJsonValue &dish : jobs.at(i).payload.value("items").toArray()) {
            if (dish.isObject() && !dish.toObject().contains("parent_order_item_id"))
                cooked += dish.toObject().value("quantity").toInt(1);
        }
    }
    if (cooked > day.tappedUnits)
        return Broken{QStringLiteral("the kitchen got a line twice"),
                      QStringLiteral("%1 dishes cooked, %2 added").arg(cooked).arg(day.tappedUnits)};
    return std::nullopt;
}

// A cash movement pressed once is recorded once.
std::optional<Broken> checkCashMovedOnce(const MoneyDay &day)
{
    const QList<QJsonObject> events = day.backoffice->drawerEvents();
    for (const Movement &movement : day.movements) {
        int recorded = 0;
        for (qsizetype i = day.drawerEventsBefore; i < events.size(); ++i)
            recorded += events.at(i).value("amount_minor").toInteger() == movement.amountMinor;
        if (recorded > 1)
            return Broken{QStringLiteral("a cash movement was recorded twice"),
                          QStringLiteral("%1 %2 recorded %3 times")
                              .arg(movement.cashIn ? QStringLiteral("cash in") : QStringLiteral("cash out"),
                                   money(movement.amountMinor))
                              .arg(recorded)};
    }
    return std::nullopt;
}

// What a role does not hold never reaches the service: every write the demo did was allowed.
std::optional<Broken> checkRolesHeld(const MoneyDay &day)
{
    struct Needs {
        const char *method;
        const char *pattern;
        QStringList rights; // any of them
        bool approvalServes;
    };
    static const QList<Needs> table{
        {"POST", "/v2/pos/orders", {"order.create"}, false},
        {"POST", "/v2/pos/orders/*/items", {"order.add_items", "order.update"}, false},
        {"POST", "/v2/pos/orders/*/items/*/gift", {"order.gift"}, false},
        {"POST", "/v2/pos/orders/*/discounts", {"order.discount"}, false},
        {"POST", "/v2/pos/orders/*/item-adjustments", {"order.void_item"}, true},
        {"PUT", "/v2/pos/orders/*/promotion-code", {"promotion.redeem"}, false},
        {"PUT", "/v2/pos/orders/*/membership", {"membership.assign"}, false},
        {"POST", "/v2/pos/payment-transactions", {"payment.create"}, false},
    };
    for (const Answer &answer : day.answers) {
        if (answer.status < 200 || answer.status >= 300)
            continue;
        for (const Needs &needs : table) {
            if (answer.method != needs.method || !FakeCloud::matches(needs.pattern, answer.path))
                continue;
            const QStringList rights = day.restaurant->auth().staffPermissions(answer.staffNo);
            const bool held = std::any_of(needs.rights.begin(), needs.rights.end(),
                                          [&](const QString &right) { return rights.contains(right); });
            const bool approved = needs.approvalServes
                && !answer.body.value("approval_token").toString().isEmpty();
            if (!held && !approved)
                return Broken{QStringLiteral("a forbidden write reached the service"),
                              QStringLiteral("%1 %2 by %3")
                                  .arg(QString::fromLatin1(answer.method), answer.path,
                                       answer.staffNo)};
        }
    }
    return std::nullopt;
}

std::optional<Broken> checkStep(MoneyDay &day)
{
    for (auto check : {checkNothingHeldBeyondCost, checkOneOrderPerDraft, checkCashMovedOnce,
                       checkRolesHeld}) {
        if (auto broken = check(day))
            return broken;
    }
    if (auto broken = checkPaidMeansPaid(day))
        return broken;
    return checkDueAfterRead(day);
}

} // namespace

namespace {

// ---- Helpers of the actions ---------------------------------------------------------------

int pendingUnits(const CashierState &ticket)
{
    int units = 0;
    for (const TicketLine &line : ticket.pendingLines())
        units += line.quantity;
    return units;
}

// A dish a tap adds without choices, among the first few of the menu.
std::optional<MenuItem> plainDish(const CashierState &ticket, Rng &rng)
{
    QList<MenuItem> dishes;
    for (const MenuItem &item : ticket.items) {
        if (!item.soldOut && !item.hasConfiguration() && dishes.size() < 5)
            dishes.append(item);
    }
    if (dishes.isEmpty())
        return std::nullopt;
    return rng.pick(dishes);
}

// A tap on a dish: what it adds to the ticket counts as added by staff, and a tap on an empty
// ticket begins a draft.
bool tapDish(MoneyDay &day, Till &till, Rng &rng)
{
    const std::optional<MenuItem> dish = plainDish(till.ticket(), rng);
    if (!dish)
        return false;
    const bool beginsDraft = !till.ticket().hasLoadedOrder() && !till.ticket().hasPendingLines();
    const int before = pendingUnits(till.ticket());
    till.cashier().addItemWithConfiguration(*dish, {});
    const int added = pendingUnits(till.ticket()) - before;
    day.tappedUnits += added;
    if (beginsDraft && added > 0)
        ++day.drafts;
    return true;
}

FiscalRecipientSelection finalConsumer()
{
    return {true, std::nullopt};
}

QCoro::Task<FiscalRecipientSelection> noInvoice(std::optional<CheckoutFiscalRecipient>, QString,
                                                CheckoutFiscalPolicy)
{
    co_return finalConsumer();
}

std::optional<DiningTable> tableOfOrder(const Till &till, const QJsonObject &order)
{
    const qint64 tableId = order.value("table_id").toInteger();
    for (const DiningTable &table : till.ticket().tables) {
        if (tableId > 0 && table.tableId == tableId)
            return table;
    }
    return std::nullopt;
}

// Chooses a payment method the way a cashier taps its card: cash, card or QR.
std::optional<int> methodIndex(const QList<CheckoutPaymentMethod> &methods, qint64 methodId)
{
    for (qsizetype i = 0; i < methods.size(); ++i) {
        if (methods.at(i).id == methodId)
            return int(i);
    }
    return std::nullopt;
}

qint64 chooseMethod(Rng &rng)
{
    const int roll = rng.below(100);
    return roll < 45 ? DemoBackoffice::cashMethodId
        : roll < 75  ? DemoBackoffice::cardMethodId
                     : DemoBackoffice::qrMethodId;
}

// What the provider and the network do to the payment about to be sent.
struct PaymentWeather {
    bool held = false; // the card provider answers "pending"
    bool lost = false; // the answer never arrives
};

PaymentWeather paymentWeather(MoneyDay &day, Rng &rng, qint64 methodId)
{
    PaymentWeather weather{methodId == DemoBackoffice::cardMethodId && rng.chance(30),
                           rng.chance(15)};
    day.checkout->setHoldPaymentsPending(weather.held);
    if (weather.lost)
        day.cloud().dropAnswers("POST", QStringLiteral("/v2/pos/payment-transactions"), 1);
    return weather;
}

void clearWeather(MoneyDay &day)
{
    day.checkout->setHoldPaymentsPending(false);
    day.cloud().stopDroppingAnswers("POST", QStringLiteral("/v2/pos/payment-transactions"));
}

QString cashText(qint64 dueMinor, Rng &rng)
{
    // The exact amount, or a round note above it.
    qint64 received = dueMinor;
    if (rng.chance(35))
        received = (dueMinor / 1000 + 1 + rng.below(3)) * 1000;
    return formatCashTenderInput(received, QStringLiteral("EUR"));
}

// ---- The actions --------------------------------------------------------------------------------
// Each returns false when it found nothing to do; the step is then not taken.

// Staff open an order into the ticket: from the table board, the open bills or the Orders tab.
QCoro::Task<bool> actLoad(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting || ticket.hasPendingLines())
        co_return false;
    QList<qint64> open;
    for (const qint64 id : day.playedOrders()) {
        const QJsonObject record = day.order(id);
        if (!closes(record.value("status").toString()) && record.value("status").toString() != u"completed")
            open.append(id);
    }
    if (open.isEmpty())
        co_return false;
    const qint64 id = rng.pick(open);
    const QJsonObject record = day.order(id);
    day.act(till);
    day.touched.insert(id);
    co_await till.cashier().memberAndBill().loadOrderIntoTicket(
        id, record.value("display_number_text").toString(), tableOfOrder(till, record));
    day.freshRead = true;
    co_return true;
}

// A new ticket: takeaway, or dine-in at a free table, with a dish or two.
QCoro::Task<bool> actDraft(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting || till.ticket().hasPendingLines())
        co_return false;
    QList<DiningTable> free;
    for (const DiningTable &table : till.ticket().tables) {
        if (table.sessionId == 0 && table.canStartNewTicket())
            free.append(table);
    }
    if (till.ticket().hasLoadedOrder() && free.isEmpty())
        co_return false;
    day.act(till);
    if (till.ticket().hasLoadedOrder() || (rng.chance(40) && !free.isEmpty())) {
        co_await till.cashier().orderContext().selectTable(rng.pick(free), std::nullopt);
    } else {
        till.cashier().orderContext().setOrderType(QStringLiteral("takeaway"));
    }
    if (!day.settle() || till.ticket().catalogStatus != CatalogStatus::ready)
        co_return true;
    for (int dishes = 1 + rng.below(2); dishes > 0; --dishes)
        tapDish(day, till, rng);
    co_return true;
}

// One more dish: on the draft, or added to the loaded order (append), or a new order for the
// same table when the loaded one takes nothing more.
QCoro::Task<bool> actTap(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting || (!ticket.hasLoadedOrder() && !ticket.hasPendingLines()))
        co_return false;
    const bool continues = ticket.isViewingExistingOrder() && !ticket.hasPendingLines();
    const OrderContinuation continuation = ticket.orderContinuation();
    if (continues
        && (continuation == OrderContinuation::blocked
            || (continuation == OrderContinuation::append
                && !till.cashier().memberAndBill().mayAddItems())))
        co_return false;
    day.act(till);
    if (continues) {
        if (continuation == OrderContinuation::append) {
            const bool prepared = co_await till.cashier().orderContinuation().prepareOrderContinuation(
                continuation);
            if (!prepared)
                co_return true;
            till.cashier().memberAndBill().enterAppendMode();
        } else {
            const bool started = co_await till.cashier().orderContinuation().startNewOrderOnSameTable();
            if (!started)
                co_return true;
        }
    }
    tapDish(day, till, rng);
    co_return true;
}

// A dish of the unsent lines taken off, or one unit less.
QCoro::Task<bool> actUntap(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const QList<TicketLine> pending = till.ticket().pendingLines();
    if (till.dialogOpen() || till.ticket().submitting || pending.isEmpty())
        co_return false;
    day.act(till);
    const TicketLine line = rng.pick(pending);
    const int before = pendingUnits(till.ticket());
    if (rng.chance(50))
        till.cashier().decrementLine(line.id);
    else
        till.cashier().removeLine(line.id);
    day.tappedUnits += pendingUnits(till.ticket()) - before;
    co_return true;
}

// Submit: the draft becomes an order, or the additions go to the loaded order.
QCoro::Task<bool> actSubmit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || !till.ticket().canSubmit())
        co_return false;
    day.act(till);
    const qint64 loaded = till.ticket().appendOrderId;
    co_await till.cashier().orderSubmission().submitOrder(day.approval(till, rng));
    if (loaded > 0)
        day.touched.insert(loaded);
    day.freshRead = true;
    co_return true;
}

// A sent line voided or reduced by one, with the manager's approval where the role needs it.
QCoro::Task<bool> actVoid(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting || !ticket.isViewingExistingOrder()
        || ticket.hasPendingLines() || loadedOrderItemsFinanciallyLocked(ticket))
        co_return false;
    const QList<TicketLine> sent = ticket.submittedLines();
    if (sent.isEmpty())
        co_return false;
    day.act(till);
    const TicketLine line = rng.pick(sent);
    OrderItemAdjustmentRequest request;
    request.action = line.quantity > 1 && rng.chance(60) ? OrderItemAdjustmentAction::reduceQuantity
                                                         : OrderItemAdjustmentAction::voidItem;
    request.quantityDelta = request.action == OrderItemAdjustmentAction::voidItem ? line.quantity : 1;
    request.reason = OrderItemAdjustmentReason::customerCancel;
    request.reasonText = QStringLiteral("Guest changed their mind");
    const qint64 orderId = ticket.appendOrderId;
    day.touched.insert(orderId);
    QString token;
    if (!till.session().permissions.contains(QLatin1String(orderItemVoidPermission))) {
        const std::optional<QString> approved = co_await day.askManager(
            till, orderItemAdjustmentApprovalPrompt(orderId, line, request, QStringLiteral("en")),
            rng.chance(85));
        if (!approved)
            co_return true;
        token = *approved;
    }
    co_await till.cashier().itemAdjustment().adjustSubmittedLine(token, line, request);
    day.freshRead = true;
    co_return true;
}

// A price benefit: an order or line discount, a gift, the promotion code or the member's coupon,
// on the draft or on the loaded order, as far as the role and the order's price allow.
QCoro::Task<bool> actBenefit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    const CashierState &ticket = till.ticket();
    if (till.dialogOpen() || ticket.submitting)
        co_return false;
    const CashierBenefitsCapabilities may = cashierBenefitsCapabilities(till.session(), ticket);
    const bool loaded = ticket.isViewingExistingOrder();
    if (!loaded && !ticket.hasDraftOnlyTicket())
        co_return false;
    QStringList kinds;
    if (may.canEditDiscount)
        kinds << "order discount" << "line discount";
    if (may.canEditGift)
        kinds << "gift";
    if (may.canEditPromotion)
        kinds << "code";
    if (!loaded && till.session().permissions.contains(QLatin1String("membership.assign")))
        kinds << "member";
    if (kinds.isEmpty())
        co_return false;
    day.act(till);
    const QString kind = rng.pick(kinds);
    const QList<TicketLine> lines = loaded ? ticket.submittedLines() : ticket.pendingLines();
    if (!lines.isEmpty())
        till.cashier().selectLine(rng.pick(lines).id);
    const qint64 amount = 100 * (1 + rng.below(6));
    const QString reason = QStringLiteral("Regular guest");
    CashierLoadedOrderBenefitsState &benefits = till.cashier().loadedOrderBenefits();
    if (loaded) {
        const qint64 orderId = ticket.appendOrderId;
        const qsizetype answeredBefore = day.answers.size();
        day.touched.insert(orderId);
        if (kind == u"order discount") {
            const bool rate = rng.chance(30);
            co_await benefits.applyLoadedOrderDiscount(rate ? 0 : amount,
                                                       rate ? QStringLiteral("percentage")
                                                            : QStringLiteral("fixed"),
                                                       rate ? 1000 : 0, reason, day.approval(till, rng));
        } else if (kind == u"line discount") {
            co_await benefits.applyLoadedOrderItemDiscount(amount, reason, day.approval(till, rng));
        } else if (kind == u"gift") {
            co_await benefits.applyLoadedOrderItemGift(reason, QStringLiteral("loyal_customer"),
                                                       day.approval(till, rng));
        } else {
            co_await benefits.validateAndApplyLoadedOrderPromotionCode(
                QString::fromLatin1(DemoBenefits::welcomeCode));
        }
        // A manager who declines stops the change before the order is read.
        day.freshRead = day.readOrderSince(answeredBefore, orderId);
        co_return true;
    }
    if (kind == u"order discount") {
        till.cashier().applyBillAdjustment(amount, QStringLiteral("fixed"), 0, reason);
    } else if (kind == u"line discount") {
        till.cashier().applySelectedLineDiscount(amount, reason);
    } else if (kind == u"gift") {
        till.cashier().applySelectedLineGift(reason, QStringLiteral("loyal_customer"));
    } else if (kind == u"code") {
        co_await till.cashier().benefits().validateAndApplyPromotionCode(
            QString::fromLatin1(DemoBenefits::welcomeCode));
    } else {
        till.cashier().memberAndBill().selectMember(
            DemoBenefits::regularMemberId, QStringLiteral("M-000501"), QStringLiteral("Lena Fischer"),
            QStringLiteral("gold"), 320, DemoBenefits::fiveOffCouponId, QStringLiteral("€5.00 off"),
            QStringLiteral("FIVE"));
    }
    co_return true;
}

void openSettleDialog(MoneyDay &day, Till &till, Rng &rng, qint64 orderId)
{
    till.settle = std::make_unique<SettlementDialogState>(
        till.scope().hold(settlementControllerProvider),
        till.scope().read(checkoutCashierOperationsProvider), orderId);
    till.settle->setLangCode(QStringLiteral("en"));
    till.settle->setRecipientPicker(noInvoice);
    till.settle->setApproval(day.approval(till, rng));
}

void openSplitDialog(MoneyDay &day, Till &till, Rng &rng, qint64 orderId)
{
    auto controller = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                        orderId);
    till.split = std::make_unique<SplitDialogState>(controller);
    till.split->setLangCode(QStringLiteral("en"));
    till.split->setRecipientPicker(noInvoice);
    till.split->setApproval(day.approval(till, rng));
}

// Settle under the ticket, as its button opens it (a split partly collected continues in the
// split dialog), or Settle on an order picked in the Orders tab.
QCoro::Task<bool> actSettle(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    const CashierState ticket = till.ticket();
    const bool fromTicket = rng.chance(70);
    qint64 orderId = 0;
    bool split = false;
    if (fromTicket) {
        const QList<TicketCommand> commands = ticketCommands(ticket, till.session(), {});
        const auto settle = std::find_if(commands.begin(), commands.end(), [](const TicketCommand &c) {
            return c.key == u"ticket-action-settlement";
        });
        if (settle == commands.end() || !settle->enabled)
            co_return false;
        orderId = ticket.shouldSettleExistingOrder() ? ticket.appendOrderId : 0;
        split = orderId > 0 && ticket.shouldPromptSplitSettlement();
    } else {
        orderId = rng.pick(day.playedOrders());
        if (!day.summary(orderId).canSettle())
            co_return false;
    }
    day.act(till);
    if (orderId > 0)
        day.touched.insert(orderId);
    if (split) {
        openSplitDialog(day, till, rng, orderId);
        co_await till.split->prepare();
    } else {
        openSettleDialog(day, till, rng, orderId);
        co_await till.settle->prepare();
        if (till.settle->controller().state().order)
            day.touched.insert(till.settle->controller().state().order->id);
    }
    co_return true;
}

// A payment in the open Settle dialog: cash (exact or with change), card or QR.
QCoro::Task<bool> actPay(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!till.settle || till.settle->view() != u"methods")
        co_return false;
    day.act(till);
    SettlementController &controller = till.settle->controller();
    const qint64 methodId = chooseMethod(rng);
    const std::optional<int> index = methodIndex(controller.state().methods, methodId);
    if (!index)
        co_return true;
    till.settle->selectMethod(*index);
    if (controller.state().selectedMethod && controller.state().selectedMethod->isCash()
        && controller.state().bill)
        controller.updateCashReceived(cashText(controller.state().bill->dueMinor(), rng));
    paymentWeather(day, rng, methodId);
    co_await till.settle->submitPayment();
    clearWeather(day);
    co_return true;
}

// Check payment (a code shown) or Refresh (a payment in doubt), in the open Settle dialog.
QCoro::Task<bool> actCheck(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!till.settle)
        co_return false;
    // The dialog's own buttons; what they start runs until the step settles.
    const QString view = till.settle->view();
    if (view == u"pending")
        till.settle->checkPayment();
    else if (view == u"reconciliation")
        till.settle->reconcile();
    else if (view == u"error")
        till.settle->retry();
    else
        co_return false;
    day.act(till);
    co_return true;
}

// Time passes for the pending payments: a check falls due, or the code runs out.
QCoro::Task<bool> actTime(MoneyDay &day, Rng &rng)
{
    if (day.clock.sleepers() == 0)
        co_return false;
    day.clock.advance(rng.chance(25) ? std::chrono::minutes(16) : std::chrono::seconds(3));
    co_return true;
}

// Staff close the open dialog (Settle, split, refund or cash) whatever it shows.
QCoro::Task<bool> actClose(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!till.dialogOpen())
        co_return false;
    day.act(till);
    if (till.settle) {
        const bool draft = till.ticket().hasDraftOnlyTicket();
        till.settle->close();
        till.settle.reset();
        day.freshRead = draft;
    } else if (till.split) {
        const bool draft = till.ticket().hasDraftOnlyTicket();
        till.split->close();
        till.split.reset();
        // A draft sent as an order here is read back into the ticket.
        day.freshRead = draft;
    } else if (till.refund) {
        till.refund->close(false);
        till.refund.reset();
    } else {
        till.cash.reset();
        till.cashMovement = -1;
    }
    co_return true;
}

// The guests and the providers: a code paid, a held card confirmed, declined or a code run out.
QCoro::Task<bool> actProvider(MoneyDay &day, Rng &rng)
{
    const int roll = rng.below(100);
    const int ended = roll < 55 ? day.checkout->confirmPendingPayments()
        : roll < 80             ? day.checkout->failPendingPayments()
                                : day.checkout->expirePendingQrPayments();
    day.acting = nullptr;
    co_return ended > 0;
}

// The next request of a route is lost or turned away: no answer, 503, 429 or a key in progress.
QCoro::Task<bool> actFault(MoneyDay &day, Rng &rng)
{
    const FaultRoute route = rng.pick(faultRoutes);
    const QByteArray method = route.method;
    const QString pattern = QString::fromLatin1(route.pattern);
    day.faults.append({method, pattern});
    day.acting = nullptr;
    // One answer, or a few in a row: a retry may meet the same fate.
    const int count = 1 + rng.below(3);
    const int kind = rng.below(4);
    day.note = QStringLiteral("%1x %2 %3 %4")
                   .arg(count)
                   .arg(QStringList{"lost", "503", "429", "409"}.at(kind),
                        QString::fromLatin1(method), pattern);
    switch (kind) {
    case 0:
        day.cloud().dropAnswers(method, pattern, count);
        break;
    case 1:
        day.cloud().refuseNext(method, pattern,
                               FakeReply::error(503, QStringLiteral("SERVICE_UNAVAILABLE"),
                                                QStringLiteral("Try again later.")),
                               count);
        break;
    case 2:
        day.cloud().refuseNext(method, pattern,
                               FakeReply::error(429, QStringLiteral("RATE_LIMITED"),
                                                QStringLiteral("Too many requests.")),
                               count);
        break;
    default:
        day.cloud().refuseNext(method, pattern,
                               FakeReply::error(409, QStringLiteral("IDEMPOTENCY_KEY_IN_PROGRESS"),
                                                QStringLiteral("The same request is in progress.")),
                               count);
        break;
    }
    co_return true;
}

// Split from the ticket or the Orders tab: equal shares or typed amounts.
QCoro::Task<bool> actSplit(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    qint64 orderId = 0;
    if (rng.chance(60)) {
        if (!till.ticket().canSplitFromTicket())
            co_return false;
        orderId = till.ticket().appendOrderId;
    } else {
        orderId = rng.pick(day.playedOrders());
        if (!day.summary(orderId).canSettle())
            co_return false;
    }
    day.act(till);
    day.touched.insert(orderId);
    openSplitDialog(day, till, rng, orderId);
    co_await till.split->prepare();
    if (till.split->view() != u"configure")
        co_return true;
    if (rng.chance(50)) {
        till.split->selectMode(int(SplitCheckoutMode::equal));
        till.split->changeGuests(rng.below(2));
    } else {
        till.split->selectMode(int(SplitCheckoutMode::amount));
        const SplitState &state = till.split->controller().state();
        const qint64 total = state.totalMinor();
        if (state.shares.size() >= 2 && total > 2) {
            const qint64 first = 1 + rng.below(int(total - 1));
            till.split->controller().setShareAmount(0, first);
            till.split->controller().setShareAmount(1, total - first);
        }
    }
    co_await till.split->submit();
    co_return true;
}

// The next share of the open split, by any method; or the acknowledgement of a paid share.
QCoro::Task<bool> actShare(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!till.split
        || (till.split->view() != u"paymentComplete" && till.split->view() != u"collecting"))
        co_return false;
    day.act(till);
    if (till.split->view() == u"paymentComplete") {
        till.split->acknowledge();
        if (!till.split->isOpen())
            till.split.reset();
        co_return true;
    }
    SplitController &controller = till.split->controller();
    const qint64 methodId = chooseMethod(rng);
    const std::optional<int> index = methodIndex(controller.state().paymentMethods, methodId);
    if (!index)
        co_return true;
    till.split->chooseMethod(*index);
    if (methodId == DemoBackoffice::cashMethodId && controller.state().currentShare())
        controller.updateCashReceived(cashText(controller.state().currentShare()->amountMinor, rng));
    paymentWeather(day, rng, methodId);
    co_await till.split->collect();
    clearWeather(day);
    co_return true;
}

// A refund of a paid order's payment, in full or in part, its answer sometimes lost.
QCoro::Task<bool> actRefund(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen())
        co_return false;
    QList<qint64> paidOrders{DemoCheckout::paidOrderId};
    for (const qint64 id : day.playedOrders()) {
        const QString status = day.order(id).value("payment_status").toString();
        if (status == u"paid" || status == u"partially_paid" || status == u"partially_refunded")
            paidOrders.append(id);
    }
    const qint64 orderId = rng.pick(paidOrders);
    if (!day.summary(orderId).canRefund())
        co_return false;
    day.act(till);
    day.touched.insert(orderId);
    till.refund = std::make_unique<RefundDialogState>(till.scope().hold(refundControllerProvider),
                                                      orderId, QStringLiteral("EUR"));
    till.refund->setLangCode(QStringLiteral("en"));
    co_await till.refund->load();
    const QList<CheckoutPaymentFact> payments = till.refund->controller().state().refundablePayments;
    if (payments.isEmpty())
        co_return true;
    const int index = rng.below(int(payments.size()));
    till.refund->selectPayment(index);
    const CheckoutPaymentFact payment = payments.at(index);
    const qint64 refundable = payment.amountMinor - payment.refundedAmountMinor;
    const qint64 amount = rng.chance(50) ? refundable : std::max<qint64>(1, refundable / 2);
    till.refund->amountField()->setText(formatCashTenderInput(amount, QStringLiteral("EUR")));
    till.refund->reasonField()->setText(QStringLiteral("Cold soup"));
    const bool lost = rng.chance(20);
    day.checkout->setDropRefundAnswers(lost);
    co_await till.refund->submit();
    day.checkout->setDropRefundAnswers(false);
    co_return true;
}

// The open refund finished: Retry for one in doubt, or the cash handed back confirmed.
QCoro::Task<bool> actRefundDone(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (!till.refund)
        co_return false;
    if (till.refund->view() == u"reconciliation")
        till.refund->retry();
    else if (till.refund->manualActionRequired())
        till.refund->confirmManualRefund();
    else
        co_return false;
    day.act(till);
    co_return true;
}

// The unpaid order waiting for its payment is cancelled from its table's orders.
QCoro::Task<bool> actCancel(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen())
        co_return false;
    const qint64 orderId = rng.chance(50) ? DemoCashier::payFirstOrderId : rng.pick(day.playedOrders());
    const QList<OpenOrderAction> offered =
        openOrderActions(QStringLiteral("en"), day.order(orderId), 0, false);
    const bool offersCancel = std::any_of(offered.begin(), offered.end(), [](const OpenOrderAction &a) {
        return a.id == u"cancel-unpaid" && a.enabled;
    });
    if (!offersCancel)
        co_return false;
    day.act(till);
    day.touched.insert(orderId);
    const std::shared_ptr<OrdersRepository> orders = till.scope().read(ordersRepositoryProvider);
    if (!orders)
        co_return true;
    try {
        co_await orders->cancelPendingPayment(orderId, QStringLiteral("customer_left_without_payment"));
    } catch (...) {
        // Refused: the order stays as it is.
    }
    co_return true;
}

// A guests' round from the table's code accepted or rejected in the Orders tab.
QCoro::Task<bool> actRound(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen())
        co_return false;
    const qint64 orderId = DemoBackoffice::orderWithAdditionId;
    QStringList waiting;
    for (const QJsonValue &batch : day.order(orderId).value("item_batches").toArray()) {
        if (batch["status"].toString() == u"submitted")
            waiting.append(batch["batch_no"].toString());
    }
    if (waiting.isEmpty())
        co_return false;
    day.act(till);
    day.touched.insert(orderId);
    const QString batch = rng.pick(waiting);
    const std::shared_ptr<OrdersRepository> orders = till.scope().read(ordersRepositoryProvider);
    if (!orders)
        co_return true;
    try {
        if (rng.chance(50))
            co_await orders->acceptItemBatch(orderId, batch);
        else
            co_await orders->rejectItemBatch(orderId, batch, QStringLiteral("Sold out"));
    } catch (...) {
        // Refused or unanswered: the round stays as the service has it.
    }
    co_return true;
}

// Lock, and the same staff member signs in again with the PIN.
QCoro::Task<bool> actLock(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || till.ticket().submitting)
        co_return false;
    day.act(till);
    PosSessionController &session = till.scope().read(posSessionControllerProvider);
    session.signOut();
    co_await session.login(QStringLiteral("en"), QString::fromLatin1(till.staffNo),
                           PosLoginMethod::pin, QString::fromLatin1(till.pin));
    const QList<PosRestaurantAccess> choices = session.state().pendingRestaurants;
    for (const PosRestaurantAccess &access : choices) {
        if (access.restaurantId == DemoRestaurant::harbourRestaurantId)
            co_await session.selectLoginRestaurant(access);
    }
    till.till->cashier = &till.scope().read(cashierControllerProvider);
    co_return true;
}

QCoro::Task<> submitMovement(MoneyDay &day, Till &till, Rng &rng)
{
    if (rng.chance(25))
        day.cloud().dropAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"), 1);
    co_await till.cash->submitMovement();
    day.cloud().stopDroppingAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"));
    if (till.cash->recorded()) {
        day.movements[till.cashMovement].confirmed = true;
        till.cash.reset();
        till.cashMovement = -1;
    }
}

// A new cash in or out, told apart by its amount; its answer sometimes lost.
QCoro::Task<bool> actCash(MoneyDay &day, Rng &rng)
{
    Till &till = day.pickTill(rng);
    if (till.dialogOpen() || !till.signedIn())
        co_return false;
    day.act(till);
    Movement movement{500 + 100 * qint64(day.movements.size()) + rng.below(50), rng.chance(50),
                      QStringLiteral("Float %1").arg(day.movements.size())};
    movement.till = day.lastTill;
    day.movements.append(movement);
    till.cash = std::make_unique<CashManagementDialogState>(till.scope());
    till.cashMovement = int(day.movements.size() - 1);
    till.cash->setCashIn(movement.cashIn);
    till.cash->amountField()->setText(formatCashTenderInput(movement.amountMinor, QStringLiteral("EUR")));
    till.cash->reasonField()->setText(movement.reason);
    co_await submitMovement(day, till, rng);
    co_return true;
}

// The same movement submitted again unchanged at the till it was pressed at, as the screen asks
// after a lost answer: in its dialog, or in a new one after it was closed.
QCoro::Task<bool> actCashAgain(MoneyDay &day, Rng &rng)
{
    if (day.movements.isEmpty() || day.movements.last().confirmed)
        co_return false;
    Till &till = day.tills[day.movements.last().till];
    if ((till.dialogOpen() && !till.cash) || !till.signedIn())
        co_return false;
    day.act(till);
    if (!till.cash) {
        const int index = int(day.movements.size() - 1);
        const Movement movement = day.movements.at(index);
        till.cash = std::make_unique<CashManagementDialogState>(till.scope());
        till.cashMovement = index;
        till.cash->setCashIn(movement.cashIn);
        till.cash->amountField()->setText(
            formatCashTenderInput(movement.amountMinor, QStringLiteral("EUR")));
        till.cash->reasonField()->setText(movement.reason);
    }
    co_await submitMovement(day, till, rng);
    co_return true;
}

struct ActionEntry {
    const char *name;
    int weight;
    QCoro::Task<bool> (*run)(MoneyDay &, Rng &);
};

const QList<ActionEntry> actions{
    {"load", 10, actLoad},       {"draft", 8, actDraft},         {"tap", 10, actTap},
    {"untap", 4, actUntap},      {"submit", 8, actSubmit},       {"void", 5, actVoid},
    {"benefit", 6, actBenefit},  {"settle", 9, actSettle},       {"pay", 10, actPay},
    {"check", 4, actCheck},      {"time", 3, actTime},           {"close", 6, actClose},
    {"provider", 6, actProvider}, {"fault", 6, actFault},        {"split", 5, actSplit},
    {"share", 8, actShare},      {"refund", 4, actRefund},       {"refund-done", 2, actRefundDone},
    {"cancel", 2, actCancel},    {"round", 3, actRound},         {"lock", 2, actLock},
    {"cash", 3, actCash},        {"cash-again", 2, actCashAgain},
};

const ActionEntry *actionNamed(const QString &name)
{
    for (const ActionEntry &entry : actions) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

const ActionEntry &weightedAction(Rng &rng)
{
    int total = 0;
    for (const ActionEntry &entry : actions)
        total += entry.weight;
    int roll = rng.below(total);
    for (const ActionEntry &entry : actions) {
        if (roll < entry.weight)
            return entry;
        roll -= entry.weight;
    }
    return actions.first();
}

} // namespace

namespace {

// ---- The end of a sequence ---------------------------------------------------------------------

bool awaitsAcceptance(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status == u"pending" || status == u"submitted";
}

// Settles what an order still owes from the first till, as staff would from the Orders tab: the
// Settle dialog in cash, and the split dialog for shares left open.
void settleFromTerminal(MoneyDay &day, qint64 orderId, Rng &rng)
{
    Till &till = day.tills[0];
    day.act(till);
    openSettleDialog(day, till, rng, orderId);
    till.settle->setApproval({});
    await(till.settle->prepare());
    SettlementController &controller = till.settle->controller();
    if (till.settle->view() == u"methods") {
        if (const std::optional<int> cash = methodIndex(controller.state().methods,
                                                        DemoBackoffice::cashMethodId)) {
            till.settle->selectMethod(*cash);
            if (controller.state().bill)
                controller.updateCashReceived(formatCashTenderInput(
                    controller.state().bill->dueMinor(), QStringLiteral("EUR")));
            await(till.settle->submitPayment());
        }
    }
    till.settle->close();
    till.settle.reset();
    (void)day.settle();
    if (day.owed(orderId) == 0)
        return;
    openSplitDialog(day, till, rng, orderId);
    await(till.split->prepare());
    for (int share = 0; share < SplitController::maxShares && till.split; ++share) {
        if (till.split->view() == u"paymentComplete") {
            till.split->acknowledge();
            continue;
        }
        if (till.split->view() != u"collecting")
            break;
        SplitController &split = till.split->controller();
        const std::optional<int> cash = methodIndex(split.state().paymentMethods,
                                                    DemoBackoffice::cashMethodId);
        if (!cash || !split.state().currentShare())
            break;
        till.split->chooseMethod(*cash);
        split.updateCashReceived(formatCashTenderInput(split.state().currentShare()->amountMinor,
                                                       QStringLiteral("EUR")));
        await(till.split->collect());
    }
    till.split->close();
    till.split.reset();
    (void)day.settle();
}

// The restaurant decides every round of the table order that the guests still wait on.
void decideWaitingRounds(MoneyDay &day, Rng &rng)
{
    const qint64 orderId = DemoBackoffice::orderWithAdditionId;
    if (!day.touched.contains(orderId))
        return;
    const std::shared_ptr<OrdersRepository> orders =
        day.tills[0].scope().read(ordersRepositoryProvider);
    for (const QJsonValue &batch : day.order(orderId).value("item_batches").toArray()) {
        if (batch["status"].toString() != u"submitted")
            continue;
        const QString batchNo = batch["batch_no"].toString();
        if (rng.chance(50))
            await(orders->acceptItemBatch(orderId, batchNo));
        else
            await(orders->rejectItemBatch(orderId, batchNo, QStringLiteral("Sold out")));
    }
}

// Every lost or held thing let through, every pending payment ended, every dialog finished; then
// each order the sequence worked on is settled from the terminal. After that every order owes
// nothing and has collected exactly what it costs, unless part went back as a refund.
std::optional<Broken> finishDay(MoneyDay &day, quint64 seed)
{
    // The tickets were read before the day's end moves money and decides rounds; nothing here
    // reads them again, so their Due is judged only through what Settle then collects.
    day.freshRead = false;
    for (const auto &[method, pattern] : std::as_const(day.faults)) {
        day.cloud().stopDroppingAnswers(method, pattern);
        day.cloud().stopRefusing(method, pattern);
    }
    clearWeather(day);
    day.checkout->setDropRefundAnswers(false);
    Rng rng(seed ^ 0xe7dda7);
    if (rng.chance(60))
        day.checkout->confirmPendingPayments();
    else
        day.checkout->failPendingPayments();
    for (Till &till : day.tills) {
        day.act(till);
        if (till.settle) {
            if (till.settle->view() == u"reconciliation")
                await(till.settle->controller().reconcile());
            else if (till.settle->view() == u"pending")
                await(till.settle->controller().checkPendingPayment());
            if (auto broken = checkPaidMeansPaid(day))
                return broken;
            till.settle->close();
            till.settle.reset();
        }
        if (till.split) {
            till.split->close();
            till.split.reset();
        }
        if (till.refund) {
            if (till.refund->controller().state().phase == RefundPhase::reconciliationRequired)
                await(till.refund->controller().reconcile());
            if (till.refund->manualActionRequired())
                await(till.refund->controller().completeManualRefund());
            till.refund->close(true);
            till.refund.reset();
        }
        if (till.cash) {
            if (!till.cash->recorded())
                await(till.cash->submitMovement());
            till.cash.reset();
        }
        if (!day.settle())
            return Broken{QStringLiteral("an action hung"), QStringLiteral("finishing the dialogs")};
    }
    day.clock.advance(std::chrono::hours(2));
    if (!day.settle())
        return Broken{QStringLiteral("an action hung"), QStringLiteral("ending the waits")};
    day.acting = nullptr;
    if (auto broken = checkStep(day))
        return broken;

    QList<qint64> played = day.dining->createdOrderIds();
    for (const qint64 id : std::as_const(day.touched)) {
        for (const qint64 member : day.groupOf(id)) {
            if (!played.contains(member))
                played.append(member);
        }
    }
    std::sort(played.begin(), played.end());
    decideWaitingRounds(day, rng);
    for (int round = 0; round < 3; ++round) {
        for (const qint64 id : std::as_const(played)) {
            const QJsonObject record = day.order(id);
            if (day.owed(id) > 0 && !closes(record.value("status").toString())
                && !awaitsAcceptance(record))
                settleFromTerminal(day, id, rng);
            if (auto broken = checkStep(day))
                return broken;
        }
    }
    QSet<qint64> judged;
    for (const qint64 id : std::as_const(played)) {
        const QList<qint64> group = day.groupOf(id);
        if (judged.contains(id) || awaitsAcceptance(day.order(id)))
            continue;
        for (const qint64 member : group)
            judged.insert(member);
        if (day.owed(id) > 0)
            return Broken{QStringLiteral("still owed after settling"), describeGroup(day, group),
                          groupLabels(day, group)};
        if (day.refunded(group) == 0 && day.paid(group) != day.cost(group))
            return Broken{QStringLiteral("collected other than the cost"),
                          describeGroup(day, group), groupLabels(day, group)};
    }
    return std::nullopt;
}

// What the tills show, for a trace of the steps.
QString describeTills(MoneyDay &day)
{
    QStringList parts;
    for (Till &till : day.tills) {
        const CashierState &ticket = till.ticket();
        QString text = QStringLiteral("%1[%2 %3 lines %4/%5 due %6")
                           .arg(till.name, ticket.hasLoadedOrder() ? ticket.appendOrderLabel
                                                                   : QStringLiteral("draft"))
                           .arg(ticket.lines.size())
                           .arg(ticket.pendingLines().size())
                           .arg(ticket.loadedOrderPaymentStatus, money(ticket.dueMinor()));
        if (till.settle)
            text += QStringLiteral(" settle:") + till.settle->view();
        if (till.split)
            text += QStringLiteral(" split:") + till.split->view();
        if (till.refund)
            text += QStringLiteral(" refund:") + till.refund->view();
        if (till.cash)
            text += QStringLiteral(" cash \"%1\"").arg(till.cash->errorText().left(40));
        if (!ticket.submitError.isEmpty())
            text += QStringLiteral(" \"") + ticket.submitError.left(40) + QLatin1Char('"');
        parts.append(text + QLatin1Char(']'));
    }
    return parts.join(QLatin1Char(' '));
}

// ---- Running, replaying and shortening sequences ---------------------------------------------

struct Outcome {
    QList<Step> steps; // the steps that did something
    std::optional<Broken> broken;
    int brokenAt = -1; // the step, or steps.size() for the end of the day
};

// Runs `replay` on a fresh day, then chooses more steps from `seed` until `moreSteps` more did
// something; checks after every step and finishes the day.
Outcome runSequence(quint64 seed, const QList<Step> &replay, int moreSteps)
{
    Outcome outcome;
    const bool tracing = envNumber("MONEY_MODEL_TRACE", 0) > 0;
    QElapsedTimer clock;
    clock.start();
    MoneyDay day(seed);
    if (tracing)
        qInfo().noquote() << QStringLiteral("seed %1: a new day in %2 ms").arg(seed).arg(clock.restart());
    const auto runStep = [&](const ActionEntry &entry, quint64 stepSeed) -> std::optional<bool> {
        day.acting = nullptr;
        day.freshRead = false;
        Rng rng(stepSeed);
        outcome.steps.append({QLatin1String(entry.name), stepSeed});
        bool acted = false;
        // A step that found nothing to do changed nothing: it is not kept.
        try {
            acted = await(entry.run(day, rng));
        } catch (const std::exception &error) {
            outcome.broken = Broken{QStringLiteral("an action hung"),
                                    QStringLiteral("%1: %2").arg(QLatin1String(entry.name),
                                                                 QLatin1String(error.what()))};
        }
        if (!outcome.broken && !day.settle())
            outcome.broken = Broken{QStringLiteral("an action hung"),
                                    QStringLiteral("%1 left work running").arg(QLatin1String(entry.name))};
        if (!outcome.broken && acted)
            outcome.broken = checkStep(day);
        if (tracing && !day.note.isEmpty())
            qInfo().noquote() << QStringLiteral("     ") + day.note;
        day.note.clear();
        if (tracing)
            qInfo().noquote() << QStringLiteral("  %1 %2%3 (%4 ms) %5")
                                     .arg(outcome.steps.size())
                                     .arg(QLatin1String(entry.name), acted ? QString() : QStringLiteral(" -"))
                                     .arg(clock.restart())
                                     .arg(acted ? describeTills(day) : QString());
        if (outcome.broken) {
            outcome.brokenAt = int(outcome.steps.size() - 1);
            return std::nullopt;
        }
        if (!acted)
            outcome.steps.removeLast();
        return acted;
    };
    for (const Step &step : replay) {
        const ActionEntry *entry = actionNamed(step.action);
        if (entry && !runStep(*entry, step.seed))
            return outcome;
    }
    Rng choices(seed);
    for (int acted = 0, tries = 0; acted < moreSteps && tries < moreSteps * 40; ++tries) {
        const ActionEntry &entry = weightedAction(choices);
        const std::optional<bool> did = runStep(entry, choices.next());
        if (!did)
            return outcome;
        acted += *did ? 1 : 0;
    }
    outcome.broken = finishDay(day, seed);
    if (tracing)
        qInfo().noquote() << QStringLiteral("  the end of the day (%1 ms)").arg(clock.restart());
    if (outcome.broken)
        outcome.brokenAt = int(outcome.steps.size());
    return outcome;
}

// Drops steps while the sequence still breaks the same rule on the same orders: what is left
// shows the fault.
QList<Step> shorten(quint64 seed, QList<Step> steps, const Broken &broken)
{
    const auto stillBreaks = [&](const QList<Step> &candidate) {
        const Outcome outcome = runSequence(seed, candidate, 0);
        return outcome.broken && outcome.broken->invariant == broken.invariant
            && outcome.broken->subject == broken.subject;
    };
    for (qsizetype chunk = std::max<qsizetype>(1, steps.size() / 2); chunk >= 1;) {
        bool dropped = false;
        for (qsizetype start = 0; start < steps.size();) {
            QList<Step> candidate = steps;
            candidate.remove(start, std::min(chunk, steps.size() - start));
            if (stillBreaks(candidate)) {
                steps = candidate;
                dropped = true;
            } else {
                start += chunk;
            }
        }
        if (!dropped)
            chunk /= 2;
    }
    return steps;
}

QString report(quint64 seed, const Outcome &outcome, const QList<Step> &shortened)
{
    const QString where = outcome.brokenAt < outcome.steps.size()
        ? QStringLiteral("step %1 (%2)").arg(outcome.brokenAt + 1).arg(outcome.steps.at(outcome.brokenAt).action)
        : QStringLiteral("the end of the day");
    return QStringLiteral("money model: seed %1 broke \"%2\" at %3: %4\n"
                          "    QTest::newRow(\"%2, seed %1\") << quint64(%1) << QString(\"%5\");")
        .arg(seed)
        .arg(outcome.broken->invariant, where, outcome.broken->detail, sequenceText(shortened));
}

} // namespace

class TestMoneyModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Sequences the model once found a fault with, replayed as they were.
    void fixedSequences_data();
    void fixedSequences();
    // Fresh sequences from fixed seeds; MONEY_MODEL_SEEDS, MONEY_MODEL_STEPS and
    // MONEY_MODEL_FIRST_SEED run others.
    void randomSequences();
};

void TestMoneyModel::fixedSequences_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<QString>("steps");
    // MONEY_MODEL_REPLAY="<seed> <steps>" replays one printed sequence (with MONEY_MODEL_TRACE=1,
    // step by step).
    const QString replay = qEnvironmentVariable("MONEY_MODEL_REPLAY").trimmed();
    if (!replay.isEmpty()) {
        QTest::newRow("replayed") << replay.section(QLatin1Char(' '), 0, 0).toULongLong()
                                  << replay.section(QLatin1Char(' '), 1);
        return;
    }
    // Sent as an addition, not read back, then sent again as an order of its own.
    QTest::newRow("additions whose read failed, seed 322")
        << quint64(322)
        << QString("draft:13996140531667251810 settle:12876747076421129820 "
                   "load:14110133972815830267 close:7902596566039437439 "
                   "settle:10480863231112229230 close:14709663379103688901 "
                   "cash:17321228059498022770 tap:5132613815239337879 fault:4713035514771479661 "
                   "submit:6010839726679717229 submit:28127360244282450");
    // Paid in full at one till, then shown at the other with its price still due.
    QTest::newRow("a paid order's due, seed 319")
        << quint64(319)
        << QString("split:1841877251383992337 settle:21525625802234927 "
                   "close:14800659522434727369 pay:79119894291198878 close:7946164569081065003 "
                   "load:9270693379436516714");
    // Loaded with the guests' rounds still waiting: the ticket and the bill leave them out alike.
    QTest::newRow("a waiting round's due, seed 1")
        << quint64(1)
        << QString("load:17080745811590869470");
    // The split's bill unread: a second bill of the order is refused, not made in full again.
    QTest::newRow("an unread bill billed again, seed 1087")
        << quint64(1087)
        << QString("load:12125700358044120850 fault:2914117550420836879 "
                   "settle:5082129363283540690 close:10491870534108158021");
    // Settle while the party's split bill is open makes no second bill of the same orders.
    QTest::newRow("a party billed twice, seed 2036")
        << quint64(2036)
        << QString("lock:7470574585356640512 refund:5997304605053841172 draft:4428070630123728543 "
                   "submit:8233063120570801167 split:9858373091741004453 "
                   "fault:12381705131198702010 close:7980203731413838217 "
                   "draft:3967465335980476743 submit:16800311686289883216 "
                   "load:16855680060868187665 settle:11112522612957465687 "
                   "close:5623814974520856044 load:16158089254320785140");
    // A split after Settle bills the party once: no share is taken on a second bill.
    QTest::newRow("a party held beyond cost, seed 1221")
        << quint64(1221)
        << QString("draft:12284970114414279035 submit:586068612546686575 load:7963335414569495754 "
                   "settle:14594848500650725577 cancel:5883607918282437698 "
                   "fault:8204382409456644092 split:16314366660504779412 "
                   "share:14464605575344689608");
    // A round rejected after the order was paid: it was never charged.
    QTest::newRow("a rejected round kept, seed 1303")
        << quint64(1303)
        << QString("round:10038063434119976416 settle:12552062712105728473 "
                   "pay:5267148967744473467 close:11084457545489305749 round:11217148739417372888");
    // The noodles voided with their discount: the order costs the set alone.
    QTest::newRow("a voided dish's discount, seed 1281")
        << quint64(1281)
        << QString("load:17281432952586158551 void:10954502640373566216 load:10287442055795437001");
    // A discount, or a dish added, while the guests' rounds wait: the rounds stay on the order.
    QTest::newRow("a waiting round after a discount, seed 3001")
        << quint64(3001) << QString("load:17712503022470118320 benefit:759479441290186292");
    QTest::newRow("a waiting round after an addition, seed 3052")
        << quint64(3052)
        << QString("load:9742679325115413781 tap:9434505183495413066 submit:1266325825887934988");
    // A code's ten percent while the guests' rounds wait: taken off what the order charges now.
    QTest::newRow("a rate beside a waiting round, seed 11087")
        << quint64(11087) << QString("load:15630261654631431653 benefit:12580089829119919428");
    // A set with a priced part gifted once its round was accepted: the whole line is free.
    QTest::newRow("a set gifted whole, seed 4029")
        << quint64(4029)
        << QString("round:18009188416706404032 load:4049823660175738377 "
                   "benefit:11498628044018317641");
    // A draft whose create lost every answer, then a dish tapped: one order, the dish refused
    // until the create is known. (Chosen, not found: a search over the sub-seeds of these five
    // actions, so that the model fails when the draft forgets its unconfirmed create.)
    QTest::newRow("a draft in doubt, seed 778")
        << quint64(778)
        << QString("draft:7024741655398005537 fault:464897495181823272 "
                   "submit:5203352949413907616 tap:7775307933699365073 "
                   "submit:6305883778920719927");
    // An addition whose answers were lost, then another dish: the order gets the first once.
    QTest::newRow("an addition in doubt, seed 28943")
        << quint64(28943)
        << QString("load:5434576039214491794 fault:16733688666729361495 tap:5731277375631912097 "
                   "submit:7690523295015150350 tap:15162677975570373653 "
                   "submit:12331181110658179208");
    // A split's bill had collected when a round was accepted: the ticket owes both.
    QTest::newRow("a round accepted beside an open bill, seed 9018")
        << quint64(9018)
        << QString("refund:3480168607956970378 split:5481086338746905727 "
                   "share:3104065713855803698 close:5025725366716912530 "
                   "round:11654766830282490977 load:3437755803057951983");
}

void TestMoneyModel::fixedSequences()
{
    QFETCH(quint64, seed);
    QFETCH(QString, steps);
    const Outcome outcome = runSequence(seed, parseSequence(steps), 0);
    if (outcome.broken)
        QFAIL(qPrintable(report(seed, outcome, outcome.steps)));
}

void TestMoneyModel::randomSequences()
{
    QList<quint64> seeds;
    const quint64 first = quint64(envNumber("MONEY_MODEL_FIRST_SEED", 1));
    for (qint64 i = 0; i < envNumber("MONEY_MODEL_SEEDS", 24); ++i)
        seeds.append(first + quint64(i));
    const int length = int(envNumber("MONEY_MODEL_STEPS", 20));
    QStringList failures;
    for (const quint64 seed : std::as_const(seeds)) {
        const Outcome outcome = runSequence(seed, {}, length);
        if (!outcome.broken)
            continue;
        const QList<Step> upTo = outcome.steps.mid(0, outcome.brokenAt + 1);
        const QList<Step> shortened = shorten(seed, upTo, *outcome.broken);
        failures.append(report(seed, outcome, shortened));
        qWarning().noquote() << failures.last();
    }
    if (!failures.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 of %2 sequences broke a money rule:\n%3")
                             .arg(failures.size())
                             .arg(seeds.size())
                             .arg(failures.join(QLatin1Char('\n')))));
}

QTEST_MAIN(TestMoneyModel)
#include "tst_money_model.moc"
