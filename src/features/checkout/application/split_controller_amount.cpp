/*
 * Edits the amounts each payer is to pay and turns them into payers on the bill. The edits change
 * only the shares held in the state and may leave them unbalanced; submitPayers is the gate that
 * demands positive amounts adding up to the total. It then replaces the bill's payers through the
 * repository and, on success, moves the phase on to collecting the first unpaid share, or to done
 * when none is left.
 */
#include "features/checkout/application/split_controller.h"

#include "features/checkout/application/split_controller_internal.h"
#include "features/checkout/data/checkout_repository.h"
#include "quorvale_core/money_format.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

#include <algorithm>

// Shares of chosen amounts, and sending the payers of either payer mode (equal shares too).

namespace quorvale {

using splitsteps::firstUnpaidShare;

void SplitController::addPayer()
{
    if (m_state.shares.size() >= maxShares)
        return;
    mutate([](SplitState &state) {
        SplitPayerShare share;
        share.label = QStringLiteral("P%1").arg(state.shares.size() + 1);
        // The new share takes what the others leave open: with a total of 1000 and shares of 600
        // and 300 it gets 100. When they already reach or exceed the total it gets 0, which
        // submitPayers refuses until an amount is set.
        const qint64 rest = state.totalMinor() - state.sharesTotalMinor();
        share.amountMinor = rest >= 1 ? rest : 0;
        state.shares.append(share);
    });
}

void SplitController::removePayer(int index)
{
    // A split keeps at least two shares here.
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
    // Only the position is checked; a zero or negative amount is stored and stopped at
    // submitPayers.
    if (index < 0 || index >= m_state.shares.size())
        return;
    mutate([index, amountMinor](SplitState &state) { state.shares[index].amountMinor = amountMinor; });
}

QCoro::Task<> SplitController::submitPayers()
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    // The submitting flag keeps a second press from sending another replacement while one is under
    // way.
    if (!source || !m_state.bill || m_state.bill->id <= 0 || m_state.submitting)
        co_return;
    // Copied before the wait, so the checks, the request and the stored result all use the same
    // shares.
    const QList<SplitPayerShare> shares = m_state.shares;
    if (std::any_of(shares.begin(), shares.end(),
                    [](const SplitPayerShare &share) { return share.amountMinor < 1; })) {
        mutate([this](SplitState &state) { state.errorText = t("split.amount_positive"); });
        co_return;
    }
    // The sums must match to the minor unit: 999 against 1000 is refused.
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

    // The controller can be destroyed during the wait, so this is tested before any member is
    // touched again.
    QPointer<SplitController> self(this);
    QCoro::Task<CheckoutResult<CheckoutBill>> request =
        source->replacePayers(billId, key, payers, splitMode);
    const CheckoutResult<CheckoutBill> replaced = co_await std::move(request);
    if (!self)
        co_return;
    if (replaced.isFailure()) {
        const QString text = failureText(replaced.failure());
        // Bill and shares stay as they were, and clearing the flag allows another press.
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
        // Runs after the bill and shares are in place, since it works from the state alone;
        // collecting later sends these payer ids with the payments.
        assignPayerIdsFromBill(state);
        state.submitting = false;
        state.currentShareIndex = firstUnpaidShare(state.shares);
        state.phase = state.currentShareIndex < 0 ? SplitPhase::done : SplitPhase::collecting;
        syncReceivedInput(state);
    });
}

} // namespace quorvale
