#pragma once

#include "core/scope.h"
#include "features/cashier/domain/cashier_benefit_approval.h"
#include "features/checkout/application/party_orders_of_bill.h"
#include "features/checkout/application/payment_own_record.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "features/checkout/domain/cash_tender.h"
#include "features/checkout/domain/checkout_models.h"
#include "features/checkout/domain/checkout_result.h"
#include "features/shifts/domain/shift_state.h"

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class CheckoutCashierOperations;
class CheckoutRepository;
class PosApiClient;
struct LastOrderPayment;

enum class SettlementPhase {
    idle,
    preparing,
    ready,
    submitting,
    awaitingPayment,
    reconciliationRequired,
    succeeded,
    failed,
};

struct SettlementState;

// The named changes of a copy; a change that is not given leaves its field as it was.
struct SettlementStateChanges {
    std::optional<SettlementPhase> phase = std::nullopt;
    std::optional<CheckoutOrder> order = std::nullopt;
    std::optional<CheckoutBill> bill = std::nullopt;
    std::optional<QList<CheckoutPaymentMethod>> methods = std::nullopt;
    std::optional<CheckoutPaymentMethod> selectedMethod = std::nullopt;
    std::optional<CheckoutFailure> error = std::nullopt;
    std::optional<QString> stepKey = std::nullopt;
    std::optional<qint64> changeMinor = std::nullopt;
    std::optional<QString> paidWith = std::nullopt;
    std::optional<qint64> collectedMinor = std::nullopt;
    std::optional<qint64> owedMinor = std::nullopt;
    std::optional<CashTenderState> cashTender = std::nullopt;
    std::optional<CashTenderState> submittedCashTender = std::nullopt;
    std::optional<CheckoutPaymentReceipt> pendingReceipt = std::nullopt;
    std::optional<CheckoutFiscalPolicy> fiscalPolicy = std::nullopt;
    std::optional<QStringList> ordersLeftOut = std::nullopt;
    std::optional<QStringList> ordersOnBill = std::nullopt;
    std::optional<qint64> waitingMinor = std::nullopt;
    std::optional<QList<OrderStillOwed>> ordersStillOwed = std::nullopt;
    std::optional<bool> partyLeftOpen = std::nullopt;
    std::optional<bool> foundRefunded = std::nullopt;
    bool clearError = false;
    bool clearCashTender = false;
    bool clearSubmittedCashTender = false;
};

struct SettlementState {
    SettlementPhase phase = SettlementPhase::idle;
    std::optional<CheckoutOrder> order = std::nullopt;
    std::optional<CheckoutBill> bill = std::nullopt; // as last read
    QList<CheckoutPaymentMethod> methods = {};
    std::optional<CheckoutPaymentMethod> selectedMethod = std::nullopt;
    std::optional<CheckoutFailure> error = std::nullopt;
    QString stepKey = {}; // text key of the preparation step under way
    qint64 changeMinor = 0;
    QString paidWith = {};
    // Once the payment is made: what the order has collected, and what it still asks (items
    // added after its bill was made, or a bill paid in part). Paid in full when nothing is owed.
    qint64 collectedMinor = 0;
    qint64 owedMinor = 0;
    // Set only when a preparation starts: the settlement is of an order that existed already.
    bool existingOrder = false;
    std::optional<CashTenderState> cashTender = std::nullopt;
    // The tender that went with the last payment request.
    std::optional<CashTenderState> submittedCashTender = std::nullopt;
    // The answer of a pending online payment; a copy never empties it.
    std::optional<CheckoutPaymentReceipt> pendingReceipt = std::nullopt;
    std::optional<CheckoutFiscalPolicy> fiscalPolicy = std::nullopt;
    // The labels of the other open orders of the order's table party that the bill leaves out
    // (billed on their own, or not yet): the amount asked is not the party's whole bill.
    QStringList ordersLeftOut = {};
    // The labels of the other orders of the party that the bill takes in and that still owe:
    // the amount asked is theirs too.
    QStringList ordersOnBill = {};
    // What the guests' rounds still waiting for the restaurant add to the orders the bill takes
    // in: charged once accepted, so not in the amount asked.
    qint64 waitingMinor = 0;
    // Once a bill of several orders is paid: the other orders on it that still owe (items added
    // after it was made). Nothing is called paid while one does.
    QList<OrderStillOwed> ordersStillOwed = {};
    // The order's table party stays open after its payment: the service refused to close it, or
    // a round of one of its orders still waits for the restaurant.
    bool partyLeftOpen = false;
    // The order was found settled with nothing of this dialog's, and its payments were given back
    // in part or in full: it is refunded, not paid.
    bool foundRefunded = false;

    SettlementState copyWith(const SettlementStateChanges &changes) const;
    // A preparation, an open payment request, a pending online payment or a payment whose
    // outcome is unknown: money may be moving.
    bool isBusy() const;

    bool operator==(const SettlementState &) const = default;
};

// What a settlement works with; the scope hands it in. Anything left empty is absent: no
// repository means no login, no shift source means no open shift.
struct SettlementServices {
    std::function<std::shared_ptr<CheckoutRepository>()> repository = {};
    // The session's answer to an HTTP 401.
    std::function<void()> onUnauthorized = {};
    std::shared_ptr<CheckoutCashierOperations> cashier = {};
    std::function<ShiftState()> shift = {};
    // Reads the shift again when `shift` holds none: another terminal may have opened it. None
    // when another sign-in or restaurant came meanwhile.
    std::function<QCoro::Task<std::optional<ShiftState>>()> rereadShift = {};
    // The signed-in terminal's REST client.
    std::function<std::shared_ptr<PosApiClient>()> client = {};
    // Prints every job the service queued for this terminal once an order is paid.
    std::function<QCoro::Task<>(std::shared_ptr<PosApiClient>, qint64 orderId)>
        dispatchOrderJobs = {};
    // The present time; empty: the system clock.
    std::function<QDateTime()> clock = {};
    // Waits between the checks of a pending online payment; empty: a real timer.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep = {};
    // Takes over a payment still pending when the dialog closes; empty: nobody follows it.
    std::function<void(FollowedPayment)> followPayment = {};
    // Told the order when the dialog closes after a payment of it was taken.
    std::function<void(qint64 orderId)> moneyMoved = {};
};

// One payment of one order, from the staff's request to settle until the bill is paid.
//
// It submits the ticket when the order does not exist yet, finds or creates the order's bill,
// loads the methods and the fiscal policy, and posts the payment under a key that survives every
// unknown outcome; such an outcome counts as paid only once the bill shows the money, so a repeat
// can never charge twice. On full payment it hands over to the ticket, the table and the printers.
// No call throws; the dialog that holds it calls dispose() when it closes, which ends the wait
// for an online payment while requests already sent still finish.
class SettlementController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pendingCheckInterval{3};
    static constexpr std::chrono::seconds pendingDefaultLifetime{900};

    explicit SettlementController(SettlementServices services, QObject *parent = nullptr);
    // A controller with nothing to talk to: every action finds no login.
    explicit SettlementController(QObject *parent = nullptr);
    ~SettlementController() override;

    const SettlementState &state() const { return m_state; }
    const std::optional<QString> &paymentKey() const { return m_paymentKey; }
    const std::optional<QString> &billKey() const { return m_billKey; }
    qint64 rememberedOrderId() const { return m_rememberedOrderId; }
    bool isDisposed() const { return m_disposed; }
    // The language of the cashier, for the dialog's texts.
    QString langCode() const;

    // An order id of 0 or below settles the current ticket, submitted first.
    QCoro::Task<> prepare(qint64 orderId, CashierBenefitApprovalCallback approve = {});
    void selectMethod(const CheckoutPaymentMethod &method);
    void updateCashReceived(const QString &text);
    QCoro::Task<> pay(std::optional<CheckoutFiscalRecipient> recipient);
    QCoro::Task<> checkPendingPayment();
    QCoro::Task<> printPendingPaymentConfirmation();
    QCoro::Task<> reconcile();
    // The dialog closed: the pending-payment wait stops and a payment still pending goes to the
    // follower; a late answer still completes the payment but no longer touches a ticket that
    // shows another order. A ticket sent as an order here and not paid shows that order from
    // now on.
    void dispose();

signals:
    void stateChanged();

protected:
    void setState(SettlementState state);

private:
    // A payment in doubt, and what it must show on the bill to count as made.
    struct PostedPayment {
        qint64 billId = 0;
        qint64 paidBeforeMinor = 0;
        qint64 amountMinor = 0;
        // How it was sent; for a payment found pending on the bill, one that names it.
        CheckoutPaymentMethod method;
        // The service showed it pending: only the bill listing it as ended (failed, expired,
        // cancelled) lets another payment of the same money go.
        bool seenPending = false;
        qint64 paymentId = 0; // once the service named it
        // The request as this settlement sent it: sent again unchanged under its key, it asks
        // the service for that payment's own record. None for a payment found on the bill.
        std::optional<SentPayment> sent = std::nullopt;
    };
    enum class PaymentCheck { completed, pending, notYet };
    // A payment that paid its bill while the order's own record could not be read after it.
    struct UnconfirmedCompletion {
        CheckoutPaymentMethod method;
        std::optional<CheckoutPaymentReceipt> answer;
        std::optional<CashTenderState> tender;
        qint64 paymentId = 0; // the payment that paid the bill, once known
    };

    void fail(const CheckoutFailure &failure, SettlementPhase phase = SettlementPhase::failed);
    void failHandingOver401(const CheckoutFailure &failure,
                            SettlementPhase phase = SettlementPhase::failed);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    std::shared_ptr<CheckoutRepository> repository() const;
    std::shared_ptr<PosApiClient> client() const;
    QDateTime now() const;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) const;
    void dropPaymentKey();
    // Whether checkout may write into the cashier's ticket for `orderId`.
    bool ownsTicketOf(qint64 orderId) const;
    // Shows the order made of the ticket in the ticket, in place of its draft lines.
    void handBackTicketOrder();
    // The payment took in `orderId` and the party's `otherOrders` of its bill: the ticket reads
    // again those it holds that this dialog does not hand over to it (another order of the
    // party, a draft's order settled from outside the ticket).
    void refreshTicketOrdersTakenIn(qint64 orderId, QList<qint64> otherOrders);
    // The payment the service showed pending and the dialog no longer waits for, to follow.
    std::optional<FollowedPayment> paymentLeftPending() const;
    // Once the dialog is gone, a payment left pending goes to the follower.
    void handOverIfDisposed();
    // The ticket's copy of the bill; `orderOwedMinor`: what the order asks beyond a paid bill,
    // as its own record says (none until that record is read: a paid bill is then not shown).
    void publishBill(const CheckoutBill &bill, std::optional<qint64> orderOwedMinor = std::nullopt);

    QCoro::Task<> runPreparation(qint64 orderId, CashierBenefitApprovalCallback approve,
                                 quint64 generation);
    QCoro::Task<std::optional<CheckoutBill>>
    findContinuableBill(std::shared_ptr<CheckoutRepository> source, CheckoutOrder order);
    QCoro::Task<> settleUncertainPayment(PostedPayment posted,
                                         std::optional<CashTenderState> tender,
                                         CheckoutFailure failure);
    // Before money is asked for again: true when the payment in doubt ended without it (or
    // never reached the service) and paying may go on with the bill as read now.
    QCoro::Task<bool> settleDoubtBeforePaying(std::shared_ptr<CheckoutRepository> source,
                                              CheckoutPaymentMethod method);
    // A payment of the bill is still pending, or pending and not known to have ended: shown, and
    // nothing else is taken until it ends.
    void showPendingPayment(const CheckoutBill &bill);
    // Decides the payment in doubt by its own record, with its bill as just read: the fact the
    // bill lists under its id, or, when the bill moved since it was sent, what the service
    // answers to the same request under the same key. Never by totals alone.
    QCoro::Task<> judgeOwnPayment(std::shared_ptr<CheckoutRepository> source,
                                  PostedPayment posted, CheckoutBill bill,
                                  std::optional<CashTenderState> tender, CheckoutFailure failure);
    // What the service answered to the payment in doubt asked again: made (completed or
    // pending), never made, or still unknown.
    QCoro::Task<> applyOwnRecord(std::shared_ptr<CheckoutRepository> source, PostedPayment posted,
                                 CheckoutBill bill, OwnPaymentRecord own,
                                 std::optional<CashTenderState> tender, CheckoutFailure failure);
    // No money on the bill moved since the payment in doubt was sent: it has not reached it.
    static bool unmovedSince(const CheckoutBill &bill, const PostedPayment &posted);
    // The payment in doubt was never made: its key goes, and staff see what the bill asks now.
    void notTaken(const CheckoutBill &bill);
    // A QR payment's answer: its code shows, and the wait for the guest starts.
    void awaitCode(CheckoutPaymentMethod method, CheckoutPaymentReceipt receipt);
    // Notes what the bill shows of the payment in doubt: pending, and under which id.
    void notePending(const CheckoutBill &bill);
    // The payment in doubt ended without the money, or the bill moved: the rest can be taken,
    // with `why` shown.
    void readyAgainWith(const CheckoutBill &bill,
                        std::optional<CheckoutFailure> why = std::nullopt);
    QCoro::Task<> waitForPendingPayment(CheckoutPaymentMethod method, CheckoutPaymentReceipt receipt,
                                        quint64 wait);
    QCoro::Task<PaymentCheck> runPaymentCheck(CheckoutPaymentMethod method);
    // An order whose own record says it is paid in full: the ticket lets it go, nothing more
    // is asked.
    QCoro::Task<> completePaidOrder(CheckoutOrder order);
    // The paid order is let go: its party closed unless a round of it waits (`waitingMinor`;
    // none: unknown, so it stays open), the ticket cleared when it shows the order. True when
    // the party stays open.
    QCoro::Task<bool> handOverPaidOrder(CheckoutOrder order, std::optional<qint64> waitingMinor,
                                        bool othersOpen,
                                        LastOrderPayment payment);
    QCoro::Task<> complete(CheckoutBill bill, CheckoutPaymentMethod method,
                           std::optional<CheckoutPaymentReceipt> answer,
                           std::optional<CashTenderState> tender);

    SettlementServices m_services;
    SettlementState m_state;
    std::optional<QString> m_paymentKey;
    std::optional<PostedPayment> m_posted;
    std::optional<QString> m_billKey;
    // Refresh reads the order again for it; completing ends it.
    std::optional<UnconfirmedCompletion> m_unconfirmed;
    qint64 m_rememberedOrderId = 0;
    // The order made of the ticket here while the ticket still holds its lines as a draft:
    // unless this settlement clears the ticket, the ticket must show the order once the dialog
    // is gone, or the next settlement would send the same lines again.
    qint64 m_ticketOrderId = 0;
    // A new preparation makes every answer of the earlier one stale.
    quint64 m_generation = 0;
    // Each pending-payment wait has its number; an older wait ends at its next step.
    quint64 m_pendingWait = 0;
    bool m_disposed = false;
    // A payment was taken here: screens that show the order read it again once the dialog goes.
    bool m_moneyMoved = false;
};

// What a settlement of the scope works with: its repository, cashier, shift, client and printers.
SettlementServices settlementServices(Scope &scope);

// One settlement per dialog: the dialog holds it and disposes it when it closes.
extern const AutoDisposeProvider<SettlementController> settlementControllerProvider;

} // namespace quorvale
