/*
 * Gives QML invokable methods that open the refund, settlement and split dialogs. A refund runs as
 * a background coroutine that awaits the dialog and then answers the QML callback, while
 * settlement and split are handed to their own openers and report nothing back.
 */
#include "features/cashier/presentation/dialogs/checkout_dialogs.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"

namespace quorvale {

namespace {

// Holds the singleton through a QPointer because it may be destroyed while the dialog is open; the
// answer is then dropped.
QCoro::Task<> answerRefund(QPointer<CheckoutDialogs> dialogs, QPointer<QQuickItem> context,
                           qint64 orderId, QJSValue callback)
{
    QCoro::Task<std::optional<bool>> showing = showRefundDialog(context, orderId);
    // An empty optional is answered as null, which lets QML tell it from an explicit false.
    const std::optional<bool> refunded = co_await std::move(showing);
    if (dialogs)
        dialogs->answer(callback, refunded ? QVariant(*refunded) : QVariant::fromValue(nullptr));
}

} // namespace

CheckoutDialogs::CheckoutDialogs(QJSEngine *engine) : PosDialogs(engine) {}

CheckoutDialogs *CheckoutDialogs::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine owns the singleton; it lives no longer than the engine it serves.
    return new CheckoutDialogs(engine);
}

void CheckoutDialogs::refund(QQuickItem *context, qint64 orderId, const QJSValue &callback)
{
    posSpawn(answerRefund(this, context, orderId, callback), [](std::exception_ptr) {
        qCWarning(lcPosCheckout, "The refund dialog could not be shown");
    });
}

void CheckoutDialogs::settle(QQuickItem *context, qint64 orderId)
{
    showRealSettlementDialog(context, orderId);
}

void CheckoutDialogs::split(QQuickItem *context, qint64 orderId)
{
    showRealSplitDialog(context, orderId);
}

} // namespace quorvale
