/*
 * Chooses the wording shown for a payment method in a shift: its label, and the sentence
 * explaining why it has no count. Both functions are pure: they read the balance row and the
 * language code, keep no state and can be called in any order. Each runs through its cases from
 * most to least specific and ends in a general text, so neither depends on the row being complete.
 */
#include "features/shifts/presentation/shift_texts.h"

#include "shared/i18n/pos_i18n.h"

namespace quorvale {

QString shiftPaymentMethodLabel(const QString &langCode, const ShiftPaymentMethodBalance &row)
{
    // Trimming first means a display name of blanks only counts as missing and falls through to
    // the code.
    const QString name = row.displayName.trimmed();
    if (!name.isEmpty())
        return name;
    const QString code = row.paymentMethodCode.trimmed();
    // The lower-case copy serves the comparisons only: " CASH " matches "cash", while an unknown "
    // Gift_Card " is returned below as "Gift_Card", with its own capitals.
    const QString key = code.toLower();
    if (key == QLatin1String("cash"))
        return posAdhocTextForLang(langCode, QStringLiteral("Cash"), QStringLiteral("Efectivo"),
            QStringLiteral("现金"));
    if (key == QLatin1String("manual_bank_transfer"))
        return posAdhocTextForLang(langCode, QStringLiteral("Bank transfer"),
            QStringLiteral("Transferencia bancaria"), QStringLiteral("银行转账"));
    if (key == QLatin1String("external_terminal"))
        return posAdhocTextForLang(langCode, QStringLiteral("Card terminal"),
            QStringLiteral("Datáfono"), QStringLiteral("刷卡终端"));
    // Brand names read the same in the three languages, so they skip the translation call.
    if (key == QLatin1String("stripe_online"))
        return QStringLiteral("Stripe");
    if (key == QLatin1String("bizum"))
        return QStringLiteral("Bizum");
    if (!code.isEmpty())
        return code;
    return posAdhocTextForLang(langCode, QStringLiteral("Payment method"),
        QStringLiteral("Forma de pago"), QStringLiteral("收款方式"));
}

QString shiftReconciliationPolicyText(
    const QString &langCode, const ShiftPaymentMethodBalance &row, bool opening)
{
    // The match is exact, without trimming or case folding. Any other mode, an empty one included,
    // gets the wording for transfers reviewed store-wide.
    const bool provider = row.reconciliationMode == QLatin1String("provider_confirmed");
    // The opening cases come first because the tests after them no longer look at `opening`.
    if (opening && provider)
        return posAdhocTextForLang(langCode,
            QStringLiteral("Store-wide · reconciled by the provider; no terminal opening balance"),
            QStringLiteral("Compartido por el local · conciliación del proveedor; sin saldo "
                           "inicial por terminal"),
            QStringLiteral("门店共享 · Provider 自动对账，无需在本机填写期初余额"));
    if (opening)
        return posAdhocTextForLang(langCode,
            QStringLiteral(
                "Store-wide · reviewed transfer by transfer; no terminal opening balance"),
            QStringLiteral("Compartido por el local · revisión transferencia a transferencia; sin "
                           "saldo inicial por terminal"),
            QStringLiteral("门店共享 · 按实际转账逐笔审核，无需在本机填写期初余额"));
    if (provider)
        return posAdhocTextForLang(langCode,
            QStringLiteral("Confirmed by the payment provider; this shows only activity handled "
                           "in this shift"),
            QStringLiteral("Confirmado por el proveedor; aquí solo se muestra la actividad "
                           "gestionada en este turno"),
            QStringLiteral("由支付渠道自动确认；这里只显示本班次经手流水"));
    return posAdhocTextForLang(langCode,
        QStringLiteral(
            "Transfers are reviewed store-wide; this shows only activity handled in this shift"),
        QStringLiteral("Las transferencias se revisan a nivel del local; aquí solo se muestra la "
                       "actividad del turno"),
        QStringLiteral("转账由门店统一审核；这里只显示本班次经手流水"));
}

} // namespace quorvale
