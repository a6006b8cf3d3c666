/*
 * Works out which benefits of a ticket the signed-in staff member may change and carries out the
 * changes asked for. The dialog state reads its controllers live and repeats their state changes
 * as viewChanged; a panel attached through setDialog updates itself in follow and then passes the
 * signal on. Gift and discount actions go to the draft ticket or, when an existing order is
 * viewed, to loadedOrderBenefits, where the applying ones also carry an approval callback.
 * showCashierBenefitsDialog brings the controllers and the manager prompt together and hands the
 * state to the dialog host.
 */
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "core/pos_logging.h"

#include "core/scope.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/presentation/cashier_workspace.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "shared/i18n/pos_i18n.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

// A demo session on a draft ticket gets gift and discount but no promotion, whatever permissions
// it lists. Outside the demo each flag needs its own permission, so holding only order.gift leaves
// the other two false.
CashierBenefitsCapabilities cashierBenefitsCapabilities(
    const PosSessionState &session, const CashierState &state)
{
    const bool demo = session.phase == PosSessionPhase::demo;
    const auto may = [&session](const char *permission) {
        return session.permissions.contains(QLatin1String(permission));
    };
    // With an id of 0 no order is loaded, so there is no loaded price to ask about.
    const bool priceMutable = state.appendOrderId == 0 || state.canMutateLoadedOrderPrice();
    return CashierBenefitsCapabilities {
        .canEditGift = priceMutable && (demo || may("order.gift")),
        .canEditDiscount = priceMutable && (demo || may("order.discount")),
        .canEditPromotion = priceMutable && !demo && may("promotion.redeem"),
    };
}

QString cashierBenefitsText(const QString &langCode, const char *en, const char *es,
    const char *zhCN, const char *zhTW)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
        QString::fromUtf8(zhCN), QString::fromUtf8(zhTW));
}

QList<CashierDiscountReasonPreset> cashierDiscountReasonPresets(
    const QString &langCode, bool includeRounding)
{
    QList<CashierDiscountReasonPreset> presets;
    // Each code doubles as the end of its translation key: loyal_customer is looked up as
    // discount.reason_loyal_customer. A code added here needs a text under such a key, and the
    // order of the list is the order shown.
    for (const char *code : { "loyal_customer", "service_recovery", "in_store_campaign", "rounding" }) {
        const QString name = QLatin1String(code);
        if (name == u"rounding" && !includeRounding)
            continue;
        presets.append({ name, posT(langCode, QStringLiteral("discount.reason_") + name) });
    }
    return presets;
}

CashierBenefitsDialogState::CashierBenefitsDialogState(CashierController *cashier,
    CashierDiscountPolicyController *policy,
    CashierBenefitApprover approver, QPointer<QQuickItem> opener, QObject *parent)
    : PosDialogSession(parent)
    , m_cashier(cashier)
    , m_policy(policy)
    , m_approver(std::move(approver))
    , m_opener(std::move(opener))
{
    // The signals are chained without comparing values, so every state change of either controller
    // makes the view read all its properties again.
    if (m_cashier)
        connect(m_cashier, &CashierController::stateChanged, this,
            &CashierBenefitsDialogState::viewChanged);
    if (m_policy)
        connect(m_policy, &CashierDiscountPolicyController::stateChanged, this,
            &CashierBenefitsDialogState::viewChanged);
}

const CashierState &CashierBenefitsDialogState::cashierState() const
{
    // The function returns a reference, so it needs a record that outlives the call even when the
    // controller was never given or has been destroyed.
    static const CashierState nothing;
    return m_cashier ? m_cashier->state() : nothing;
}

const PosSessionState &CashierBenefitsDialogState::sessionState() const
{
    static const PosSessionState nothing;
    return m_cashier ? m_cashier->session().state : nothing;
}

std::optional<CashierDiscountPolicy> CashierBenefitsDialogState::discountPolicy() const
{
    // No policy comes back both when the controller is gone and when its state holds none; callers
    // cannot tell the two apart.
    return m_policy ? m_policy->state().policy : std::nullopt;
}

CashierBenefitsCapabilities CashierBenefitsDialogState::capabilities() const
{
    return cashierBenefitsCapabilities(sessionState(), cashierState());
}

QString CashierBenefitsDialogState::title() const
{
    return cashierBenefitsText(langCode(), "Benefits", "Beneficios", "优惠", "優惠");
}

QString CashierBenefitsDialogState::subtitle() const
{
    const CashierState &state = cashierState();
    // Ticket number A12 at table T3 reads "A12 · T3"; a draft shows the new-ticket label in place
    // of the number.
    return cashierTicketLabel(state) + QStringLiteral(" · ") + state.tableName;
}

QVariantList CashierBenefitsDialogState::tabs() const
{
    const QString lang = langCode();
    const auto tab = [](const QString &label, const char *icon) {
        return QVariantMap { { QStringLiteral("label"), label },
            { QStringLiteral("icon"), QLatin1String(icon) } };
    };
    return {
        tab(cashierBenefitsText(lang, "Item", "Producto", "菜品", "菜品"), "restaurant"),
        tab(cashierBenefitsText(lang, "Order", "Pedido", "整单", "整單"), "receipt_long"),
        tab(cashierBenefitsText(lang, "Promo code", "Código promocional", "促销码", "促銷碼"),
            "confirmation_number"),
    };
}

QString CashierBenefitsDialogState::lockText() const
{
    // Borrows the text of the API error for a locked price, so the notice in the dialog and that
    // error read alike.
    return posApiErrorText(langCode(), QStringLiteral("ORDER_PRICE_LOCKED"), QString());
}

void CashierBenefitsDialogState::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewItemChanged();
}

QPointer<QQuickItem> CashierBenefitsDialogState::promptContext() const
{
    return m_view ? m_view : m_opener;
}

CashierBenefitApprovalCallback CashierBenefitsDialogState::approval()
{
    // A change in flight may call back after the dialog has closed or been destroyed, so the
    // callback holds a guarded pointer instead of `this`.
    const QPointer<CashierBenefitsDialogState> self(this);
    return [self](CashierBenefitApprovalRequest request) -> QCoro::Task<std::optional<QString>> {
        if (!self || !self->isOpen() || !self->m_approver)
            co_return std::nullopt;
        // The copy lives in the coroutine's frame, so the approver survives the dialog being
        // destroyed while the manager is asked. Nothing after the await touches `self`; keep it
        // that way or test it again.
        const CashierBenefitApprover approver = self->m_approver;
        QCoro::Task<std::optional<QString>> asking
            = approver(self->promptContext(), std::move(request), self->langCode());
        const std::optional<QString> token = co_await std::move(asking);
        co_return token;
    };
}

// False also stands for a controller that is already gone, not only for a gift that was not
// applied.
QCoro::Task<bool> CashierBenefitsDialogState::applyGift(QString reason, QString reasonCode)
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return false;
    // The route is decided when the action runs, not when the dialog opens, so a ticket that
    // changed in between is handled by its present state.
    if (!routesToLoadedOrder())
        co_return cashier->applySelectedLineGift(reason, reasonCode);
    QCoro::Task<bool> giving
        = cashier->loadedOrderBenefits().applyLoadedOrderItemGift(reason, reasonCode, approval());
    const bool given = co_await std::move(giving);
    co_return given;
}

// Takes the same two routes as applyGift but passes no approval callback, so removing a gift
// cannot open the manager dialog from here.
QCoro::Task<> CashierBenefitsDialogState::clearGift()
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return;
    if (!routesToLoadedOrder()) {
        cashier->clearSelectedLineGift();
        co_return;
    }
    QCoro::Task<> clearing = cashier->loadedOrderBenefits().clearLoadedOrderItemGift();
    co_await std::move(clearing);
}

// The amount reaches either route unchanged. A draft is finished before the first suspension,
// while a loaded order may wait for the manager as well as the service.
QCoro::Task<> CashierBenefitsDialogState::applyLineDiscount(qint64 amountMinor, QString reason)
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return;
    if (!routesToLoadedOrder()) {
        cashier->applySelectedLineDiscount(amountMinor, reason);
        co_return;
    }
    QCoro::Task<> applying
        = cashier->loadedOrderBenefits().applyLoadedOrderItemDiscount(amountMinor, reason, approval());
    co_await std::move(applying);
}

// Like clearGift, this hands over no approval callback.
QCoro::Task<> CashierBenefitsDialogState::clearLineDiscount()
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return;
    if (!routesToLoadedOrder()) {
        cashier->clearSelectedLineDiscount();
        co_return;
    }
    QCoro::Task<> clearing = cashier->loadedOrderBenefits().clearLoadedOrderItemDiscount();
    co_await std::move(clearing);
}

// Amount, type and rate are passed on together without being checked against each other here. The
// rate is in basis points, so 1000 means 10 %.
QCoro::Task<> CashierBenefitsDialogState::applyOrderBenefit(
    qint64 amountMinor, QString discountType, qint64 rateBasisPoints, QString reason)
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return;
    if (!routesToLoadedOrder()) {
        cashier->applyBillAdjustment(amountMinor, discountType, rateBasisPoints, reason);
        co_return;
    }
    QCoro::Task<> applying = cashier->loadedOrderBenefits().applyLoadedOrderDiscount(
        amountMinor, discountType, rateBasisPoints, reason, approval());
    co_await std::move(applying);
}

// On a draft this removes the bill adjustment that applyOrderBenefit stored; on a loaded order it
// awaits the removal, again without an approval callback.
QCoro::Task<> CashierBenefitsDialogState::clearOrderBenefit()
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return;
    if (!routesToLoadedOrder()) {
        cashier->clearBillAdjustment();
        co_return;
    }
    QCoro::Task<> clearing = cashier->loadedOrderBenefits().clearLoadedOrderDiscount();
    co_await std::move(clearing);
}

// The text goes on as it was given, with no trimming or empty check here; false also covers a
// missing controller.
QCoro::Task<bool> CashierBenefitsDialogState::validatePromotionCode(QString text)
{
    const QPointer<CashierController> cashier = m_cashier;
    if (!cashier)
        co_return false;
    QCoro::Task<bool> validating = cashier->benefits().validateAndApplyPromotionCode(text);
    const bool applied = co_await std::move(validating);
    co_return applied;
}

// Unlike validation there is nothing to await, and without a controller the call does nothing.
void CashierBenefitsDialogState::clearPromotionCode()
{
    if (m_cashier)
        m_cashier->benefits().clearPromotionCode();
}

// The presets are plain structs, so each becomes a map whose code and text QML can read by name.
QVariantList CashierBenefitsDialogState::reasonPresets(bool includeRounding) const
{
    QVariantList out;
    for (const CashierDiscountReasonPreset &preset :
        cashierDiscountReasonPresets(langCode(), includeRounding))
        out.append(QVariantMap {
            { QStringLiteral("code"), preset.code }, { QStringLiteral("text"), preset.text } });
    return out;
}

QString CashierBenefitsDialogState::reasonPresetsHeading() const
{
    return posT(langCode(), QStringLiteral("discount.reason_quick_label"));
}

QString CashierBenefitsDialogState::reasonPresetsHint() const
{
    return posT(langCode(), QStringLiteral("discount.reason_custom_hint"));
}

void CashierBenefitsPanelState::setDialog(CashierBenefitsDialogState *dialog)
{
    if (dialog == m_dialog)
        return;
    // True whenever no live dialog is held, so also after the earlier one was destroyed or unset.
    // Swapping one live dialog for another keeps the panel's values and does not call start.
    const bool first = !m_dialog;
    if (m_dialog)
        disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (m_dialog)
        connect(m_dialog, &CashierBenefitsDialogState::viewChanged, this, [this] {
            // follow runs first so that bindings woken by viewChanged read values already brought
            // in line with the ticket.
            follow();
            emit viewChanged();
        });
    // start needs m_dialog to be set, because state() reads the ticket through it, and must come
    // before viewChanged so the view's first reading finds the starting values.
    if (first && m_dialog)
        start();
    emit viewChanged();
}

const CashierState &CashierBenefitsPanelState::state() const
{
    static const CashierState nothing;
    return m_dialog ? m_dialog->cashierState() : nothing;
}

QString CashierBenefitsPanelState::text(
    const char *en, const char *es, const char *zhCN, const char *zhTW) const
{
    return cashierBenefitsText(state().langCode, en, es, zhCN, zhTW);
}

QCoro::Task<> showCashierBenefitsDialog(QPointer<QQuickItem> context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    // Neither controller can be reached without the scope, so the request is logged and the task
    // completes at once; to the caller this looks like a dialog that was closed.
    if (!scope) {
        qCWarning(lcPosCheckout,
            "The benefits dialog was asked for without a shown QML item of the terminal");
        co_return;
    }
    // The lambda captures nothing, so copies kept by the dialog state or by a pending approval do
    // not depend on this coroutine.
    const CashierBenefitApprover approver = [](QPointer<QQuickItem> at,
                                                CashierBenefitApprovalRequest request,
                                                QString langCode) {
        return requestCashierBenefitApproval(std::move(at), std::move(request), std::move(langCode));
    };
    // The state holds the two controllers through guarded pointers and does not own them; the
    // state itself is handed over to the host below.
    auto state = std::make_unique<CashierBenefitsDialogState>(&scope->read(cashierControllerProvider),
        &scope->read(cashierDiscountPolicyControllerProvider), approver, context);
    const QUrl url = PosDialogHost::dialogUrl(QStringLiteral(
        "features/cashier/presentation/dialogs/benefits/CashierBenefitsDialog.qml"));
    QCoro::Task<std::optional<QVariant>> opening = PosDialogHost::open(context, url, std::move(state));
    co_await std::move(opening);
}

} // namespace quorvale
