/*
 * Chooses the text staff see in a given language. Texts come from the translation tables by key,
 * from variants written inline, or, for an API error, from a table that maps its code to one of
 * the two. Where a language is compared with the constants below, its code is normalized first, so
 * callers may pass any spelling normalizePOSLocale() understands. An error code without a row
 * falls back to the server's message, or to the general network text.
 */
#include "shared/i18n/pos_i18n.h"

#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_locale.h"

namespace quorvale {

namespace {

// These are compared with the result of normalizePOSLocale() by plain equality, so they must be
// spelled exactly as it returns them. English needs no constant: it is what remains when none of
// these match.
const QString simplifiedChinese = QStringLiteral("zh-CN");
const QString traditionalChinese = QStringLiteral("zh-TW");
const QString spanish = QStringLiteral("es");

// The literals are UTF-8 and must be read with fromUtf8(); fromLatin1() would garble the accents
// and the Chinese. Fill in all four: the error lookup passes each one on, so a missing traditional
// text would show as empty instead of falling back to the simplified one.
struct InlineText {
    const char *en;
    const char *es;
    const char *zhCN;
    const char *zhTW;
};

// The inline texts are objects of their own because the rows of errorTextRows point at them, and
// two rows may share one.
const InlineText printRouteUnavailable{
    "No printer is configured for this document. Ask a supervisor to select one for this "
    "document in Kestrune Devices & Printing.",
    "No hay una impresora configurada para este documento. Pide a un supervisor que la "
    "seleccione en Dispositivos e impresión del portal del comercio.",
    "尚未配置这类票据的打印机。请让主管在商户后台「设备与打印」中为这类票据选择打印机。",
    "尚未設定這類票據的印表機。請讓主管在商戶後台「裝置與列印」中為這類票據選擇印表機。"};
const InlineText billPartyRequired{
    "This table has multiple dining groups. Select one group before creating the bill.",
    "Esta mesa tiene varios grupos. Selecciona un grupo antes de crear la cuenta.",
    "该桌有多个就餐组，请先选择要结账的就餐组。",
    "該桌有多個就餐組，請先選擇要結帳的就餐組。"};
const InlineText shiftNotOpen{
    "No shift is open. Open a shift before processing orders or payments.",
    "No hay un turno abierto. Abre un turno antes de gestionar pedidos o cobrar.",
    "尚未开班。请先开班，再处理订单或收款。", "尚未開班。請先開班，再處理訂單或收款。"};
const InlineText orderPriceLocked{
    "This ticket has payment, split, refund, or fiscal facts. Member and benefit changes are "
    "locked.",
    "Esta cuenta tiene pagos, división, reembolso o datos fiscales. El socio y los beneficios "
    "están bloqueados.",
    "该单据已有付款、拆单、退款或开票记录，会员和优惠已锁定。",
    "此單據已有付款、拆單、退款或開票記錄，會員和優惠已鎖定。"};
const InlineText memberCouponVoidRequired{
    "Void the current member coupon before changing the member.",
    "Anula el cupón actual antes de cambiar el socio.", "更换会员前必须先撤销当前会员券。",
    "更換會員前必須先撤銷目前會員券。"};
const InlineText couponNotRedeemable{
    "This member coupon is expired, already used, or no longer available. Select another "
    "coupon.",
    "Este cupón de socio ha caducado, ya se utilizó o ya no está disponible. Selecciona otro "
    "cupón.",
    "该会员券已过期、已使用或不再可用，请重新选择会员券。",
    "此會員券已過期、已使用或不再可用，請重新選擇會員券。"};
const InlineText promotionNotApplicable{
    "This promotion code is invalid, expired, or not applicable to the current ticket.",
    "Este código no es válido, ha caducado o no se aplica al ticket actual.",
    "该促销码无效、已过期或不适用于当前票据。", "此促銷碼無效、已過期或不適用於目前票據。"};
const InlineText promotionLimitReached{
    "This promotion has reached its total or per-member redemption limit. Select another "
    "coupon or update the promotion quota.",
    "Esta promoción alcanzó el límite total o por socio. Selecciona otro cupón o actualiza el "
    "límite de la promoción.",
    "该优惠活动的总核销名额或当前会员可用次数已用完，请更换优惠券或调整活动额度。",
    "此優惠活動的總核銷名額或目前會員可用次數已用完，請更換優惠券或調整活動額度。"};

// An error code shows either a translated key or an inline text.
struct ErrorTextRow {
    // Matched exactly, case included.
    const char *code;
    // Set either this or inlineText. The lookup tries the key first and otherwise dereferences
    // inlineText without a check, so a row with both null would crash.
    const char *key;
    const InlineText *inlineText;
};

// Scanned from the top, and the first row with the code wins. Several codes may lead to the same
// text, as PERMISSION_DENIED and FORBIDDEN do. A code listed here hides the server's own message.
const ErrorTextRow errorTextRows[] = {
    {"ORDER_NOT_ACCEPTED", "error.order_not_accepted", nullptr},
    {"ORDER_PAYMENT_REQUIRED", "payment_gate.awaiting_payment", nullptr},
    {"PRINT_ROUTE_UNAVAILABLE", nullptr, &printRouteUnavailable},
    {"ORDER_STATUS_INVALID", "error.order_status", nullptr},
    {"BILL_NOT_PAYABLE", "error.bill_not_payable", nullptr},
    {"SPLIT_ALLOCATION_INVALID", "split.orderer_allocation_invalid", nullptr},
    {"ORDER_CANCELLATION_NOT_ALLOWED", "error.order_cancellation_not_allowed", nullptr},
    {"ORDER_CANCELLATION_PAYMENT_IN_PROGRESS", "error.order_cancellation_payment_in_progress",
     nullptr},
    {"BILL_PARTY_REQUIRED", nullptr, &billPartyRequired},
    {"SHIFT_NOT_OPEN", nullptr, &shiftNotOpen},
    {"PERMISSION_DENIED", "error.permission", nullptr},
    {"FORBIDDEN", "error.permission", nullptr},
    {"APPROVAL_TOKEN_REQUIRED", "ticket.adjust_manager_required", nullptr},
    {"ORDER_PRICE_LOCKED", nullptr, &orderPriceLocked},
    {"MEMBER_COUPON_VOID_REQUIRED", nullptr, &memberCouponVoidRequired},
    {"COUPON_NOT_REDEEMABLE", nullptr, &couponNotRedeemable},
    {"PROMOTION_NOT_APPLICABLE", nullptr, &promotionNotApplicable},
    {"PROMOTION_UNAVAILABLE", nullptr, &promotionNotApplicable},
    {"PROMOTION_REDEMPTION_LIMIT_REACHED", nullptr, &promotionLimitReached},
    {"NETWORK_ERROR", "error.network", nullptr},
};

bool holdsCjkIdeograph(const QString &text)
{
    // U+3400..U+9FFF lies below the surrogate range, so UTF-16 units can be compared directly.
    for (const QChar c : text) {
        // "中" (U+4E2D) counts; the full stop "。" (U+3002), kana and Hangul lie outside the range.
        // Japanese text counts as soon as it holds a kanji.
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace

QString posT(const QString &langCode, const QString &key, const PosI18nArgs &args)
{
    return PosTranslations::builtIn().text(langCode, key, args);
}

QString posLangCodeOf(const QLocale &locale)
{
    // The script has to be checked first, since the tag built below carries only language and
    // territory. Traditional Chinese in Hong Kong therefore gives "zh-TW" as well.
    if (locale.language() == QLocale::Chinese
        && locale.script() == QLocale::TraditionalChineseScript)
        return traditionalChinese;
    QString tag = locale.language() == QLocale::NorwegianBokmal
        ? QStringLiteral("no")
        : QLocale::languageToCode(locale.language());
    // Spanish in Mexico becomes "es-MX", and a locale without a territory stays a bare "es";
    // normalizePOSLocale() then maps the tag to a terminal language.
    if (locale.territory() != QLocale::AnyTerritory)
        tag += QLatin1Char('-') + QLocale::territoryToCode(locale.territory());
    return normalizePOSLocale(tag);
}

QString posAdhocTextForLang(const QString &langCode, const QString &en, const QString &es,
                            const QString &zhCN, const std::optional<QString> &zhTW)
{
    const QString code = normalizePOSLocale(langCode);
    if (code == simplifiedChinese)
        return zhCN;
    // Only an absent traditional text falls back to the simplified one; an empty text that was
    // given is returned as it is.
    if (code == traditionalChinese)
        return zhTW.value_or(zhCN);
    if (code == spanish)
        return es;
    return en;
}

QString posAdhocText(const QLocale &locale, const QString &en, const QString &es,
                     const QString &zhCN, const std::optional<QString> &zhTW)
{
    return posAdhocTextForLang(posLangCodeOf(locale), en, es, zhCN, zhTW);
}

// The order of the steps matters: the unreadable answer, then the code table, then the server's
// message.
QString posApiErrorText(const QString &langCode, const QString &code, const QString &message)
{
    // A transport failure all the same, but the service did answer.
    if (code == QLatin1String("NETWORK_ERROR")
        && message == PosApiException::unreadableAnswerMessage())
        return posT(langCode, QStringLiteral("error.unreadable_answer"));
    // The check above must stay ahead of this loop, because NETWORK_ERROR has a row too and would
    // return the general network text.
    for (const ErrorTextRow &row : errorTextRows) {
        if (code != QLatin1String(row.code))
            continue;
        if (row.key)
            return posT(langCode, QString::fromLatin1(row.key));
        const InlineText &text = *row.inlineText;
        return posAdhocTextForLang(langCode, QString::fromUtf8(text.en),
                                   QString::fromUtf8(text.es), QString::fromUtf8(text.zhCN),
                                   QString::fromUtf8(text.zhTW));
    }
    const QString networkKey = QStringLiteral("error.network");
    // Reached only by codes without a row. With no message either, the network text is the last
    // resort.
    if (message.isEmpty())
        return posT(langCode, networkKey);
    // A terminal in either Chinese shows the message whatever its language. On a Spanish one,
    // "Bill closed" is shown unchanged, while a message holding even one ideograph is replaced by
    // the network text.
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == simplifiedChinese || normalized == traditionalChinese)
        return message;
    // A Chinese server message is not shown to staff working in another language.
    return holdsCjkIdeograph(message) ? posT(langCode, networkKey) : message;
}

} // namespace quorvale
