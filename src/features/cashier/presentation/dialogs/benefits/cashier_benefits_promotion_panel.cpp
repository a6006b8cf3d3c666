/*
 * Edits a promotion code next to the one the ticket holds and words the outcome of its validation.
 * The typed text lives in m_code, while the applied code, status, discount and error are read from
 * the ticket at each call, so the panel has no outcome of its own to keep in step. start() loads
 * the ticket's code and follow() brings in later changes, with m_lastCode marking the code seen
 * last. validate() and submitField() both end in runValidate() and differ in what they check
 * first.
 */
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_promotion_panel.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_benefits_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

CashierBenefitsPromotionPanelState::CashierBenefitsPromotionPanelState(QObject *parent)
    : CashierBenefitsPanelState(parent)
{
    // canValidate() depends on the typed text, so each edit has to refresh the view.
    connect(&m_code, &PosTextController::textChanged, this,
        &CashierBenefitsPromotionPanelState::viewChanged);
}

void CashierBenefitsPromotionPanelState::start()
{
    // Remembering the starting code keeps the first follow() from taking it for a change and
    // replacing what the cashier has typed since.
    m_lastCode = state().promotionCode;
    m_code.setText(m_lastCode);
}

void CashierBenefitsPromotionPanelState::follow()
{
    const QString code = state().promotionCode;
    // Ticket changes that leave the code alone stop here, so a half-typed code survives them.
    if (code == m_lastCode)
        return;
    // This is updated even when the field is left as it is. Otherwise the same code would count as
    // new at each later call and overwrite the next typing.
    m_lastCode = code;
    if (normalizedPromotionCode(m_code.text()) != code)
        m_code.setText(code);
}

bool CashierBenefitsPromotionPanelState::editable() const
{
    return m_dialog && m_dialog->canEditPromotion();
}

bool CashierBenefitsPromotionPanelState::busy() const
{
    // Taken from the ticket instead of a flag of the panel, so a validation started elsewhere also
    // turns the field and buttons off.
    return state().promotionPreviewStatus == CashierPromotionPreviewStatus::loading;
}

QString CashierBenefitsPromotionPanelState::lockText() const
{
    if (editable())
        return QString();
    if (state().loadedOrderPriceLocked())
        return posApiErrorText(state().langCode, QStringLiteral("ORDER_PRICE_LOCKED"), QString());
    return text("This staff role cannot redeem promotion codes or member coupons.",
        "Este rol no puede canjear códigos promocionales ni cupones de socio.",
        "当前员工角色无法使用促销码或会员券。", "目前員工角色無法使用促銷碼或會員券。");
}

QString CashierBenefitsPromotionPanelState::automaticNotice() const
{
    return text("Automatic promotions are calculated from order eligibility and need no code. "
                "This field is only for promotion codes; choose member coupons with the member. "
                "Stackable discounts appear separately in the amount details.",
        "Las promociones automáticas se calculan según el pedido y no necesitan código. Este "
        "campo es solo para códigos promocionales; los cupones de socio se eligen con el socio. "
        "Los descuentos acumulables aparecen por separado en el detalle del importe.",
        "自动促销根据订单条件计算，无需输入代码。此处仅用于促销码；会员券请在选择会员时选用。可叠加"
        "的优惠会在金额明细中单独显示。",
        "自動促銷依訂單條件計算，無需輸入代碼。此處僅用於促銷碼；會員券請在選擇會員時選用。可疊加"
        "的優惠會在金額明細中單獨顯示。");
}

QString CashierBenefitsPromotionPanelState::codeLabel() const
{
    return text("Promotion code", "Código promocional", "促销码", "促銷碼");
}

QString CashierBenefitsPromotionPanelState::codeHint() const
{
    return text("Validated by the server immediately", "El servidor lo valida al instante",
        "由服务器即时验证", "由伺服器即時驗證");
}

bool CashierBenefitsPromotionPanelState::fieldEnabled() const
{
    // The field is closed during a validation, so its text cannot drift away from the code being
    // checked.
    return editable() && !busy();
}

QString CashierBenefitsPromotionPanelState::removeLabel() const
{
    return text("Remove code", "Quitar código", "移除促销码", "移除促銷碼");
}

QString CashierBenefitsPromotionPanelState::validateLabel() const
{
    return busy() ? text("Validating", "Validando", "验证中", "驗證中")
                  : text("Validate and apply", "Validar y aplicar", "验证并应用", "驗證並套用");
}

bool CashierBenefitsPromotionPanelState::canRemove() const
{
    // Removal concerns the code on the ticket. Text that was typed but not applied does not enable
    // it.
    return editable() && !state().promotionCode.isEmpty() && !busy();
}

bool CashierBenefitsPromotionPanelState::canValidate() const
{
    // Spaces alone do not count as a code, and a ticket without lines has nothing to validate
    // against.
    return editable() && !busy() && !m_code.text().trimmed().isEmpty() && !state().lines.isEmpty();
}

QString CashierBenefitsPromotionPanelState::statusKind() const
{
    const CashierState &ticket = state();
    // A valid status without a code needs a discount of at least 1, as when an automatic promotion
    // applies. With no code and a discount of 0 there is no result to show, and the checks below
    // decide.
    if (ticket.promotionPreviewStatus == CashierPromotionPreviewStatus::valid
        && (!ticket.promotionCode.isEmpty() || ticket.promotionPreviewDiscountMinor >= 1))
        return QStringLiteral("valid");
    if (!ticket.promotionPreviewError.isEmpty())
        return QStringLiteral("error");
    return QStringLiteral("info");
}

QString CashierBenefitsPromotionPanelState::statusText() const
{
    const CashierState &ticket = state();
    const QString kind = statusKind();
    if (kind == u"valid") {
        QStringList parts;
        if (!ticket.promotionCode.isEmpty())
            parts.append(ticket.promotionCode);
        if (!ticket.promotionPreviewLabel.isEmpty())
            parts.append(ticket.promotionPreviewLabel);
        // The amount is always present, while code and label appear only when filled: an automatic
        // promotion without a code reads as its label, the separator and the amount.
        parts.append(formatMoneyMinor(ticket.promotionPreviewDiscountMinor, ticket.currency));
        return parts.join(QStringLiteral(" · "));
    }
    if (kind == u"error")
        return ticket.promotionPreviewError;
    // The hint to add items comes first because canValidate() stays false until the ticket has
    // lines.
    if (ticket.lines.isEmpty())
        return text("Add items before validating a promotion code.",
            "Añade productos antes de validar el código.", "请先添加菜品，再验证促销码。",
            "請先新增菜品，再驗證促銷碼。");
    return text("The code is revalidated when items, member, or order type changes.",
        "El código se vuelve a validar al cambiar productos, socio o tipo de pedido.",
        "菜品、会员或订单类型变化时会重新验证促销码。", "菜品、會員或訂單類型變化時會重新驗證促銷碼。");
}

QString CashierBenefitsPromotionPanelState::couponText() const
{
    const CashierState &ticket = state();
    // An id of 0 or below means that no coupon is chosen.
    if (ticket.memberCouponId <= 0)
        return QString();
    const QString label = ticket.memberCouponDisplayLabel();
    // A coupon without a label is still announced, so that it does not go unnoticed.
    if (label.isEmpty())
        return text("Member coupon selected", "Cupón de socio elegido", "已选择会员券",
            "已選擇會員券");
    return text("Member coupon selected: ", "Cupón de socio elegido: ", "已选择会员券：",
               "已選擇會員券：")
        + label;
}

QCoro::Task<> CashierBenefitsPromotionPanelState::runValidate()
{
    // Callers may await this task without going through validate() or submitField(), whose checks
    // already include the dialog.
    if (!m_dialog)
        co_return;
    const QPointer<CashierBenefitsDialogState> dialog = m_dialog;
    // Sent as typed; the cashier state trims and upper-cases it.
    QCoro::Task<bool> validating = dialog->validatePromotionCode(m_code.text());
    // The returned bool is not used, because statusKind() and statusText() read the outcome from
    // the ticket.
    co_await std::move(validating);
}

void CashierBenefitsPromotionPanelState::validate()
{
    if (canValidate())
        posSpawn(runValidate());
}

// Unlike validate(), this lets blank text through, so submitting an emptied field also reaches the
// dialog.
void CashierBenefitsPromotionPanelState::submitField()
{
    // The field's own submit validates whatever the ticket holds; without pending lines the
    // cashier state says so itself.
    if (fieldEnabled())
        posSpawn(runValidate());
}

void CashierBenefitsPromotionPanelState::remove()
{
    // This also ensures that m_dialog is set for the call below.
    if (!canRemove())
        return;
    // The typed text goes as well as the stored code, so a code edited after it was applied does
    // not stay behind in the field.
    m_code.setText(QString());
    m_dialog->clearPromotionCode();
}

} // namespace quorvale
