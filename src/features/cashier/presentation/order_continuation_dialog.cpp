/*
 * Takes a loaded order into append mode or onto a new ticket for the same table, and leads back
 * out of append mode. The two public flows wrap inner coroutines in a catch-all, so a failure ends
 * as a logged warning and, when continuing, as false. The inner coroutines copy the cashier state
 * before their first wait and check the weak pointers again before they next use the controller.
 */
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "core/pos_logging.h"

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QQuickItem>

namespace quorvale {

namespace {

QCoro::Task<bool> continueLoadedOrder(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    if (!context || !cashier)
        co_return false;
    // A copy, because the live state can change while the coroutine is suspended; the order id
    // kept here is what the check after the question compares against.
    const CashierState start = cashier->state();
    if (!start.hasLoadedOrder() || start.appendModeActive || start.submitting)
        co_return false;
    const OrderContinuation continuation = start.orderContinuation();
    if (continuation == OrderContinuation::blocked)
        co_return false;

    auto preparing = cashier->orderContinuation().prepareOrderContinuation(continuation);
    const bool prepared = co_await std::move(preparing);
    if (!prepared || !context || !cashier)
        co_return false;

    if (continuation == OrderContinuation::append) {
        cashier->memberAndBill().enterAppendMode();
        // The outcome is read from the state after the call, so the result is true only if the
        // mode is on and an order is still loaded.
        const CashierState &now = cashier->state();
        co_return now.appendModeActive && now.hasLoadedOrder();
    }

    const QString lang = start.langCode;
    auto asking = showOrderContinuationAlert(context, lang,
        posT(lang, QStringLiteral("ticket.new_same_table")),
        posT(lang, QStringLiteral("ticket.new_same_table_confirm")));
    const bool confirmed = co_await std::move(asking);
    // The agreement counts only for the order it was asked about: if order 12 was loaded at the
    // start and 15 is loaded now, nothing is started.
    if (!confirmed || !context || !cashier
        || cashier->state().appendOrderId != start.appendOrderId)
        co_return false;
    auto starting = cashier->orderContinuation().startNewOrderOnSameTable();
    const bool started = co_await std::move(starting);
    co_return started;
}

QCoro::Task<> leaveAppendMode(QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    if (!context || !cashier)
        co_return;
    const CashierState start = cashier->state();
    if (start.submitting)
        co_return;
    // Without pending lines there is nothing to lose, so the mode is left at once and no question
    // is shown.
    if (start.hasPendingLines()) {
        const QString lang = start.langCode;
        auto asking = showOrderContinuationAlert(
            context, lang, QString(), posT(lang, QStringLiteral("ticket.append_cancel_confirm")));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !context || !cashier)
            co_return;
    }
    // Keeps an agreement given for one order from discarding the lines of another that was loaded
    // while the question was open.
    if (cashier->state().appendOrderId == start.appendOrderId)
        cashier->memberAndBill().cancelAppendMode();
}

} // namespace

QCoro::Task<bool> continueCurrentTicket(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    // Started from a tap: nothing may escape into the event loop.
    try {
        auto running = continueLoadedOrder(context, cashier);
        const bool continued = co_await std::move(running);
        co_return continued;
    } catch (...) {
        qCWarning(lcPosCashier, "The loaded order could not be continued");
        co_return false;
    }
}

QCoro::Task<> cancelCurrentAppend(QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    try {
        auto running = leaveAppendMode(context, cashier);
        co_await std::move(running);
    } catch (...) {
        qCWarning(lcPosCashier, "Append mode could not be left");
    }
}

QCoro::Task<bool> showOrderContinuationAlert(
    QPointer<QQuickItem> context, QString langCode, QString title, QString message)
{
    const QVariantMap properties = {
        {QStringLiteral("title"), title},
        {QStringLiteral("message"), message},
        {QStringLiteral("cancelLabel"), posT(langCode, QStringLiteral("common.cancel"))},
        {QStringLiteral("confirmLabel"), posT(langCode, QStringLiteral("common.confirm"))},
    };
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/OrderContinuationAlert.qml"));
    auto session = std::make_unique<PosDialogSession>();
    auto opening = PosDialogHost::open(context, url, std::move(session), properties);
    const std::optional<QVariant> result = co_await std::move(opening);
    // A dismissal without a result and a result of false both count as no.
    co_return result && result->toBool();
}

} // namespace quorvale
