/*
 * Lets QML open the review dialog of a transfer request and be called back when it has closed.
 * review() starts a coroutine and returns at once; the coroutine waits for the dialog and then
 * answers the callback.
 */
#include "features/manual_transfer/presentation/manual_transfer_dialogs.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/manual_transfer/presentation/manual_transfer_review_dialog.h"

namespace quorvale {

namespace {

QCoro::Task<> answerReview(QPointer<ManualTransferDialogs> dialogs, QPointer<QQuickItem> context,
    qint64 requestId, QJSValue callback)
{
    QCoro::Task<> shown = showManualTransferReviewDialog(context, requestId);
    co_await std::move(shown);
    // The answer is null, so the callback learns that the dialog closed but not what was decided.
    // Nothing is called if this object is gone or no function was passed.
    if (dialogs && callback.isCallable())
        dialogs->answer(callback, QVariant::fromValue(nullptr));
}

} // namespace

ManualTransferDialogs::ManualTransferDialogs(QJSEngine *engine)
    : PosDialogs(engine)
{
}

ManualTransferDialogs *ManualTransferDialogs::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine owns the singleton; it lives no longer than the engine it serves.
    return new ManualTransferDialogs(engine);
}

void ManualTransferDialogs::review(QQuickItem *context, qint64 requestId, const QJSValue &callback)
{
    // If showing the dialog throws, the failure is logged and the callback is not called.
    posSpawn(answerReview(this, context, requestId, callback), [](std::exception_ptr) {
        qCWarning(lcPosTransfers, "The transfer review could not be shown");
    });
}

} // namespace quorvale
