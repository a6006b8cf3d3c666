/*
 * Opens the member dialog, waits for its answer and applies it in one of two ways. An order
 * already on the service is updated through the loaded order benefits, which get two callbacks:
 * one to confirm voiding a redeemed coupon, one to obtain a manager's approval. Any other ticket
 * is changed directly in the cashier's own state. Which way is taken depends on the state as it
 * was at opening, not on the state when the dialog closes.
 */
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "core/pos_logging.h"

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/cashier_member_lookup_service.h"
#include "features/cashier/presentation/cashier_workspace.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/member_lookup_dialog_state.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {

// Asks in the dialog language whether the redeemed coupon may be voided, with the ticket label
// shown so the cashier can see which order is meant. The texts are given in the order English,
// Spanish, Simplified Chinese, Traditional Chinese.
QCoro::Task<bool> confirmMemberCouponVoid(
    QPointer<QQuickItem> context, QString langCode, QString ticketLabel)
{
    QCoro::Task<bool> confirm = showPosConfirmDialog(context,
        posAdhocTextForLang(langCode, QStringLiteral("Void member coupon first"),
            QStringLiteral("Anular primero el cupón"), QStringLiteral("先撤销会员券"),
            QStringLiteral("先撤銷會員券")),
        ticketLabel,
        posAdhocTextForLang(langCode,
            QStringLiteral("A member coupon is redeemed on this order. It must be voided and the "
                           "order repriced before changing the member. Continue?"),
            QStringLiteral("Este pedido tiene un cupón canjeado. Debe anularse y recalcularse "
                           "antes de cambiar el socio. ¿Continuar?"),
            QStringLiteral("当前订单已核销会员券。更换会员会先撤销该券并重新计价，是否继续？"),
            QStringLiteral("目前訂單已核銷會員券。更換會員會先撤銷該券並重新計價，是否繼續？")),
        QStringLiteral("loyalty"),
        posAdhocTextForLang(langCode, QStringLiteral("Void and continue"),
            QStringLiteral("Anular y continuar"), QStringLiteral("撤销并继续"),
            QStringLiteral("撤銷並繼續")),
        posT(langCode, QStringLiteral("common.cancel")));
    const bool confirmed = co_await std::move(confirm);
    co_return confirmed;
}

// Puts a member change to a manager and returns the token, or none when it is not approved. The
// approval targets the order, while the context carries the old and new membership ids, so the
// request records the exact change being asked for.
QCoro::Task<std::optional<QString>> approveMemberChange(QPointer<QQuickItem> context,
    QString langCode, qint64 orderId, qint64 previousMembershipId, qint64 membershipId)
{
    ManagerApprovalPrompt prompt;
    prompt.approvalType = QStringLiteral("membership_override");
    prompt.reason = QStringLiteral("membership_override_before_payment");
    prompt.targetType = QStringLiteral("order");
    prompt.targetId = orderId;
    prompt.title = posAdhocTextForLang(langCode, QStringLiteral("Replace or remove order member"),
        QStringLiteral("Cambiar o quitar el socio del pedido"), QStringLiteral("更换或移除订单会员"),
        QStringLiteral("更換或移除訂單會員"));
    prompt.approvalContext = QJsonObject { { "previous_membership_id", previousMembershipId },
        { "membership_id", membershipId } };
    // The task gets a name before it is awaited, which keeps its argument temporaries out of the
    // co_await expression.
    QCoro::Task<std::optional<QString>> approval = requestManagerApproval(context, prompt);
    const std::optional<QString> token = co_await std::move(approval);
    co_return token;
}

} // namespace

QCoro::Task<> showPOSMemberLookupDialog(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, CashierState state)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    // Nothing can be opened without a scope, and nothing applied without a cashier, so both are
    // checked before any dialog appears.
    if (!scope || !cashier) {
        qCWarning(lcPosCashier,
            "The member dialog was asked for without a shown QML item of the terminal");
        co_return;
    }
    // This is a reference into the scope; the two values needed are copied out before the first
    // wait.
    const PosSessionState &session = scope->read(posSessionStateProvider);
    MemberLookupDialogInput input;
    input.state = std::move(state);
    input.dateFormat = session.effectiveDateFormat;
    input.timezone = session.timezone;
    // Copied from input.state because the parameter was moved from above, and input itself is
    // moved into the dialog below.
    const CashierState opened = input.state;
    auto lookup = std::make_unique<MemberLookupDialogState>(
        scope->read(cashierMemberLookupServiceProvider), std::move(input));
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/MemberLookupDialog.qml"));
    QCoro::Task<std::optional<QVariant>> dialog
        = PosDialogHost::open(context, url, std::move(lookup));
    const std::optional<QVariant> answer = co_await std::move(dialog);
    // A dismissed dialog has no answer and changes nothing. The cashier is checked again because
    // it may have gone while the dialog was open.
    if (!answer || !answer->canConvert<MemberLookupResult>() || !cashier)
        co_return;
    const MemberLookupResult result = answer->value<MemberLookupResult>();
    const QString langCode = opened.langCode;

    // An order id alone is not enough: while append mode is active the ticket is handled as a
    // draft, further down.
    if (opened.appendOrderId > 0 && !opened.appendModeActive) {
        // An order on the service: the service moves the member, the cashier confirms voiding
        // a redeemed coupon and a manager approves where needed.
        if (!context)
            co_return;
        const QString ticketLabel = cashierTicketLabel(opened);
        const qint64 orderId = opened.appendOrderId;
        // The coupon ids passed in are not used, since the question is the same for any coupon.
        // Captures are by value, and the called coroutine takes its own copies.
        const CashierCouponVoidConfirmation confirm = [context, langCode, ticketLabel](
                                                          QList<qint64>) {
            return confirmMemberCouponVoid(context, langCode, ticketLabel);
        };
        const CashierMembershipApprovalCallback approve
            = [context, langCode, orderId](qint64 previousId, qint64 newId) {
                  return approveMemberChange(context, langCode, orderId, previousId, newId);
              };
        // Removing the member is expressed as 0 for both ids. With clear set, a result holding
        // coupon 5 and member 7 would still be sent as 0 and 0.
        QCoro::Task<bool> update = cashier->loadedOrderBenefits().updateLoadedOrderMember(
            confirm, result.clear ? 0 : result.couponId, result.clear ? 0 : result.membershipId,
            approve);
        co_await std::move(update);
        co_return;
    }
    // The draft ticket needs neither callback; the change is made at once.
    if (result.clear)
        cashier->memberAndBill().clearMember();
    else
        cashier->memberAndBill().selectMember(result.membershipId, result.membershipNo,
            result.displayLabel, result.tierCode, result.pointsBalance, result.couponId,
            result.couponName, result.couponCode);
}

} // namespace quorvale
