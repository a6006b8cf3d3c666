/*
 * Prepares what the panel of a pending QR payment shows: payload, amount, expiry, labels and an
 * optional notice that the money has not arrived. PendingPaymentNotes remembers the followed
 * receipt and whether the last check found it unpaid. Its owner calls follow when the receipt
 * changes, check when staff ask for the status, and facts to build the map.
 */
#include "features/cashier/presentation/dialogs/pending_payment_panel.h"

#include "features/auth/domain/pos_session_state.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <QPointer>

namespace quorvale {

namespace {

QString validUntilText(const QString &expiresAt, const PosDateTimePreferences &time)
{
    const std::optional<QDateTime> instant = posParseUtcInstant(expiresAt);
    // An expiry that cannot be parsed is shown as received, without surrounding spaces, rather
    // than hidden.
    return instant ? PosTimeFormatter::fullDateTime(*instant, time) : expiresAt.trimmed();
}

} // namespace

QVariantMap pendingPaymentPanelFacts(const QString &langCode,
                                     const std::optional<CheckoutPaymentReceipt> &receipt,
                                     const QString &currency, const PosDateTimePreferences &time,
                                     bool checkedUnpaid)
{
    const auto adhoc = [&langCode](const char *en, const char *es, const char *zh) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zh));
    };
    // No receipt, or a blank expiry, gives an empty string here, and the \"validUntil\" entry then
    // stays empty instead of showing its label alone.
    const QString expiry = receipt ? validUntilText(receipt->expiresAt, time) : QString();
    const QString validUntil = adhoc("Valid until", "Válido hasta", "有效期至");
    return {
        {QStringLiteral("qrPayload"), receipt ? receipt->qrPayload : QString()},
        {QStringLiteral("amount"),
         receipt ? formatMoneyMinor(receipt->amountMinor, currency) : QString()},
        {QStringLiteral("validUntil"),
         expiry.isEmpty() ? QString() : validUntil + QLatin1Char(' ') + expiry},
        {QStringLiteral("notice"),
         checkedUnpaid ? posT(langCode, QStringLiteral("settlement.payment_not_received"))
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

PosDateTimePreferences checkoutTimePreferences(const PosSessionState &session)
{
    return {session.timezone, session.effectiveDateFormat, session.effectiveTimeFormat};
}

// Following an equal receipt keeps the result of the last check; a different one, or none, clears
// it, because that result belonged to the earlier payment.
void PendingPaymentNotes::follow(const std::optional<CheckoutPaymentReceipt> &receipt)
{
    if (receipt == m_receipt)
        return;
    m_receipt = receipt;
    m_checkedUnpaid = false;
}

QCoro::Task<> PendingPaymentNotes::check(QCoro::Task<> reading,
                                         std::function<bool()> stillWaiting)
{
    // This object may be destroyed while the reading is awaited, so the pointer is tested before
    // any member is touched or `stillWaiting` is called.
    QPointer<PendingPaymentNotes> self(this);
    co_await std::move(reading);
    if (!self)
        co_return;
    // Asked after the reading completes, so the answer reflects the refreshed payment and not the
    // state when the check began.
    m_checkedUnpaid = stillWaiting();
    emit changed();
}

QVariantMap PendingPaymentNotes::facts(const QString &langCode,
                                       const std::optional<CheckoutPaymentReceipt> &receipt,
                                       const QString &currency) const
{
    // The notice needs the same receipt that is being followed. If receipt A was checked unpaid
    // and facts is called with B before follow(B), B's panel shows no notice.
    return pendingPaymentPanelFacts(langCode, receipt, currency, m_time,
                                    m_checkedUnpaid && receipt == m_receipt);
}

} // namespace quorvale
