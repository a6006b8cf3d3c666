#include "features/checkout/application/split_controller.h"

#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/data/checkout_repository.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quorvale {

namespace {

bool isFamilyMode(SplitCheckoutMode mode)
{
    return mode == SplitCheckoutMode::byItem || mode == SplitCheckoutMode::byOrderer;
}

bool isFamilyWireText(const QString &lower)
{
    return lower == QLatin1String("by_item") || lower == QLatin1String("by_orderer");
}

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
    return family && bill.totalMinor > 0
        && (bill.isOpenOrLocked() || bill.status == QLatin1String("paid"));
}

// A bill of the order with money on it and nothing left to pay.
bool isPaidInFull(const CheckoutBill &bill)
{
    return bill.id > 0 && bill.totalMinor > 0 && bill.dueMinor() == 0
        && bill.status != QLatin1String("voided");
}

// The position of the first share still to collect, -1 when all are paid.
int firstUnpaidShare(const QList<SplitPayerShare> &shares)
{
    for (qsizetype i = 0; i < shares.size(); ++i) {
        if (!shares[i].paid)
            return static_cast<int>(i);
    }
    return -1;
}

void appendDistinct(QList<qint64> &ids, qint64 id)
{
    if (id >= 1 && !ids.contains(id))
        ids.append(id);
}

} // namespace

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
    if (!(remaining > 0))
        return 0;
    return std::min(remaining, quantity);
}

qint64 SplitLine::estimateMinor() const
{
    if (!(quantity > 0) || !std::isfinite(pickedQuantity))
        return 0;
    const double estimate = static_cast<double>(amountMinor) * pickedQuantity / quantity;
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
    if (usesBillFamily() && familyTotalMinor > 0)
        return familyTotalMinor;
    return bill ? bill->totalMinor : 0;
}

qint64 SplitState::paidMinor() const
{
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

SplitController::~SplitController() = default;

QString SplitController::langCode() const
{
    return normalizePOSLocale(m_services.cashier ? m_services.cashier->cashierState().langCode
                                                 : QString());
}

QString SplitController::currency() const
{
    if (m_state.bill && !m_state.bill->currency.isEmpty())
        return m_state.bill->currency;
    const QString session = m_services.sessionCurrency ? m_services.sessionCurrency() : QString();
    return session.isEmpty() ? QStringLiteral("EUR") : session;
}

OrdererSplitAvailability SplitController::ordererAvailability() const
{
    if (!m_state.bill || !m_state.order)
        return {OrdererSplitUnavailableReason::billLocked};
    return OrdererSplitPlan::availability(*m_state.bill, m_state.order->tableSessionPartyId > 0);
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

void SplitController::mutate(const std::function<void(SplitState &)> &change)
{
    if (m_closed)
        return;
    SplitState next = m_state;
    change(next);
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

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

void SplitController::fail(const QString &text)
{
    mutate([&text](SplitState &state) {
        state.phase = SplitPhase::error;
        state.errorText = text;
    });
}

void SplitController::close()
{
    m_closed = true;
}

std::shared_ptr<CheckoutRepository> SplitController::repository() const
{
    return m_services.repository ? m_services.repository() : nullptr;
}

bool SplitController::ticketShowsOrder() const
{
    return m_orderId > 0 && m_services.cashier
        && m_services.cashier->cashierState().appendOrderId == m_orderId;
}

void SplitController::replaceShares(SplitState &state, QList<SplitPayerShare> shares)
{
    m_sharePaymentKeys.clear();
    state.shares = std::move(shares);
    ++state.sharesGeneration;
}

void SplitController::rebuildEqualShares(SplitState &state)
{
    const int n = std::max(state.guestCount, 1);
    const qint64 total = state.totalMinor();
    const qint64 base = total / n;
    const qint64 remainder = total - base * n;
    QList<SplitPayerShare> shares;
    for (int i = 0; i < n; ++i) {
        SplitPayerShare share;
        share.label = QStringLiteral("P%1").arg(i + 1);
        share.amountMinor = base + (i < remainder ? 1 : 0);
        shares.append(share);
    }
    replaceShares(state, shares);
}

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
        line.quantity = item.quantityMilli >= 1 ? item.quantityMilli / 1000.0 : item.quantity;
        line.amountMinor = item.amountMinor;
        state.splitLines.append(line);
    }
    state.ordererPlan = OrdererSplitPlan::fromBill(*state.bill);
    for (const CheckoutBillItem &item : state.ordererPlan->sharedItems())
        state.sharedAssignments.insert(item.id, SharedItemAssignment{});
}

void SplitController::syncReceivedInput(SplitState &state) const
{
    const SplitPayerShare *share = state.currentShare();
    if (!share)
        return;
    state.cashTender = CashTenderState::exact(share->amountMinor, currency());
}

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

void SplitController::syncSharesFromBillPayers(SplitState &state) const
{
    if (state.usesBillFamily() || !state.bill || state.bill->payers.isEmpty())
        return;
    QHash<qint64, CheckoutBillPayer> byId;
    for (const CheckoutBillPayer &payer : state.bill->payers)
        byId.insert(payer.id, payer);
    for (SplitPayerShare &share : state.shares) {
        const auto found = byId.constFind(share.payerId);
        if (share.payerId < 1 || found == byId.constEnd())
            continue;
        share.paymentTransactionId = found->paymentTransactionId;
        share.paid = found->paymentTransactionId > 0;
    }
}

void SplitController::publishLoadedBill()
{
    // The ticket's loaded-bill facts are another order's unless it shows this one.
    if (m_closed || !ticketShowsOrder() || !m_state.bill || !m_services.cashier)
        return;
    const qint64 billId = m_state.usesBillFamily() && m_state.familyRootBillId >= 1
        ? m_state.familyRootBillId
        : m_state.bill->id;
    const QString splitMode = m_state.usesBillFamily() ? splitCheckoutModeWireText(m_state.mode)
                                                       : m_state.bill->splitMode;
    try {
        m_services.cashier->updateLoadedBillFacts(billId, m_state.paidMinor(), splitMode,
                                                  m_state.totalMinor());
    } catch (...) {
        // The ticket's copy of the facts is a convenience; the bill itself is already right.
    }
}

// ---- Preparation -------------------------------------------------------------------------------

QCoro::Task<> SplitController::prepare(CashierBenefitApprovalCallback approve)
{
    if (m_prepared)
        co_return;
    m_prepared = true;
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

QCoro::Task<> SplitController::runPreparation(CashierBenefitApprovalCallback approve)
{
    QPointer<SplitController> self(this);
    const auto alive = [&self] { return self && !self->m_closed; };
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source) {
        fail(t("settlement.login_expired"));
        co_return;
    }
    const ShiftState shift = m_services.shift ? m_services.shift() : ShiftState{};
    if (!shift.shift) {
        fail(t("settlement.open_shift_required"));
        co_return;
    }

    if (!m_state.order) {
        qint64 id = m_orderId;
        if (id <= 0) {
            mutate([this](SplitState &state) { state.progressText = t("split.submit_order"); });
            const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
            std::optional<SubmittedOrderReference> reference;
            if (cashier) {
                QCoro::Task<std::optional<SubmittedOrderReference>> submission =
                    cashier->createOrderReferenceForSettlement(approve);
                reference = co_await std::move(submission);
                if (!alive())
                    co_return;
            }
            if (!reference || reference->id <= 0) {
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

    if (!m_state.bill) {
        QCoro::Task<bool> restoring = restoreExistingBill(source);
        co_await std::move(restoring);
        if (!alive())
            co_return;
    }

    if (!m_state.bill) {
        mutate([this](SplitState &state) { state.progressText = t("split.creating_bill"); });
        const CheckoutOrder order = *m_state.order;
        const QString key = createPosIdempotencyKey(QStringLiteral("split-bill-%1").arg(order.id));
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

    mutate([this](SplitState &state) { rebuildSplitLines(state); });

    if (!m_state.fiscalPolicy) {
        mutate([this](SplitState &state) {
            state.progressText = t("settlement.loading_fiscal_policy");
        });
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
        if (methods.value().isEmpty()) {
            fail(t("settlement.no_methods"));
            co_return;
        }
        const QList<CheckoutPaymentMethod> read = methods.value();
        mutate([&read](SplitState &state) { state.paymentMethods = read; });
    }

    mutate([this](SplitState &state) {
        if (restorePayersFromBill(state))
            return;
        rebuildEqualShares(state);
        state.phase = SplitPhase::configure;
    });
    QTimer::singleShot(0, this, [this] { publishLoadedBill(); });
}

QCoro::Task<bool> SplitController::restoreExistingBill(std::shared_ptr<CheckoutRepository> source)
{
    if (!isOpenTab() || m_state.bill || !m_state.order)
        co_return false;
    QPointer<SplitController> self(this);
    const CheckoutOrder order = *m_state.order;
    const bool facts = ticketShowsOrder();
    const CashierState cashier =
        facts ? m_services.cashier->cashierState() : CashierState::initial(langCode());
    const qint64 loadedBillId = facts ? cashier.loadedBillId : 0;
    QString familyText = facts ? cashier.loadedBillSplitMode.trimmed().toLower() : QString();
    // Another order's bills speak for themselves: every bill that is not voided is read, and a
    // family split shows in their own split mode.
    const bool readAll = !facts || isFamilyWireText(familyText);

    QList<qint64> candidates;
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
        if (bill.isSuccess())
            read.append(bill.value());
        // A candidate whose read fails is simply not resumed.
        if (facts && !isFamilyWireText(familyText) && bill.isSuccess()
            && qualifies(bill.value(), false))
            break;
    }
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
            if (!facts && !order.activeBillIds.contains(bill.id) && bill.id != loadedBillId)
                continue;
            if (qualifies(bill, false)) {
                mutate([&bill](SplitState &state) { state.bill = bill; });
                co_return true;
            }
        }
        // Nothing is due on any of them: a bill paid in full is the one to show as done, as a
        // new bill would ask again for money the order has paid.
        for (const CheckoutBill &bill : std::as_const(read)) {
            if (!isFamilyWireText(bill.splitMode.toLower()) && isPaidInFull(bill)) {
                mutate([&bill](SplitState &state) { state.bill = bill; });
                co_return true;
            }
        }
        co_return false;
    }

    QList<CheckoutBill> kept;
    for (const CheckoutBill &bill : std::as_const(read)) {
        if (qualifies(bill, true))
            kept.append(bill);
    }
    if (kept.isEmpty())
        co_return false;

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
        share.paid = bill.dueMinor() == 0 || share.paymentTransactionId > 0;
        share.billPaidMinor = bill.paidMinor;
        shares.append(share);
    }
    qint64 sharesTotal = 0;
    qint64 keptPaid = 0;
    for (const CheckoutBill &bill : std::as_const(kept))
        keptPaid += std::clamp<qint64>(bill.paidMinor, 0, std::max<qint64>(bill.totalMinor, 0));
    for (const SplitPayerShare &share : std::as_const(shares))
        sharesTotal += share.amountMinor;
    const qint64 familyTotal = cashier.loadedBillTotalMinor >= 1 && facts
        ? cashier.loadedBillTotalMinor
        : sharesTotal;
    qint64 familyPaid =
        facts ? std::clamp<qint64>(cashier.loadedBillPaidMinor, 0, std::max<qint64>(familyTotal, 0))
              : 0;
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
        replaceShares(state, shares);
        state.familyTotalMinor = familyTotal;
        state.familyPaidMinor = familyPaid;
    });
    co_return true;
}

bool SplitController::restorePayersFromBill(SplitState &state)
{
    if (state.usesBillFamily() && !state.shares.isEmpty()) {
        const int unpaid = firstUnpaidShare(state.shares);
        if (unpaid < 0 || state.paidMinor() >= state.totalMinor()) {
            state.phase = SplitPhase::done;
            state.currentShareIndex = -1;
        } else {
            state.phase = SplitPhase::collecting;
            state.currentShareIndex = unpaid;
            syncReceivedInput(state);
        }
        return true;
    }
    if (!state.bill)
        return false;
    const std::optional<SplitCheckoutMode> mode = splitModeFromWireText(state.bill->splitMode);
    if (state.bill->payers.isEmpty() || !mode || isFamilyMode(*mode)) {
        // A bill paid in one go leaves nothing to split.
        if (!isPaidInFull(*state.bill))
            return false;
        state.phase = SplitPhase::done;
        state.currentShareIndex = -1;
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
    replaceShares(state, shares);
    state.mode = *mode;
    state.guestCount = static_cast<int>(shares.size());
    const int unpaid = firstUnpaidShare(state.shares);
    const bool anyPaid = std::any_of(shares.begin(), shares.end(),
                                     [](const SplitPayerShare &share) { return share.paid; });
    if (unpaid < 0 || state.paidMinor() >= state.totalMinor()) {
        state.phase = SplitPhase::done;
        state.currentShareIndex = -1;
    } else if (!anyPaid) {
        state.phase = SplitPhase::configure;
    } else {
        state.phase = SplitPhase::collecting;
        state.currentShareIndex = unpaid;
        syncReceivedInput(state);
    }
    return true;
}

// ---- Configuration -----------------------------------------------------------------------------

void SplitController::selectMode(SplitCheckoutMode mode)
{
    if (m_state.phase != SplitPhase::configure)
        return;
    if (mode == SplitCheckoutMode::byOrderer && !ordererAvailability().isAvailable())
        return;
    mutate([this, mode](SplitState &state) {
        state.mode = mode;
        state.errorText.clear();
        if (mode == SplitCheckoutMode::equal)
            rebuildEqualShares(state);
    });
}

void SplitController::changeGuestCount(int delta)
{
    const int next = m_state.guestCount + delta;
    if (delta == 0 || next < minGuests || next > maxGuests)
        return;
    mutate([this, next](SplitState &state) {
        state.guestCount = next;
        rebuildEqualShares(state);
    });
}

void SplitController::addPayer()
{
    if (m_state.shares.size() >= maxShares)
        return;
    mutate([](SplitState &state) {
        SplitPayerShare share;
        share.label = QStringLiteral("P%1").arg(state.shares.size() + 1);
        const qint64 rest = state.totalMinor() - state.sharesTotalMinor();
        share.amountMinor = rest >= 1 ? rest : 0;
        state.shares.append(share);
    });
}

void SplitController::removePayer(int index)
{
    if (m_state.shares.size() <= 2 || index < 0 || index >= m_state.shares.size())
        return;
    // Positions after it move up: what was kept per position no longer fits.
    mutate([this, index](SplitState &state) {
        QList<SplitPayerShare> shares = state.shares;
        shares.removeAt(index);
        replaceShares(state, shares);
    });
}

void SplitController::setShareAmount(int index, qint64 amountMinor)
{
    if (index < 0 || index >= m_state.shares.size())
        return;
    mutate([index, amountMinor](SplitState &state) { state.shares[index].amountMinor = amountMinor; });
}

void SplitController::pickLine(int index, double quantity)
{
    if (index < 0 || index >= m_state.splitLines.size())
        return;
    mutate([index, quantity](SplitState &state) {
        SplitLine &line = state.splitLines[index];
        const double wanted = std::isfinite(quantity) ? quantity : 0;
        line.pickedQuantity = std::clamp(wanted, 0.0, line.remainingQty());
        state.errorText.clear();
    });
}

// ---- Item groups and bill families ------------------------------------------------------------

namespace {

// Thousandths of a real quantity; what cannot be a quantity counts as none.
qint64 toMilli(double quantity)
{
    const double milli = quantity * 1000.0;
    if (!std::isfinite(milli) || milli <= 0 || milli > 9.0e15)
        return 0;
    return static_cast<qint64>(std::llround(milli));
}

} // namespace

std::optional<ItemSplitGroup> SplitController::currentItemGroup(const SplitState &state)
{
    ItemSplitGroup group;
    for (const SplitLine &line : state.splitLines) {
        if (line.pickedQuantity > 0)
            group.selections.append({line.billItemId, line.pickedQuantity, line.estimateMinor()});
    }
    if (group.selections.isEmpty())
        return std::nullopt;
    return group;
}

bool SplitController::itemGroupsConsumeWholeBill(const SplitState &state,
                                                 const QList<ItemSplitGroup> &groups)
{
    if (state.splitLines.isEmpty())
        return false;
    QHash<qint64, double> taken;
    for (const ItemSplitGroup &group : groups) {
        for (const ItemSplitSelection &selection : group.selections)
            taken[selection.billItemId] += selection.quantity;
    }
    return std::all_of(state.splitLines.begin(), state.splitLines.end(),
                       [&taken](const SplitLine &line) {
                           return taken.value(line.billItemId) >= line.quantity - 0.0005;
                       });
}

void SplitController::recalculateItemAllocations(SplitState &state)
{
    QHash<qint64, double> allocated;
    for (const ItemSplitGroup &group : std::as_const(state.itemGroups)) {
        for (const ItemSplitSelection &selection : group.selections)
            allocated[selection.billItemId] += selection.quantity;
    }
    for (SplitLine &line : state.splitLines) {
        const double quantity = std::isfinite(line.quantity) ? std::max(line.quantity, 0.0) : 0.0;
        line.allocatedQuantity = std::clamp(allocated.value(line.billItemId), 0.0, quantity);
        line.pickedQuantity = std::clamp(line.pickedQuantity, 0.0, line.remainingQty());
    }
}

void SplitController::addCurrentItemGroup()
{
    const std::optional<ItemSplitGroup> group = currentItemGroup(m_state);
    QString refusal;
    if (!group)
        refusal = t("split.pick_items_first");
    else if (m_state.itemGroups.size() >= maxItemGroups)
        refusal = t("split.max_item_groups");
    else if (m_state.itemGroups.isEmpty() && itemGroupsConsumeWholeBill(m_state, {*group}))
        refusal = t("split.no_full_split");
    if (!refusal.isEmpty()) {
        mutate([&refusal](SplitState &state) { state.errorText = refusal; });
        return;
    }
    mutate([&group](SplitState &state) {
        state.itemGroups.append(*group);
        for (SplitLine &line : state.splitLines)
            line.pickedQuantity = 0;
        recalculateItemAllocations(state);
        state.errorText.clear();
    });
}

void SplitController::removeItemGroup(int index)
{
    if (index < 0 || index >= m_state.itemGroups.size())
        return;
    mutate([index](SplitState &state) {
        state.itemGroups.removeAt(index);
        recalculateItemAllocations(state);
        state.errorText.clear();
    });
}

QCoro::Task<> SplitController::submitItemsSplit()
{
    if (!m_state.bill || m_state.bill->id <= 0)
        co_return;
    QList<ItemSplitGroup> groups = m_state.itemGroups;
    if (const std::optional<ItemSplitGroup> current = currentItemGroup(m_state))
        groups.append(*current);
    if (groups.isEmpty()) {
        mutate([this](SplitState &state) { state.errorText = t("split.pick_items_first"); });
        co_return;
    }
    const bool wholeBill = itemGroupsConsumeWholeBill(m_state, groups);
    // One group that takes everything is no split.
    if (wholeBill && groups.size() < 2) {
        mutate([this](SplitState &state) { state.errorText = t("split.no_full_split"); });
        co_return;
    }
    QHash<qint64, qint64> remaining;
    for (const SplitLine &line : m_state.splitLines)
        remaining[line.billItemId] += toMilli(line.quantity);
    QList<CheckoutSplitGroupInput> inputs;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        CheckoutSplitGroupInput input;
        input.groupType = QStringLiteral("item");
        input.payerLabel = QStringLiteral("P%1").arg(i + 1);
        for (const ItemSplitSelection &selection : groups[i].selections) {
            const qint64 milli = toMilli(selection.quantity);
            input.items.append({selection.billItemId, milli});
            remaining[selection.billItemId] -= milli;
        }
        inputs.append(input);
    }
    if (!wholeBill) {
        CheckoutSplitGroupInput rest;
        rest.groupType = QStringLiteral("item");
        rest.payerLabel = t("split.original_bill");
        QSet<qint64> listed;
        for (const SplitLine &line : m_state.splitLines) {
            const qint64 left = remaining.value(line.billItemId);
            if (left > 0 && !listed.contains(line.billItemId)) {
                rest.items.append({line.billItemId, left});
                listed.insert(line.billItemId);
            }
        }
        inputs.append(rest);
    }
    QCoro::Task<> sending = submitBillGroups(QStringLiteral("split-items-%1").arg(m_state.bill->id),
                                             inputs, SplitCheckoutMode::byItem);
    co_await std::move(sending);
}

void SplitController::setSharedAssignment(qint64 billItemId, SharedItemAssignment assignment)
{
    if (!m_state.sharedAssignments.contains(billItemId))
        return;
    mutate([billItemId, assignment](SplitState &state) {
        state.sharedAssignments.insert(billItemId, assignment);
        state.errorText.clear();
    });
}

QString SplitController::ordererLabel(const OrdererSplitPerson &person) const
{
    return person.displayLabel([this](int ordinal) {
        return t("split.guest_n", {{QStringLiteral("number"), ordinal}});
    });
}

QCoro::Task<> SplitController::submitOrdererSplit()
{
    if (!m_state.bill || !m_state.ordererPlan || !ordererAvailability().isAvailable())
        co_return;
    const auto invalid = [this] {
        mutate([this](SplitState &state) {
            state.errorText = t("split.orderer_allocation_invalid");
        });
    };
    QList<CheckoutSplitGroupInput> groups;
    try {
        groups = m_state.ordererPlan->buildGroups(
            [this](const OrdererSplitPerson &person) { return ordererLabel(person); },
            m_state.sharedAssignments, t("split.shared_bill"));
    } catch (const UnknownSplitOrderer &) {
        invalid();
        co_return;
    }
    if (groups.size() < 2
        || std::any_of(groups.begin(), groups.end(),
                       [](const CheckoutSplitGroupInput &group) { return group.items.isEmpty(); })) {
        invalid();
        co_return;
    }
    QCoro::Task<> sending = submitBillGroups(
        QStringLiteral("split-orderers-%1").arg(m_state.bill->id), groups,
        SplitCheckoutMode::byOrderer);
    co_await std::move(sending);
}

QCoro::Task<> SplitController::submitBillGroups(QString seed, QList<CheckoutSplitGroupInput> groups,
                                                SplitCheckoutMode mode)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.bill || m_state.bill->id <= 0 || groups.size() < 2 || m_state.submitting)
        co_return;
    const auto forget = [](SplitState &state) {
        state.groupSplitKey.clear();
        state.groupSplitBillId = 0;
        state.groupSplitMode.reset();
        state.groupSplitGroups.clear();
    };
    if (m_state.groupSplitKey.isEmpty()) {
        // Frozen here: a repeat sends exactly this, whatever is picked meanwhile.
        const qint64 billId = m_state.bill->id;
        record([&](SplitState &state) {
            state.groupSplitKey = createPosIdempotencyKey(seed);
            state.groupSplitBillId = billId;
            state.groupSplitMode = mode;
            state.groupSplitGroups = groups;
        });
    }
    if (m_state.groupSplitBillId < 1 || !m_state.groupSplitMode
        || m_state.groupSplitGroups.size() < 2) {
        record(forget);
        co_return;
    }
    const QString key = m_state.groupSplitKey;
    const qint64 billId = m_state.groupSplitBillId;
    const SplitCheckoutMode sentMode = *m_state.groupSplitMode;
    const QList<CheckoutSplitGroupInput> sent = m_state.groupSplitGroups;
    const CheckoutBill current = *m_state.bill;
    record([&](SplitState &state) {
        state.familyRootBillId = billId;
        state.familyTotalMinor = current.totalMinor;
        state.familyPaidMinor = current.paidMinor;
    });
    mutate([](SplitState &state) {
        state.submitting = true;
        state.errorText.clear();
    });

    QPointer<SplitController> self(this);
    QCoro::Task<CheckoutResult<CheckoutSplitFamily>> first =
        source->splitGroups(billId, sent, key, sentMode);
    CheckoutResult<CheckoutSplitFamily> family = co_await std::move(first);
    if (!self)
        co_return;
    if (family.isFailure() && family.failure().kind == CheckoutFailureKind::reconciliationRequired) {
        QCoro::Task<CheckoutResult<CheckoutSplitFamily>> again =
            source->splitGroups(billId, sent, key, sentMode);
        family = co_await std::move(again);
        if (!self)
            co_return;
    }
    if (family.isFailure()) {
        if (family.failure().kind != CheckoutFailureKind::reconciliationRequired)
            record(forget);
        const QString text = failureText(family.failure());
        mutate([&text](SplitState &state) {
            state.submitting = false;
            state.errorText = text;
        });
        co_return;
    }
    const CheckoutSplitFamily answer = family.value();
    const CheckoutBill *root = nullptr;
    for (const CheckoutBill &bill : answer.bills) {
        if (bill.id == answer.rootBillId)
            root = &bill;
    }
    if (!root && !answer.bills.isEmpty())
        root = &answer.bills.first();
    if (!root || answer.bills.size() < 2) {
        const QString text = t("settlement.submit_failed");
        mutate([&text](SplitState &state) {
            state.submitting = false;
            state.errorText = text;
        });
        co_return;
    }
    // The family in the order of the groups sent, by the label each bill's payer carries.
    const auto position = [&sent](const CheckoutBill &bill) -> qsizetype {
        if (bill.payers.isEmpty())
            return sent.size();
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (sent[i].payerLabel == bill.payers.first().payerLabel)
                return i;
        }
        return sent.size();
    };
    QList<CheckoutBill> ordered = answer.bills;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&position](const CheckoutBill &a, const CheckoutBill &b) {
                         return position(a) < position(b);
                     });
    QList<SplitPayerShare> shares;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const CheckoutBill &bill = ordered[i];
        SplitPayerShare share;
        const QString label =
            bill.payers.isEmpty() ? QString() : bill.payers.first().payerLabel.trimmed();
        share.label = label.isEmpty() ? QStringLiteral("P%1").arg(i + 1) : bill.payers.first().payerLabel;
        share.amountMinor = bill.dueMinor();
        share.billId = bill.id;
        share.billNo = bill.billNo;
        share.paymentTransactionId =
            bill.payers.isEmpty() ? 0 : bill.payers.first().paymentTransactionId;
        share.paid = share.paymentTransactionId > 0;
        share.billPaidMinor = bill.paidMinor;
        shares.append(share);
    }
    const CheckoutBill rootBill = *root;
    record(forget);
    mutate([&](SplitState &state) {
        state.mode = sentMode;
        state.bill = rootBill;
        replaceShares(state, shares);
        qint64 total = 0;
        qint64 paid = 0;
        for (const SplitPayerShare &share : std::as_const(state.shares)) {
            total += share.amountMinor;
            if (share.paid)
                paid += share.amountMinor;
        }
        state.familyTotalMinor = total;
        state.familyPaidMinor = paid;
        state.submitting = false;
        state.errorText.clear();
        state.currentShareIndex = firstUnpaidShare(state.shares);
        state.phase = state.currentShareIndex < 0 ? SplitPhase::done : SplitPhase::collecting;
        syncReceivedInput(state);
    });
    publishLoadedBill();
}

QCoro::Task<> SplitController::submitPayers()
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.bill || m_state.bill->id <= 0 || m_state.submitting)
        co_return;
    const QList<SplitPayerShare> shares = m_state.shares;
    if (std::any_of(shares.begin(), shares.end(),
                    [](const SplitPayerShare &share) { return share.amountMinor < 1; })) {
        mutate([this](SplitState &state) { state.errorText = t("split.amount_positive"); });
        co_return;
    }
    if (m_state.sharesTotalMinor() != m_state.totalMinor()) {
        const QString text = t("split.total_mismatch",
                               {{QStringLiteral("share"),
                                 formatMoneyMinor(m_state.sharesTotalMinor(), currency())},
                                {QStringLiteral("total"),
                                 formatMoneyMinor(m_state.totalMinor(), currency())}});
        mutate([&text](SplitState &state) { state.errorText = text; });
        co_return;
    }
    const qint64 billId = m_state.bill->id;
    QList<SplitPayerInput> payers;
    for (const SplitPayerShare &share : shares)
        payers.append({share.label, share.amountMinor});
    const QString splitMode = splitCheckoutModeWireText(m_state.mode);
    // A fresh key for every press: the replacement can be repeated as it stands.
    const QString key = createPosIdempotencyKey(QStringLiteral("split-payers-%1").arg(billId));
    mutate([](SplitState &state) {
        state.submitting = true;
        state.errorText.clear();
    });

    QPointer<SplitController> self(this);
    QCoro::Task<CheckoutResult<CheckoutBill>> request =
        source->replacePayers(billId, key, payers, splitMode);
    const CheckoutResult<CheckoutBill> replaced = co_await std::move(request);
    if (!self)
        co_return;
    if (replaced.isFailure()) {
        const QString text = failureText(replaced.failure());
        mutate([&text](SplitState &state) {
            state.submitting = false;
            state.errorText = text;
        });
        co_return;
    }
    const CheckoutBill bill = replaced.value();
    mutate([this, &bill, &shares](SplitState &state) {
        state.bill = bill;
        // The shares sent are the ones the payers stand for, whatever was edited meanwhile.
        replaceShares(state, shares);
        assignPayerIdsFromBill(state);
        state.submitting = false;
        state.currentShareIndex = firstUnpaidShare(state.shares);
        state.phase = state.currentShareIndex < 0 ? SplitPhase::done : SplitPhase::collecting;
        syncReceivedInput(state);
    });
}

QCoro::Task<> SplitController::returnBillFamilyToEdit()
{
    if (!m_state.usesBillFamily() || m_state.paidMinor() >= 1 || m_state.submitting
        || m_state.collecting)
        co_return;
    const qint64 target =
        m_state.familyRootBillId >= 1 ? m_state.familyRootBillId : (m_state.bill ? m_state.bill->id : 0);
    QList<qint64> sources;
    for (const SplitPayerShare &share : m_state.shares) {
        if (share.billId != target)
            appendDistinct(sources, share.billId);
    }
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || target <= 0 || sources.isEmpty())
        co_return;
    const QString key = createPosIdempotencyKey(QStringLiteral("split-return-edit-%1").arg(target));
    mutate([](SplitState &state) {
        state.submitting = true;
        state.errorText.clear();
    });

    QPointer<SplitController> self(this);
    QCoro::Task<CheckoutResult<CheckoutBill>> first = source->mergeBills(key, sources, target);
    CheckoutResult<CheckoutBill> merged = co_await std::move(first);
    if (!self)
        co_return;
    if (merged.isFailure() && merged.failure().kind == CheckoutFailureKind::reconciliationRequired) {
        // The same key: a merge that did happen is answered again, not done twice.
        QCoro::Task<CheckoutResult<CheckoutBill>> again = source->mergeBills(key, sources, target);
        merged = co_await std::move(again);
        if (!self)
            co_return;
    }
    if (merged.isFailure()) {
        const QString text = failureText(merged.failure());
        mutate([&text](SplitState &state) {
            state.submitting = false;
            state.errorText = text;
        });
        co_return;
    }
    const CheckoutBill bill = merged.value();
    mutate([this, &bill](SplitState &state) {
        state.bill = bill;
        replaceShares(state, {});
        state.familyRootBillId = 0;
        state.familyTotalMinor = 0;
        state.familyPaidMinor = 0;
        state.currentShareIndex = -1;
        state.selectedMethod.reset();
        state.cashTender.reset();
        state.submitting = false;
        state.phase = SplitPhase::configure;
        state.errorText.clear();
        rebuildSplitLines(state);
    });
    publishLoadedBill();
}

// ---- Collection --------------------------------------------------------------------------------

std::optional<QString> SplitController::paymentKey(int shareIndex) const
{
    const auto found = m_sharePaymentKeys.constFind(shareIndex);
    if (found == m_sharePaymentKeys.constEnd())
        return std::nullopt;
    return *found;
}

bool SplitController::ownsTicket() const
{
    if (!m_services.cashier || !m_state.order)
        return false;
    if (m_services.cashier->cashierState().appendOrderId == m_state.order->id)
        return true;
    // The ticket became this order here; once the dialog is gone it may hold another one.
    return m_orderId <= 0 && !m_closed;
}

void SplitController::selectMethod(int index)
{
    if (m_state.collecting || index < 0 || index >= m_state.paymentMethods.size())
        return;
    const CheckoutPaymentMethod method = m_state.paymentMethods[index];
    const SplitPayerShare *share = m_state.currentShare();
    const qint64 due = share ? share->amountMinor : 0;
    const QString money = currency();
    mutate([&](SplitState &state) {
        state.selectedMethod = method;
        if (method.isCash())
            state.cashTender = CashTenderState::exact(due, money);
        else
            state.cashTender.reset();
        state.errorText.clear();
    });
}

void SplitController::updateCashReceived(const QString &text)
{
    const SplitPayerShare *share = m_state.currentShare();
    if (m_state.collecting || !share)
        return;
    const CashTenderState tender = CashTenderState::fromInput(currency(), share->amountMinor, text);
    mutate([&tender](SplitState &state) {
        state.cashTender = tender;
        state.errorText.clear();
    });
}

bool SplitController::readyToCollect()
{
    const SplitPayerShare *share = m_state.currentShare();
    if (m_state.collecting || !share || !repository() || !m_state.selectedMethod)
        return false;
    const qint64 billId = share->billId > 0 ? share->billId : (m_state.bill ? m_state.bill->id : 0);
    if (billId <= 0)
        return false;
    if (m_state.selectedMethod->isCash() && !(m_state.cashTender && m_state.cashTender->covers())) {
        const QString text = t("split.cash_insufficient",
                               {{QStringLiteral("amount"),
                                 formatMoneyMinor(share->amountMinor, currency())}});
        mutate([&text](SplitState &state) { state.errorText = text; });
        return false;
    }
    return true;
}

bool SplitController::needsFiscalRecipient() const
{
    const std::optional<CheckoutFiscalPolicy> &policy = m_state.fiscalPolicy;
    return policy && policy->invoiceAvailable
        && (!m_state.fiscalRecipientConfirmed
            || (policy->identityRequired && !m_state.fiscalRecipient));
}

void SplitController::setFiscalRecipient(std::optional<CheckoutFiscalRecipient> recipient)
{
    mutate([&recipient](SplitState &state) {
        state.fiscalRecipientConfirmed = true;
        state.fiscalRecipient = recipient;
        state.errorText.clear();
    });
}

QCoro::Task<> SplitController::collectCurrent()
{
    if (!readyToCollect())
        co_return;
    QPointer<SplitController> self(this);
    try {
        QCoro::Task<> collection = runCollection();
        co_await std::move(collection);
    } catch (...) {
        // A step that failed unexpectedly never leaves the payment guard set.
        if (self) {
            const QString text = t("settlement.submit_failed");
            mutate([&text](SplitState &state) {
                state.collecting = false;
                state.errorText = text;
            });
        }
    }
}

QCoro::Task<> SplitController::runCollection()
{
    QPointer<SplitController> self(this);
    const std::shared_ptr<CheckoutRepository> source = repository();
    const int index = m_state.currentShareIndex;
    const SplitPayerShare share = m_state.shares[index];
    const bool payerMode = !m_state.usesBillFamily();
    const qint64 billId = share.billId > 0 ? share.billId : m_state.bill->id;
    const CheckoutPaymentMethod method = *m_state.selectedMethod;
    const std::optional<CashTenderState> tender = m_state.cashTender;
    const std::optional<CheckoutFiscalRecipient> recipient = m_state.fiscalRecipient;
    // What the share's bill showed before this payment: an outcome in doubt counts as made only
    // when the bill shows this payment on top of it.
    const qint64 billPaidBefore = payerMode ? (m_state.bill ? m_state.bill->paidMinor : 0)
                                            : share.billPaidMinor;
    const quint64 generation = m_state.sharesGeneration;
    const auto current = [&self, generation] {
        return self && self->m_state.sharesGeneration == generation;
    };
    const auto stop = [this](const QString &text) {
        mutate([&text](SplitState &state) {
            state.collecting = false;
            state.errorText = text;
        });
    };

    mutate([](SplitState &state) {
        state.collecting = true;
        state.errorText.clear();
    });
    if (!m_sharePaymentKeys.contains(index)) {
        m_sharePaymentKeys.insert(index, createPosIdempotencyKey(QStringLiteral("split-payment-%1-%2-%3")
                                                                     .arg(billId)
                                                                     .arg(method.id)
                                                                     .arg(share.amountMinor)));
    }
    const QString key = m_sharePaymentKeys.value(index);
    const std::optional<qint64> received =
        method.isCash() && tender ? tender->receivedMinor : std::nullopt;
    const std::optional<qint64> payerId =
        payerMode && share.payerId >= 1 ? std::optional<qint64>(share.payerId) : std::nullopt;

    QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>> posting =
        source->createPayment(share.amountMinor, billId, recipient, key, method.id, received, payerId);
    const CheckoutResult<CheckoutPaymentReceipt> payment = co_await std::move(posting);
    if (!current())
        co_return;

    std::optional<CheckoutPaymentReceipt> answer;
    std::optional<CheckoutFailure> doubt;
    if (payment.isSuccess()) {
        if (payment.value().isConfirmed()) {
            answer = payment.value();
        } else if (payment.value().isPending()) {
            // Not taken yet, not refused: the bill tells, and the key stays until it does.
            doubt = checkoutLocalFailure(CheckoutLocalFailure::paymentStatusUnknown);
        } else {
            m_sharePaymentKeys.remove(index);
            stop(failureText(checkoutLocalFailure(CheckoutLocalFailure::paymentStatusUnknown)));
            co_return;
        }
    } else if (payment.failure().kind == CheckoutFailureKind::reconciliationRequired) {
        doubt = payment.failure();
    } else {
        m_sharePaymentKeys.remove(index);
        stop(failureText(payment.failure()));
        co_return;
    }

    if (doubt) {
        QCoro::Task<CheckoutResult<CheckoutBill>> reading = source->getBill(billId);
        const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
        if (!current())
            co_return;
        if (reread.isFailure()) {
            stop(failureText(*doubt));
            co_return;
        }
        const CheckoutBill bill = reread.value();
        bool payerShowsIt = false;
        if (payerMode && share.payerId >= 1) {
            for (const CheckoutBillPayer &payer : bill.payers) {
                if (payer.id == share.payerId && payer.paymentTransactionId > 0)
                    payerShowsIt = true;
            }
        }
        const bool shown = bill.paidMinor >= billPaidBefore + share.amountMinor
            || bill.dueMinor() == 0 || payerShowsIt;
        record([&](SplitState &state) {
            if (payerMode)
                state.bill = bill;
            else
                state.shares[index].billPaidMinor = bill.paidMinor;
        });
        if (!shown) {
            stop(failureText(*doubt));
            co_return;
        }
    }
    m_sharePaymentKeys.remove(index);

    qint64 change = 0;
    if (method.isCash()) {
        if (answer && (answer->receivedAmountMinor >= 1 || answer->changeDueMinor >= 1))
            change = answer->changeDueMinor;
        else if (tender && tender->receivedMinor)
            change = std::max<qint64>(0, *tender->receivedMinor - tender->dueMinor);
    }
    // The marks, the bill and the family's paid amount are the payment's record: they are kept
    // even when the dialog closed meanwhile, so that a paid split still hands the ticket back.
    record([index](SplitState &state) { state.shares[index].paid = true; });

    QCoro::Task<CheckoutResult<CheckoutBill>> reading = source->getBill(billId);
    const CheckoutResult<CheckoutBill> after = co_await std::move(reading);
    if (!current())
        co_return;
    if (after.isSuccess()) {
        const CheckoutBill bill = after.value();
        record([&](SplitState &state) {
            SplitPayerShare &paid = state.shares[index];
            if (payerMode) {
                state.bill = bill;
                // The payment is known to be made; a payer bill shows nothing due only at its end.
                paid.paid = paid.paid || bill.dueMinor() == 0;
            } else {
                paid.paid = bill.dueMinor() == 0;
                paid.billPaidMinor = bill.paidMinor;
            }
        });
    }
    record([this, payerMode](SplitState &state) {
        if (!payerMode) {
            qint64 familyPaid = 0;
            for (const SplitPayerShare &each : std::as_const(state.shares)) {
                if (each.paid)
                    familyPaid += each.amountMinor;
            }
            state.familyPaidMinor = familyPaid;
        }
        syncSharesFromBillPayers(state);
    });
    publishLoadedBill();

    const int next = firstUnpaidShare(m_state.shares);
    const bool allPaid = payerMode ? (next < 0 || m_state.paidMinor() >= m_state.totalMinor())
                                   : next < 0;
    const QString methodName = method.displayName;
    mutate([&](SplitState &state) {
        state.collecting = false;
        state.lastMethodName = methodName;
        state.lastChangeMinor = change;
        state.nextShareIndex = next;
        state.allPaidAfterLast = allPaid;
        state.phase = SplitPhase::paymentComplete;
    });
    if (!allPaid)
        co_return;
    // A paid split only hands the ticket back: no party is closed, no print job is sent.
    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    if (!cashier || !ownsTicket())
        co_return;
    cashier->clearTicketAfterSettlement(m_state.order ? m_state.order->label : QString());
    QCoro::Task<> reload = cashier->loadCatalog(false);
    co_await std::move(reload);
}

bool SplitController::acknowledgeCurrentPayment()
{
    if (m_state.phase != SplitPhase::paymentComplete)
        return false;
    if (m_state.allPaidAfterLast)
        return true;
    mutate([](SplitState &state) {
        state.currentShareIndex = state.nextShareIndex;
        state.nextShareIndex = -1;
        state.allPaidAfterLast = false;
        state.selectedMethod.reset();
        state.cashTender.reset();
        state.lastChangeMinor = 0;
        state.lastMethodName.clear();
        state.phase = SplitPhase::collecting;
    });
    return false;
}

} // namespace quorvale
