/*
 * Turns the ticket's stored order benefit into editable fields, a live preview and one
 * asynchronous request to the dialog. start() seeds the mode, the texts and the rounding unit;
 * after that, typing and the choose methods change them, and rows and button states are worked out
 * again at each read. previewMinor() is the shared figure: the preview rows, canApply() and the
 * amount that runApply() sends all come from it, so the cashier sees the amount that is sent.
 * Requests go through m_dialog, whose presence is part of canApply() and canClear().
 */
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_order_panel.h"

#include "core/pos_async.h"
#include "features/cashier/domain/cashier_benefit_input.h"
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

namespace {

// These strings serve both the QML view and the type sent with the benefit, and start() and
// chooseMode() compare against the same spellings, so a renamed mode has to change in all of these
// places.
const char *modeName(CashierBenefitsOrderPanelState::Mode mode)
{
    switch (mode) {
    case CashierBenefitsOrderPanelState::Mode::percentage:
        return "percentage";
    case CashierBenefitsOrderPanelState::Mode::rounding:
        return "rounding";
    case CashierBenefitsOrderPanelState::Mode::fixed:
        break;
    }
    return "fixed";
}

} // namespace

qint64 cashierRoundingBenefitMinor(qint64 baseMinor, qint64 unitMinor)
{
    // Besides giving 0 for an empty bill, this keeps a zero unit out of the modulo. m_roundingUnit
    // is 0 until start() has run.
    if (baseMinor <= 0 || unitMinor <= 0)
        return 0;
    // With a base of 2370 and a unit of 500 this is 370, leaving 2000 due. A base below the unit
    // is returned whole, so 370 with a unit of 500 brings the bill to 0.
    return baseMinor % unitMinor;
}

QString cashierPercentageText(qint64 basisPoints)
{
    // A ticket without a rate still gets a usable starting value in the field rather than a zero
    // that could not be applied.
    if (basisPoints < 1)
        return QStringLiteral("10");
    if (basisPoints % 100 == 0)
        return QString::number(basisPoints / 100);
    // The fraction is padded to two digits: 1205 becomes "12.05", where plain numbers would give
    // "12.5", a different rate.
    return QStringLiteral("%1.%2").arg(basisPoints / 100).arg(basisPoints % 100, 2, 10, QLatin1Char('0'));
}

// m_reason is not connected because no notified property is computed from it; reasonToSend() reads
// it when the benefit is applied.
CashierBenefitsOrderPanelState::CashierBenefitsOrderPanelState(QObject *parent)
    : CashierBenefitsPanelState(parent)
{
    // Every typed character moves the preview.
    for (PosTextController *field : { &m_amount, &m_percentage })
        connect(field, &PosTextController::textChanged, this,
            &CashierBenefitsOrderPanelState::viewChanged);
}

void CashierBenefitsOrderPanelState::start()
{
    const CashierState &ticket = state();
    // Any other stored type, an empty one included, opens as a fixed amount.
    m_mode = ticket.billAdjustmentType == u"percentage" ? Mode::percentage
        : ticket.billAdjustmentType == u"rounding"      ? Mode::rounding
                                                        : Mode::fixed;
    // Without a stored amount of at least 1, the field starts at one major unit of the ticket's
    // currency.
    m_amount.setText(minorToMajorString(ticket.billAdjustmentMinor >= 1
            ? ticket.billAdjustmentMinor
            : currencyMinorFactor(ticket.currency),
        ticket.currency));
    m_percentage.setText(cashierPercentageText(ticket.billAdjustmentRateBasisPoints));
    m_reason.setText(ticket.billAdjustmentReason.value_or(QString()));
    // The selection starts at the smallest unit whatever benefit is stored, because only the
    // amount, the rate, the type and the reason are taken from the ticket.
    m_roundingUnit = roundingUnitValues().constFirst();
}

QString CashierBenefitsOrderPanelState::mode() const
{
    return QLatin1String(modeName(m_mode));
}

bool CashierBenefitsOrderPanelState::editable() const
{
    // A panel without a dialog counts as locked. The methods that pass this check may use m_dialog
    // without testing it again.
    return m_dialog && m_dialog->canEditDiscount();
}

QString CashierBenefitsOrderPanelState::lockText() const
{
    if (editable())
        return QString();
    // The price lock is tested before the role text, so that a locked order is not explained as a
    // missing permission. The role text covers every other case in which editing is off.
    if (state().loadedOrderPriceLocked())
        return posApiErrorText(state().langCode, QStringLiteral("ORDER_PRICE_LOCKED"), QString());
    return text("This staff role cannot apply manual discounts. Ask a manager to update "
                "permissions.",
        "Este rol no puede aplicar descuentos manuales. Pide a un encargado que actualice los "
        "permisos.",
        "当前员工角色无法手动打折，请联系经理更新权限。",
        "目前員工角色無法手動折扣，請聯絡經理更新權限。");
}

QVariantList CashierBenefitsOrderPanelState::modes() const
{
    // The "mode" entry is the string that chooseMode() takes back, so the view can return it
    // unchanged.
    const auto entry = [this](Mode mode, const QString &label) {
        return QVariantMap { { QStringLiteral("mode"), QLatin1String(modeName(mode)) },
            { QStringLiteral("label"), label }, { QStringLiteral("selected"), mode == m_mode } };
    };
    return { entry(Mode::fixed, text("Fixed", "Importe fijo", "固定金额", "固定金額")),
        entry(Mode::percentage, text("Percentage", "Porcentaje", "百分比", "百分比")),
        entry(Mode::rounding, text("Rounding", "Redondeo", "抹零", "抹零")) };
}

QString CashierBenefitsOrderPanelState::amountLabel() const
{
    return text("Order discount amount", "Importe de descuento del pedido", "整单折扣金额",
        "整單折扣金額");
}

QString CashierBenefitsOrderPanelState::percentageLabel() const
{
    return text("Discount percentage", "Porcentaje de descuento", "折扣百分比", "折扣百分比");
}

QVariantList CashierBenefitsOrderPanelState::quickPercentages() const
{
    QVariantList out;
    // The value carries no percent sign because choosePercentage() puts it into the field as it
    // is.
    for (const int value : { 5, 10, 15, 20 })
        out.append(QVariantMap { { QStringLiteral("value"), QString::number(value) },
            { QStringLiteral("label"), QString::number(value) + u'%' } });
    return out;
}

QList<qint64> CashierBenefitsOrderPanelState::roundingUnitValues() const
{
    // The units scale with the currency: a factor of 100 gives 100, 500 and 1000, a factor of 1
    // gives 1, 5 and 10. The list must not become empty, since start() takes its first entry.
    const qint64 factor = currencyMinorFactor(currency());
    return { factor, 5 * factor, 10 * factor };
}

QVariantList CashierBenefitsOrderPanelState::roundingUnits() const
{
    QVariantList out;
    const QString code = currency();
    for (const qint64 unit : roundingUnitValues()) {
        const QString amount = minorToMajorString(unit, code);
        const QString label = posAdhocTextForLang(state().langCode,
            QStringLiteral("Round to %1 %2").arg(amount, code),
            QStringLiteral("Redondear a %1 %2").arg(amount, code),
            QStringLiteral("抹到 %1 %2 档").arg(amount, code),
            QStringLiteral("抹到 %1 %2 檔").arg(amount, code));
        // The unit travels in minor units, the form in which chooseRoundingUnit() looks it up.
        out.append(QVariantMap { { QStringLiteral("unitMinor"), unit },
            { QStringLiteral("label"), label }, { QStringLiteral("selected"), unit == m_roundingUnit } });
    }
    return out;
}

QString CashierBenefitsOrderPanelState::reasonLabel() const
{
    return text("Benefit reason", "Motivo del beneficio", "优惠原因", "優惠原因");
}

QString CashierBenefitsOrderPanelState::reasonHint() const
{
    return text("Example: loyal customer, service recovery, rounding",
        "Ejemplo: cliente habitual, compensación, redondeo", "例如：老顾客、服务补偿、抹零",
        "例如：老顧客、服務補償、抹零");
}

qint64 CashierBenefitsOrderPanelState::baseMinor() const
{
    const CashierState &ticket = state();
    // A promotion that is still loading or has failed takes nothing off, so the base, and the
    // benefit computed from it, can move when a validation ends.
    const qint64 promotion = ticket.promotionPreviewStatus == CashierPromotionPreviewStatus::valid
        ? ticket.promotionPreviewDiscountMinor
        : 0;
    // A promotion larger than the bill leaves 0. previewMinor() relies on this, because std::clamp
    // needs an upper bound that is not below the lower one.
    return std::max(qint64(0), ticket.billableMinor() - promotion);
}

qint64 CashierBenefitsOrderPanelState::rateBasisPoints() const
{
    return parseCashierPercentageBasisPoints(m_percentage.text()).value_or(0);
}

qint64 CashierBenefitsOrderPanelState::previewMinor() const
{
    const qint64 base = baseMinor();
    qint64 benefit = 0;
    switch (m_mode) {
    case Mode::fixed:
        // Text that does not read as money counts as 0, which canApply() then refuses.
        benefit = parseCashierMoneyMinor(m_amount.text(), currency()).value_or(0);
        break;
    case Mode::percentage:
        benefit = percentageDiscountMinor(base, rateBasisPoints());
        break;
    case Mode::rounding:
        benefit = cashierRoundingBenefitMinor(base, m_roundingUnit);
        break;
    }
    // A fixed 3000 on a base of 2370 becomes 2370, so the amount due never falls below 0.
    return std::clamp(benefit, qint64(0), base);
}

QVariantList CashierBenefitsOrderPanelState::previewRows() const
{
    const qint64 base = baseMinor();
    const qint64 benefit = previewMinor();
    const QString code = currency();
    const auto row = [](const QString &label, const QString &value, const char *tone) {
        return QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
            { QStringLiteral("tone"), QLatin1String(tone) } };
    };
    // The last row is the difference of the two above it: 2370 less 370 shows 2000 due.
    return { row(text("Before", "Antes", "优惠前", "優惠前"), formatMoneyMinor(base, code), "plain"),
        row(text("Benefit", "Beneficio", "优惠", "優惠"), u'-' + formatMoneyMinor(benefit, code),
            "benefit"),
        row(text("Due after", "A pagar", "优惠后应付", "優惠後應付"),
            formatMoneyMinor(base - benefit, code), "total") };
}

QString CashierBenefitsOrderPanelState::clearLabel() const
{
    return text("Clear order benefit", "Quitar beneficio del pedido", "清除整单优惠",
        "清除整單優惠");
}

QString CashierBenefitsOrderPanelState::applyLabel() const
{
    return text("Apply order benefit", "Aplicar beneficio al pedido", "应用整单优惠",
        "套用整單優惠");
}

bool CashierBenefitsOrderPanelState::canClear() const
{
    // This looks at the benefit stored on the ticket, not at the fields: a typed amount that was
    // never applied leaves nothing to clear.
    return editable() && state().billAdjustmentMinor > 0;
}

bool CashierBenefitsOrderPanelState::canApply() const
{
    // A preview below one minor unit would change nothing. The rate is checked as well because in
    // percentage mode runApply() sends it next to the amount.
    return editable() && previewMinor() >= 1
        && (m_mode != Mode::percentage || rateBasisPoints() >= 1);
}

QString CashierBenefitsOrderPanelState::reasonToSend() const
{
    const QString typed = m_reason.text().trimmed();
    // Spaces alone count as no reason, so the request still carries the text of the chosen mode.
    if (!typed.isEmpty())
        return typed;
    switch (m_mode) {
    case Mode::percentage:
        return text("Order percentage discount", "Descuento porcentual del pedido", "整单百分比折扣",
            "整單百分比折扣");
    case Mode::rounding:
        return text("Checkout rounding", "Redondeo de cobro", "结账抹零", "結帳抹零");
    case Mode::fixed:
        break;
    }
    return text("Order fixed discount", "Descuento fijo del pedido", "整单固定折扣", "整單固定折扣");
}

void CashierBenefitsOrderPanelState::chooseMode(const QString &mode)
{
    // An unknown string selects fixed, as start() does for an unknown stored type.
    const Mode chosen = mode == u"percentage" ? Mode::percentage
        : mode == u"rounding"                 ? Mode::rounding
                                              : Mode::fixed;
    if (chosen == m_mode || !editable())
        return;
    // Only the mode changes. The amount and percentage texts stay, so returning to a mode finds
    // what was typed there.
    m_mode = chosen;
    emit viewChanged();
}

void CashierBenefitsOrderPanelState::choosePercentage(const QString &value)
{
    // No signal is needed here, since the field's textChanged is connected to viewChanged.
    if (editable())
        m_percentage.setText(value);
}

void CashierBenefitsOrderPanelState::chooseRoundingUnit(qint64 unitMinor)
{
    // A unit that the current currency does not offer is ignored, which keeps a stale or foreign
    // number from the view out of the rounding.
    if (!editable() || unitMinor == m_roundingUnit || !roundingUnitValues().contains(unitMinor))
        return;
    m_roundingUnit = unitMinor;
    emit viewChanged();
}

QCoro::Task<> CashierBenefitsOrderPanelState::runApply()
{
    // The check sits here rather than in apply(), so a caller that awaits this task directly is
    // held to it too. It also ensures that m_dialog is set.
    if (!canApply())
        co_return;
    const QPointer<CashierBenefitsDialogState> dialog = m_dialog;
    const bool percentage = m_mode == Mode::percentage;
    // Amount, type, rate and reason are all read before the wait and no member is touched after
    // it, which matters because the panel lives only while its tab is shown. Modes other than
    // percentage send a rate of 0.
    QCoro::Task<> applying = dialog->applyOrderBenefit(previewMinor(),
        QLatin1String(modeName(m_mode)), percentage ? rateBasisPoints() : 0, reasonToSend());
    co_await std::move(applying);
}

void CashierBenefitsOrderPanelState::apply()
{
    posSpawn(runApply());
}

void CashierBenefitsOrderPanelState::clear()
{
    // canClear() includes the test for m_dialog, so it has to come before the pointer is used.
    if (canClear())
        posSpawn(m_dialog->clearOrderBenefit());
}

} // namespace quorvale
