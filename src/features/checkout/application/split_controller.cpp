/*
 * Prepares the split of one order's bill: it resumes or creates the bill, turns it into shares and
 * brings the dialog to configuring, collecting, done or an error. prepare() guards
 * runPreparation(), which goes through shift, order, bill, fiscal policy and payment methods in
 * that order, as later steps read what earlier ones stored in m_state. State changes go through
 * mutate() or record(), which edit a copy and signal only a real difference. Members are touched
 * after a wait only once the controller is known to be alive, because the dialog can go while a
 * request is under way.
 */
#include "features/checkout/application/split_controller.h"

#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/split_controller_internal.h"
#include "features/checkout/data/checkout_repository.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvale {

using splitsteps::appendDistinct;
using splitsteps::firstUnpaidShare;

namespace {

// In these modes a share is a bill of its own, while in the others the shares are payers of a
// single bill. Totals, syncing and resuming all branch on this.
bool isFamilyMode(SplitCheckoutMode mode)
{
    return mode == SplitCheckoutMode::byItem || mode == SplitCheckoutMode::byOrderer;
}

// Compares exactly, so callers lower-case the text first.
bool isFamilyWireText(const QString &lower)
{
    return lower == QLatin1String("by_item") || lower == QLatin1String("by_orderer");
}

// A failure message can be a text key or plain text from the service. One such as
// "error.bill_not_payable" starts with a listed area and is translated as a key; other text goes
// through the API error lookup.
bool isTextKey(const QString &message)
{
    static const QStringList areas = {"settlement.", "split.", "error.", "fiscal."};
    return std::any_of(areas.begin(), areas.end(),
                       [&message](const QString &area) { return message.startsWith(area); });
}

// A candidate worth resuming: something still due on an open or locked bill; in a family also
// a bill already paid, which stands for a share collected earlier.
bool qualifies(const CheckoutBill &bill, bool family)
{
    if (bill.id <= 0)
        return false;
    if (bill.dueMinor() > 0 && bill.isOpenOrLocked())
        return true;
    // With family set, a paid bill of 1200 still counts, so its share shows as collected. Without
    // it the same bill is passed over, as nothing is due. A bill with a zero total stands for no
    // share.
    return family && bill.totalMinor > 0
        && (bill.isOpenOrLocked() || bill.status == QLatin1String("paid"));
}

// A bill of the order with money on it and nothing left to pay.
bool isPaidInFull(const CheckoutBill &bill)
{
    // The status test is needed because a voided bill can also have nothing due without its money
    // having been collected.
    return bill.id > 0 && bill.totalMinor > 0 && bill.dueMinor() == 0
        && bill.status != QLatin1String("voided");
}

} // namespace

// Tolerates case and surrounding spaces. The wire's "by_payer" becomes the equal mode, and unknown
// text such as "none" gives no mode, which callers read as a bill not split among payers.
std::optional<SplitCheckoutMode> splitModeFromWireText(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    if (lower == QLatin1String("by_payer"))
        return SplitCheckoutMode::equal;
    if (lower == QLatin1String("by_amount"))
        return SplitCheckoutMode::amount;
    if (lower == QLatin1String("by_item"))
        return SplitCheckoutMode::byItem;
    if (lower == QLatin1String("by_orderer"))
        return SplitCheckoutMode::byOrderer;
    return std::nullopt;
}

// ---- Records -----------------------------------------------------------------------------------

double SplitLine::remainingQty() const
{
    const double remaining = quantity - allocatedQuantity;
    // Written as a negated comparison so that a NaN quantity also ends up as 0.
    if (!(remaining > 0))
        return 0;
    // Caps the result at the line's own quantity: with quantity 2 and an allocation of -1 the
    // difference is 3, and 2 is returned.
    return std::min(remaining, quantity);
}

// Gives the picked part of the line's amount in proportion to quantity. For 1000 over quantity 3
// with 1 picked, 333.33 rounds to 333. Three such picks add up to 999, so separate estimates need
// not sum to the line's amount.
qint64 SplitLine::estimateMinor() const
{
    // Keeps a zero, negative or NaN quantity out of the division below.
    if (!(quantity > 0) || !std::isfinite(pickedQuantity))
        return 0;
    const double estimate = static_cast<double>(amountMinor) * pickedQuantity / quantity;
    // The limit lies just under 2^53, up to which a double holds whole numbers exactly, and keeps
    // llround within the range of qint64.
    if (!std::isfinite(estimate) || std::fabs(estimate) > 9.0e15)
        return 0;
    return static_cast<qint64>(std::llround(estimate));
}

qint64 ItemSplitGroup::estimateMinor() const
{
    qint64 sum = 0;
    for (const ItemSplitSelection &selection : selections)
        sum += selection.amountMinor;
    return sum;
}

bool SplitState::usesBillFamily() const
{
    return isFamilyMode(mode);
}

qint64 SplitState::totalMinor() const
{
    // The stored bill is just the root of a family, so its own total would cover one share. It
    // serves as a fallback while no family total is known.
    if (usesBillFamily() && familyTotalMinor > 0)
        return familyTotalMinor;
    return bill ? bill->totalMinor : 0;
}

qint64 SplitState::paidMinor() const
{
    // Paid money is held between 0 and the total: 5000 paid on a total of 4000 reads as 4000. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow.
    if (usesBillFamily())
        return std::clamp<qint64>(familyPaidMinor, 0, std::max<qint64>(totalMinor(), 0));
    return bill ? bill->paidMinor : 0;
}

qint64 SplitState::sharesTotalMinor() const
{
    qint64 sum = 0;
    for (const SplitPayerShare &share : shares)
        sum += share.amountMinor;
    return sum;
}

// The pointer leads into the shares list, so it must not be kept across a change of the shares. An
// index of -1, as set when the split is done, gives null.
const SplitPayerShare *SplitState::currentShare() const
{
    if (currentShareIndex < 0 || currentShareIndex >= shares.size())
        return nullptr;
    return &shares[currentShareIndex];
}

// ---- Controller --------------------------------------------------------------------------------

SplitController::SplitController(SplitServices services, qint64 orderId, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_orderId(orderId)
{
}

SplitController::~SplitController()
{
    // Covers an owner that goes without calling close(). After an earlier close() the pending
    // payments are not handed over a second time.
    close();
}

QString SplitController::langCode() const
{
    return normalizePOSLocale(m_services.cashier ? m_services.cashier->cashierState().langCode
                                                 : QString());
}

// The bill's currency wins over the session's, because the amounts shown belong to that bill. Euro
// is the last resort when neither names one.
QString SplitController::currency() const
{
    if (m_state.bill && !m_state.bill->currency.isEmpty())
        return m_state.bill->currency;
    const QString session = m_services.sessionCurrency ? m_services.sessionCurrency() : QString();
    return session.isEmpty() ? QStringLiteral("EUR") : session;
}

QString SplitController::t(const char *key, const QList<std::pair<QString, QVariant>> &args) const
{
    return posT(langCode(), QString::fromLatin1(key), args);
}

QString SplitController::failureText(const CheckoutFailure &failure) const
{
    if (isTextKey(failure.message))
        return posT(langCode(), failure.message);
    return posApiErrorText(langCode(), failure.code, failure.message);
}

// Applies the change to a copy and compares, so a change without effect emits nothing and an
// exception in the callback leaves m_state as it was. The callback runs before this returns, which
// is why callers may capture locals by reference.
void SplitController::mutate(const std::function<void(SplitState &)> &change)
{
    if (m_closed)
        return;
    SplitState next = m_state;
    change(next);
    if (next == m_state)
        return;
    // Stored before the signal, so that slots reading state() see the new values.
    m_state = std::move(next);
    emit stateChanged();
}

// Unlike mutate(), this still stores the change after closing and just leaves out the signal.
void SplitController::record(const std::function<void(SplitState &)> &change)
{
    SplitState next = m_state;
    change(next);
    if (next == m_state)
        return;
    m_state = std::move(next);
    if (!m_closed)
        emit stateChanged();
}

// Goes through mutate(), so a failure that arrives after closing leaves no trace. The order, bill
// and shares read so far stay in the state.
void SplitController::fail(const QString &text)
{
    mutate([&text](SplitState &state) {
        state.phase = SplitPhase::error;
        state.errorText = text;
    });
}

void SplitController::close()
{
    const bool closing = !m_closed;
    // Set before the calls below, so that a mutate() they lead to changes nothing.
    m_closed = true;
    // Stands before the early return because runPreparation() calls close() again when a ticket's
    // order is created after the dialog closed. The exchange clears the id, so the same order is
    // passed on once.
    showOrderMadeOfTicketLater(m_services.cashier, std::exchange(m_ticketOrderId, 0));
    if (!closing)
        return;
    // keys() returns a separate list, so the loop stays valid even if handing over a payment
    // alters m_sharePayments.
    for (const int index : m_sharePayments.keys())
        handOverPendingShare(index);
    if (m_moneyMoved && m_state.order && m_services.moneyMoved)
        m_services.moneyMoved(m_state.order->id);
}

std::shared_ptr<CheckoutRepository> SplitController::repository() const
{
    return m_services.repository ? m_services.repository() : nullptr;
}

bool SplitController::ticketShowsOrder() const
{
    // An order made of the ticket during preparation is kept in m_ticketOrderId, not in m_orderId.
    // A split begun without an order id therefore does not count as shown on the ticket for it.
    return m_orderId > 0 && m_services.cashier
        && m_services.cashier->cashierState().appendOrderId == m_orderId;
}

void SplitController::replaceShares(SplitState &state, QList<SplitPayerShare> shares)
{
    // Payments in doubt are stored by share position, and position 1 may be a different payer in
    // the new list. This clears a member directly, not the passed copy, so the caller must go on
    // to commit that copy.
    m_sharePayments.clear();
    state.pendingReceipt.reset();
    state.shares = std::move(shares);
    ++state.sharesGeneration;
}

// Discards the picked quantities, item groups and shared assignments, since they refer to items of
// the earlier bill. Without a bill everything stays empty.
void SplitController::rebuildSplitLines(SplitState &state)
{
    state.splitLines.clear();
    state.itemGroups.clear();
    state.sharedAssignments.clear();
    state.ordererPlan.reset();
    if (!state.bill)
        return;
    for (const CheckoutBillItem &item : state.bill->items) {
        SplitLine line;
        line.billItemId = item.id;
        line.name = item.name;
        // Thousandths are preferred when present, so 1500 becomes 1.5. Below 1 the item's plain
        // quantity is used.
        line.quantity = item.quantityMilli >= 1 ? item.quantityMilli / 1000.0 : item.quantity;
        line.amountMinor = item.amountMinor;
        state.splitLines.append(line);
    }
    state.ordererPlan = OrdererSplitPlan::fromBill(*state.bill);
    // Gives each shared item an entry with the default assignment, so the map covers them before
    // staff choose anything.
    for (const CheckoutBillItem &item : state.ordererPlan->sharedItems())
        state.sharedAssignments.insert(item.id, SharedItemAssignment{});
}

// Fills in the exact amount of the current share as cash received. It must run after
// currentShareIndex is set; with no current share the earlier tender stays.
void SplitController::syncReceivedInput(SplitState &state) const
{
    const SplitPayerShare *share = state.currentShare();
    if (!share)
        return;
    state.cashTender = CashTenderState::exact(share->amountMinor, currency());
}

// Pairs shares and payers by position, so both lists must be in the same order. If one is longer,
// its extra entries are left alone.
void SplitController::assignPayerIdsFromBill(SplitState &state) const
{
    if (!state.bill)
        return;
    const QList<CheckoutBillPayer> &payers = state.bill->payers;
    for (qsizetype i = 0; i < state.shares.size() && i < payers.size(); ++i) {
        SplitPayerShare &share = state.shares[i];
        share.payerId = payers[i].id;
        share.paymentTransactionId = payers[i].paymentTransactionId;
        share.paid = payers[i].paymentTransactionId > 0;
    }
}

// Matches by payer id, so the order of the bill's payers does not matter here. Family shares are
// skipped because their payments belong to separate bills.
void SplitController::syncSharesFromBillPayers(SplitState &state) const
{
    if (state.usesBillFamily() || !state.bill || state.bill->payers.isEmpty())
        return;
    QHash<qint64, CheckoutBillPayer> byId;
    for (const CheckoutBillPayer &payer : state.bill->payers)
        byId.insert(payer.id, payer);
    for (SplitPayerShare &share : state.shares) {
        const auto found = byId.constFind(share.payerId);
        // A share without a payer id, or whose payer the bill no longer lists, keeps its last
        // known payment.
        if (share.payerId < 1 || found == byId.constEnd())
            continue;
        share.paymentTransactionId = found->paymentTransactionId;
        share.paid = found->paymentTransactionId > 0;
    }
}

void SplitController::syncSharesPending(SplitState &state) const
{
    if (state.usesBillFamily() || !state.bill)
        return;
    // A paid share shows nothing pending, so a leftover entry on the bill cannot put it in doubt
    // again. Run this after the paid flags are set.
    for (SplitPayerShare &share : state.shares)
        share.pendingMinor = share.paid ? 0 : state.bill->pendingMinor(share.payerId);
}

QString SplitController::pendingText(qint64 amountMinor) const
{
    return t("settlement.payment_pending",
             {{QStringLiteral("amount"), formatMoneyMinor(amountMinor, currency())}});
}

void SplitController::publishLoadedBill(std::optional<qint64> orderOwedMinor)
{
    // The ticket's loaded-bill facts are another order's unless it shows this one.
    if (m_closed || !ticketShowsOrder() || !m_state.bill || !m_services.cashier)
        return;
    const qint64 paid = m_state.paidMinor();
    qint64 total = m_state.totalMinor();
    const bool splitPaid = total > 0 && paid >= total;
    // Paid shares alone do not prove the order paid, as items may have been added since. Without
    // the order's own figure nothing is published.
    if (splitPaid && !orderOwedMinor)
        return;
    // A family is published under its root bill, so the ticket keeps following the family rather
    // than one share.
    const qint64 billId = m_state.usesBillFamily() && m_state.familyRootBillId >= 1
        ? m_state.familyRootBillId
        : m_state.bill->id;
    QString splitMode = m_state.usesBillFamily() ? splitCheckoutModeWireText(m_state.mode)
                                                 : m_state.bill->splitMode;
    // With 3000 paid and 500 still owed the published total becomes 3500, which leaves exactly 500
    // to settle.
    if (splitPaid && *orderOwedMinor > 0) {
        // What the order asks beyond its paid split is no share of it: Settle collects it, as
        // after a settlement.
        total = paid + *orderOwedMinor;
        splitMode = QStringLiteral("none");
    }
    try {
        m_services.cashier->updateLoadedBillFacts(billId, paid, splitMode, total);
    } catch (...) {
        // The ticket's copy of the facts is a convenience; the bill itself is already right.
    }
}

// ---- Preparation -------------------------------------------------------------------------------

QCoro::Task<> SplitController::prepare(CashierBenefitApprovalCallback approve)
{
    // Preparation runs once per controller. A second call returns at once, also after a failed
    // first one.
    if (m_prepared)
        co_return;
    m_prepared = true;
    // Tracks whether the controller still exists, since an exception may arrive after it was
    // destroyed and fail() uses its members.
    QPointer<SplitController> self(this);
    try {
        QCoro::Task<> steps = runPreparation(std::move(approve));
        co_await std::move(steps);
    } catch (const std::exception &error) {
        if (self)
            fail(QString::fromUtf8(error.what()));
    } catch (...) {
        if (self)
            fail(t("settlement.submit_failed"));
    }
}

// Sections are skipped when their result is already in the state. Each failure sets the error text
// and ends the run, so later sections can rely on the earlier results.
QCoro::Task<> SplitController::runPreparation(CashierBenefitApprovalCallback approve)
{
    QPointer<SplitController> self(this);
    // Must be asked after each wait before members are used. It is false both when the controller
    // is destroyed and when it is merely closed.
    const auto alive = [&self] { return self && !self->m_closed; };
    // The shared pointer is held in the coroutine, so the repository outlives the waits even if
    // the dialog goes.
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source) {
        fail(t("settlement.login_expired"));
        co_return;
    }
    ShiftState shift = m_services.shift ? m_services.shift() : ShiftState{};
    if (!shift.shift && m_services.rereadShift) {
        QCoro::Task<std::optional<ShiftState>> reading = m_services.rereadShift();
        const std::optional<ShiftState> reread = co_await std::move(reading);
        if (!alive())
            co_return;
        // Someone else signed in, or the restaurant changed: nothing is sent for this one.
        if (!reread) {
            fail(t("settlement.login_expired"));
            co_return;
        }
        shift = *reread;
    }
    if (!shift.shift) {
        fail(t("settlement.open_shift_required"));
        co_return;
    }

    if (!m_state.order) {
        qint64 id = m_orderId;
        // Without an order id the ticket is still a draft and must be sent as an order before it
        // can have a bill.
        if (id <= 0) {
            mutate([this](SplitState &state) { state.progressText = t("split.submit_order"); });
            const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
            std::optional<SubmittedOrderReference> reference;
            if (cashier) {
                QCoro::Task<std::optional<SubmittedOrderReference>> submission =
                    cashier->createOrderReferenceForSettlement(approve);
                reference = co_await std::move(submission);
                // Checks just for existence, not for closing: the order now exists on the service,
                // and its id must be noted even if the dialog was closed meanwhile.
                if (!self)
                    co_return;
                if (reference && reference->id > 0) {
                    m_ticketOrderId = reference->id;
                    // Sent after the dialog was closed: nothing will split it here.
                    if (m_closed)
                        close();
                }
                if (!alive())
                    co_return;
            }
            if (!reference || reference->id <= 0) {
                // The cashier's own reason is preferred over the general text, as it tells staff
                // why the ticket was not accepted.
                const QString reason = cashier ? cashier->cashierState().submitError : QString();
                fail(reason.isEmpty() ? t("settlement.submit_failed") : reason);
                co_return;
            }
            id = reference->id;
        }
        QCoro::Task<CheckoutResult<CheckoutOrder>> reading = source->getOrder(id);
        const CheckoutResult<CheckoutOrder> order = co_await std::move(reading);
        if (!alive())
            co_return;
        if (order.isFailure()) {
            fail(failureText(order.failure()));
            co_return;
        }
        const CheckoutOrder read = order.value();
        mutate([&read](SplitState &state) { state.order = read; });
    }

    // The returned flag is not needed here: a resumed bill is stored in m_state.bill, which the
    // next two checks look at.
    if (!m_state.bill) {
        QCoro::Task<bool> restoring = restoreExistingBill(source);
        co_await std::move(restoring);
        if (!alive())
            co_return;
    }

    if (!m_state.bill && m_state.order && (m_state.order->isPaid() || !m_state.order->isPayable())) {
        // Paid or closed meanwhile (at another terminal, say): there is nothing to split, and no
        // new bill of its party is asked for.
        fail(t("error.bill_not_payable"));
        co_return;
    }

    if (!m_state.bill) {
        mutate([this](SplitState &state) { state.progressText = t("split.creating_bill"); });
        const CheckoutOrder order = *m_state.order;
        // An idempotency key lets the service recognise a repeat of the same request instead of
        // making a second bill.
        const QString key = createPosIdempotencyKey(QStringLiteral("split-bill-%1").arg(order.id));
        // An id below 1 means that the order belongs to no table party, and the bill is then
        // requested without one.
        const std::optional<qint64> party = order.tableSessionPartyId >= 1
            ? std::optional<qint64>(order.tableSessionPartyId)
            : std::nullopt;
        QCoro::Task<CheckoutResult<CheckoutBill>> creation = source->createBill(key, order.id, party);
        const CheckoutResult<CheckoutBill> created = co_await std::move(creation);
        if (!alive())
            co_return;
        if (created.isFailure()) {
            fail(failureText(created.failure()));
            co_return;
        }
        const CheckoutBill bill = created.value();
        mutate([&bill](SplitState &state) { state.bill = bill; });
    }

    // Runs for resumed and new bills alike, so the item and orderer pickers match the bill before
    // configuration starts.
    mutate([this](SplitState &state) { rebuildSplitLines(state); });

    if (!m_state.fiscalPolicy) {
        mutate([this](SplitState &state) {
            state.progressText = t("settlement.loading_fiscal_policy");
        });
        // Asks for the policy of the whole split: for a family, totalMinor() gives the family's
        // total, not the root bill's.
        QCoro::Task<CheckoutResult<CheckoutFiscalPolicy>> reading =
            source->getFiscalPolicy(m_state.totalMinor());
        const CheckoutResult<CheckoutFiscalPolicy> policy = co_await std::move(reading);
        if (!alive())
            co_return;
        if (policy.isFailure()) {
            fail(failureText(policy.failure()));
            co_return;
        }
        const CheckoutFiscalPolicy read = policy.value();
        mutate([&read](SplitState &state) { state.fiscalPolicy = read; });
    }

    if (m_state.paymentMethods.isEmpty()) {
        mutate([this](SplitState &state) { state.progressText = t("split.loading_methods"); });
        QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>> reading =
            source->listPaymentMethods();
        const CheckoutResult<QList<CheckoutPaymentMethod>> methods = co_await std::move(reading);
        if (!alive())
            co_return;
        if (methods.isFailure()) {
            fail(failureText(methods.failure()));
            co_return;
        }
        // An empty list counts as a failure, since no share could be collected without a payment
        // method.
        if (methods.value().isEmpty()) {
            fail(t("settlement.no_methods"));
            co_return;
        }
        const QList<CheckoutPaymentMethod> read = methods.value();
        mutate([&read](SplitState &state) { state.paymentMethods = read; });
    }

    // A bill that already records a split or its payment decides the phase itself. Otherwise fresh
    // equal shares are built and staff configure them. Both happen in one change, so listeners see
    // no state in between.
    mutate([this](SplitState &state) {
        if (restorePayersFromBill(state))
            return;
        rebuildEqualShares(state);
        state.phase = SplitPhase::configure;
    });
    // A payment of the whole bill still pending (a code, a card held by its provider) holds the
    // bill as it is: it is not split until that payment ends.
    if (m_state.phase == SplitPhase::configure && m_state.bill && m_state.bill->pendingMinor() > 0) {
        fail(pendingText(m_state.bill->pendingMinor()));
        co_return;
    }
    // The order was read just now: a split found paid to its end speaks for it with its record.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop, after this step of the coroutine has returned. The timer is
        // bound to the controller, so the call is dropped if that is destroyed first, and
        // publishLoadedBill() checks for closing itself.
        publishLoadedBill(m_state.order ? std::optional<qint64>(m_state.order->owedMinor())
                                        : std::nullopt);
    });
}

// Looks for a bill to carry on with and stores it in the state, returning true if it did. It
// gathers candidate ids, reads their bills, then resumes either a single bill or a whole family.
// False lets runPreparation() create a new bill, unless the order is paid or closed.
QCoro::Task<bool> SplitController::restoreExistingBill(std::shared_ptr<CheckoutRepository> source)
{
    // An order just made of the ticket has no earlier bill to resume.
    if (!isOpenTab() || m_state.bill || !m_state.order)
        co_return false;
    QPointer<SplitController> self(this);
    const CheckoutOrder order = *m_state.order;
    const bool facts = ticketShowsOrder();
    // Copied before the first wait, so the candidates and the family figures below come from the
    // same moment even if the ticket changes meanwhile.
    const CashierState cashier =
        facts ? m_services.cashier->cashierState() : CashierState::initial(langCode());
    const qint64 loadedBillId = facts ? cashier.loadedBillId : 0;
    QString familyText = facts ? cashier.loadedBillSplitMode.trimmed().toLower() : QString();
    // Another order's bills speak for themselves: every bill that is not voided is read, and a
    // family split shows in their own split mode.
    const bool readAll = !facts || isFamilyWireText(familyText);

    QList<qint64> candidates;
    // A family needs its paid bills too, as they are shares already collected. For a single bill
    // the active ones are enough.
    for (const qint64 id : readAll ? order.billIds : order.activeBillIds)
        appendDistinct(candidates, id);
    if (!facts) {
        for (const qint64 id : order.activeBillIds)
            appendDistinct(candidates, id);
    }
    if (loadedBillId > 0)
        appendDistinct(candidates, loadedBillId);
    if (candidates.isEmpty())
        co_return false;

    mutate([this](SplitState &state) { state.progressText = t("split.preparing"); });
    QList<CheckoutBill> read;
    for (const qint64 id : std::as_const(candidates)) {
        QCoro::Task<CheckoutResult<CheckoutBill>> reading = source->getBill(id);
        const CheckoutResult<CheckoutBill> bill = co_await std::move(reading);
        if (!self || self->m_closed)
            co_return false;
        // When the ticket points to no family, the first bill with something due settles the
        // search and the remaining reads are spared. A possible family needs all its candidates.
        if (bill.isSuccess())
            read.append(bill.value());
        // A candidate whose read fails is simply not resumed.
        if (facts && !isFamilyWireText(familyText) && bill.isSuccess()
            && qualifies(bill.value(), false))
            break;
    }
    // With no facts from the ticket, the first usable bill in a family mode names the mode. This
    // waits until the reads are finished, as that bill may come late in the list.
    if (!facts) {
        for (const CheckoutBill &bill : std::as_const(read)) {
            const QString mode = bill.splitMode.toLower();
            if (isFamilyWireText(mode) && qualifies(bill, true)) {
                familyText = mode;
                break;
            }
        }
    }
    const bool family = isFamilyWireText(familyText);

    if (!family) {
        for (const CheckoutBill &bill : std::as_const(read)) {
            // All bills were read in this case, so inactive ones are kept from being resumed for
            // payment here.
            if (!facts && !order.activeBillIds.contains(bill.id) && bill.id != loadedBillId)
                continue;
            if (qualifies(bill, false)) {
                mutate([&bill](SplitState &state) { state.bill = bill; });
                co_return true;
            }
        }
        // Nothing is due on any of them: a bill paid in full is the one to show as done, as a
        // new bill would ask again for money the order has paid. An order that grew after its
        // bill was paid owes the rest on a new bill.
        if (order.owedMinor() > 0)
            co_return false;
        for (const CheckoutBill &bill : std::as_const(read)) {
            // A paid family bill covers one share, so it must not make the whole order look done.
            if (!isFamilyWireText(bill.splitMode.toLower()) && isPaidInFull(bill)) {
                mutate([&bill](SplitState &state) { state.bill = bill; });
                co_return true;
            }
        }
        co_return false;
    }

    // From here on each usable bill becomes one share, and the order of this list fixes the share
    // positions.
    QList<CheckoutBill> kept;
    for (const CheckoutBill &bill : std::as_const(read)) {
        if (qualifies(bill, true))
            kept.append(bill);
    }
    if (kept.isEmpty())
        co_return false;

    // Prefers the first bill that carries the family's split mode and falls back to the first kept
    // one. The pointer leads into kept, which must not change until the root is copied below.
    const CheckoutBill *root = &kept.first();
    for (const CheckoutBill &bill : std::as_const(kept)) {
        if (bill.splitMode.toLower() == familyText) {
            root = &bill;
            break;
        }
    }
    QList<SplitPayerShare> shares;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const CheckoutBill &bill = kept[i];
        SplitPayerShare share;
        const QString payerLabel =
            bill.payers.isEmpty() ? QString() : bill.payers.first().payerLabel.trimmed();
        // A payer's label comes first, then the original-bill text for a bill in the family's
        // mode, then a number by position: the third bill becomes "P3".
        if (!payerLabel.isEmpty())
            share.label = bill.payers.first().payerLabel;
        else if (bill.splitMode.toLower() == familyText)
            share.label = t("split.original_bill");
        else
            share.label = QStringLiteral("P%1").arg(i + 1);
        share.amountMinor = bill.totalMinor;
        share.billId = bill.id;
        share.billNo = bill.billNo;
        share.paymentTransactionId =
            bill.payers.isEmpty() ? 0 : bill.payers.first().paymentTransactionId;
        // A recorded payment marks the share paid even if the bill still shows something due, so
        // it is not asked for again.
        share.paid = bill.dueMinor() == 0 || share.paymentTransactionId > 0;
        share.billPaidMinor = bill.paidMinor;
        share.pendingMinor = share.paid ? 0 : bill.pendingMinor();
        shares.append(share);
    }
    qint64 sharesTotal = 0;
    qint64 keptPaid = 0;
    // Each bill's paid money is limited to its own total, so too much on one cannot make another
    // look paid.
    for (const CheckoutBill &bill : std::as_const(kept))
        keptPaid += std::clamp<qint64>(bill.paidMinor, 0, std::max<qint64>(bill.totalMinor, 0));
    for (const SplitPayerShare &share : std::as_const(shares))
        sharesTotal += share.amountMinor;
    // The ticket's family total is preferred, as it can include more than the bills kept here.
    // Otherwise the shares are added up.
    const qint64 familyTotal = cashier.loadedBillTotalMinor >= 1 && facts
        ? cashier.loadedBillTotalMinor
        : sharesTotal;
    qint64 familyPaid =
        facts ? std::clamp<qint64>(cashier.loadedBillPaidMinor, 0, std::max<qint64>(familyTotal, 0))
              : 0;
    // A zero from the ticket gives way to what the bills show: for bills of 2000 and 1500 with the
    // first one paid, 2000 is used.
    if (familyPaid == 0)
        familyPaid = keptPaid;
    const CheckoutBill rootBill = *root;
    const SplitCheckoutMode mode = familyText == QLatin1String("by_orderer")
        ? SplitCheckoutMode::byOrderer
        : SplitCheckoutMode::byItem;
    mutate([&](SplitState &state) {
        state.mode = mode;
        state.bill = rootBill;
        state.familyRootBillId = loadedBillId >= 1 ? loadedBillId : rootBill.id;
        // Runs after the mode and root bill are set, within the same change, so the new shares are
        // not seen beside the old mode.
        replaceShares(state, shares);
        state.familyTotalMinor = familyTotal;
        state.familyPaidMinor = familyPaid;
    });
    co_return true;
}

// Derives the phase and current share from what is already recorded, and returns true when it has
// set the phase. It edits the passed state, so it is meant to run inside mutate().
bool SplitController::restorePayersFromBill(SplitState &state)
{
    // restoreExistingBill() has already built the shares of a family, so only the place to
    // continue from is chosen here.
    if (state.usesBillFamily() && !state.shares.isEmpty()) {
        const int unpaid = firstUnpaidShare(state.shares);
        if (unpaid < 0 || state.paidMinor() >= state.totalMinor()) {
            state.phase = SplitPhase::done;
            state.currentShareIndex = -1;
        } else {
            state.phase = SplitPhase::collecting;
            state.currentShareIndex = unpaid;
            syncReceivedInput(state);
            // Sets the text while staying in the collecting phase, so staff see why this share
            // waits without the split ending in an error.
            if (state.shares[unpaid].pendingMinor > 0)
                state.errorText = pendingText(state.shares[unpaid].pendingMinor);
        }
        return true;
    }
    if (!state.bill)
        return false;
    const std::optional<SplitCheckoutMode> mode = splitModeFromWireText(state.bill->splitMode);
    if (state.bill->payers.isEmpty() || !mode || isFamilyMode(*mode)) {
        // A bill paid in one go leaves nothing to split.
        if (isPaidInFull(*state.bill)) {
            state.phase = SplitPhase::done;
            state.currentShareIndex = -1;
            return true;
        }
        // Split among payers it does not list and paid in part: the payers can no longer
        // change, so what is left is collected as one share.
        if (!mode || isFamilyMode(*mode) || state.bill->paidMinor <= 0)
            return false;
        // The remaining share keeps payer id 0, as the bill lists no payer it could belong to.
        SplitPayerShare rest;
        rest.label = t("split.original_bill");
        rest.amountMinor = state.bill->dueMinor();
        rest.billId = state.bill->id;
        rest.billNo = state.bill->billNo;
        replaceShares(state, {rest});
        syncSharesPending(state);
        state.mode = *mode;
        state.phase = SplitPhase::collecting;
        state.currentShareIndex = 0;
        syncReceivedInput(state);
        if (state.shares.first().pendingMinor > 0)
            state.errorText = pendingText(state.shares.first().pendingMinor);
        return true;
    }
    QList<SplitPayerShare> shares;
    for (const CheckoutBillPayer &payer : state.bill->payers) {
        SplitPayerShare share;
        share.label = payer.payerLabel;
        share.amountMinor = payer.payerAmountMinor;
        share.billId = state.bill->id;
        share.billNo = state.bill->billNo;
        share.payerId = payer.id;
        share.paymentTransactionId = payer.paymentTransactionId;
        share.paid = payer.paymentTransactionId > 0;
        shares.append(share);
    }
    // The list is copied rather than moved, because anyPaid below reads it again.
    replaceShares(state, shares);
    syncSharesPending(state);
    state.mode = *mode;
    state.guestCount = static_cast<int>(shares.size());
    const int unpaid = firstUnpaidShare(state.shares);
    // Money pending on a payer holds the payers as they are, as money taken does.
    const bool anyPaid = state.bill->pendingMinor() > 0
        || std::any_of(shares.begin(), shares.end(),
                       [](const SplitPayerShare &share) { return share.paid; });
    // Two payers of 1000 with the first one paid resume collecting at index 1. If neither has paid
    // and nothing is pending, staff may still change the split.
    if (unpaid < 0 || state.paidMinor() >= state.totalMinor()) {
        state.phase = SplitPhase::done;
        state.currentShareIndex = -1;
    } else if (!anyPaid) {
        state.phase = SplitPhase::configure;
    } else {
        state.phase = SplitPhase::collecting;
        state.currentShareIndex = unpaid;
        syncReceivedInput(state);
        if (state.shares[unpaid].pendingMinor > 0)
            state.errorText = pendingText(state.shares[unpaid].pendingMinor);
    }
    return true;
}

// ---- Configuration -----------------------------------------------------------------------------

void SplitController::selectMode(SplitCheckoutMode mode)
{
    // Once collecting has begun the mode is fixed, since the shares may already hold payments.
    if (m_state.phase != SplitPhase::configure)
        return;
    // A refused choice leaves the present mode and its shares untouched.
    if (mode == SplitCheckoutMode::byOrderer && !ordererAvailability().isAvailable())
        return;
    mutate([this, mode](SplitState &state) {
        state.mode = mode;
        state.errorText.clear();
        // Equal shares can be worked out at once. The other modes leave the shares as they stand
        // until staff enter amounts or choose items or people.
        if (mode == SplitCheckoutMode::equal)
            rebuildEqualShares(state);
    });
}

} // namespace quorvale
