#pragma once

#include "core/scope.h"
#include "features/cashier/domain/cashier_benefit_approval.h"
#include "features/checkout/application/party_orders_of_bill.h"
#include "features/checkout/application/payment_own_record.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "features/checkout/domain/cash_tender.h"
#include "features/checkout/domain/checkout_models.h"
#include "features/checkout/domain/checkout_result.h"
#include "features/checkout/domain/orderer_split_plan.h"
#include "features/shifts/domain/shift_state.h"

#include <QDateTime>
#include <QHash>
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

enum class SplitPhase { preparing, configure, collecting, paymentComplete, done, error };

// One share to collect: a payer of the dialog's bill, or one bill of a split family.
struct SplitPayerShare {
    QString label;
    qint64 amountMinor = 0;
    qint64 billId = 0; // 0: the dialog's bill
    QString billNo;
    qint64 payerId = 0;
    qint64 paymentTransactionId = 0;
    bool paid = false;
    // Family shares: what the share's bill showed paid when it was last read.
    qint64 billPaidMinor = 0;
    // What the share's bill last listed as still pending for it: money in doubt.
    qint64 pendingMinor = 0;

    bool operator==(const SplitPayerShare &) const = default;
};

// One bill item in the items picker. Quantities are real numbers as the bill gives them.
struct SplitLine {
    qint64 billItemId = 0;
    QString name;
    double quantity = 0;
    qint64 amountMinor = 0;
    double allocatedQuantity = 0; // placed in committed item groups
    double pickedQuantity = 0;    // picked for the next group

    double remainingQty() const;
    qint64 estimateMinor() const;

    bool operator==(const SplitLine &) const = default;
};

struct ItemSplitSelection {
    qint64 billItemId = 0;
    double quantity = 0;
    qint64 amountMinor = 0; // the line's estimate when the group was built

    bool operator==(const ItemSplitSelection &) const = default;
};

// One committed group of the items picker; it becomes one bill of the family.
struct ItemSplitGroup {
    QList<ItemSplitSelection> selections;

    qint64 estimateMinor() const;
    bool operator==(const ItemSplitGroup &) const = default;
};

struct SplitState {
    SplitPhase phase = SplitPhase::preparing;
    QString progressText = {};
    QString errorText = {};
    std::optional<CheckoutOrder> order = std::nullopt;
    // Payer modes: the bill whose payers are the shares; family modes: the family's root bill.
    std::optional<CheckoutBill> bill = std::nullopt;
    qint64 familyRootBillId = 0;
    qint64 familyTotalMinor = 0;
    qint64 familyPaidMinor = 0;
    QList<CheckoutPaymentMethod> paymentMethods = {};
    SplitCheckoutMode mode = SplitCheckoutMode::equal;
    int guestCount = 2;
    QList<SplitPayerShare> shares = {};
    // Moves whenever the shares are replaced; what was kept per share position is then stale.
    quint64 sharesGeneration = 0;
    QList<SplitLine> splitLines = {};
    QList<ItemSplitGroup> itemGroups = {};
    std::optional<OrdererSplitPlan> ordererPlan = std::nullopt;
    QHash<qint64, SharedItemAssignment> sharedAssignments = {};
    bool submitting = false;
    // The bill-group split sent and not settled yet: repeated as it stands under its key.
    QString groupSplitKey = {};
    qint64 groupSplitBillId = 0;
    std::optional<SplitCheckoutMode> groupSplitMode = std::nullopt;
    QList<CheckoutSplitGroupInput> groupSplitGroups = {};
    int currentShareIndex = -1;
    std::optional<CheckoutPaymentMethod> selectedMethod = std::nullopt;
    std::optional<CashTenderState> cashTender = std::nullopt;
    bool collecting = false; // a payment is in flight
    // The current share's payment waits for the guest to pay the code it carries: the code shows
    // until the share's bill says how the payment ended.
    std::optional<CheckoutPaymentReceipt> pendingReceipt = std::nullopt;
    qint64 lastChangeMinor = 0;
    int nextShareIndex = -1;
    bool allPaidAfterLast = false;
    // Every share paid, but the order's own record still asks this much (items added after its
    // bill was made): the order is not paid and the ticket keeps it.
    qint64 orderOwedMinor = 0;
    qint64 orderCollectedMinor = 0;
    // Every share paid, but other orders of the bill (a table party's) still owe: nothing is
    // called paid while one does.
    QList<OrderStillOwed> ordersStillOwed = {};
    QString lastMethodName = {};
    // The last share marked paid was paid by a payment this dialog did not send (found pending
    // earlier, then taken): named by that payment, with no change and no money taken here.
    bool lastPaidElsewhere = false;
    std::optional<CheckoutFiscalPolicy> fiscalPolicy = std::nullopt;
    std::optional<CheckoutFiscalRecipient> fiscalRecipient = std::nullopt;
    bool fiscalRecipientConfirmed = false;

    bool usesBillFamily() const;
    qint64 totalMinor() const;
    qint64 paidMinor() const;
    qint64 sharesTotalMinor() const;
    // The share being collected, if the position names one.
    const SplitPayerShare *currentShare() const;

    bool operator==(const SplitState &) const = default;
};

// What a split works with; the scope hands it in. No repository means no login; no shift
// source means no open shift.
struct SplitServices {
    std::function<std::shared_ptr<CheckoutRepository>()> repository = {};
    std::shared_ptr<CheckoutCashierOperations> cashier = {};
    std::function<ShiftState()> shift = {};
    // Reads the shift again when `shift` holds none: another terminal may have opened it. None
    // when another sign-in or restaurant came meanwhile.
    std::function<QCoro::Task<std::optional<ShiftState>>()> rereadShift = {};
    // The signed-in terminal's currency.
    std::function<QString()> sessionCurrency = {};
    // The signed-in terminal's REST client, for the payment confirmation print.
    std::function<std::shared_ptr<PosApiClient>()> client = {};
    // The present time; empty: the system clock.
    std::function<QDateTime()> clock = {};
    // Waits between the checks of a share's pending payment; empty: a real timer.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep = {};
    // Takes over the shares' payments still pending when the dialog closes; empty: nobody
    // follows them.
    std::function<void(FollowedPayment)> followPayment = {};
    // Told the order when the dialog closes after a share of it was paid.
    std::function<void(qint64 orderId)> moneyMoved = {};
};

// What a split of the scope works with: its repository, cashier, shift, currency and client.
SplitServices splitServices(Scope &scope);

// What every split dialog of the scope works with.
extern const Provider<SplitServices> splitServicesProvider;

std::optional<SplitCheckoutMode> splitModeFromWireText(const QString &text);

// The split of one order's bill among payers, from preparation to the last collected share.
//
// It resumes the order's open bill or split family, or creates a bill; it turns the cashier's
// configuration into the bill's payers and reports progress into the ticket only while the ticket
// shows the same order. The dialog that holds it calls close() when it goes: what is in flight
// still finishes on the service, but nothing changes here any more; a ticket sent as an order
// here and not paid shows that order from then on.
class SplitController : public QObject
{
    Q_OBJECT
public:
    static constexpr int minGuests = 2;
    static constexpr int maxGuests = 12;
    static constexpr int maxShares = 12;
    // A share's code is checked this often until its bill tells how the payment ended, or the
    // code runs out (this long after it was shown when the service gives no expiry).
    static constexpr std::chrono::seconds pendingCheckInterval{3};
    static constexpr std::chrono::seconds pendingDefaultLifetime{900};

    SplitController(SplitServices services, qint64 orderId, QObject *parent = nullptr);
    ~SplitController() override;

    const SplitState &state() const { return m_state; }
    qint64 orderId() const { return m_orderId; }
    bool isOpenTab() const { return m_orderId > 0; }
    bool isClosed() const { return m_closed; }
    QString langCode() const;
    QString currency() const;
    OrdererSplitAvailability ordererAvailability() const;

    QCoro::Task<> prepare(CashierBenefitApprovalCallback approve = {});

    void selectMode(SplitCheckoutMode mode);
    void changeGuestCount(int delta);
    void addPayer();
    void removePayer(int index);
    void setShareAmount(int index, qint64 amountMinor);
    QCoro::Task<> submitPayers();
    QCoro::Task<> returnBillFamilyToEdit();

    // The items picker.
    static constexpr int maxItemGroups = 11;
    void pickLine(int index, double quantity);
    void addCurrentItemGroup();
    void removeItemGroup(int index);
    QCoro::Task<> submitItemsSplit();
    // The orderer picker.
    void setSharedAssignment(qint64 billItemId, SharedItemAssignment assignment);
    // A person's payer label: the name, or "Guest {number}".
    QString ordererLabel(const OrdererSplitPerson &person) const;
    QCoro::Task<> submitOrdererSplit();

    // Collecting the current share.
    void selectMethod(int index);
    void updateCashReceived(const QString &text);
    // Whether the current share can be paid now; a cash shortfall is said in the error text.
    bool readyToCollect();
    // Whether the invoice question must be answered before the next payment.
    bool needsFiscalRecipient() const;
    // The invoice question answered (none: final consumer).
    void setFiscalRecipient(std::optional<CheckoutFiscalRecipient> recipient);
    QCoro::Task<> collectCurrent();
    // The share's payment waits for the guest's code: one read of its bill, which completes the
    // share once it shows the payment; another way of paying is offered once it ended unpaid.
    // The dialog also checks by itself, every `pendingCheckInterval`, while the code shows.
    QCoro::Task<> checkPendingPayment();
    // Asks the service to print the order's payment confirmation (with its code) again.
    void printPendingPaymentConfirmation();
    // True when everything is paid and the dialog closes.
    bool acknowledgeCurrentPayment();
    // The key kept for a share's payment while its outcome is in doubt.
    std::optional<QString> paymentKey(int shareIndex) const;

    // The dialog is gone: later answers change nothing, and the shares' payments still pending
    // go to the follower.
    void close();

signals:
    void stateChanged();

protected:
    // `_mutate`: applied only while the dialog is shown.
    void mutate(const std::function<void(SplitState &)> &change);
    // A change that holds whether or not the dialog is still shown.
    void record(const std::function<void(SplitState &)> &change);

private:
    QString t(const char *key, const QList<std::pair<QString, QVariant>> &args = {}) const;
    QString failureText(const CheckoutFailure &failure) const;
    void fail(const QString &text);
    std::shared_ptr<CheckoutRepository> repository() const;
    // Whether the ticket shows this dialog's order, so that its loaded-bill facts are ours.
    bool ticketShowsOrder() const;
    void replaceShares(SplitState &state, QList<SplitPayerShare> shares);
    void rebuildEqualShares(SplitState &state);
    void rebuildSplitLines(SplitState &state);
    static void recalculateItemAllocations(SplitState &state);
    static bool itemGroupsConsumeWholeBill(const SplitState &state,
                                           const QList<ItemSplitGroup> &groups);
    static std::optional<ItemSplitGroup> currentItemGroup(const SplitState &state);
    // True when a group holds only items whose bill lines cost nothing (gifted, free).
    static bool groupCostsNothing(const SplitState &state, const CheckoutSplitGroupInput &group);
    QCoro::Task<> submitBillGroups(QString seed, QList<CheckoutSplitGroupInput> groups,
                                   SplitCheckoutMode mode);
    void syncReceivedInput(SplitState &state) const;
    void assignPayerIdsFromBill(SplitState &state) const;
    void syncSharesFromBillPayers(SplitState &state) const;
    // Payer modes: what the bill lists as pending for each share.
    void syncSharesPending(SplitState &state) const;
    // What staff read while a share's payment is pending.
    QString pendingText(qint64 amountMinor) const;
    // The ticket's copy of the split's bill. A split paid to its end speaks for the order only
    // with `orderOwedMinor`, what the order's own record still asks; the ticket then shows that
    // rest to collect.
    void publishLoadedBill(std::optional<qint64> orderOwedMinor = std::nullopt);

    // Whether the ticket may be cleared for this order once the split is paid.
    bool ownsTicket() const;
    // Share `index`'s payment that the service showed pending, once no dialog waits for it.
    std::optional<FollowedPayment> sharePaymentLeftPending(int index) const;
    void handOverPendingShare(int index);
    // Pays the current share, or with `checkOnly` only reads whether its pending payment ended.
    QCoro::Task<> collect(bool checkOnly);
    QDateTime now() const;
    QCoro::Task<> pause(std::chrono::milliseconds duration) const;
    // Checks share `index`'s code until the share is paid, its payment ended, the dialog closed,
    // another wait began or the code ran out (then once more: a guest who paid in the last
    // seconds is not asked again). The key is kept whatever the last check says.
    QCoro::Task<> waitForSharePayment(int index, CheckoutPaymentReceipt receipt, quint64 wait);
    QCoro::Task<> runCollection(bool checkOnly);
    QCoro::Task<> runPreparation(CashierBenefitApprovalCallback approve);
    QCoro::Task<bool> restoreExistingBill(std::shared_ptr<CheckoutRepository> source);
    bool restorePayersFromBill(SplitState &state);

    SplitServices m_services;
    qint64 m_orderId = 0;
    // The order made of the ticket here while the ticket still holds its lines as a draft:
    // unless this split clears the ticket, the ticket shows the order once the dialog is gone.
    qint64 m_ticketOrderId = 0;
    SplitState m_state;
    bool m_closed = false;
    bool m_prepared = false;
    // A share's payment whose outcome is in doubt: its key, how it was sent, what the bill
    // showed paid before it, and whether (and under which id) the service showed it pending.
    struct SharePaymentInDoubt {
        QString key;
        CheckoutPaymentMethod method;
        qint64 paidBeforeMinor = 0;
        bool seenPending = false;
        qint64 paymentId = 0;
        // The request as it went: sent again unchanged under its key, it asks the service for
        // that payment's own record.
        std::optional<SentPayment> sent = std::nullopt;
    };
    // By share position, dropped when the shares are replaced.
    QHash<int, SharePaymentInDoubt> m_sharePayments;
    // Each wait for a share's code has its number; an older wait ends at its next step.
    quint64 m_pendingWait = 0;
    // A share was paid here: screens that show the order read it again once the dialog goes.
    bool m_moneyMoved = false;
};

} // namespace quorvale
