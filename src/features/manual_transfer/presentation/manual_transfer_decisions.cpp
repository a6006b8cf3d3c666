/*
 * Runs the two staff decisions on a transfer as coroutines: ask in a dialog, send the decision
 * through the transfer controller, then settle the notice and show a message. Both flows stop with
 * false at the first step that does not succeed. The screen item can vanish during either wait, so
 * it is checked again after each one before the scope or the screen is used.
 */
#include "features/manual_transfer/presentation/manual_transfer_decisions.h"

#include "core/scope.h"
#include "features/manual_transfer/application/manual_transfer_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {

// Gives null when the item is gone or belongs to no QML engine; both flows then end before a
// dialog is opened.
Scope *scopeOf(const QPointer<QQuickItem> &context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    return engine ? Scope::of(engine) : nullptr;
}

// After an accepted decision: the notice of the request is settled and staff are told.
void announceDecision(
    Scope &scope, QQuickItem *context, qint64 requestId, const QString &message)
{
    scope.read(posRealtimeControllerProvider).resolveManualTransferNotice(requestId);
    showPosSnackBar(context, message, QStringLiteral("manual-transfer-decided"));
}

} // namespace

ManualTransferRejectDialogState::ManualTransferRejectDialogState(QObject *parent)
    : PosDialogSession(parent)
{
}

void ManualTransferRejectDialogState::submit()
{
    // "  wrong amount " finishes with "wrong amount", while three spaces trim to nothing and
    // finish() is not called.
    const QString reason = m_reason.text().trimmed();
    if (!reason.isEmpty())
        finish(reason);
}

QCoro::Task<bool> confirmManualTransferReceipt(
    QPointer<QQuickItem> context, ManualTransferRequest request, QString langCode)
{
    Scope *scope = scopeOf(context);
    if (!scope)
        co_return false;
    // The question shows the amount and reference of the request as it was passed in; the
    // coroutine holds its own copy, so later updates of the list do not alter it.
    const QString amount = formatMoneyMinor(request.amountMinor, request.currency);
    QCoro::Task<bool> asked = showPosConfirmDialog(context,
        posT(langCode, QStringLiteral("manual_transfer.confirm_title")), QString(),
        posT(langCode, QStringLiteral("manual_transfer.confirm_body"),
            { { QStringLiteral("amount"), amount },
                { QStringLiteral("reference"), request.transferReference } }),
        QStringLiteral("account_balance"),
        posT(langCode, QStringLiteral("manual_transfer.confirm_received")),
        posT(langCode, QStringLiteral("common.cancel")), QStringLiteral("verified"));
    const bool yes = co_await std::move(asked);
    // The scope is a raw pointer taken before the dialog opened, so it is used again only once the
    // screen is known to be there still.
    if (!yes || !context)
        co_return false;
    // Looked up after the answer, so a cancelled dialog never touches the transfer controller.
    QPointer<ManualTransferController> controller = &scope->read(manualTransferControllerProvider);
    QCoro::Task<bool> confirming = controller->confirm(request.id);
    const bool confirmed = co_await std::move(confirming);
    // False does not prove that nothing was confirmed: if the screen closed during the request, an
    // accepted confirmation also ends here, without the notice being resolved or a message shown.
    if (!confirmed || !context)
        co_return false;
    announceDecision(*scope, context, request.id,
        posT(langCode, QStringLiteral("manual_transfer.confirmed")));
    co_return true;
}

QCoro::Task<bool> rejectManualTransferProof(
    QPointer<QQuickItem> context, ManualTransferRequest request, QString langCode)
{
    Scope *scope = scopeOf(context);
    if (!scope)
        co_return false;
    auto state = std::make_unique<ManualTransferRejectDialogState>();
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/manual_transfer/presentation/ManualTransferRejectDialog.qml"));
    // The dialog host takes over the state object; only the reason comes back, as a variant.
    QCoro::Task<std::optional<QVariant>> asked = PosDialogHost::open(context, url, std::move(state));
    // The reason's holder goes with the dialog's state once the dialog has closed.
    const std::optional<QVariant> reason = co_await std::move(asked);
    // No result, an empty reason or a vanished screen ends the flow before the controller is asked
    // to reject anything.
    if (!reason || reason->toString().isEmpty() || !context)
        co_return false;
    QPointer<ManualTransferController> controller = &scope->read(manualTransferControllerProvider);
    QCoro::Task<bool> rejecting = controller->reject(request.id, reason->toString());
    const bool rejected = co_await std::move(rejecting);
    // As with the confirmation, an accepted rejection whose screen has closed is reported as
    // false.
    if (!rejected || !context)
        co_return false;
    announceDecision(*scope, context, request.id,
        posT(langCode, QStringLiteral("manual_transfer.rejected")));
    co_return true;
}

} // namespace quorvale
