/*
 * Turns one bill into several, one per group, and merges them back while nothing has been
 * collected. Both directions mark the state as submitting, wait for the repository, repeat the
 * call once with the same key if the outcome is unclear, then replace the shares and publish the
 * bill. The split request is kept in the state until it is settled, so it can outlive one call;
 * the merge request lives only within its call.
 */
#include "features/checkout/application/split_controller.h"

#include "features/checkout/application/split_controller_internal.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

#include <algorithm>

// The bill family both group modes create, and merging it back into one bill.

namespace quorvale {

using splitsteps::appendDistinct;
using splitsteps::firstUnpaidShare;

// Sends the groups and makes one share of each bill that comes back. When an earlier request is
// still held in the state, that one is sent and the arguments given here are not used.
QCoro::Task<> SplitController::submitBillGroups(QString seed, QList<CheckoutSplitGroupInput> groups,
                                                SplitCheckoutMode mode)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.bill || m_state.bill->id <= 0 || groups.size() < 2 || m_state.submitting)
        co_return;
    // An empty key is what lets the next call freeze new groups, so clearing it ends the old
    // request.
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
    // A key without its bill, its mode or at least two groups cannot be repeated faithfully, so it
    // is dropped and nothing is sent.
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
    // Figures of the undivided bill stand in until the answer arrives; on success they are
    // replaced by sums over the new shares.
    record([&](SplitState &state) {
        state.familyRootBillId = billId;
        state.familyTotalMinor = current.totalMinor;
        state.familyPaidMinor = current.paidMinor;
    });
    mutate([](SplitState &state) {
        state.submitting = true;
        state.errorText.clear();
    });

    // The controller can be destroyed while the call is awaited, so members may be touched only
    // after this pointer is checked, again after each wait. The request itself is held in local
    // copies, which the repeat can use as they are.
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
        // A definite failure releases the request, so the next attempt gets a new key and the
        // current groups. While reconciliation is still required the split may have happened, so
        // key and groups stay for an identical repeat.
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
    // Without a bill matching the root id, the first bill of the answer takes its place.
    if (!root && !answer.bills.isEmpty())
        root = &answer.bills.first();
    // Fewer than two bills is no split, so it is reported as a failure; the frozen request is kept
    // and the next submit sends it again.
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
        // No payer, or a label that was not sent, ranks behind every group. With P1 and P2 sent,
        // the ranks are 0, 1 and 2 for the rest, and the stable sort keeps the answer's order
        // among equals.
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
        // A blank label is replaced by the place in the sorted order, so the third bill becomes
        // P3.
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
        // Summed after the shares are replaced, so the family totals describe the shares the state
        // now holds.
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
        // An index of -1 means no share is left to collect, and the phase goes straight to done.
        state.currentShareIndex = firstUnpaidShare(state.shares);
        state.phase = state.currentShareIndex < 0 ? SplitPhase::done : SplitPhase::collecting;
        syncReceivedInput(state);
    });
    publishLoadedBill();
}

// Merges the family into its root bill and reopens the split for editing. It does nothing once
// money is paid, pending or being taken, since the merge discards the shares that record it.
QCoro::Task<> SplitController::returnBillFamilyToEdit()
{
    if (!m_state.usesBillFamily() || m_state.paidMinor() >= 1 || m_state.submitting
        || m_state.collecting || m_state.pendingReceipt || !m_sharePayments.isEmpty()
        || std::any_of(m_state.shares.begin(), m_state.shares.end(),
                       [](const SplitPayerShare &share) { return share.pendingMinor > 0; }))
        co_return;
    // The root recorded at the split is preferred, with the loaded bill as fallback. With root 10
    // and shares on 10, 11 and 12, the sources are 11 and 12.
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
    // Every trace of the family is cleared in the same change that installs the merged bill, so no
    // share or total refers to a bill that was merged away.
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

} // namespace quorvale
