/*
 * Backs a form that puts either a gift or a discount on the selected ticket line. start() copies
 * the line's present benefit into the mode, the reason and the text fields; after that the
 * displayed values are worked out on each read from those fields and the ticket state, and
 * viewChanged tells the view to read again. Applying runs as a coroutine that asks for
 * confirmation when one kind of benefit would replace the other, then hands the work to the dialog
 * object. The outcome is read back from the ticket state. Amounts are whole minor units except in
 * the text field, which holds major units.
 */
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_item_panel.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "features/cashier/domain/cashier_benefit_input.h"
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQuickItem>

namespace quorvale {

namespace {

// The code is read through QLatin1String, so it has to stay plain ASCII. The label texts hold
// other characters and go through cashierBenefitsText instead.
struct GiftReason {
    const char *code;
    const char *en;
    const char *es;
    const char *zhCN;
    const char *zhTW;
};

// Row order is the chip order, and the first row doubles as the fallback for unknown codes. The
// code "other" is also matched literally wherever the typed reason is handled, so renaming it here
// alone would cut off the custom reason field.
constexpr GiftReason giftReasonTable[] = {
    { "customer_recovery", "Customer recovery", "Compensación", "顾客补偿", "顧客補償" },
    { "campaign_gift", "Campaign gift", "Promoción", "活动赠送", "活動贈送" },
    { "staff_authorized", "Staff authorized", "Autorizado", "员工授权", "員工授權" },
    { "production_issue", "Production issue", "Problema de cocina", "出品问题", "出品問題" },
    { "other", "Other", "Otro", "其他", "其他" },
};

// The returned reference points into the static table, so it stays valid for the life of the
// program. An unmatched code, including an empty one, ends at row 0 instead of failing.
const GiftReason &giftReasonOf(const QString &code)
{
    for (const GiftReason &reason : giftReasonTable) {
        if (code == QLatin1String(reason.code))
            return reason;
    }
    return giftReasonTable[0];
}

} // namespace

QStringList cashierGiftReasonCodes()
{
    QStringList codes;
    for (const GiftReason &reason : giftReasonTable)
        codes.append(QLatin1String(reason.code));
    return codes;
}

QString cashierGiftReasonLabel(const QString &langCode, const QString &code)
{
    const GiftReason &reason = giftReasonOf(code);
    return cashierBenefitsText(langCode, reason.en, reason.es, reason.zhCN, reason.zhTW);
}

// The discount reason field is left unconnected, because no property is computed from its text;
// runApplyDiscount reads it when it needs it.
CashierBenefitsItemPanelState::CashierBenefitsItemPanelState(QObject *parent)
    : CashierBenefitsPanelState(parent)
{
    // A new amount hides the error of the last apply.
    connect(&m_amount, &PosTextController::textChanged, this, [this] {
        m_errorVisible = false;
        emit viewChanged();
    });
    connect(&m_customReason, &PosTextController::textChanged, this,
        &CashierBenefitsItemPanelState::viewChanged);
}

// Without a selected line the form opens in gift mode with the default reason, one major unit as
// the amount and empty reason fields.
void CashierBenefitsItemPanelState::start()
{
    const CashierState &ticket = state();
    const std::optional<TicketLine> selected = line();
    // Gift status wins over a discount: a line that carries both opens in gift mode. Discount mode
    // needs a positive discount on a line that is not a gift.
    m_mode = selected && selected->discountMinor > 0 && !selected->isGift ? Mode::discount
                                                                           : Mode::gift;
    // A stored code outside the table is kept as it is. No chip is then marked as selected until
    // the cashier picks one.
    m_giftReasonCode = selected && !selected->giftReasonCode.isEmpty()
        ? selected->giftReasonCode
        : QStringLiteral("customer_recovery");
    // An existing discount is offered again for editing; otherwise the field starts at one major
    // unit. With a currency factor of 100, a discount of 250 fills in 2.5 units, and no discount
    // fills in 100 minor units, which is 1.
    m_amount.setText(minorToMajorString(selected && selected->discountMinor >= 1
            ? selected->discountMinor
            : currencyMinorFactor(ticket.currency),
        ticket.currency));
    // Only "other" carries words typed by the cashier. For the remaining codes the stored reason
    // is a label, which must not turn up in the custom field.
    m_customReason.setText(
        selected && selected->giftReasonCode == u"other" ? selected->giftReason : QString());
    m_discountReason.setText(selected ? selected->discountReason : QString());
    m_errorVisible = false;
}

// Looks the line up afresh and returns a copy, so each property read follows the current
// selection, while a coroutine that keeps the result goes on working with the line as it was when
// it started.
std::optional<TicketLine> CashierBenefitsItemPanelState::line() const
{
    return state().selectedLine();
}

QString CashierBenefitsItemPanelState::lang() const
{
    return state().langCode;
}

QString CashierBenefitsItemPanelState::mode() const
{
    return m_mode == Mode::gift ? QStringLiteral("gift") : QStringLiteral("discount");
}

QString CashierBenefitsItemPanelState::summaryName() const
{
    const std::optional<TicketLine> selected = line();
    if (!selected)
        return text("No item selected", "Ningún producto seleccionado", "未选择菜品", "未選擇菜品");
    return selected->name + QStringLiteral(" × ") + QString::number(selected->quantity);
}

QString CashierBenefitsItemPanelState::summaryAmount() const
{
    const std::optional<TicketLine> selected = line();
    return selected ? formatMoneyMinor(selected->amountMinor(), currency()) : QString();
}

QString CashierBenefitsItemPanelState::giftChoiceLabel() const
{
    return text("Gift item", "Regalar producto", "赠送菜品", "贈送菜品");
}

QString CashierBenefitsItemPanelState::discountChoiceLabel() const
{
    return text("Item discount", "Descuento de producto", "单品折扣", "單品折扣");
}

bool CashierBenefitsItemPanelState::lineEditable() const
{
    const std::optional<TicketLine> selected = line();
    if (!selected)
        return false;
    if (!selected->submitted)
        return true;
    // The question is put to a copy with submitting cleared, so a change in flight does not swap
    // the form for the notice. The ticket state itself is not altered.
    return state().copyWith({ .submitting = false }).canMutateLoadedOrderPrice();
}

bool CashierBenefitsItemPanelState::giftChoiceEnabled() const
{
    return m_dialog && m_dialog->canEditGift() && lineEditable();
}

bool CashierBenefitsItemPanelState::discountChoiceEnabled() const
{
    return m_dialog && m_dialog->canEditDiscount() && lineEditable();
}

// The order of the checks matters: a line that cannot be edited gives "notice" even if the role is
// also not permitted. In gift mode without the gift permission the result is "denied", but "gift"
// while a change is being submitted.
QString CashierBenefitsItemPanelState::form() const
{
    if (!lineEditable())
        return QStringLiteral("notice");
    const CashierBenefitsCapabilities may = m_dialog ? m_dialog->capabilities()
                                                     : CashierBenefitsCapabilities {};
    // A change in flight turns the flags off; the form stays, its controls busy.
    const bool allowed = state().submitting
        || (m_mode == Mode::gift ? may.canEditGift : may.canEditDiscount);
    if (!allowed)
        return QStringLiteral("denied");
    return mode();
}

// Two causes share the notice form: a locked order price, which is checked first and uses the
// standard text for that error code, and otherwise the lack of a usable selection.
QString CashierBenefitsItemPanelState::noticeText() const
{
    if (state().loadedOrderPriceLocked())
        return posApiErrorText(lang(), QStringLiteral("ORDER_PRICE_LOCKED"), QString());
    return text("Select an item in the current ticket first.",
        "Selecciona primero un producto del ticket actual.", "请先在当前单据中选择菜品。",
        "請先在目前單據中選擇菜品。");
}

QString CashierBenefitsItemPanelState::deniedText() const
{
    return text("This staff role cannot apply this benefit. Ask a manager to update permissions.",
        "Este rol no puede aplicar este beneficio. Pide a un encargado que actualice los permisos.",
        "当前员工角色无法使用此优惠，请联系经理更新权限。",
        "目前員工角色無法使用此優惠，請聯絡經理更新權限。");
}

// m_busy spans this panel's own awaited discount call, while submitting follows the ticket and so
// covers changes started elsewhere. The gift buttons look at submitting alone.
bool CashierBenefitsItemPanelState::busy() const
{
    return m_busy || state().submitting;
}

qint64 CashierBenefitsItemPanelState::parsedAmountMinor() const
{
    return parseCashierMoneyMinor(m_amount.text(), currency()).value_or(0);
}

qint64 CashierBenefitsItemPanelState::clampedAmountMinor() const
{
    const std::optional<TicketLine> selected = line();
    const qint64 lineAmount = selected ? selected->amountMinor() : 0;
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined. Typing 1500 on a line of 1200 gives 1200; a line of -300 gets the bound 0 and
    // gives 0, as does no line.
    return std::clamp(parsedAmountMinor(), qint64(0), std::max(qint64(0), lineAmount));
}

QString CashierBenefitsItemPanelState::amountLabel() const
{
    return text("Discount amount", "Importe del descuento", "折扣金额", "折扣金額");
}

QString CashierBenefitsItemPanelState::discountReasonLabel() const
{
    return text("Discount reason", "Motivo del descuento", "折扣原因", "折扣原因");
}

QString CashierBenefitsItemPanelState::discountReasonHint() const
{
    return text("Example: customer recovery, in-store campaign",
        "Ejemplo: compensación al cliente, promoción en tienda", "例如：顾客补偿、店内活动",
        "例如：顧客補償、店內活動");
}

bool CashierBenefitsItemPanelState::presetsEnabled() const
{
    return m_dialog && m_dialog->canEditDiscount() && !busy();
}

QString CashierBenefitsItemPanelState::dueAfterLabel() const
{
    return text("Item due after discount", "Producto tras el descuento", "折后菜品应付",
        "折後菜品應付");
}

// Previews the typed amount, not the discount already saved. A line of 1200 with 500 typed shows
// 700, and typing 1500 shows 0, since the clamped amount is subtracted.
QString CashierBenefitsItemPanelState::dueAfterText() const
{
    const std::optional<TicketLine> selected = line();
    const qint64 lineAmount = selected ? selected->amountMinor() : 0;
    return formatMoneyMinor(lineAmount - clampedAmountMinor(), currency());
}

QString CashierBenefitsItemPanelState::draftNote() const
{
    const std::optional<TicketLine> selected = line();
    if (!selected || selected->submitted)
        return QString();
    return posT(lang(), QStringLiteral("benefits.item_discount_draft_note"));
}

QString CashierBenefitsItemPanelState::limitText() const
{
    const std::optional<CashierDiscountPolicy> policy
        = m_dialog ? m_dialog->discountPolicy() : std::nullopt;
    const qint64 amount = clampedAmountMinor();
    // The limit is inclusive: with a maximum of 1000, an amount of 1000 gives no message and 1001
    // does. A policy in another currency is ignored because its minor units cannot be compared.
    // The message is information only; canApplyDiscount does not depend on it.
    if (!policy || policy->currency != currency() || amount <= policy->maxDiscountAmountMinor)
        return QString();
    return discountPolicyLimitMessage(
        lang(), CashierDiscountLimitExceeded { QStringLiteral("discount_amount"), *policy, amount });
}

// Reports the discount the ticket holds, not the one being typed, so it can differ from the amount
// field while the cashier edits.
QString CashierBenefitsItemPanelState::feedbackText() const
{
    const std::optional<TicketLine> selected = line();
    if (!selected || selected->discountMinor <= 0 || selected->isGift)
        return QString();
    const PosI18nArgs args { { QStringLiteral("amount"),
        formatMoneyMinor(selected->discountMinor, currency()) } };
    return posT(lang(),
        selected->submitted ? QStringLiteral("benefits.item_discount_saved")
                            : QStringLiteral("benefits.item_discount_draft_saved"),
        args);
}

QString CashierBenefitsItemPanelState::feedbackIcon() const
{
    const std::optional<TicketLine> selected = line();
    return selected && selected->submitted ? QStringLiteral("check_circle")
                                           : QStringLiteral("save");
}

// submitError belongs to the shared ticket state and may stem from another action. The flag lets
// it through only after a discount was applied from this panel, and until the amount is edited.
QString CashierBenefitsItemPanelState::errorText() const
{
    return m_errorVisible ? state().submitError : QString();
}

QString CashierBenefitsItemPanelState::giftReplacedNotice() const
{
    const std::optional<TicketLine> selected = line();
    if (!selected || !selected->isGift)
        return QString();
    return text("Applying an item discount removes gift status. You will be asked to confirm.",
        "Aplicar un descuento quita el regalo. Se te pedirá confirmación.",
        "应用单品折扣将取消赠送，需要您确认。", "套用單品折扣將取消贈送，需要您確認。");
}

QString CashierBenefitsItemPanelState::clearDiscountLabel() const
{
    return text("Clear discount", "Quitar descuento", "清除折扣", "清除折扣");
}

QString CashierBenefitsItemPanelState::applyDiscountLabel() const
{
    return text("Apply discount", "Aplicar descuento", "应用折扣", "套用折扣");
}

bool CashierBenefitsItemPanelState::canClearDiscount() const
{
    const std::optional<TicketLine> selected = line();
    return !busy() && selected && selected->discountMinor >= 1;
}

// Testing the clamped amount also covers the line: 500 typed with no selection, or on a line worth
// 0, clamps to 0 and keeps the button off.
bool CashierBenefitsItemPanelState::canApplyDiscount() const
{
    return !busy() && clampedAmountMinor() >= 1;
}

QString CashierBenefitsItemPanelState::giftReasonHeading() const
{
    return text("Gift reason", "Motivo del regalo", "赠送原因", "贈送原因");
}

QVariantList CashierBenefitsItemPanelState::giftReasons() const
{
    QVariantList out;
    for (const GiftReason &reason : giftReasonTable) {
        const QString code = QLatin1String(reason.code);
        out.append(QVariantMap { { QStringLiteral("code"), code },
            { QStringLiteral("label"), cashierBenefitsText(lang(), reason.en, reason.es, reason.zhCN, reason.zhTW) },
            { QStringLiteral("selected"), code == m_giftReasonCode } });
    }
    return out;
}

QString CashierBenefitsItemPanelState::customReasonLabel() const
{
    return text("Specific reason", "Motivo concreto", "具体原因", "具體原因");
}

QString CashierBenefitsItemPanelState::discountReplacedNotice() const
{
    const std::optional<TicketLine> selected = line();
    if (!selected || selected->discountMinor <= 0)
        return QString();
    return text("Applying a gift removes the current item discount. You will be asked to confirm.",
        "Regalar el producto quita su descuento actual. Se te pedirá confirmación.",
        "赠送将取消当前单品折扣，需要您确认。", "贈送將取消目前單品折扣，需要您確認。");
}

QString CashierBenefitsItemPanelState::removeGiftLabel() const
{
    return text("Remove gift", "Quitar regalo", "取消赠送", "取消贈送");
}

QString CashierBenefitsItemPanelState::applyGiftLabel() const
{
    return text("Apply gift", "Aplicar regalo", "确认赠送", "確認贈送");
}

bool CashierBenefitsItemPanelState::canRemoveGift() const
{
    const std::optional<TicketLine> selected = line();
    return !state().submitting && selected && selected->isGift;
}

bool CashierBenefitsItemPanelState::canApplyGift() const
{
    return !state().submitting;
}

void CashierBenefitsItemPanelState::chooseMode(const QString &mode)
{
    // Any text other than "discount" counts as gift, so a misspelt mode does not raise an error.
    const Mode chosen = mode == u"discount" ? Mode::discount : Mode::gift;
    const bool enabled = chosen == Mode::gift ? giftChoiceEnabled() : discountChoiceEnabled();
    if (chosen == m_mode || !enabled)
        return;
    m_mode = chosen;
    emit viewChanged();
}

void CashierBenefitsItemPanelState::chooseGiftReason(const QString &code)
{
    // Only codes from the table can be chosen here; an unknown one can enter solely through
    // start(), from the line itself.
    if (code == m_giftReasonCode || !cashierGiftReasonCodes().contains(code))
        return;
    m_giftReasonCode = code;
    emit viewChanged();
}

// The texts are taken by value so that they live in the coroutine frame while the prompt is open.
// After the await only the local result is used, so the panel may be gone by then; callers check
// their own guarded pointers before going on.
QCoro::Task<bool> CashierBenefitsItemPanelState::confirmReplacement(
    QString subtitle, QString message)
{
    const QPointer<QQuickItem> context = m_dialog ? m_dialog->promptContext() : nullptr;
    QCoro::Task<bool> asking = showPosConfirmDialog(context,
        text("Replace benefit", "Reemplazar beneficio", "替换优惠", "替換優惠"), subtitle, message,
        QStringLiteral("swap_horiz"), text("Continue", "Continuar", "继续", "繼續"),
        posT(lang(), QStringLiteral("common.cancel")));
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

// Applies the typed amount to the line. The line and the amount are captured before any prompt, so
// edits made while the confirmation is open do not change the amount sent; the reason text is read
// afterwards.
QCoro::Task<> CashierBenefitsItemPanelState::runApplyDiscount()
{
    const std::optional<TicketLine> selected = line();
    const qint64 parsed = parsedAmountMinor();
    if (m_busy || state().submitting || !selected || !m_dialog || parsed <= 0)
        co_return;
    // The panel or the dialog can be destroyed while an await is pending. These pointers turn null
    // in that case, whereas this would dangle.
    const QPointer<CashierBenefitsItemPanelState> self(this);
    const QPointer<CashierBenefitsDialogState> dialog = m_dialog;
    if (selected->isGift) {
        QCoro::Task<bool> asking = confirmReplacement(selected->name,
            text("This item is a gift. Applying a discount will remove gift status. Continue?",
                "Este producto es un regalo. Aplicar un descuento quitará el regalo. ¿Continuar?",
                "该菜品为赠送。应用折扣将取消赠送，是否继续？",
                "該菜品為贈送。套用折扣將取消贈送，是否繼續？"));
        const bool confirmed = co_await std::move(asking);
        // Declining ends here, before m_busy is set, so the form stays usable with nothing
        // changed.
        if (!confirmed || !self || !dialog)
            co_return;
        // A loaded order's discount takes the gift back itself, after any approval; only a
        // draft line loses its gift here.
        if (!dialog->cashierState().isViewingExistingOrder()) {
            QCoro::Task<> clearing = dialog->clearGift();
            co_await std::move(clearing);
            if (!self)
                co_return;
        }
    }
    const QString reason = m_discountReason.text().trimmed();
    m_busy = true;
    // Raised before the call, so that an error the ticket reports while the call runs can already
    // be shown. Editing the amount lowers it again.
    m_errorVisible = true;
    emit viewChanged();
    // Limits the amount to the line captured at the start: 1500 parsed against a line of 1200
    // sends 1200.
    const qint64 amount = std::clamp(parsed, qint64(0), std::max(qint64(0), selected->amountMinor()));
    try {
        QCoro::Task<> applying = dialog->applyLineDiscount(
            amount, reason.isEmpty() ? QStringLiteral("POS item discount") : reason);
        co_await std::move(applying);
    } catch (...) {
        // Without this reset an exception would leave the discount controls locked for as long as
        // the panel lives. The exception is then passed on to whoever awaits the task.
        if (self) {
            m_busy = false;
            emit viewChanged();
        }
        throw;
    }
    if (self) {
        m_busy = false;
        emit viewChanged();
    }
}

// Sends a reason and its code to the dialog. Both are fixed before the prompt, so picking another
// chip while it is open has no effect on this gift. The panel's members are not used after the
// last await, so no final check of self is needed.
QCoro::Task<> CashierBenefitsItemPanelState::runApplyGift()
{
    const std::optional<TicketLine> selected = line();
    if (!selected || !m_dialog)
        co_return;
    const QPointer<CashierBenefitsItemPanelState> self(this);
    const QPointer<CashierBenefitsDialogState> dialog = m_dialog;
    const QString code = m_giftReasonCode;
    // For "other" the trimmed field text is the reason; for the rest it is the label in the
    // current language. Text made only of spaces trims to nothing, which stops the gift with a
    // message below.
    const QString reason = code == u"other" ? m_customReason.text().trimmed()
                                            : cashierGiftReasonLabel(lang(), code);
    if (reason.isEmpty()) {
        showPosSnackBar(dialog->promptContext(),
            text("Enter a specific gift reason.", "Escribe el motivo del regalo.",
                "请输入具体赠送原因。", "請輸入具體贈送原因。"),
            QStringLiteral("benefits-gift-reason-missing"));
        co_return;
    }
    // Unlike the discount path, no separate clearing step follows the confirmation; the dialog's
    // applyGift is the only call made.
    if (selected->discountMinor > 0) {
        QCoro::Task<bool> asking = confirmReplacement(selected->name,
            text("This item already has a discount. Gift status will replace it. Continue?",
                "Este producto ya tiene un descuento. El regalo lo reemplazará. ¿Continuar?",
                "该菜品已有折扣，赠送将替换该折扣，是否继续？",
                "該菜品已有折扣，贈送將替換該折扣，是否繼續？"));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !self || !dialog)
            co_return;
    }
    QCoro::Task<bool> giving = dialog->applyGift(reason, code);
    co_await std::move(giving);
}

void CashierBenefitsItemPanelState::applyDiscount()
{
    posSpawn(runApplyDiscount());
}

void CashierBenefitsItemPanelState::applyGift()
{
    posSpawn(runApplyGift());
}

void CashierBenefitsItemPanelState::clearDiscount()
{
    // QML can invoke this whatever the button shows, so the condition is tested again. The spawned
    // task belongs to the dialog, and m_busy is not set for it.
    if (!canClearDiscount() || !m_dialog)
        return;
    posSpawn(m_dialog->clearLineDiscount());
}

void CashierBenefitsItemPanelState::removeGift()
{
    // The same test as for the button, which also refuses when the line is not a gift or a change
    // is being submitted.
    if (!canRemoveGift() || !m_dialog)
        return;
    posSpawn(m_dialog->clearGift());
}

} // namespace quorvale
