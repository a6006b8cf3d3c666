#pragma once

// The money model's day: two tills of the demo restaurant, the clock the settlements see, and
// what the model keeps to judge the demo's records by. Included once, by tst_money_model.cpp.

#include "checkout/demo_till.h"
#include "checkout/money_model_claims.h"
#include "checkout/money_model_keys.h"
#include "support/patience.h"
#include "support/stepped_clock.h"

#include "cashier/cashier_order_rig.h"
#include "core/json_readers.h"
#include "core/pos_spawned_tasks.h"
#include "demo/demo_benefits.h"
#include "demo/demo_catalog.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/data/manager_approval_service.h"
#include "features/cashier/domain/cashier_benefit_input.h"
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
#include "features/realtime/application/pos_realtime_cashier.h"
#include "features/shell/presentation/pos_shell_frame.h"
#include "features/shifts/domain/shift_state.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/x_report_dialog.h"
#include "shared/data/api/pos_api_exception.h"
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
    // Who works here at the start and end of the day; a waiter may stand in between.
    QByteArray regularStaffNo;
    QByteArray regularPin;
    int menuSeen = 0; // the menu change this till last read its menu after
    std::unique_ptr<DemoTill> till;
    std::unique_ptr<SettlementDialogState> settle;
    std::unique_ptr<SplitDialogState> split;
    std::unique_ptr<RefundDialogState> refund;
    std::unique_ptr<CashManagementDialogState> cash;
    int cashMovement = -1; // the movement the cash dialog holds
    qint64 refundOrderId = 0; // the order the refund dialog was opened on
    bool refundFillKept = false; // the amount sent is the one the refund dialog offered
    // What the till said before the step: what it said then was judged then.
    std::optional<LastOrderPayment> paymentShownBefore;
    QString lastOrderBefore;
    bool settleDoneBefore = false;
    bool splitDoneBefore = false;
    // What the open dialog claimed before the step, and where its own money writes begin.
    bool settleSucceededBefore = false;
    bool shareCollectedBefore = false;
    bool refundDoneBefore = false;
    int dialogMark = 0;
    QString dialogName; // "A settle #3", for the traces
    qint64 shownPaidBefore = 0;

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

// A cash dialog that said its movement was recorded, judged at the end of the step.
struct CashClaim {
    qint64 terminalId = 0;
    int mark = 0; // the till's money writes before the movement was first pressed
    qint64 amountMinor = 0;
    bool cashIn = true;
    QString claimant;
};

// A cash movement staff pressed: its amount tells it apart in the drawer's record.
struct Movement {
    qint64 amountMinor = 0;
    bool cashIn = true;
    QString reason;
    bool confirmed = false; // the screen said it was recorded, or its till restarted since
    int till = 0; // where it was pressed
    int mark = 0; // the till's money writes before it was first pressed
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
    // An order found paid by its read completes without a bill of this dialog's.
    return state.phase == SettlementPhase::succeeded && state.owedMinor == 0
        && (!state.bill || state.bill->dueMinor() == 0) && state.order
        && state.ordersStillOwed.isEmpty();
}

// The till's split says every share is paid and the order owes nothing.
bool splitSaysDone(const Till &till)
{
    if (!till.split)
        return false;
    const SplitState &state = till.split->controller().state();
    return state.allPaidAfterLast && state.orderOwedMinor == 0 && state.order
        && state.ordersStillOwed.isEmpty();
}

// The till's Settle says a payment was taken (or that the order is paid), whatever it still
// says is owed.
bool settleSucceeded(const Till &till)
{
    return till.settle && till.settle->controller().state().phase == SettlementPhase::succeeded;
}

// The till's split says the share it collected is paid.
bool shareCollected(const Till &till)
{
    return till.split && till.split->controller().state().phase == SplitPhase::paymentComplete;
}

// The till's refund says the money went back, or is on its way back by hand.
bool refundDone(const Till &till)
{
    return till.refund && till.refund->controller().state().phase == RefundPhase::succeeded;
}

// ---- The day --------------------------------------------------------------------------------

// The drawer's cash by the demo's records: payments taken in cash, cash refunds completed, cash
// in and out.
struct DrawerFigures {
    qint64 takenMinor = 0;
    qint64 handedBackMinor = 0;
    qint64 inMinor = 0;
    qint64 outMinor = 0;
};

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
    // The back office's menu changes so far, and what each order item cost when first seen.
    int menuChanges = 0;
    QHash<qint64, qint64> itemPrices;
    QString menuPriceShown; // a dish tapped after its till read the changed menu, wrongly priced
    QList<std::pair<QByteArray, QString>> faults;
    qsizetype jobsBefore = 0;
    qsizetype drawerEventsBefore = 0;
    // The till that acted in this step, and whether it read the loaded order last.
    Till *acting = nullptr;
    bool freshRead = false;
    QString note; // what the step did, for a trace
    FakeCloud &cloud() { return tills[0].till->device.cloud; }
    // Staff mostly go on at the till they used last; now and then the other one acts.
    Till &pickTill(Rng &rng) { return tills[rng.chance(80) ? lastTill : 1 - lastTill]; }
    // The same choice, but an action with nothing to do there acts at the other till; null
    // when neither can.
    Till *pickTillWhere(Rng &rng, const std::function<bool(Till &)> &can)
    {
        Till &first = pickTill(rng);
        Till &other = &first == &tills[0] ? tills[1] : tills[0];
        return can(first) ? &first : can(other) ? &other : nullptr;
    }
    int lastTill = 0;
    // A dialog opens at the till: it claims only the money writes it sends from now on.
    void opened(Till &till, const char *what)
    {
        till.dialogMark = ledger.mark(till.session().terminalId);
        till.dialogName = QStringLiteral("%1's %2 #%3").arg(till.name, QLatin1String(what))
                              .arg(++dialogsOpened);
    }
    void act(Till &till)
    {
        acting = &till;
        lastTill = &till == &tills[0] ? 0 : 1;
    }
    void beginStep();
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
    bool quiet();
    // Waits until `done`; false once the day made no progress for a long while.
    bool waitFor(const std::function<bool()> &done);
    // Answers the service gave but holds back until a later step lets them through.
    QList<std::pair<QByteArray, QString>> held;
    int heldAnswers();
    qsizetype requestsSeen = 0;
    qint64 settleRefused = 0; // an order that owes, whose Settle found nothing to bill
    int actionsRunning = 0;
    int step = 0; // moves at each step, and when the day's end begins
    // Voids that reached the service, and one a manager approved that never went.
    int adjustmentsSent = 0;
    QString
        approvedVoidDropped; // actions started and not ended, those waiting for late answers too
    // The next write to an order leaves its next read showing the record as it was before.
    bool staleArmed = false;
    QHash<QString, FakeReply> lastReads; // the last answer of each order's read
    QHash<QString, FakeReply> staleReads; // served once, instead of the order's read
    // The terminal whose write made each stale read old: a service reads its own writes back to
    // the terminal it answered, so only the other terminal may be served the older record.
    QHash<QString, QByteArray> staleWriter;
    bool servedStale = false; // in this step
    void armStaleReads(const RecordedRequest &request, int status);
    // Dishes of the terminals' that staff reduced: taken off, not lost.
    int reducedUnits = 0;
    // Discounts and codes written since the last check: each order as the write found it and
    // as it left it.
    QList<std::pair<QJsonObject, QJsonObject>> rateWrites;
    QHash<QString, QJsonObject> beforeRate;
    void noteRateBefore(const RecordedRequest &request);
    // A new payment of a bill as a whole asks what the bill owes as it arrives.
    void noteAskedAmount(const RecordedRequest &request);
    // When each order last changed at the service, and when each terminal last read it, in
    // answers: a read older than the order's last change shows what was true then.
    QHash<qint64, qsizetype> orderChangedAt;
    QHash<QString, qsizetype> orderReadAt; // "terminal order"
    QHash<QString, qsizetype> billReadAt;  // "terminal bill"
    void noteOrderTouched(const RecordedRequest &request, int status);
    bool readSinceLastChange(qint64 terminalId, qint64 orderId) const
    {
        return orderReadAt.value(QStringLiteral("%1 %2").arg(terminalId).arg(orderId), -1)
            >= orderChangedAt.value(orderId, -1);
    }
    void noteRate(const RecordedRequest &request, int status);
    void noteReduction(const RecordedRequest &request, int status);
    // The reads turned away once the next payment succeeded (1 the order's, 2 its table's
    // orders), with 429 rather than 503, and the payments that had succeeded before; whether
    // such a read failed in this step.
    int readsRefusedAfterPayment = 0;
    bool readsRateLimited = false;
    int paymentsBeforeRefusedReads = 0;
    bool completionUnread = false;
    bool refusedReadsWrapped = false;
    CashierBenefitApprovalCallback approval(Till &till, Rng &rng);
    QCoro::Task<std::optional<QString>> askManager(Till &till, ManagerApprovalPrompt prompt,
                                                    bool grant);

    // The demo's records.
    QJsonObject order(qint64 id) const { return backoffice->order(id); }
    // Orders that share a bill, for the traces.
    QList<qint64> groupOf(qint64 orderId) const;
    // Money per order, from the order's own record (what each payment gave it) and its refunds.
    qint64 costOf(qint64 orderId) const;
    qint64 collectedOf(qint64 orderId) const;
    qint64 refundedOf(qint64 orderId) const;
    qint64 owedOf(qint64 orderId) const
    {
        return std::max<qint64>(0, costOf(orderId) - collectedOf(orderId));
    }
    bool sharedPayment(const DemoCheckout::SettlementPayment &payment) const;
    QList<qint64> billOrders(qint64 billId) const;
    // The refunds the demo made since the last call were asked for by `orderId`'s dialog.
    void attributeRefunds(qint64 orderId);
    // The refunds each open refund dialog sent so far, by key, for the order it is open on: a
    // refund the service makes later (a retry that was not awaited, an answer lost) is that
    // order's, whichever till's step finds it made.
    void noteRefundKeys();
    QHash<qint64, qint64> refundOrder; // refund id to the order whose dialog asked for it
    QHash<QByteArray, qint64> refundKeyOrder;
    QSet<qint64> seededRefunds;
    // The dishes on orders that the terminals sent (not the seeded ones, nor the guests').
    int sentUnits() const;
    QSet<qint64> foreignItems; // items not sent by a terminal of the day
    // The drawer: what the X report expected once the day began, less its cash so far, and
    // what a till's X report last showed, until the checks judge it.
    qint64 drawerAtStart = 0;
    std::optional<QString> xReportShown;
    qint64 orderIdOfLabel(const QString &label) const;
    // The order as the Orders tab lists it, which decides the actions it offers.
    OrderSummary summary(qint64 id) const
    {
        return OrderSummary::fromMap(order(id), QStringLiteral("EUR"));
    }
    QList<qint64> playedOrders() const;
    KeysInDoubt keys; // money writes a till sent with their outcome unknown there
    ClaimLedger ledger; // money writes each till sent, for what its dialogs claim
    // Who claimed each record the service holds (a payment, a refund, a drawer event), by id.
    QHash<QString, QString> claimedBy;
    QList<CashClaim> cashClaims;
    int dialogsOpened = 0;
    // Guests' orders placed during the day, and the shifts the manager closed in it.
    QList<qint64> guestOrders;
    int shiftsClosed = 0;
    // What went wrong closing a shift in the day: the rule and how.
    std::pair<QString, QString> shiftTrouble;
    // Dishes whose send was in doubt when their till let its ticket go (a restart, a new staff
    // member): on an order or gone.
    int droppedInDoubt = 0;
    // The till whose code a check asked after in this step, and whether time for the waits'
    // own checks passed in it.
    Till *checkedCode = nullptr;
    bool codesAged = false;
    // New payments that asked other than what their bill owed when they were sent.
    QStringList askedOtherThanDue;
    // Where the answers of this step and of the one before it begin.
    qsizetype answersAtStep = 0;
    qsizetype answersBeforeLastStep = 0;
};

void MoneyDay::armStaleReads(const RecordedRequest &request, int status)
{
    if (!staleArmed || request.method == "GET" || status < 200 || status >= 300)
        return;
    QList<qint64> orderIds;
    if (request.path.startsWith(u"/v2/pos/orders/"))
        orderIds.append(request.path.section(QLatin1Char('/'), 4, 4).toLongLong());
    // A payment names its bill in its allocation.
    for (const QJsonValue &allocation : request.json().value("allocations").toArray()) {
        if (allocation["target_type"].toString() == u"settlement_bill")
            orderIds += billOrders(allocation["target_id"].toInteger());
    }
    for (const qint64 id : std::as_const(orderIds)) {
        const QString path = QStringLiteral("/v2/pos/orders/%1").arg(id);
        if (lastReads.contains(path)) {
            staleReads.insert(path, lastReads.value(path));
            staleWriter.insert(path, request.header("X-Terminal-Id"));
            staleArmed = false;
        }
    }
}

void MoneyDay::beginStep()
{
    ++step;
    checkedCode = nullptr;
    codesAged = false;
    answersBeforeLastStep = answersAtStep;
    answersAtStep = answers.size();
    servedStale = false;
    completionUnread = false;
    noteRefundKeys();
    for (Till &till : tills) {
        till.paymentShownBefore = till.ticket().lastOrderPayment;
        till.lastOrderBefore = till.ticket().lastOrderNo;
        till.settleDoneBefore = settleSaysDone(till);
        till.splitDoneBefore = splitSaysDone(till);
        till.shownPaidBefore = ticketShowsPaid(till);
        till.settleSucceededBefore = settleSucceeded(till);
        till.shareCollectedBefore = shareCollected(till);
        till.refundDoneBefore = refundDone(till);
    }
}

void MoneyDay::noteReduction(const RecordedRequest &request, int status)
{
    if (request.method != "POST" || status < 200 || status >= 300
        || !FakeCloud::matches(QStringLiteral("/v2/pos/orders/*/item-adjustments"), request.path))
        return;
    for (const QJsonValue &value : request.json().value("items").toArray()) {
        const QJsonObject change = value.toObject();
        const qint64 itemId = change.value("order_item_id").toVariant().toLongLong();
        if (change.value("action_type").toString() != u"void_item"
            && !foreignItems.contains(itemId))
            reducedUnits += int(change.value("quantity_delta").toVariant().toLongLong());
    }
}

bool writesARate(const RecordedRequest &request)
{
    return (request.method == "POST"
            && FakeCloud::matches(QStringLiteral("/v2/pos/orders/*/discounts"), request.path))
        || (request.method == "PUT"
            && FakeCloud::matches(QStringLiteral("/v2/pos/orders/*/promotion-code"),
                                  request.path));
}

void MoneyDay::noteRateBefore(const RecordedRequest &request)
{
    if (writesARate(request))
        beforeRate.insert(request.path,
                          order(request.path.section(QLatin1Char('/'), 4, 4).toLongLong()));
}

void MoneyDay::noteOrderTouched(const RecordedRequest &request, int status)
{
    if (status < 200 || status >= 300)
        return;
    QList<qint64> orders;
    if (request.path.startsWith(u"/v2/pos/orders/"))
        orders.append(request.path.section(QLatin1Char('/'), 4, 4).toLongLong());
    if (request.path.startsWith(u"/v2/pos/settlement-bills/")) {
        const qint64 billId = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
        if (request.method == "GET")
            billReadAt.insert(QStringLiteral("%1 %2")
                                  .arg(QString::fromLatin1(request.header("X-Terminal-Id")))
                                  .arg(billId),
                              answers.size());
        else
            orders += billOrders(billId);
    }
    for (const QJsonValue &allocation : request.json().value("allocations").toArray())
        orders += billOrders(allocation["target_id"].toInteger());
    for (const qint64 id : std::as_const(orders)) {
        if (id <= 0)
            continue;
        if (request.method == "GET"
            && request.path == QStringLiteral("/v2/pos/orders/%1").arg(id))
            orderReadAt.insert(QStringLiteral("%1 %2")
                                   .arg(QString::fromLatin1(request.header("X-Terminal-Id")))
                                   .arg(id),
                               answers.size());
        else if (request.method != "GET")
            orderChangedAt.insert(id, answers.size());
    }
}

void MoneyDay::noteAskedAmount(const RecordedRequest &request)
{
    if (request.method != "POST" || request.path != u"/v2/pos/payment-transactions"
        || ledger.sentBefore(request.header("X-Terminal-Id"), request.header("Idempotency-Key")))
        return;
    const QJsonObject body = request.json();
    const QJsonObject allocation = body.value("allocations").toArray().first().toObject();
    const qint64 billId = allocation.value("target_id").toInteger();
    for (const DemoCheckout::Bill &bill : checkout->bills()) {
        if (bill.id != billId || bill.status != u"open" || bill.splitMode != u"none"
            || bill.parentBillId > 0 || bill.items || allocation.contains("settlement_bill_payer_id"))
            continue;
        const qint64 due = bill.totalMinor - bill.paidMinor - checkout->pendingOn(bill);
        const qint64 asked = body.value("amount_minor").toInteger();
        // A till whose last read of the bill was answered before the bill's orders changed
        // could not know: the service takes the payment as a part of the bill.
        const QString terminal = QString::fromLatin1(request.header("X-Terminal-Id"));
        const qsizetype read = billReadAt.value(QStringLiteral("%1 %2").arg(terminal).arg(billId),
                                                -1);
        qsizetype changed = -1;
        for (const qint64 orderId : billOrders(billId))
            changed = std::max(changed, orderChangedAt.value(orderId, -1));
        if (read >= 0 && read < changed)
            continue;
        if (asked != due)
            askedOtherThanDue.append(QStringLiteral("terminal %1 asks %2 of %3, which owes %4")
                                         .arg(QString::fromLatin1(request.header("X-Terminal-Id")))
                                         .arg(asked)
                                         .arg(bill.billNo)
                                         .arg(due));
    }
}

void MoneyDay::noteRate(const RecordedRequest &request, int status)
{
    if (!writesARate(request))
        return;
    const QJsonObject before = beforeRate.take(request.path);
    if (status >= 200 && status < 300 && !before.isEmpty())
        rateWrites.append({before, order(before.value("id").toInteger())});
}

DrawerFigures drawerFigures(const MoneyDay &day);
qint64 expectedCashOf(const QJsonObject &report);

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
        tills[i].regularStaffNo = tills[i].staffNo;
        tills[i].regularPin = tills[i].pin;
    }
    tills[0].till = std::make_unique<DemoTill>(tills[0].staffNo.constData(),
                                               tills[0].pin.constData(), narrow, overrides);
    tills[1].till = std::make_unique<DemoTill>(*tills[0].till, tills[1].staffNo.constData(),
                                               tills[1].pin.constData(), overrides);
    restaurant = tills[0].till->restaurant;
    checkout = restaurant->findChild<DemoCheckout *>();
    backoffice = restaurant->findChild<DemoBackoffice *>();
    dining = restaurant->findChild<DemoCashier *>();
    keys.watch(restaurant, checkout, cloud());
    ledger.watch(restaurant, cloud());
    checkout->setQrGuestDelayMs(-1);
    for (Till &till : tills)
        till.cashier().benefits().setPreviewDelay(std::chrono::milliseconds(0));
    QObject::connect(restaurant, &DemoRestaurant::answered, restaurant,
                     [this](const RecordedRequest &request, int status) {
                         const DemoRestaurant::Caller who = restaurant->caller(request);
                         answers.append({request.method, request.path, request.json(),
                                         who.staff ? who.staff->staffNo : QString(), status});
                         armStaleReads(request, status);
                         noteReduction(request, status);
                         noteRate(request, status);
                         noteOrderTouched(request, status);
                     });
    QObject::connect(&cloud(), &FakeCloud::requestReceived, restaurant,
                     [this](const RecordedRequest &request) {
                         ++requestsSeen;
                         // MONEY_MODEL_TRACE=2 lists every request as well.
                         if (envNumber("MONEY_MODEL_TRACE", 0) > 1)
                             qInfo().noquote() << QStringLiteral("     terminal %1: %2 %3 %4 %5")
                                                      .arg(QString::fromLatin1(
                                                               request.header("X-Terminal-Id")),
                                                           QString::fromLatin1(request.method),
                                                           request.path,
                                                           QString::fromLatin1(request.header(
                                                               "Idempotency-Key")),
                                                           QString::fromUtf8(request.body)
                                                               .left(160));
                         noteRateBefore(request);
                         noteAskedAmount(request);
                         if (request.method == "POST"
                             && FakeCloud::matches(
                                 QStringLiteral("/v2/pos/orders/*/item-adjustments"), request.path))
                             ++adjustmentsSent;
                     });
    // An order's read answers as it did before a write the service recorded, once, when a
    // step asked for it.
    QList<FakeCloud::Route> routes = cloud().routes();
    for (FakeCloud::Route &route : routes) {
        if (route.method != "GET" || route.pattern != u"/v2/pos/orders/*")
            continue;
        route.handler = [this, read = route.handler](const RecordedRequest &request) {
            // The writer reads its own write; the other terminal may get the older record
            // once, until the service catches up.
            if (staleReads.contains(request.path)
                && staleWriter.value(request.path) == request.header("X-Terminal-Id"))
                staleReads.remove(request.path);
            if (staleReads.contains(request.path)) {
                servedStale = true;
                ledger.servedStale(request.header("X-Terminal-Id"));
                return staleReads.take(request.path);
            }
            const FakeReply reply = read(request);
            lastReads.insert(request.path, reply);
            return reply;
        };
    }
    cloud().restoreRoutes(routes);
    jobsBefore = restaurant->printJobs().size();
    drawerEventsBefore = backoffice->drawerEvents().size();
    for (const DemoCheckout::Refund &refund : checkout->refunds())
        seededRefunds.insert(refund.id);
    for (const QJsonObject &record : backoffice->orders(DemoRestaurant::harbourRestaurantId)) {
        for (const QJsonValue &item : record.value("items").toArray())
            foreignItems.insert(item["id"].toInteger());
    }
    const QJsonObject report = await(tills[0].till->client()->getShiftXReport());
    const DrawerFigures before = drawerFigures(*this);
    drawerAtStart = expectedCashOf(report) - before.takenMinor + before.handedBackMinor;
}

MoneyDay::~MoneyDay()
{
    // Late answers arrive, and the actions that waited for them end, before anything goes.
    for (const auto &[method, pattern] : std::exchange(held, {}))
        cloud().releaseAll(method, pattern);
    (void)waitFor([this] { return actionsRunning == 0 && quiet(); });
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

bool MoneyDay::quiet()
{
    // No preview waits for its timer, and the only tasks left are the waits of pending payments
    // parked on the clock and those whose answers are held back.
    for (Till &till : tills) {
        if (till.till && till.cashier().benefits().previewScheduled())
            return false;
    }
    return posSpawnedTasksInFlight() <= clock.sleepers() + heldAnswers();
}

int MoneyDay::heldAnswers()
{
    int count = 0;
    for (const auto &[method, pattern] : std::as_const(held))
        count += int(cloud().heldCount(method, pattern));
    return count;
}

bool MoneyDay::waitFor(const std::function<bool()> &done)
{
    // Judged by the day's own progress: a request, an answer or a task that started or ended
    // moves it on, so a machine whose cores are all busy is slow, not hung.
    const auto mark = [this] {
        return std::tuple(requestsSeen, answers.size(), posSpawnedTasksInFlight());
    };
    auto last = mark();
    QDeadlineTimer deadline(patientTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Woken by the next event rather than polled: each answer is taken as soon as it comes.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (mark() != last) {
            last = mark();
            deadline.setRemainingTime(patientTimeoutMs);
        }
    }
    return true;
}

bool MoneyDay::settle()
{
    // Quiet twice in a row, so that what the last tasks left behind (queued calls, timers due at
    // once) has been delivered too.
    return waitFor([this] {
        if (!quiet())
            return false;
        QCoreApplication::processEvents();
        if (!quiet())
            return false;
        QCoreApplication::processEvents();
        return quiet();
    });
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

qint64 MoneyDay::costOf(qint64 orderId) const
{
    // A guests' round still waiting for the restaurant is charged once it is accepted.
    const QJsonObject record = order(orderId);
    return closes(record.value("status").toString()) ? 0 : DemoCheckout::billableOf(record);
}

qint64 MoneyDay::collectedOf(qint64 orderId) const
{
    // What each payment taken gave this order: all of a payment of its own, its allocated part
    // of one for a bill of several orders (the allocations its record lists), and its part of
    // what seeded bills collected before the day.
    return checkout->collectedFor(orderId);
}

qint64 MoneyDay::refundedOf(qint64 orderId) const
{
    // Refunds asked for count as money on its way back to the guest. A payment of one order
    // refunds that order; of a payment several orders shared, what the refund dialog of one of
    // them asked is that order's (the service knows only the payment).
    qint64 sum = 0;
    for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(orderId)) {
        if (!sharedPayment(payment)) {
            sum += payment.reservedMinor;
            continue;
        }
        for (const DemoCheckout::Refund &refund : checkout->refunds()) {
            if (refund.paymentId == payment.id && refundOrder.value(refund.id) == orderId)
                sum += refund.amountMinor;
        }
    }
    return sum;
}

bool MoneyDay::sharedPayment(const DemoCheckout::SettlementPayment &payment) const
{
    if (payment.billId <= 0)
        return payment.orderIds.size() > 1;
    for (const DemoCheckout::Bill &bill : checkout->bills()) {
        if (bill.id == payment.billId)
            return bill.orderIds.size() > 1;
    }
    return false;
}

QList<qint64> MoneyDay::billOrders(qint64 billId) const
{
    for (const DemoCheckout::Bill &bill : checkout->bills()) {
        if (bill.id == billId)
            return bill.orderIds;
    }
    return {};
}

void MoneyDay::noteRefundKeys()
{
    for (Till &till : tills) {
        if (!till.till || !till.refund)
            continue;
        for (const MoneyWrite &write : ledger.since(till.session().terminalId, till.dialogMark,
                                                    {QStringLiteral("refund")}))
            refundKeyOrder.insert(write.key, till.refundOrderId);
    }
}

void MoneyDay::attributeRefunds(qint64 orderId)
{
    noteRefundKeys();
    for (const DemoCheckout::Refund &refund : checkout->refunds()) {
        if (!refundOrder.contains(refund.id) && !seededRefunds.contains(refund.id))
            refundOrder.insert(refund.id, refundKeyOrder.value(refund.key, orderId));
    }
}

qint64 MoneyDay::orderIdOfLabel(const QString &label) const
{
    for (const QJsonObject &record : backoffice->orders(DemoRestaurant::harbourRestaurantId)) {
        if (record.value("display_number_text").toString() == label)
            return record.value("id").toInteger();
    }
    return 0;
}

int MoneyDay::sentUnits() const
{
    int sent = reducedUnits;
    for (const QJsonObject &record : backoffice->orders(DemoRestaurant::harbourRestaurantId)) {
        for (const QJsonValue &value : record.value("items").toArray()) {
            const QJsonObject item = value.toObject();
            if (!item.contains("parent_order_item_id")
                && !foreignItems.contains(item.value("id").toInteger()))
                sent += item.value("quantity").toInt(1);
        }
    }
    return sent;
}

DrawerFigures drawerFigures(const MoneyDay &day)
{
    DrawerFigures figures;
    QSet<qint64> cash;
    for (const DemoCheckout::SettlementPayment &payment : day.checkout->settlementPayments()) {
        if (payment.methodId != DemoBackoffice::cashMethodId)
            continue;
        cash.insert(payment.id);
        if (payment.status == u"succeeded")
            figures.takenMinor += payment.amountMinor;
    }
    // Cash taken before the day is in the drawer already; what is handed back of it leaves.
    for (const QJsonObject &record : day.backoffice->orders(DemoRestaurant::harbourRestaurantId)) {
        for (const auto &payment : day.checkout->paymentsOf(record.value("id").toInteger())) {
            if (payment.methodId == DemoBackoffice::cashMethodId)
                cash.insert(payment.id);
        }
    }
    for (const DemoCheckout::Refund &refund : day.checkout->refunds()) {
        if (cash.contains(refund.paymentId) && refund.status == u"succeeded"
            && !day.seededRefunds.contains(refund.id))
            figures.handedBackMinor += refund.amountMinor;
    }
    const QList<QJsonObject> events = day.backoffice->drawerEvents();
    for (qsizetype i = day.drawerEventsBefore; i < events.size(); ++i) {
        const QString type = events.at(i).value("event_type").toString();
        const qint64 amount = events.at(i).value("amount_minor").toInteger();
        if (type == u"cash_in")
            figures.inMinor += amount;
        else if (type == u"cash_out")
            figures.outMinor += amount;
    }
    return figures;
}

// What an X report (or a close report) expects in the drawer: its cash row's figure, else its
// shift's.
qint64 expectedCashOf(const QJsonObject &report)
{
    for (const char *rows : {"methods", "payment_summaries"}) {
        for (const QJsonValue &row : report.value(QLatin1String(rows)).toArray()) {
            if (row["payment_method_id"].toInteger() == DemoBackoffice::cashMethodId)
                return row["expected_amount_minor"].toInteger();
        }
    }
    return report.value("shift").toObject().value("expected_cash_minor").toInteger();
}

QList<qint64> MoneyDay::playedOrders() const
{
    QList<qint64> ids = seededOrders + guestOrders;
    for (const qint64 id : dining->createdOrderIds()) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

} // namespace
