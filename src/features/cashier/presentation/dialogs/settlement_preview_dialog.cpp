/*
 * Turns a ticket into the rows, tiles and amounts of a settlement preview, and handles the
 * cashier's choices in it. Two values drive the payment side: the selected method code and the
 * cash received. The getters work their results out afresh from these and the ticket, so a setter
 * only stores its value and emits the change signal. The amount due is the common base of the
 * totals, quick choices, change and closing message.
 */
#include "features/cashier/presentation/dialogs/settlement_preview_dialog.h"

#include "features/cashier/domain/cashier_arithmetic.h"
#include "features/cashier/presentation/dialogs/checkout_preview.h"
#include "shared/i18n/pos_inline_text.h"

#include <QQuickItem>

namespace quorvale {

namespace {

// Each row holds a key, then the English, Spanish and Chinese text. The keys must match the
// literals passed to the text lookups below.
constexpr PosInlineText settlementTexts[] = {
    {"settle", "Settle", "Cobrar", "结算"},
    {"cancel", "Cancel", "Cancelar", "取消"},
    {"confirm", "Confirm settlement", "Confirmar cobro", "确认结算"},
    {"tableBill", "Table bill", "Cuenta de la mesa", "整桌账单"},
    {"tableBillHint", "Standard settlement handles one bill; use split bill for groups",
     "El cobro normal gestiona una cuenta; usa división para grupos",
     "普通结算只处理一张账单；多人付款使用拆单结账"},
    {"gift", "Gift", "Invitado", "赠品"},
    {"amount", "Amount", "Importe", "金额"},
    {"discount", "Discount", "Descuento", "优惠"},
    {"onSiteDiscount", "On-site discount", "Descuento en caja", "现场减免"},
    {"paid", "Paid", "Pagado", "已收"},
    {"due", "Due", "Pendiente", "待收"},
    {"payment", "Payment", "Pago", "收款"},
    {"paymentHint", "Payment methods follow merchant admin settings",
     "Los métodos siguen la configuración de la tienda", "支付方式与门店后台配置保持一致"},
    {"amountDue", "Amount due", "Importe pendiente", "待收金额"},
    {"exact", "Exact", "Exacto", "刚好"},
    {"cashReceived", "Cash received", "Efectivo recibido", "现金实收"},
    {"change", "Change", "Cambio", "找零"},
    {"printReceipt", "Print receipt after payment", "Imprimir ticket tras el pago",
     "支付完成后打印小票"},
    {"completed", "Settlement completed: ", "Cobro completado: ", "结算完成："},
    {"cash", "Cash", "Efectivo", "现金"},
    {"card", "Card", "Tarjeta", "银行卡"},
    {"external", "External terminal", "Terminal externo", "外部终端"},
};

QVariantMap totalRow(const QString &label, const QString &value, bool emphasized = false)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("emphasized"), emphasized}};
}

} // namespace

const QList<PaymentMethodOption> &paymentMethodOptions()
{
    // Built once and returned by reference, so callers can hold on to it. The list order is also
    // the order of the tiles.
    static const QList<PaymentMethodOption> options{
        {QStringLiteral("cash"), QStringLiteral("payments"), QColor(0xD92D20)},
        {QStringLiteral("card"), QStringLiteral("credit_card"), QColor(0x2563EB)},
        {QStringLiteral("bizum"), QStringLiteral("smartphone"), QColor(0x0E7490)},
        {QStringLiteral("redsys"), QStringLiteral("account_balance"), QColor(0x7C3AED)},
        {QStringLiteral("stripe"), QStringLiteral("public"), QColor(0x635BFF)},
        {QStringLiteral("external"), QStringLiteral("point_of_sale"), QColor(0x475569)},
    };
    return options;
}

QString paymentMethodLabel(const QString &langCode, const QString &code)
{
    // Just these three codes have a row in the text table; the others are shown as they are, so a
    // new method needs a row and a place in this condition to get a translated label.
    if (code == u"cash" || code == u"card" || code == u"external")
        return posInlineText(settlementTexts, code.toLatin1().constData(), langCode);
    return code;
}

// The base is built first, so the ticket is already in place when the amount due is read. Received
// starts equal to due, which makes the initial change zero.
SettlementPreviewState::SettlementPreviewState(CashierState state, QPointer<QQuickItem> context,
                                               QObject *parent)
    : CheckoutPreviewState(std::move(state), std::move(context), settlementTexts, parent),
      m_receivedMinor(dueMinor())
{
}

QVariantList SettlementPreviewState::lines() const
{
    QVariantList rows;
    for (const TicketLine &line : ticket().lines) {
        rows.append(QVariantMap{
            {QStringLiteral("name"), line.name + QStringLiteral(" x") + QString::number(line.quantity)},
            {QStringLiteral("amount"), money(line.dueMinor())},
            {QStringLiteral("gift"), line.isGift},
        });
    }
    return rows;
}

QVariantList SettlementPreviewState::totals() const
{
    // Discounts and gifts share one row: 300 and 200 show as minus 500 minor units. The saturating
    // sum stops at the limit instead of overflowing.
    QVariantList rows{
        totalRow(text("amount"), money(ticket().subtotalMinor())),
        totalRow(text("discount"),
                 QStringLiteral("-") +
                     money(cashier::addSaturating(ticket().discountMinor(), ticket().giftMinor()))),
    };
    // This row appears for a positive adjustment alone, so the list has four or five rows. A
    // missing or empty reason falls back to the general label.
    if (ticket().billAdjustmentMinor > 0) {
        const QString reason = ticket().billAdjustmentReason.value_or(QString());
        rows.append(totalRow(reason.isEmpty() ? text("onSiteDiscount") : reason,
                             QStringLiteral("-") + money(ticket().billAdjustmentMinor)));
    }
    rows.append(totalRow(text("paid"), money(0)));
    rows.append(totalRow(text("due"), money(dueMinor()), true));
    return rows;
}

QVariantList SettlementPreviewState::methods() const
{
    const QString selected = selectedCode();
    QVariantList tiles;
    for (const PaymentMethodOption &option : paymentMethodOptions()) {
        tiles.append(QVariantMap{
            {QStringLiteral("code"), option.code},
            {QStringLiteral("label"), paymentMethodLabel(langCode(), option.code)},
            {QStringLiteral("icon"), option.icon},
            {QStringLiteral("color"), option.color},
            {QStringLiteral("selected"), option.code == selected},
        });
    }
    return tiles;
}

QStringList SettlementPreviewState::quickChoices() const
{
    // The positions here are the indexes chooseQuick takes, so both must keep "exact" first and
    // the amounts in array order.
    QStringList labels{text("exact")};
    for (const qint64 add : quickAddsMinor)
        labels.append(QStringLiteral("+ ") + money(add));
    return labels;
}

qint64 SettlementPreviewState::changeMinor() const
{
    if (!cashSelected())
        return 0;
    // With 1250 due and 2250 received the change is 1000; a received amount below the due gives
    // zero, not a negative change.
    return std::max<qint64>(0, cashier::subSaturating(m_receivedMinor, dueMinor()));
}

// selectMethod stores a code unchecked, so an unknown one is resolved to cash here. Read the
// selection through this method, not the field.
QString SettlementPreviewState::selectedCode() const
{
    for (const PaymentMethodOption &option : paymentMethodOptions()) {
        if (option.code == m_selectedCode)
            return option.code;
    }
    return QStringLiteral("cash");
}

QString SettlementPreviewState::finishMessage() const
{
    return text("completed") + paymentMethodLabel(langCode(), selectedCode()) + u' ' +
        money(dueMinor());
}

qreal SettlementPreviewState::tileWidth(qreal panelWidth)
{
    // Three tiles have two gaps between them: a panel of 300 gives (300 - 10) / 2 = 145 each, one
    // of 380 gives (380 - 20) / 3 = 120. Very narrow panels stop at zero.
    const int perRow = panelWidth >= 360 ? 3 : 2;
    return std::max<qreal>(0, (panelWidth - (perRow * tileGap - tileGap)) / perRow);
}

void SettlementPreviewState::selectMethod(const QString &code)
{
    m_selectedCode = code;
    // Leaving cash drops the chosen amount, so returning to cash starts from the exact due.
    if (selectedCode() != u"cash")
        m_receivedMinor = dueMinor();
    emit changed();
}

void SettlementPreviewState::chooseQuick(int index)
{
    if (!cashSelected() || index < 0 || index > int(std::size(quickAddsMinor)))
        return;
    // Adds to the due, not to the previous received amount, so repeated taps don't pile up: with
    // 1250 due, index 1 always gives 1750.
    m_receivedMinor = index == 0 ? dueMinor() : cashier::addSaturating(dueMinor(), quickAddsMinor[index - 1]);
    emit changed();
}

void SettlementPreviewState::togglePrintReceipt()
{
    m_printReceipt = !m_printReceipt;
    emit changed();
}

void SettlementPreviewState::confirm()
{
    // Does nothing when no amount is due.
    if (canConfirm())
        finishWith(finishMessage());
}

void showSettlementDialog(QPointer<QQuickItem> context, CashierState state)
{
    // The context is copied, not moved, because the call below needs it again.
    auto session = std::make_unique<SettlementPreviewState>(std::move(state), context);
    openCheckoutPreview(
        context, QStringLiteral("features/cashier/presentation/dialogs/SettlementPreviewDialog.qml"),
        std::move(session));
}

} // namespace quorvale
