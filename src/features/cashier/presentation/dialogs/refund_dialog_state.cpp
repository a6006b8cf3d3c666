/*
 * Drives the refund of one order: it loads the order's refundable payments, takes an amount and a
 * reason, submits them and shows the outcome. What the dialog displays is computed from the
 * controller's state on each read, so a controller change needs only one viewChanged to refresh
 * it. The steps run as coroutines started by run(), while the amount and reason live in this
 * object's own text fields. The opening function at the end builds the state, hands it to the
 * dialog host and translates how the dialog ended into an optional bool.
 */
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QQmlEngine>
#include <QQuickItem>

#include <limits>

namespace quorvale {

namespace {

// Amounts come from the service: a sum never wraps around.
qint64 addClamped(qint64 a, qint64 b)
{
    // The builtin reports overflow instead of wrapping. Two numbers can overflow only when they
    // have the same sign, so the sign of `b` alone tells which limit was passed.
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QVariantMap row(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

QString refundFailureText(const QString &langCode, const CheckoutFailure &failure)
{
    // The code is tested before the message, so these three failures get their own text whatever
    // words came with them.
    if (failure.code == QLatin1String("REFUND_REASON_REQUIRED"))
        return posT(langCode, QStringLiteral("refund.reason_required"));
    if (failure.code == QLatin1String("REFUND_AMOUNT_INVALID"))
        return posT(langCode, QStringLiteral("refund.amount_invalid"));
    if (failure.code == QLatin1String("REFUND_STATUS_UNKNOWN"))
        return posT(langCode, QStringLiteral("refund.status_unknown"));
    // Failures raised by checkout itself carry a text key instead of the service's words.
    if (failure.message.startsWith(QLatin1String("refund."))
        || failure.message.startsWith(QLatin1String("settlement.")))
        return posT(langCode, failure.message);
    return posApiErrorText(langCode, failure.code, failure.message);
}

RefundDialogState::RefundDialogState(std::shared_ptr<RefundController> controller,
                                     qint64 orderId, QString sessionCurrency, QObject *parent)
    : PosDialogSession(parent), m_controller(std::move(controller)), m_orderId(orderId),
      m_sessionCurrency(std::move(sessionCurrency))
{
    // One signal serves all the changing properties, so QML reads them again together and the
    // view, amounts and buttons stay in step.
    connect(m_controller.get(), &RefundController::stateChanged, this,
            &RefundDialogState::viewChanged);
}

void RefundDialogState::setLangCode(const QString &code)
{
    // Compared after normalizing, so another spelling of the language already in use causes no
    // refresh.
    const QString normalized = normalizePOSLocale(code);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    emit viewChanged();
}

QString RefundDialogState::text(const char *key) const
{
    return posT(m_langCode, QString::fromLatin1(key));
}

QString RefundDialogState::currency() const
{
    const auto &order = m_controller->state().order;
    // The loaded order's currency comes first. The session's currency stands in until an order is
    // there, or when the order's code cannot be used.
    return normalizeCurrencyCode(order ? order->currency : QString(),
                                 normalizeCurrencyCode(m_sessionCurrency));
}

QString RefundDialogState::money(qint64 amountMinor) const
{
    return formatMoneyMinor(amountMinor, currency());
}

QString RefundDialogState::view() const
{
    // A failure goes back to the form, where errorText explains it beside the payments, instead of
    // having a view of its own. The return after the switch covers a value outside the listed
    // phases.
    switch (m_controller->state().phase) {
    case RefundPhase::idle:
    case RefundPhase::loading:
    case RefundPhase::submitting:
        return QStringLiteral("progress");
    case RefundPhase::ready:
    case RefundPhase::failed:
        return QStringLiteral("form");
    case RefundPhase::reconciliationRequired:
        return QStringLiteral("reconciliation");
    case RefundPhase::succeeded:
        return QStringLiteral("done");
    }
    return QStringLiteral("progress");
}

QString RefundDialogState::subtitle() const
{
    const auto &order = m_controller->state().order;
    if (!order)
        return {};
    return posT(m_langCode, QStringLiteral("refund.order"), {{QStringLiteral("order"), order->label}});
}

bool RefundDialogState::hasPayments() const
{
    return !m_controller->state().refundablePayments.isEmpty();
}

QString RefundDialogState::emptyText() const
{
    const auto &error = m_controller->state().error;
    // A failed load also ends in a form without payments, so its error takes precedence over the
    // statement that there is nothing to refund.
    return error ? refundFailureText(m_langCode, *error) : text("refund.no_payments");
}

qint64 RefundDialogState::refundableBalanceMinor() const
{
    qint64 balance = 0;
    for (const CheckoutPaymentFact &payment : m_controller->state().refundablePayments)
        balance = addClamped(balance, payment.refundableMinor());
    return balance;
}

QVariantList RefundDialogState::summaryRows() const
{
    qint64 paid = 0;
    qint64 refunded = 0;
    if (const auto &order = m_controller->state().order) {
        // Of a payment that paid several orders, this order's part.
        for (const CheckoutPaymentFact &payment : order->paymentFacts) {
            paid = addClamped(paid, payment.ownAmountMinor());
            refunded = addClamped(refunded, payment.refundedAmountMinor);
        }
    }
    return {row(text("refund.order_paid_total"), money(paid)),
            row(text("refund.order_refunded_total"), money(refunded)),
            row(text("refund.order_refundable_balance"), money(refundableBalanceMinor()))};
}

QVariantList RefundDialogState::payments() const
{
    const RefundState &state = m_controller->state();
    QVariantList cards;
    for (const CheckoutPaymentFact &payment : state.refundablePayments) {
        // The method by the name Settle gives it, else the service's code.
        const std::optional<CheckoutPaymentMethod> method =
            checkoutMethodOf(payment, state.paymentMethods);
        // Empty parts are left out so that no separator dangles: a payment without a number shows
        // the method alone.
        QStringList parts;
        for (const QString &part :
             {payment.paymentNo, method ? method->displayName : payment.provider}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        cards.append(QVariantMap{
            {QStringLiteral("title"), parts.join(QStringLiteral(" · "))},
            {QStringLiteral("note"), text("refund.payment_refundable")},
            {QStringLiteral("amount"), money(payment.refundableMinor())},
            {QStringLiteral("selected"), state.selected && state.selected->id == payment.id},
        });
    }
    return cards;
}

QString RefundDialogState::errorText() const
{
    const auto &error = m_controller->state().error;
    return error ? refundFailureText(m_langCode, *error) : QString();
}

bool RefundDialogState::canConfirm() const
{
    // The form view includes the failed phase, so staff can correct the amount or reason and
    // confirm again as long as a payment is selected.
    return view() == QLatin1String("form") && m_controller->state().selected.has_value();
}

bool RefundDialogState::completed() const
{
    const auto &result = m_controller->state().result;
    // The status is compared in lower case, so its capitalization does not matter. The done view
    // does not by itself mean completed: the result may still wait for staff or for the provider,
    // which doneTitle tells apart.
    return result && result->status.toLower() == QLatin1String("succeeded");
}

bool RefundDialogState::manualActionRequired() const
{
    const auto &result = m_controller->state().result;
    return result && result->manualActionRequired;
}

QString RefundDialogState::doneTitle() const
{
    if (completed())
        return text("refund.completed");
    return manualActionRequired() ? text("refund.manual_queue") : text("refund.provider_pending");
}

QVariantList RefundDialogState::doneRows() const
{
    const auto &result = m_controller->state().result;
    if (!result)
        return {};
    const QString number = result->refundNo.isEmpty() ? QStringLiteral("—") : result->refundNo;
    return {row(text("refund.number"), number),
            row(text("refund.amount"), money(result->amountMinor))};
}

QString RefundDialogState::remainingNote() const
{
    const auto &result = m_controller->state().result;
    if (!result || !completed())
        return {};
    // With 5000 loaded and 2000 refunded the note names 3000. With 5000 refunded nothing remains
    // and the note is empty. A negative balance counts as 0.
    const qint64 balance = std::max<qint64>(refundableBalanceMinor(), 0);
    const qint64 amount = result->amountMinor;
    // The balance as loaded less this refund, within 0..balance.
    const qint64 remaining = amount <= 0 ? balance : (amount >= balance ? 0 : balance - amount);
    if (remaining <= 0)
        return {};
    return posT(m_langCode, QStringLiteral("refund.remaining_help"),
                {{QStringLiteral("amount"), money(remaining)}});
}

void RefundDialogState::run(QCoro::Task<> task)
{
    // Nobody awaits a step started from a button, so an exception ends here as a log line.
    // Failures meant for staff come through the controller's state instead.
    posSpawn(std::move(task),
        [](std::exception_ptr) { qCWarning(lcPosCheckout, "A refund step failed"); });
}

QCoro::Task<> RefundDialogState::load()
{
    if (m_started)
        co_return;
    // Set before the first suspension, so a second call made while the order is still loading
    // returns too.
    m_started = true;
    // The dialog can be destroyed while the load is suspended. The local shared pointer keeps the
    // controller alive until then, and `self` must be checked before any member is touched again.
    QPointer<RefundDialogState> self(this);
    const std::shared_ptr<RefundController> controller = m_controller;
    QCoro::Task<> loading = controller->load(m_orderId);
    co_await std::move(loading);
    if (!self)
        co_return;
    // The order's only refundable payment is chosen already: its whole refundable amount is the
    // amount asked, as the field says, until staff type another.
    const std::optional<CheckoutPaymentFact> &selected = controller->state().selected;
    // An amount typed during the load is kept; only an empty field is filled.
    if (selected && m_amount.text().isEmpty()) {
        m_amount.setText(minorToMajorString(selected->refundableMinor(), currency()));
        emit amountFilled();
    }
}

void RefundDialogState::start()
{
    run(load());
}

void RefundDialogState::selectPayment(int index)
{
    const RefundState &state = m_controller->state();
    // Stricter than the form view: after a failure the cards still show, but a tap on them does
    // nothing. An index outside the current list is ignored as well.
    if (state.phase != RefundPhase::ready || index < 0 || index >= state.refundablePayments.size())
        return;
    // A copy, so the amount written below is that of the tapped card whatever select() does to the
    // controller's list.
    const CheckoutPaymentFact payment = state.refundablePayments.at(index);
    m_controller->select(payment);
    // Replaces what staff typed, unlike load(), because an amount meant for another payment may
    // not fit this one.
    m_amount.setText(minorToMajorString(payment.refundableMinor(), currency()));
    emit amountFilled();
}

QCoro::Task<> RefundDialogState::submit()
{
    // While a submission runs the view is "progress", so a second confirm stops here.
    if (!canConfirm())
        co_return;
    // An amount that cannot be read is no amount: the controller refuses it with its own text.
    const qint64 amount = tryParseMajorToMinor(m_amount.text(), currency()).value_or(0);
    // Keeps the controller alive if the dialog goes away during the submission. Nothing after the
    // await touches this object, so no check of it is needed.
    const std::shared_ptr<RefundController> controller = m_controller;
    QCoro::Task<> submitting = controller->submit(amount, m_reason.text());
    co_await std::move(submitting);
}

void RefundDialogState::confirm()
{
    run(submit());
}

void RefundDialogState::retry()
{
    // After an unclear outcome this asks the controller to reconcile; it does not go through
    // submit() again.
    if (view() == QLatin1String("reconciliation"))
        run(m_controller->reconcile());
}

void RefundDialogState::confirmManualRefund()
{
    if (manualActionRequired())
        run(m_controller->completeManualRefund());
}

void RefundDialogState::close(bool refundFinished)
{
    finish(refundFinished);
}

QCoro::Task<std::optional<bool>> showRefundDialog(QPointer<QQuickItem> context, qint64 orderId)
{
    // A context that is already gone, or an item without a QML engine, gives no scope and
    // therefore no dialog.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosCheckout,
            "The refund dialog was asked for without a shown QML item of the terminal");
        co_return std::nullopt;
    }
    // Held by the dialog's state: the controller lives exactly as long as the dialog.
    auto state = std::make_unique<RefundDialogState>(scope->hold(refundControllerProvider), orderId,
                                                     scope->read(posSessionStateProvider).currency);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/dialogs/RefundDialog.qml"));
    // The host takes ownership of the state. An empty result means the dialog ended without a
    // value, which callers must be able to tell from false.
    const std::optional<QVariant> result = co_await PosDialogHost::open(context, url, std::move(state));
    if (!result)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace quorvale
