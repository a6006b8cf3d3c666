/*
 * Takes the payment of an order's bill: it prepares the bill, lets staff choose a method, asks for
 * a fiscal recipient where the policy calls for one, pays, and reports what was settled or is
 * still owed. The settlement controller owns the payment state; this class turns it into views and
 * texts and passes user actions back. Each state change first updates the pending-payment notes
 * and the cash panel and then emits viewChanged. Steps run as coroutines that share ownership of
 * the controller, so they can outlive the dialog, whose end calls dispose() on it.
 */
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/presentation/dialogs/checkout_dialog_opening.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

namespace quorvale {

namespace {

// Holds the controller until its step ends: a payment answer that arrives after the dialog
// closed still completes the payment.
QCoro::Task<> holding(std::shared_ptr<SettlementController> controller, QCoro::Task<> step)
{
    // The parameter is taken by value so that it lives in the coroutine frame until the step ends;
    // a reference would not keep the controller alive. The macro only silences the unused warning.
    Q_UNUSED(controller);
    co_await std::move(step);
}

bool isTextKey(const QString &message)
{
    // Only the prefix is tested, so a failure of checkout's own must use one of these three groups
    // for its text to be translated. Other messages go through posApiErrorText.
    return message.startsWith(QLatin1String("settlement."))
        || message.startsWith(QLatin1String("error."))
        || message.startsWith(QLatin1String("fiscal."));
}

QVariantMap chip(const char *icon, const QString &text)
{
    return {{QStringLiteral("icon"), QString::fromLatin1(icon)}, {QStringLiteral("text"), text}};
}

} // namespace

QString checkoutPaymentMethodIcon(const CheckoutPaymentMethod &method)
{
    // Without a default case the compiler can warn when a new visual is not handled. The return
    // after the switch catches values outside the enum.
    switch (method.visual()) {
    case CheckoutPaymentVisual::cash:
        return QStringLiteral("payments");
    case CheckoutPaymentVisual::card:
        return QStringLiteral("credit_card");
    case CheckoutPaymentVisual::onlineCard:
        return QStringLiteral("public");
    case CheckoutPaymentVisual::qr:
        return QStringLiteral("qr_code");
    case CheckoutPaymentVisual::wallet:
        return QStringLiteral("wallet");
    }
    return QStringLiteral("wallet");
}

QVariantList checkoutPaymentMethodCards(const QList<CheckoutPaymentMethod> &methods,
                                        const std::optional<CheckoutPaymentMethod> &selected)
{
    // Cards keep the order of `methods`, because selectMethod() takes a card's position as an
    // index into the same list. The selected one is matched by id, not by comparing whole methods.
    QVariantList cards;
    for (const CheckoutPaymentMethod &method : methods) {
        cards.append(QVariantMap{
            {QStringLiteral("id"), method.id},
            {QStringLiteral("name"), method.displayName},
            {QStringLiteral("icon"), checkoutPaymentMethodIcon(method)},
            {QStringLiteral("selected"), selected && selected->id == method.id},
        });
    }
    return cards;
}

QString checkoutOrderOwedText(const QString &langCode, qint64 collectedMinor, qint64 owedMinor,
                              const QString &currency)
{
    return posT(langCode, QStringLiteral("ticket.loaded_bill_progress"),
                {{QStringLiteral("paid"), formatMoneyMinor(collectedMinor, currency)},
                 {QStringLiteral("due"), formatMoneyMinor(owedMinor, currency)}});
}

QString checkoutOrdersStillOwedText(const QString &langCode,
                                   const QList<OrderStillOwed> &orders, const QString &currency)
{
    return posT(langCode, QStringLiteral("settlement.orders_still_owed"),
                {{QStringLiteral("orders"), orderStillOwedList(orders, currency)}});
}

QString checkoutDialogSubtitle(const QString &langCode, const std::optional<CheckoutBill> &bill,
                               const std::optional<CheckoutOrder> &order, const char *preparingKey,
                               const char *billKey, PosI18nArgs amounts)
{
    // Without a bill there is nothing to refer to, so the caller's amounts go unused and only the
    // preparing text shows.
    if (!bill)
        return posT(langCode, QString::fromLatin1(preparingKey));
    amounts.prepend({QStringLiteral("bill"), checkoutOperationalReference(bill, order)});
    return posT(langCode, QString::fromLatin1(billKey), amounts);
}

QString settlementFailureText(const QString &langCode, const std::optional<CheckoutFailure> &failure,
                              const std::optional<CheckoutBill> &bill, const QString &currency)
{
    // A missing failure still gives a general text, so a caller that wants silence when nothing
    // went wrong must test for that first, as errorText() does in the methods view.
    if (!failure)
        return posT(langCode, QStringLiteral("settlement.submit_failed"));
    // Checkout's own failures carry a text key; the recipient check's key is one of them.
    if (isTextKey(failure->message)) {
        // The code decides which of the bill's amounts fills the placeholder: what is due, what
        // was paid or what is pending. Without a bill the amount is 0, and other codes pass no
        // amount.
        PosI18nArgs args;
        if (failure->code == QLatin1String("CASH_RECEIVED_INSUFFICIENT")
            || failure->code == QLatin1String("BILL_CHANGED")
            || failure->code == QLatin1String("PAYMENT_NOT_TAKEN"))
            args.append({QStringLiteral("amount"),
                         formatMoneyMinor(bill ? bill->dueMinor() : 0, currency)});
        // What the bill collected: the payment is in, the order is still being read.
        if (failure->code == QLatin1String("ORDER_UNCONFIRMED"))
            args.append({QStringLiteral("amount"),
                         formatMoneyMinor(bill ? bill->paidMinor : 0, currency)});
        // A service that lists no pending payments on its bills held the whole due.
        if (failure->code == QLatin1String("PAYMENT_PENDING")) {
            // With 1000 pending on a bill that has 2500 due, the text names 1000. With nothing
            // listed as pending it names the 2500.
            const qint64 pending = bill ? bill->pendingMinor() : 0;
            args.append({QStringLiteral("amount"),
                         formatMoneyMinor(pending > 0 ? pending : (bill ? bill->dueMinor() : 0),
                                          currency)});
        }
        return posT(langCode, failure->message, args);
    }
    return posApiErrorText(langCode, failure->code, failure->message);
}

SettlementDialogState::SettlementDialogState(std::shared_ptr<SettlementController> controller,
                                             std::shared_ptr<CheckoutCashierOperations> cashier,
                                             qint64 orderId, QObject *parent)
    : PosDialogSession(parent), m_controller(std::move(controller)), m_cashier(std::move(cashier)),
      m_orderId(orderId)
{
    // The language starts as the cashier's, and QML can replace it later. The cashier operations
    // may be null, so each use of them in this class checks first.
    m_langCode = normalizePOSLocale(m_cashier ? m_cashier->cashierState().langCode : QString());
    // The notes and the cash panel are updated before viewChanged goes out, so QML does not read
    // the new phase together with an old code or tender.
    connect(m_controller.get(), &SettlementController::stateChanged, this, [this] {
        m_pendingNotes.follow(m_controller->state().pendingReceipt);
        syncCashPanel();
        emit viewChanged();
    });
    connect(&m_pendingNotes, &PendingPaymentNotes::changed, this,
            &SettlementDialogState::viewChanged);
    // Typed cash goes to the controller, which owns the tender. When the controller reports a
    // change, the tender returns to the panel through syncCashPanel().
    connect(&m_cashPanel, &CashTenderPanelState::textEdited, this,
            [this](const QString &text) { m_controller->updateCashReceived(text); });
    connect(&m_cashPanel, &CashTenderPanelState::submitRequested, this,
            &SettlementDialogState::confirm);
    connect(&m_cashPanel, &CashTenderPanelState::cancelRequested, this,
            &SettlementDialogState::close);
    // Closing ends the settlement on this terminal: the wait for an online payment stops.
    connect(this, &PosDialogSession::ended, this, [this] { m_controller->dispose(); });
    // A state change from before the connection above was made has not reached this object, so the
    // panel is filled once by hand.
    syncCashPanel();
}

SettlementDialogState::~SettlementDialogState()
{
    // Needed even though the pointer is shared: a running step may still hold the controller, so
    // destroying this object need not destroy it. After a normal close this is the second call, so
    // dispose() has to tolerate being repeated.
    m_controller->dispose();
}

void SettlementDialogState::setLangCode(const QString &code)
{
    const QString normalized = normalizePOSLocale(code);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    // The cash panel keeps a language of its own and does not listen to viewChanged.
    syncCashPanel();
    emit viewChanged();
}

QString SettlementDialogState::text(const char *key) const
{
    return posT(m_langCode, QString::fromLatin1(key));
}

QString SettlementDialogState::currency() const
{
    const auto &bill = m_controller->state().bill;
    // The bill's currency comes first, then the cashier's. Before a bill is prepared the cashier's
    // is the only one to go by.
    const QString cashierCurrency = m_cashier ? m_cashier->cashierState().currency : QString();
    return normalizeCurrencyCode(bill ? bill->currency : QString(),
                                 normalizeCurrencyCode(cashierCurrency));
}

QString SettlementDialogState::money(qint64 amountMinor) const
{
    return formatMoneyMinor(amountMinor, currency());
}

qint64 SettlementDialogState::dueMinor() const
{
    const auto &bill = m_controller->state().bill;
    return bill ? bill->dueMinor() : 0;
}

bool SettlementDialogState::isCash() const
{
    const auto &method = m_controller->state().selectedMethod;
    return method && method->isCash();
}

void SettlementDialogState::syncCashPanel()
{
    m_cashPanel.setLangCode(m_langCode);
    m_cashPanel.setCurrency(currency());
    // Without a tender the panel keeps the one it was last given. Whether it may submit comes from
    // canConfirm(), so the panel's button and the dialog's follow the same rule.
    if (const auto &tender = m_controller->state().cashTender)
        m_cashPanel.setTender(*tender);
    m_cashPanel.setCanSubmit(canConfirm());
}

QString SettlementDialogState::view() const
{
    // The action methods compare against these view names: retry() needs "error", reconcile()
    // "reconciliation", and the two actions on a pending payment "pending". Renaming one here
    // without the other would silently disable its button.
    switch (m_controller->state().phase) {
    case SettlementPhase::idle:
    case SettlementPhase::preparing:
    case SettlementPhase::submitting:
        return QStringLiteral("progress");
    case SettlementPhase::awaitingPayment:
        return QStringLiteral("pending");
    case SettlementPhase::ready:
        return QStringLiteral("methods");
    case SettlementPhase::reconciliationRequired:
        return QStringLiteral("reconciliation");
    case SettlementPhase::succeeded:
        return QStringLiteral("done");
    case SettlementPhase::failed:
        return QStringLiteral("error");
    }
    return QStringLiteral("progress");
}

QString SettlementDialogState::subtitle() const
{
    const SettlementState &state = m_controller->state();
    return checkoutDialogSubtitle(m_langCode, state.bill, state.order,
                                  "settlement.subtitle_preparing", "settlement.subtitle_bill",
                                  {{QStringLiteral("amount"), money(dueMinor())}});
}

QString SettlementDialogState::progressText() const
{
    // While paying, the fixed text wins over any step key. Otherwise the controller's current step
    // is shown, or the general preparing text when it names none.
    const SettlementState &state = m_controller->state();
    if (state.phase == SettlementPhase::submitting)
        return text("settlement.paying");
    return state.stepKey.isEmpty() ? text("settlement.subtitle_preparing")
                                   : posT(m_langCode, state.stepKey);
}

QString SettlementDialogState::dueText() const
{
    return money(dueMinor());
}

QString SettlementDialogState::leftOutText() const
{
    const SettlementState &state = m_controller->state();
    // These lines tell staff what the bill covers before they take money, so they show only while
    // a method is being chosen.
    if (view() != QLatin1String("methods"))
        return {};
    QStringList lines;
    if (!state.ordersOnBill.isEmpty()) {
        lines.append(posT(m_langCode, QStringLiteral("settlement.party_orders_included"),
                          {{QStringLiteral("orders"),
                            state.ordersOnBill.join(QStringLiteral(", "))}}));
    }
    if (!state.ordersLeftOut.isEmpty()) {
        lines.append(posT(m_langCode, QStringLiteral("settlement.party_orders_left_out"),
                          {{QStringLiteral("orders"),
                            state.ordersLeftOut.join(QStringLiteral(", "))}}));
    }
    // Additions that are still waiting are an amount and not an order, so they get a line of their
    // own after the orders.
    if (state.waitingMinor > 0)
        lines.append(waitingText(state.waitingMinor));
    return lines.join(QLatin1Char('\n'));
}

QVariantList SettlementDialogState::methods() const
{
    const SettlementState &state = m_controller->state();
    return checkoutPaymentMethodCards(state.methods, state.selectedMethod);
}

bool SettlementDialogState::cashSelected() const
{
    return isCash();
}

QVariantList SettlementDialogState::benefitChips() const
{
    if (!m_cashier)
        return {};
    // An order id of 0 or less skips the comparison below, so the ticket's member and benefits are
    // then shown as they are.
    const CashierState &cashier = m_cashier->cashierState();
    // The ticket's member and benefits are those of the order on the ticket; the bill of another
    // order shows none of them.
    if (m_orderId > 0 && cashier.appendOrderId != m_orderId)
        return {};
    QVariantList chips;
    if (cashier.memberId > 0) {
        chips.append(chip("person", posT(m_langCode, QStringLiteral("member.selected"),
                                         {{QStringLiteral("member"), cashier.memberDisplayLabel()},
                                          {QStringLiteral("points"),
                                           QString::number(cashier.memberPointsBalance)}})));
    }
    if (cashier.benefitCount() > 0 || cashier.hasPromotionCode()) {
        // With code SUMMER, a coupon labelled Lunch and two benefits, the chip reads the discount
        // label, then SUMMER · Lunch · 2. A code without counted benefits shows no number.
        QStringList parts{text("cashier.discount")};
        if (cashier.hasPromotionCode())
            parts.append(cashier.promotionCode);
        const QString coupon = cashier.memberCouponDisplayLabel();
        if (cashier.memberCouponId > 0 && !coupon.isEmpty())
            parts.append(coupon);
        if (cashier.benefitCount() > 0)
            parts.append(QString::number(cashier.benefitCount()));
        chips.append(chip("sell", parts.join(QStringLiteral(" · "))));
    }
    return chips;
}

bool SettlementDialogState::showsRecipientCard() const
{
    // The same flag decides whether submitPayment() asks for a recipient and whether the picker
    // may open, so the card shows exactly when it can be edited, given a picker.
    const auto &policy = m_controller->state().fiscalPolicy;
    return policy && policy->invoiceAvailable;
}

QString SettlementDialogState::recipientLine() const
{
    const auto &policy = m_controller->state().fiscalPolicy;
    return policy ? fiscalRecipientCardLine(m_langCode, *policy, m_recipientConfirmed, m_recipient)
                  : QString();
}

bool SettlementDialogState::recipientHighlighted() const
{
    const auto &policy = m_controller->state().fiscalPolicy;
    return policy && fiscalRecipientCardHighlighted(*policy, m_recipient);
}

QString SettlementDialogState::errorText() const
{
    const SettlementState &state = m_controller->state();
    // The amount of a short tender is written in the cashier's currency.
    const QString cashierCurrency = normalizeCurrencyCode(
        m_cashier ? m_cashier->cashierState().currency : QString(), currency());
    // The methods view is the normal state and stays quiet without an error. In other views a
    // missing error falls through to the general failure text.
    if (view() == QLatin1String("methods") && !state.error)
        return {};
    return settlementFailureText(m_langCode, state.error, state.bill, cashierCurrency);
}

QString SettlementDialogState::reconciliationNote() const
{
    const SettlementState &state = m_controller->state();
    // A pending payment needs no extra note. An unconfirmed order shows the change to hand back,
    // if there is any. What remains, including no error at all, gets the general failure text.
    const auto &error = state.error;
    if (error && error->code == QLatin1String("PAYMENT_PENDING"))
        return {};
    // The payment is in: the cash to hand back is, too, whatever the order's record says.
    if (error && error->code == QLatin1String("ORDER_UNCONFIRMED"))
        return state.changeMinor > 0
            ? text("settlement.change") + QLatin1Char(' ') + money(state.changeMinor)
            : QString();
    return text("settlement.submit_failed");
}

QString SettlementDialogState::cancelText() const
{
    return m_controller->state().existingOrder ? text("common.cancel")
                                               : text("settlement.cancel_keep_order");
}

QString SettlementDialogState::confirmText() const
{
    return posT(m_langCode, QStringLiteral("settlement.confirm_payment"),
                {{QStringLiteral("amount"), money(dueMinor())}});
}

bool SettlementDialogState::canConfirm() const
{
    const SettlementState &state = m_controller->state();
    // Requiring the ready phase refuses a second confirm while a payment is running. A bill with
    // nothing due cannot be paid.
    if (state.phase != SettlementPhase::ready || !state.selectedMethod || !state.bill
        || state.bill->dueMinor() <= 0)
        return false;
    // Cash needs a tender that covers the amount; the other methods need only to be selected.
    return !state.selectedMethod->isCash() || (state.cashTender && state.cashTender->covers());
}

qint64 SettlementDialogState::billId() const
{
    const auto &bill = m_controller->state().bill;
    return bill ? bill->id : 0;
}

bool SettlementDialogState::offersOpenShift() const
{
    // Either sign is enough: the failure's kind or its code may say that a shift is missing.
    const auto &error = m_controller->state().error;
    return error
        && (error->kind == CheckoutFailureKind::shiftRequired
            || error->code == QLatin1String("SHIFT_REQUIRED"));
}

QString SettlementDialogState::doneTitle() const
{
    const SettlementState &state = m_controller->state();
    // The lines build on each other: anything still owed suppresses the refunded and paid-with
    // lines, so the title does not read as fully paid. With 500 owed on the order, the first line
    // gives the collected amount and the 500, and no method is named. The line about a party left
    // open is added in each case.
    QStringList lines;
    // The money was taken, but the order is not paid: say what is left.
    if (state.owedMinor > 0)
        lines.append(
            checkoutOrderOwedText(m_langCode, state.collectedMinor, state.owedMinor, currency()));
    // Nor is the bill's table paid while another order on it owes.
    if (!state.ordersStillOwed.isEmpty())
        lines.append(checkoutOrdersStillOwedText(m_langCode, state.ordersStillOwed, currency()));
    if (lines.isEmpty() && state.foundRefunded)
        lines.append(posT(m_langCode, QStringLiteral("settlement.order_refunded"),
                          {{QStringLiteral("method"), state.paidWith}}));
    else if (lines.isEmpty())
        lines.append(posT(m_langCode, QStringLiteral("settlement.paid_with"),
                          {{QStringLiteral("method"), state.paidWith}}));
    if (state.partyLeftOpen) {
        // A waiting amount explains why the party stays open, so it is preferred to the general
        // text.
        lines.append(state.waitingMinor > 0
                         ? waitingText(state.waitingMinor)
                         : text("ticket.complete_clear_other_blocked"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString SettlementDialogState::waitingText(qint64 amountMinor) const
{
    return posT(m_langCode, QStringLiteral("settlement.waiting_additions_left_out"),
                {{QStringLiteral("amount"), money(amountMinor)}});
}

QString SettlementDialogState::changeText() const
{
    const qint64 change = m_controller->state().changeMinor;
    return change > 0 ? money(change) : QString();
}

QString SettlementDialogState::acknowledgeText() const
{
    // With change to hand back, the button has staff acknowledge the change and not just close the
    // dialog.
    return m_controller->state().changeMinor > 0 ? text("settlement.change_completed")
                                                 : text("common.done");
}

QVariantMap SettlementDialogState::pendingPanel() const
{
    return m_pendingNotes.facts(m_langCode, m_controller->state().pendingReceipt, currency());
}

void SettlementDialogState::run(QCoro::Task<> task)
{
    // Each step is wrapped so that it shares ownership of the controller until it ends. Exceptions
    // are only logged, because no caller awaits the step.
    posSpawn(holding(m_controller, std::move(task)),
        [](std::exception_ptr) { qCWarning(lcPosCheckout, "A settlement step failed"); });
}

QCoro::Task<> SettlementDialogState::prepare()
{
    // Only the first call prepares, even while it is still running. This is why retry() calls the
    // controller directly: going through here it would do nothing.
    if (m_started)
        co_return;
    m_started = true;
    // After the first suspension this object may be gone, so the coroutine works on its own
    // pointer and touches no member after the await.
    const std::shared_ptr<SettlementController> controller = m_controller;
    QCoro::Task<> preparing = controller->prepare(m_orderId, m_approval);
    co_await std::move(preparing);
}

void SettlementDialogState::start()
{
    run(prepare());
}

void SettlementDialogState::selectMethod(int index)
{
    const QList<CheckoutPaymentMethod> &methods = m_controller->state().methods;
    if (index < 0 || index >= methods.size())
        return;
    // Copied out of the list, since `methods` refers to controller state that the call may change.
    const CheckoutPaymentMethod method = methods.at(index);
    m_controller->selectMethod(method);
}

QCoro::Task<> SettlementDialogState::editFiscalRecipient()
{
    // Taken by value because the picker stays open across a suspension, during which the
    // controller's state can change. Without a picker set, or without invoices on offer, this
    // returns and leaves the recipient as it was.
    const std::optional<CheckoutFiscalPolicy> policy = m_controller->state().fiscalPolicy;
    if (!policy || !policy->invoiceAvailable || !m_pickRecipient)
        co_return;
    QPointer<SettlementDialogState> self(this);
    QCoro::Task<FiscalRecipientSelection> picking = m_pickRecipient(m_recipient, m_langCode, *policy);
    const FiscalRecipientSelection answer = co_await std::move(picking);
    // The answer is dropped if the dialog was destroyed, if its session ended while the picker was
    // open, or if staff left the picker without confirming.
    if (!self || !isOpen() || !answer.confirmed)
        co_return;
    // Confirmation is stored apart from the recipient because staff can confirm without naming
    // one. This flag keeps submitPayment() from asking again in that case.
    m_recipientConfirmed = true;
    m_recipient = answer.recipient;
    emit viewChanged();
}

QCoro::Task<> SettlementDialogState::submitPayment()
{
    if (!canConfirm())
        co_return;
    QPointer<SettlementDialogState> self(this);
    const std::shared_ptr<SettlementController> controller = m_controller;
    // A copy taken before the awaits, so both questions below follow the same policy.
    const std::optional<CheckoutFiscalPolicy> policy = controller->state().fiscalPolicy;
    // Asks when invoices are on offer and staff have not answered yet. Leaving the picker
    // unconfirmed stops the payment here and keeps the dialog open, so they can confirm again.
    if (policy && policy->invoiceAvailable && !m_recipientConfirmed) {
        QCoro::Task<> editing = editFiscalRecipient();
        co_await std::move(editing);
        if (!self || !isOpen() || !m_recipientConfirmed)
            co_return;
    }
    // A confirmed answer without a recipient is not enough where identity is required: the picker
    // opens a second time, and payment goes on only with a recipient.
    if (policy && policy->identityRequired && !m_recipient) {
        QCoro::Task<> editing = editFiscalRecipient();
        co_await std::move(editing);
        if (!self || !isOpen() || !m_recipient)
            co_return;
    }
    // The recipient is empty when none was chosen and none is required. From here on the members
    // are no longer used, so the payment can finish after the dialog has closed.
    QCoro::Task<> paying = controller->pay(m_recipient);
    co_await std::move(paying);
}

void SettlementDialogState::confirm()
{
    run(submitPayment());
}

void SettlementDialogState::editRecipient()
{
    run(editFiscalRecipient());
}

void SettlementDialogState::retry()
{
    // Prepares afresh with the same order and approval, only from the error view, so a late tap
    // cannot restart a settlement that has moved on.
    if (view() != QLatin1String("error"))
        return;
    run(m_controller->prepare(m_orderId, m_approval));
}

void SettlementDialogState::openShift()
{
    // Copied before dismiss(), which may lead to this object's destruction. The settlement closes
    // first, so the two dialogs do not stack.
    const std::function<void()> open = m_openShiftDialog;
    dismiss();
    if (open)
        open();
}

void SettlementDialogState::reconcile()
{
    if (view() == QLatin1String("reconciliation"))
        run(m_controller->reconcile());
}

void SettlementDialogState::printQr()
{
    if (view() == QLatin1String("pending"))
        run(m_controller->printPendingPaymentConfirmation());
}

void SettlementDialogState::checkPayment()
{
    // Still the code after the check: staff read that the payment has not come in.
    if (view() == QLatin1String("pending"))
        run(m_pendingNotes.check(m_controller->checkPendingPayment(),
                                 [this] { return view() == QLatin1String("pending"); }));
}

void SettlementDialogState::close()
{
    // Ends the session without a value, and the ended signal then disposes the controller.
    dismiss();
}

void showRealSettlementDialog(QPointer<QQuickItem> context, qint64 orderId)
{
    showCheckoutDialog(
        context, "settlement",
        QStringLiteral("features/cashier/presentation/dialogs/SettlementDialog.qml"),
        [context, orderId](Scope &scope) {
            // Held by the dialog's state: the controller lives as long as the dialog, and as
            // long as a step the dialog started still runs.
            auto state = std::make_unique<SettlementDialogState>(
                scope.hold(settlementControllerProvider),
                scope.read(checkoutCashierOperationsProvider), orderId);
            // Set before the state is handed over, so the first pending payment already shows its
            // expiry in the restaurant's formats.
            state->setTimePreferences(
                checkoutTimePreferences(scope.read(posSessionStateProvider)));
            // Captures the opening item and not the state, because by the time this runs
            // openShift() has already dismissed the settlement dialog.
            state->setOpenShiftDialog([context] {
                posSpawn(showOpenShiftDialog(context), [](std::exception_ptr) {
                    qCWarning(lcPosCheckout, "The open-shift dialog could not be shown");
                });
            });
            return state;
        });
}

} // namespace quorvale
