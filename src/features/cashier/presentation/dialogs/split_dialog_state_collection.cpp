/*
 * Turns the controller's split state into what the dialog shows while shares are being paid, and
 * hands the staff's taps back to the controller. The getters read that state on every call and
 * keep no copy, so a changed share or method shows up at the next read. Confirming a share runs
 * collect(), which first gets the invoice recipient answered where that is needed and only then
 * lets the controller take the payment. Waiting for the recipient can outlast the dialog, so the
 * code after that wait checks that the dialog is still there and open.
 */
#include "features/cashier/presentation/dialogs/split_dialog_state.h"

#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <algorithm>

// Collecting the shares: the chips and the share due, the payment methods and the cash panel,
// the invoice recipient, and the done view.

namespace quorvale {

QVariantList SplitDialogState::shareChips() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    for (qsizetype i = 0; i < state.shares.size(); ++i) {
        const SplitPayerShare &share = state.shares[i];
        QString label = share.label + QLatin1Char(' ') + money(share.amountMinor);
        // The tick is part of the chip's text, while "paid" and "current" are handed over
        // separately, so a share can be both paid and current.
        if (share.paid)
            label += QStringLiteral(" \u2713");
        out.append(QVariantMap{{QStringLiteral("text"), label},
                               {QStringLiteral("paid"), share.paid},
                               {QStringLiteral("current"), i == state.currentShareIndex}});
    }
    return out;
}

QString SplitDialogState::partialText() const
{
    const SplitState &state = m_controller->state();
    const qint64 total = state.totalMinor();
    const qint64 paid = state.paidMinor();
    // Overpayment counts as nothing remaining: with a total of 1000, 300 paid leaves 700 and 1200
    // paid leaves 0. The inner max keeps the upper bound from falling below the lower one on a
    // negative total, which std::clamp does not allow.
    const qint64 remaining = std::clamp<qint64>(total - paid, 0, std::max<qint64>(total, 0));
    // The text is for a split paid in part only, so it is empty both before the first payment and
    // once the total is reached.
    if (paid <= 0 || remaining <= 0)
        return {};
    return posT(m_langCode, QStringLiteral("split.partial_collected"),
                {{QStringLiteral("paid"), money(paid)},
                 {QStringLiteral("remaining"), money(remaining)}});
}

QString SplitDialogState::shareDueLabel() const
{
    const SplitPayerShare *share = m_controller->state().currentShare();
    return share ? posT(m_langCode, QStringLiteral("split.share_due"),
                        {{QStringLiteral("payer"), share->label}})
                 : QString();
}

QString SplitDialogState::shareDueAmount() const
{
    const SplitPayerShare *share = m_controller->state().currentShare();
    return share ? money(share->amountMinor) : QString();
}

bool SplitDialogState::showsInvoice() const
{
    const auto &policy = m_controller->state().fiscalPolicy;
    return policy && policy->invoiceAvailable;
}

QString SplitDialogState::invoiceLine() const
{
    const SplitState &state = m_controller->state();
    return state.fiscalPolicy
        ? fiscalRecipientCardLine(m_langCode, *state.fiscalPolicy, state.fiscalRecipientConfirmed,
                                  state.fiscalRecipient)
        : QString();
}

bool SplitDialogState::invoiceHighlighted() const
{
    const SplitState &state = m_controller->state();
    return state.fiscalPolicy
        && fiscalRecipientCardHighlighted(*state.fiscalPolicy, state.fiscalRecipient);
}

QVariantList SplitDialogState::methods() const
{
    const SplitState &state = m_controller->state();
    return checkoutPaymentMethodCards(state.paymentMethods, state.selectedMethod);
}

bool SplitDialogState::cashSelected() const
{
    const auto &method = m_controller->state().selectedMethod;
    return method && method->isCash();
}

bool SplitDialogState::collecting() const
{
    return m_controller->state().collecting;
}

bool SplitDialogState::showsReturnToEdit() const
{
    const SplitState &state = m_controller->state();
    // Money pending on a share holds the family as it is, as money taken does.
    return state.usesBillFamily() && state.paidMinor() == 0 && !state.pendingReceipt
        && std::none_of(state.shares.begin(), state.shares.end(),
                        [](const SplitPayerShare &share) { return share.pendingMinor > 0; });
}

bool SplitDialogState::canReturnToEdit() const
{
    const SplitState &state = m_controller->state();
    // While a collection or submission runs the action is still shown but disabled;
    // showsReturnToEdit() alone decides whether it appears at all.
    return showsReturnToEdit() && !state.collecting && !state.submitting;
}

QString SplitDialogState::confirmText() const
{
    const SplitState &state = m_controller->state();
    // A running collection takes the place of the share's text, so this test comes before the one
    // for a current share.
    if (state.collecting)
        return text("split.collecting");
    const SplitPayerShare *share = state.currentShare();
    if (!share)
        return {};
    return posT(m_langCode, QStringLiteral("split.collect_share"),
                {{QStringLiteral("payer"), share->label},
                 {QStringLiteral("amount"), money(share->amountMinor)}});
}

bool SplitDialogState::canConfirm() const
{
    const SplitState &state = m_controller->state();
    if (state.collecting || !state.currentShare() || !state.selectedMethod)
        return false;
    // Cash also needs a tender that covers what is due; without a tender it cannot be confirmed.
    // Other methods need only to be selected.
    return !state.selectedMethod->isCash() || (state.cashTender && state.cashTender->covers());
}

QVariantMap SplitDialogState::pendingPanel() const
{
    return m_pendingNotes.facts(m_langCode, m_controller->state().pendingReceipt, currency());
}

QString SplitDialogState::paidWithText() const
{
    const SplitState &state = m_controller->state();
    return posT(m_langCode,
                state.lastPaidElsewhere ? QStringLiteral("split.share_paid_elsewhere")
                                        : QStringLiteral("settlement.paid_with"),
                {{QStringLiteral("method"), state.lastMethodName}});
}

bool SplitDialogState::allPaid() const
{
    return m_controller->state().allPaidAfterLast;
}

QString SplitDialogState::allPaidText() const
{
    const SplitState &state = m_controller->state();
    QStringList lines;
    // The two debts are independent, so either line, both or neither may appear. Only when neither
    // does is the split called done.
    if (state.orderOwedMinor > 0) {
        lines.append(checkoutOrderOwedText(m_langCode, state.orderCollectedMinor,
                                           state.orderOwedMinor, currency()));
    }
    if (!state.ordersStillOwed.isEmpty())
        lines.append(checkoutOrdersStillOwedText(m_langCode, state.ordersStillOwed, currency()));
    return lines.isEmpty() ? text("split.done") : lines.join(QLatin1Char('\n'));
}

QString SplitDialogState::changeText() const
{
    // Change of zero gives an empty text rather than a zero amount, and acknowledgeText() uses the
    // same test to choose its wording.
    const qint64 change = m_controller->state().lastChangeMinor;
    return change > 0 ? money(change) : QString();
}

QString SplitDialogState::acknowledgeText() const
{
    return m_controller->state().lastChangeMinor > 0 ? text("settlement.change_completed")
                                                     : text("common.done");
}

QVariantList SplitDialogState::doneRows() const
{
    const SplitState &state = m_controller->state();
    QVariantList rows;
    const auto row = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    // In a bill family every share has its own bill number, so there is one row per share.
    // Otherwise the rows are the single bill's reference and the paid amount against the total.
    if (state.usesBillFamily()) {
        for (const SplitPayerShare &share : state.shares) {
            rows.append(row(share.label + QLatin1Char(' ') + share.billNo,
                            money(share.amountMinor) + QStringLiteral(" \u2713")));
        }
        return rows;
    }
    const QString reference = checkoutOperationalReference(state.bill, state.order);
    rows.append(row(text("split.bill"), reference.isEmpty() ? QStringLiteral("\u2014") : reference));
    rows.append(row(text("split.paid_total"),
                    money(state.paidMinor()) + QStringLiteral(" / ") + money(state.totalMinor())));
    return rows;
}

QCoro::Task<> SplitDialogState::editFiscalRecipient()
{
    const std::optional<CheckoutFiscalPolicy> policy = m_controller->state().fiscalPolicy;
    // Without a picker there is nobody to ask, and while a payment is being collected the
    // recipient must not change under it.
    if (!policy || !policy->invoiceAvailable || !m_pickRecipient || collecting())
        co_return;
    // The dialog may be destroyed while the picker is open. The guarded pointer is tested first
    // after the wait, because isOpen() and m_controller may only be touched while this object
    // exists.
    QPointer<SplitDialogState> self(this);
    QCoro::Task<FiscalRecipientSelection> picking =
        m_pickRecipient(m_controller->state().fiscalRecipient, m_langCode, *policy);
    const FiscalRecipientSelection answer = co_await std::move(picking);
    // An unconfirmed answer leaves the earlier recipient as it was; a confirmed one is stored even
    // when it is empty.
    if (!self || !isOpen() || !answer.confirmed)
        co_return;
    m_controller->setFiscalRecipient(answer.recipient);
}

QCoro::Task<bool> SplitDialogState::ensureFiscalRecipient()
{
    if (!m_controller->needsFiscalRecipient())
        co_return true;
    // Copied because it is used again after the wait, when the controller's state may have moved
    // on. The dereference relies on needsFiscalRecipient() being true only while a policy is set.
    const CheckoutFiscalPolicy policy = *m_controller->state().fiscalPolicy;
    if (!m_pickRecipient)
        co_return false;
    QPointer<SplitDialogState> self(this);
    QCoro::Task<FiscalRecipientSelection> picking =
        m_pickRecipient(m_controller->state().fiscalRecipient, m_langCode, policy);
    const FiscalRecipientSelection answer = co_await std::move(picking);
    if (!self || !isOpen() || !answer.confirmed)
        co_return false;
    m_controller->setFiscalRecipient(answer.recipient);
    // The answer is stored in either case, but a confirmed answer without a recipient stops the
    // payment when the policy requires an identity. Where it does not, "no recipient" is a valid
    // answer and the payment goes on.
    co_return !(policy.identityRequired && !answer.recipient);
}

QCoro::Task<> SplitDialogState::collect()
{
    // Checked here as well as through the button's state, since confirmShare() calls this without
    // a check of its own.
    if (view() != QLatin1String("collecting") || !m_controller->readyToCollect())
        co_return;
    // The controller outlives the dialog while the payment runs.
    const std::shared_ptr<SplitController> controller = m_controller;
    QCoro::Task<bool> asking = ensureFiscalRecipient();
    const bool go = co_await std::move(asking);
    // False also covers a dialog that was closed or destroyed during the question, so nothing of
    // this object may be used on that path.
    if (!go)
        co_return;
    // From here on only the local controller is used: the dialog may go away during the payment,
    // and the outcome is read from the controller's state.
    QCoro::Task<> paying = controller->collectCurrent();
    co_await std::move(paying);
}

void SplitDialogState::chooseMethod(int index)
{
    m_controller->selectMethod(index);
}

void SplitDialogState::confirmShare()
{
    run(collect());
}

void SplitDialogState::printQr()
{
    if (view() == QLatin1String("pending"))
        m_controller->printPendingPaymentConfirmation();
}

void SplitDialogState::checkPayment()
{
    // Still the code after the check: staff read that the payment has not come in.
    if (view() == QLatin1String("pending"))
        run(m_pendingNotes.check(m_controller->checkPendingPayment(),
                                 [this] { return view() == QLatin1String("pending"); }));
}

void SplitDialogState::editInvoice()
{
    run(editFiscalRecipient());
}

void SplitDialogState::acknowledge()
{
    // The controller's answer decides: true closes the dialog, false leaves it open on whatever
    // view its state now gives.
    if (m_controller->acknowledgeCurrentPayment())
        dismiss();
}

void SplitDialogState::returnToEdit()
{
    if (canReturnToEdit())
        run(m_controller->returnBillFamilyToEdit());
}

} // namespace quorvale
