/*
 * Holds the inline texts of the settings dialog and finds one by its dotted name. The texts sit in
 * one constant table of English, Spanish and Chinese entries, built once and then only read.
 * SettingsTexts::t() passes that table to settingsTextFrom(), which looks the name up and hands
 * all three texts and the language code to posAdhocTextForLang(). No language is remembered here,
 * so the caller gives it with each call. A name that is missing from the table comes back as its
 * own text after a warning in the log.
 */
#include "features/appearance/presentation/settings_texts.h"
#include "core/pos_logging.h"

#include "shared/i18n/pos_i18n.h"

#include <QHash>

namespace quorvale {

namespace {

// The table is a function-local static: it is filled on the first call, and C++ makes that first
// fill happen once even when threads race for it. Later calls return the same object, so callers
// must take it as a constant reference and not expect a copy of their own.
const QHash<QString, SettingsTextEntry> &table()
{
    // Each entry is a name, then its texts in the order en, es, zh. All three are plain `const
    // char *`, so two texts in the wrong order still compile and show the wrong language. Names
    // must be unique: QHash keeps one value per key, and a repeated name would silently lose one
    // of its entries. Long texts are split into adjacent literals that the compiler joins, which
    // is why a part such as "route status comes from Kestrune " ends in a space. The entries keep
    // only pointers, which stay valid because string literals live as long as the program.
    static const QHash<QString, SettingsTextEntry> entries{
        // The frame and its components.
        {"dialog.subtitle",
         {"Appearance, alerts, printing, receipts, sync, and updates for this terminal",
          "Apariencia, avisos, impresión, tickets, sincronización y actualizaciones",
          "本收银终端的外观、提醒、打印、票据、同步状态和版本更新"}},
        {"dialog.hint",
         {"Printer binding, receipt routing, and store rules are still managed in merchant admin.",
          "Impresoras, rutas de tickets y reglas de tienda se gestionan en el panel.",
          "打印机绑定、票据路由和门店规则仍以商户后台配置为准。"}},
        {"sound.label", {"Alert sound", "Sonido de aviso", "提示音类型"}},
        {"sound.preview", {"Preview", "Probar", "试听"}},
        {"route.configured", {"Configured", "Configurado", "已配置"}},
        {"route.missing", {"Not configured", "Sin configurar", "未配置"}},
        {"skin.topBar", {"Top bar", "Barra superior", "顶部导航"}},
        {"skin.panel", {"Panel", "Panel", "面板背景"}},
        {"skin.primaryButton", {"Primary button", "Botón principal", "主按钮"}},
        // Appearance.
        {"appearance.title", {"Appearance / Skin color", "Apariencia / Color", "外观 / 皮肤颜色"}},
        {"appearance.subtitle",
         {"Only changes this terminal style. Store settings are unchanged.",
          "Solo cambia el estilo de este terminal; no afecta al negocio.",
          "只调整本终端的内置风格，不影响门店业务配置。"}},
        {"appearance.previewing", {"Previewing", "Vista previa", "即时预览中"}},
        {"appearance.saved", {"Saved", "Guardado", "已保存"}},
        {"appearance.note",
         {"The skin is saved only on this POS device.", "El tema solo se guarda en este terminal.",
          "终端皮肤只保存在当前收银设备。"}},
        {"appearance.restore", {"Restore saved", "Restaurar", "恢复已保存"}},
        {"appearance.save", {"Save skin", "Guardar tema", "保存皮肤"}},
        {"appearance.savedMessage", {"Skin color saved", "Color guardado", "皮肤颜色已保存"}},
        // Alerts.
        {"alerts.subtitle",
         {"Control popups, sounds and voice alerts on this POS.",
          "Controla ventanas, sonidos y avisos de voz en este TPV.",
          "控制本收银终端是否弹窗、提示音和语音播报。"}},
        {"alerts.popup", {"Popup alerts", "Avisos emergentes", "弹窗提醒"}},
        {"alerts.popupLine",
         {"Show new orders, added items and service calls on the right.",
          "Muestra pedidos, añadidos y llamadas a la derecha.", "右侧显示新订单、加菜和服务呼叫提醒。"}},
        {"alerts.sound", {"Alert sound", "Sonido", "提示音"}},
        {"alerts.soundLine",
         {"Play a tone before optional voice prompts.", "Reproduce un tono antes de la voz opcional.",
          "先播放提示音，再按需要播报语音。"}},
        {"alerts.voice", {"Voice prompts", "Avisos de voz", "语音播报"}},
        {"alerts.voiceLine",
         {"Announce table, order and service call details after the tone.",
          "Anuncia mesa, pedido y llamada después del tono.",
          "提示音播放后播报桌台、新订单和服务呼叫内容。"}},
        {"alerts.hint",
         {"Store notification rules are managed in Kestrune; these are local POS preferences.",
          "Las reglas de tienda se gestionan en Kestrune; aquí son preferencias locales.",
          "门店级通知规则由商户后台维护；这里是当前收银终端的本地提醒偏好。"}},
        // Receipts.
        {"receipts.subtitle",
         {"Restaurant receipt templates are saved centrally; route status comes from Kestrune "
          "settings.",
          "Las plantillas se guardan de forma central y las rutas provienen de Kestrune.",
          "门店票据模板由服务器统一保存；打印路由状态来自商户后台配置。"}},
        {"receipts.checkout", {"Checkout receipt route", "Ruta del recibo de cobro", "结账小票路由"}},
        {"receipts.checkoutLine",
         {"Checkout receipts are routed to the configured printer.",
          "Los tickets de cobro se envían a la impresora configurada.",
          "结账小票由门店打印路由发送到指定打印机。"}},
        {"receipts.guestCheck", {"Guest check route", "Ruta de cuenta del cliente", "顾客账单路由"}},
        {"receipts.guestCheckLine",
         {"Pre-payment guest checks use the front receipt printer.",
          "La cuenta previa al pago usa la impresora de recepción.",
          "后付顾客结账前的账单使用前台小票打印机。"}},
        {"receipts.production",
         {"Kitchen and added-item routes", "Rutas de cocina y añadidos", "厨房单与加菜单路由"}},
        {"receipts.productionLine",
         {"New items are routed by production station to avoid duplicates.",
          "Los nuevos artículos se enrutan por estación para evitar duplicados.",
          "按出品档口路由增量菜品，避免重复制作。"}},
        {"receipts.refund", {"Refund receipt route", "Ruta de ticket de devolución", "退款小票路由"}},
        {"receipts.refundLine",
         {"Successful refunds use the restaurant refund receipt route.",
          "Los reembolsos usan la ruta de ticket configurada.", "退款成功后按门店路由生成退款凭证。"}},
        {"receipts.routeFix",
         {"Use customer receipt printer", "Usar impresora de cliente", "使用顾客小票打印机"}},
        {"receipts.footerSwitch",
         {"Show receipt footer note", "Mostrar nota al pie", "显示小票底部备注"}},
        {"receipts.footerSwitchLine",
         {"After saving, it applies to customer receipts generated by the server.",
          "Al guardar, se aplica a tickets generados por el servidor.",
          "保存后应用于门店服务端生成的顾客小票。"}},
        {"receipts.reprint", {"Allow reprint", "Permitir reimpresión", "允许补打"}},
        {"receipts.reprintLine",
         {"Keep reprint actions in order details and audit them.",
          "Permite reimprimir desde el pedido con auditoría.",
          "订单详情中保留补打入口，补打操作会记录审计。"}},
        {"receipts.footerLabel", {"Receipt footer note", "Nota al pie del ticket", "小票底部备注"}},
        {"receipts.footerHint",
         {"Example: Gracias por su visita", "Ejemplo: Gracias por su visita",
          "例如：Gracias por su visita"}},
        {"receipts.save", {"Save receipt settings", "Guardar configuración", "保存票据设置"}},
        {"receipts.viewOnly",
         {"You can view receipt status. Manager permission is required to edit the footer.",
          "Puedes ver el estado. Se requiere permiso de gerente para editar el pie.",
          "当前账号可查看门店票据状态；修改小票备注需要主管权限。"}},
        {"receipts.manage",
         {"The footer is restaurant-wide. Manage printer routes in Kestrune; fiscal documents "
          "follow compliance settings.",
          "El pie se aplica a toda la tienda. Gestiona rutas en Kestrune; documentos fiscales "
          "siguen cumplimiento.",
          "小票备注为门店级设置；打印路由请在商户后台维护。税务票据仍以财政合规配置为准。"}},
        {"receipts.notSignedIn",
         {"This terminal is not signed into a restaurant. Sign in and retry.",
          "Este terminal no ha iniciado sesión en un restaurante. Inicia sesión y reintenta.",
          "当前终端尚未完成门店登录，请重新登录后重试。"}},
        {"receipts.savedRestaurant",
         {"Restaurant receipt settings saved", "Configuración de tickets del restaurante guardada",
          "门店票据设置已保存"}},
        {"receipts.savedReprint",
         {"This terminal reprint preference was saved",
          "Preferencia de reimpresión guardada en este terminal", "本终端补打偏好已保存"}},
        {"receipts.routeFixed",
         {"Refund receipts now use the customer receipt printer and will queue after a successful "
          "refund.",
          "Los recibos de reembolso usarán la impresora de clientes y se pondrán en cola tras un "
          "reembolso correcto.",
          "退款小票已使用顾客小票打印机；退款成功后将自动排队打印。"}},
    };
    // Returning a reference is sound because the static outlives every caller; a local without
    // `static` would be gone by then.
    return entries;
}

} // namespace

// The table comes in as a parameter, so the same lookup and the same fallback serve any table of
// SettingsTextEntry. Inside this function `table` means that parameter and hides the function
// table() above.
QString settingsTextFrom(const QHash<QString, SettingsTextEntry> &table, const QString &name,
                         const QString &langCode)
{
    // One search answers both whether the name exists and where its entry is. The match is exact
    // and case-sensitive: "alerts.sound" is found, "alerts.Sound" is not.
    const auto it = table.constFind(name);
    if (it == table.cend()) {
        // The warning appears on each lookup of the missing name, so a binding that is evaluated
        // again logs it again. The temporary behind qPrintable() lives until the end of this
        // statement, which is long enough for the log call.
        qCWarning(lcPosSettings, "The settings have no text named %s", qPrintable(name));
        // Showing the name keeps a typing mistake visible on the screen: a request for
        // "alerts.mute" displays "alerts.mute" instead of an empty label.
        return name;
    }
    // The literals hold UTF-8 bytes, so accented and Chinese characters need fromUtf8(). All three
    // texts are converted on each call, before the language is considered. For "route.missing" the
    // candidates are "Not configured", "Sin configurar" and "未配置".
    return posAdhocTextForLang(langCode, QString::fromUtf8(it->en), QString::fromUtf8(it->es),
                               QString::fromUtf8(it->zh));
}

// The language is an argument although the caller already knows it: a QML binding that reads
// PosI18n.langCode to make the call is evaluated again when that property changes, and so the
// label follows the language.
QString SettingsTexts::t(const QString &name, const QString &langCode)
{
    return settingsTextFrom(table(), name, langCode);
}

} // namespace quorvale
