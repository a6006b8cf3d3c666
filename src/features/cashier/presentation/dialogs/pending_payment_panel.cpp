#include "features/cashier/presentation/dialogs/pending_payment_panel.h"

#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

QVariantMap pendingPaymentPanelFacts(const QString &langCode,
                                     const std::optional<CheckoutPaymentReceipt> &receipt,
                                     const QString &currency)
{
    const auto adhoc = [&langCode](const char *en, const char *es, const char *zh) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zh));
    };
    const QString validUntil = adhoc("Valid until", "Válido hasta", "有效期至");
    return {
        {QStringLiteral("qrPayload"), receipt ? receipt->qrPayload : QString()},
        {QStringLiteral("amount"),
         receipt ? formatMoneyMinor(receipt->amountMinor, currency) : QString()},
        // The service's own words for its expiry, unformatted.
        {QStringLiteral("validUntil"), receipt && !receipt->expiresAt.isEmpty()
                                           ? validUntil + QLatin1Char(' ') + receipt->expiresAt
                                           : QString()},
        {QStringLiteral("title"),
         adhoc("Awaiting Deuna! payment", "Cobro pendiente con Deuna!", "等待 Deuna! 付款")},
        {QStringLiteral("instruction"),
         adhoc("Ask the customer to scan. Do not close the table until payment is confirmed.",
               "El cliente debe escanear el código. No cierre la mesa hasta que el pago "
               "aparezca confirmado.",
               "请顾客扫码付款。系统确认到账前请勿清台。")},
        {QStringLiteral("print"), adhoc("Print QR", "Imprimir QR", "打印二维码")},
        {QStringLiteral("check"), adhoc("Check payment", "Comprobar pago", "检查付款")},
    };
}

} // namespace quorvale
