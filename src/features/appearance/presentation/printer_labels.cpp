/*
 * Supplies QML with the wording, choices and icons of the printer settings and their pick dialogs.
 * Fixed texts come from one table of English, Spanish and Chinese entries, found by a dotted name.
 * Labels that depend on a printer's purpose, paper width or connection type are taken from the
 * shared printer texts instead, so the two sources do not overlap here. Enum values cross to QML
 * as plain integers and are cast back on return. Nothing here keeps state besides the table, and
 * the language is passed in with each request for text.
 */
#include "features/appearance/presentation/printer_texts.h"
#include "features/appearance/presentation/settings_texts.h"

#include <QHash>

namespace quorvale {

namespace {

// The table sits inside a function so that it is built on the first lookup, not at program start,
// where the order of static objects across source files is not fixed. C++ guarantees a single
// initialisation even if two threads arrive together. Later calls return the same table without
// rebuilding it.
const QHash<QString, SettingsTextEntry> &table()
{
    // The part of a name before the dot is the area that shows it, for example card.port for the
    // port field of a profile card. Names are matched as strings at run time, so renaming one here
    // without changing its users is not caught by the compiler. The three texts are positional:
    // English, Spanish, Chinese. A name must stay unique, because a later entry replaces an
    // earlier one in a QHash. Adjacent literals are joined without a separator, so a piece that
    // breaks between words needs its trailing space, as in "the paper " followed by "width".
    static const QHash<QString, SettingsTextEntry> entries{
        // The Printing pane.
        {"pane.subtitle",
         {"Review POS print behavior. Printers and routing are managed in Kestrune.",
          "Revisa impresión del TPV. Impresoras y rutas se gestionan en Kestrune.",
          "查看收银台打印策略，打印机绑定和路由由商户后台统一维护。"}},
        {"pane.bindingTitle", {"Printer binding", "Vinculación de impresora", "打印机绑定"}},
        {"pane.bindingText",
         {"Printers, Spoolark and station routing are configured in Kestrune.",
          "Impresoras, agente y rutas se configuran en Kestrune.",
          "打印机、Spoolark 和档口路由在商户后台配置，避免每台收银机重复维护。"}},
        {"pane.receiptTitle", {"Customer receipt", "Ticket de cliente", "顾客小票"}},
        {"pane.receiptText",
         {"Printed after checkout by receipt preferences; fiscal invoices use compliance flow.",
          "Se imprime al cobrar; facturas fiscales siguen el flujo fiscal.",
          "收银台结账后按票据偏好打印；正式发票走财政合规流程。"}},
        {"pane.ticketsTitle", {"Kitchen / bar tickets", "Tickets cocina / barra", "厨房 / 吧台单"}},
        {"pane.ticketsText",
         {"After order submission, backend print jobs route by production station.",
          "Los trabajos de impresión se enrutan por estación.",
          "提交点餐和加菜后，后端打印任务按出品档口分发。"}},
        {"pane.retryTitle", {"Retry failures", "Reintentar fallos", "失败重试"}},
        {"pane.retryText",
         {"Print jobs run silently; failures appear in print tasks and sync status for retry.",
          "La impresión se ejecuta en silencio; los fallos aparecen en impresión y "
          "sincronización.",
          "打印任务静默执行；失败会进入打印任务列表和同步状态，恢复后可重试。"}},
        {"pane.hint",
         {"To change printer IP, templates or routing, use Kestrune > Devices / Printing.",
          "Para IP, plantillas o rutas, usa Kestrune > Dispositivos / Impresión.",
          "如果需要修改打印机 IP、票据模板或档口路由，请到商户后台「设备 / 打印」维护。"}},
        // The profile card.
        {"card.name", {"Printer name", "Nombre", "打印机名称"}},
        {"card.purpose", {"Bind to", "Vincular a", "绑定到"}},
        {"card.paper", {"Paper", "Papel", "纸宽"}},
        {"card.testPrint", {"Test print", "Probar impresión", "测试打印"}},
        {"card.remove", {"Remove printer", "Eliminar impresora", "删除打印机"}},
        {"card.ip", {"Printer IP", "IP impresora", "打印机 IP"}},
        {"card.port", {"Port", "Puerto", "端口"}},
        {"card.bluetoothName", {"Bluetooth device name", "Nombre Bluetooth", "蓝牙设备名称"}},
        {"card.bluetoothAddress", {"Bluetooth address", "Dirección Bluetooth", "蓝牙地址"}},
        {"card.usb",
         {"Select a system USB printer", "Seleccionar impresora USB del sistema",
          "选择本机 USB 打印机"}},
        {"card.usbLoading", {"Detecting printers...", "Detectando impresoras...", "正在检测打印机…"}},
        {"card.usbHint", {"Select a printer", "Selecciona una impresora", "请选择打印机"}},
        {"card.usbRefresh",
         {"Refresh system printers", "Actualizar impresoras del sistema", "重新检测本机打印机"}},
        {"card.defaultOn",
         {"Default cashier printer", "Impresora predeterminada de caja", "默认收银打印机"}},
        {"card.defaultOff",
         {"Set as default cashier printer", "Usar como predeterminada de caja", "设为默认收银打印机"}},
        // The printer settings card.
        {"settings.loading",
         {"Loading local printer settings...", "Cargando configuración local...",
          "正在读取本机打印机设置…"}},
        {"settings.title", {"Local physical printers", "Impresoras físicas locales", "本机实体打印机绑定"}},
        {"settings.recommendation",
         {"80mm network ESC/POS printers are recommended, usually port 9100. Choose the paper "
          "width when adding a printer; test tickets use the selected 58/80mm layout.",
          "Se recomiendan impresoras ESC/POS de red de 80 mm, puerto 9100. Elige el ancho de "
          "papel; las pruebas usan plantilla de 58/80 mm.",
          "推荐使用 80mm 网口 ESC/POS 小票机，常见端口为 9100。添加打印机时请选择纸宽，测试打印会按 "
          "58/80mm 生成对应样张。"}},
        {"settings.search", {"Search LAN printers", "Buscar impresoras LAN", "搜索局域网打印机"}},
        {"settings.save", {"Save printers", "Guardar impresoras", "保存打印机绑定"}},
        {"settings.routeTest", {"Test print routing", "Probar rutas", "打印路由测试"}},
        {"settings.tip",
         {"Tip: enter the printer fixed IP on this store network.",
          "Nota: introduce la IP fija de la impresora en esta red.",
          "提示：请输入打印机在当前门店局域网内的固定 IP。"}},
        {"settings.addTooltip", {"Choose printer type", "Elegir tipo de impresora", "选择打印机类型"}},
        {"settings.add", {"Add printer", "Añadir impresora", "添加打印机"}},
        // Printers bound to another terminal.
        {"issues.title",
         {"Printers are still assigned to another POS", "Hay impresoras asignadas a otro POS",
          "发现绑定在旧收银台的打印机"}},
        {"issues.explanation",
         {"A local test only proves connectivity. Server jobs require an eligible executor; take "
          "over after replacing a POS device.",
          "La prueba local solo confirma la conexión. Las tareas del servidor necesitan un "
          "ejecutor elegible; mueve la impresora al cambiar de POS.",
          "本机测试出纸只代表连接正常；服务器任务必须先切换执行终端。更换收银设备后请在这里完成一次安全接管。"}},
        {"issues.use", {"Use this POS", "Usar este POS", "切换到本机"}},
        // The pick dialogs.
        {"pick.paper", {"Paper width", "Ancho", "纸宽"}},
        {"pick.bound", {"Bound", "Vinculada", "已绑定"}},
        {"pick.ready", {"Ready", "Lista", "可绑定"}},
        {"pick.update", {"Update", "Actualizar", "更新绑定"}},
        {"pick.bind", {"Bind", "Vincular", "绑定"}},
        {"discovery.intro",
         {"Choose the print target and paper width, then bind a discovered device. If none is "
          "found, close this window and enter the printer IP manually.",
          "Elige destino y ancho de papel, luego vincula un dispositivo. Si no aparece, "
          "introduce la IP manualmente.",
          "请选择打印目标和纸宽，再绑定搜索到的设备。搜索不到时，可关闭窗口后直接输入打印机 IP。"}},
        {"discovery.searching",
         {"Searching for printers on this network...", "Buscando impresoras en esta red...",
          "正在搜索当前网络内的打印机…"}},
        {"discovery.failed", {"Search failed", "Error al buscar", "搜索失败"}},
        {"discovery.empty",
         {"No reachable printers found", "No se encontraron impresoras", "没有找到可连接的打印机"}},
        {"discovery.emptyDetail",
         {"Make sure the POS and printer are connected to the same Wi-Fi/router, or enter the "
          "printer IP manually.",
          "Comprueba que TPV e impresora estén en el mismo Wi-Fi/router, o introduce la IP "
          "manualmente.",
          "请确认收银台和打印机连接到同一个 Wi-Fi/路由器，或直接输入打印机 IP。"}},
        {"discovery.tip",
         {"Tip: the printer and POS must be on the same router or local network.",
          "Nota: la impresora y el TPV deben estar en el mismo router o red local.",
          "提示：打印机必须和收银台连接到同一个路由器或同一局域网。"}},
        {"discovery.again", {"Search again", "Buscar de nuevo", "重新搜索"}},
        {"bluetooth.title",
         {"Select Bluetooth printer", "Elegir impresora Bluetooth", "选择蓝牙打印机"}},
        {"bluetooth.loading",
         {"Loading paired Bluetooth devices...", "Cargando dispositivos Bluetooth...",
          "正在读取已配对蓝牙设备…"}},
        {"bluetooth.failed",
         {"Failed to load Bluetooth devices", "Error al cargar Bluetooth", "读取蓝牙设备失败"}},
        {"bluetooth.empty",
         {"No paired Bluetooth printers", "No hay impresoras Bluetooth", "没有已配对蓝牙打印机"}},
        {"bluetooth.hint",
         {"If nothing appears, check Bluetooth is on, the printer is paired, and Nearby devices "
          "permission is allowed.",
          "Si no aparece, comprueba Bluetooth, emparejamiento y permiso de dispositivos "
          "cercanos.",
          "搜索不到时，请检查蓝牙是否开启、打印机是否已配对，并允许 Quorvale POS 访问附近设备。"}},
        {"bluetooth.reload", {"Reload", "Recargar", "重新读取"}},
    };
    // Returning a reference is valid because the table is static and lives until the program ends.
    return entries;
}

} // namespace

// Builds the choices for a purpose selector, with value and text for each. The value is the enum's
// integer, which PrinterPickDialogState::setPurposeValue casts back, so QML must return it
// unchanged and must not work with the position in the list: the two need not be equal.
QVariantList PrinterLabels::purposeOptions(const QString &langCode)
{
    QVariantList options;
    // The purposes are listed by hand, and this order is the order of the choices. A purpose added
    // to the enum is not offered until it is added here too.
    for (POSPrinterPurpose purpose :
         {POSPrinterPurpose::kitchen, POSPrinterPurpose::bar, POSPrinterPurpose::frontReceipt})
        options << QVariantMap{{QStringLiteral("value"), int(purpose)},
                               {QStringLiteral("text"), PrinterTexts::purposeLabel(langCode, purpose)}};
    return options;
}

// Works like purposeOptions, with the integer going back through setPaperWidthValue. The value
// identifies the enum entry and should not be read as a measure in millimetres; the text is what
// staff see.
QVariantList PrinterLabels::paperWidthOptions(const QString &langCode)
{
    QVariantList options;
    // Narrow paper comes first. The list is written out, so a new width has to be added here
    // before it can be chosen.
    for (POSPrinterPaperWidth width : {POSPrinterPaperWidth::mm58, POSPrinterPaperWidth::mm80})
        options << QVariantMap{{QStringLiteral("value"), int(width)},
                               {QStringLiteral("text"), PrinterTexts::paperWidthLabel(langCode, width)}};
    return options;
}

// QML passes the type first and the language second, while PrinterTexts takes them the other way
// round. The integer is cast without a check, so it should come from a POSPrinterConnectionType
// value.
QString PrinterLabels::connectionTypeLabel(int type, const QString &langCode)
{
    return PrinterTexts::connectionTypeLabel(langCode, POSPrinterConnectionType(type));
}

// Takes the same integer as connectionTypeLabel and swaps the arguments in the same way, so one
// type value from QML serves for the label, this text and the icon.
QString PrinterLabels::unavailableText(int type, const QString &langCode)
{
    return PrinterTexts::connectionTypeUnavailable(langCode, POSPrinterConnectionType(type));
}

// Needs no language, because the result is the name of an icon and not a text for staff.
QString PrinterLabels::connectionTypeIcon(int type)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a connection type is added.
    switch (POSPrinterConnectionType(type)) {
    case POSPrinterConnectionType::bluetooth:
        return QStringLiteral("bluetooth");
    case POSPrinterConnectionType::usb:
        return QStringLiteral("usb");
    // Network leaves the switch to share the final return with integers that match no enum value.
    // Both get settings_ethernet, so the icon name is not empty whatever number arrives.
    case POSPrinterConnectionType::network:
        break;
    }
    return QStringLiteral("settings_ethernet");
}

// Looks up one fixed text, for example card.paper, which is "Paper", "Papel" or "纸宽" depending on
// the language. The caller gives the full dotted name, including the area.
QString PrinterLabels::t(const QString &name, const QString &langCode)
{
    // The lookup and the choice of language are shared with the other settings texts; what differs
    // is the table handed in. A name kept elsewhere, such as appearance.savedMessage, which the
    // settings dialog asks SettingsTexts for, has no entry in this one.
    return settingsTextFrom(table(), name, langCode);
}

} // namespace quorvale
