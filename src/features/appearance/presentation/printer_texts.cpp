/*
 * Turns printer profiles, connection types, purposes, discovery sources and raw failures into
 * wording for the settings screens. Nearly all wording passes through adhoc, which takes the
 * English, Spanish and Chinese versions side by side and lets the language code choose; two texts
 * come from the keyed catalogue through posT instead. A failure arrives as an exception or as
 * text, and both routes end in one search for known English phrases in the raw message. The
 * functions share no changing state, so they can be called in any order.
 */
#include "features/appearance/presentation/printer_texts.h"

#include "shared/i18n/pos_i18n.h"
#include "shared/printing/health/pos_printer_failure_text.h"

#include <QHash>
#include <QSet>

namespace quorvale::PrinterTexts {

namespace {

// The full-width colon joins a failure's prefix and its detail in every language.
const QString kColon = QStringLiteral("\uFF1A");

// The search is case-sensitive, so the caller passes lower-cased text and the words must be
// written in lower case: "Socket" in the list would match nothing. The words are read as Latin-1,
// which suits plain ASCII phrases only. It stops at the first hit, and an empty text matches none
// of them.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

// The literals hold accents and Chinese characters, so they are decoded as UTF-8; reading them as
// Latin-1 would garble them. The three arguments have the same type, so a swapped pair would
// compile and show the wrong language: keep the order English, Spanish, Chinese.
QString adhoc(const QString &langCode, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

// The checks run from the most specific cause to the most general and the first match wins.
// "bluetooth_permission: socket closed" gets the permission text, although "socket" would also
// match the network check further down. A recognised failure loses its raw wording; the others
// keep it after the prefix.
QString operationErrorMessage(const QString &langCode, const QString &failure,
                              const NetworkESCPOSPrinterProfile *profile)
{
    // Two copies are kept: this one has its original case for display, the lower-cased one below
    // serves only the matching.
    const QString detail = failure.trimmed();
    const QString words = detail.toLower();
    if (containsAny(words, {"bluetooth_permission", "bluetooth permission", "nearby devices"}))
        return posT(langCode, QStringLiteral("printer.bluetooth_permission_required"));
    // "nearby devices" already belongs to the check above, so a message that contains it never
    // gets here, even if it speaks of the local network too.
    if (containsAny(words, {"local_network_permission", "local network permission"}))
        return adhoc(langCode,
                     "Nearby devices or local network permission is required to find and connect "
                     "to printers. Allow it, then search again.",
                     "Se necesita permiso de dispositivos cercanos o red local para buscar y "
                     "conectar impresoras. Permítelo y vuelve a buscar.",
                     "需要“附近设备”或“本地网络”权限才能搜索和连接打印机。请允许权限后重新搜索。");
    // These phrases must stay in step with the messages they are meant to catch. If such a message
    // is reworded, it no longer matches and falls through to the general prefix with its raw
    // English detail.
    if (containsAny(words, {"printer settings could not be read back",
                            "rejected the local printer settings write"}))
        return adhoc(langCode,
                     "This device could not persist the printer settings. Check local storage and "
                     "try again.",
                     "El dispositivo no pudo guardar la configuración. Revisa el almacenamiento e "
                     "inténtalo de nuevo.",
                     "本机未能持久保存打印机设置，请检查设备存储空间后重试。");

    // Both remaining returns start with this prefix, so an unrecognised failure of a network
    // profile names its endpoint as well.
    QString prefix = adhoc(langCode, "Printer operation failed", "Error de impresora",
                           "打印机操作失败");
    // Without a profile, or with a USB or Bluetooth one, the prefix stays bare. A port of zero or
    // less is shown as 9100: host "kitchen-1" with port 0 gives "Printer operation failed
    // kitchen-1:9100".
    if (profile && profile->connectionType == POSPrinterConnectionType::network)
        prefix += QStringLiteral(" %1:%2")
                      .arg(profile->host.trimmed())
                      .arg(profile->port > 0 ? profile->port : 9100);
    // Any one of these phrases is enough, and the advice then takes the place of the detail.
    // "Connection refused" is found because the text was lower-cased first.
    if (containsAny(words, {"timed out", "timeout", "connection refused", "network is unreachable",
                            "no route to host", "socket"}))
        return prefix + kColon
            + adhoc(langCode,
                    "Check that the tablet and printer are on the same LAN, the printer IP and "
                    "port are correct, port 9100 is common; disable router AP isolation and "
                    "confirm the printer supports raw ESC/POS over network.",
                    "Comprueba que la tablet y la impresora estén en la misma LAN, que IP y "
                    "puerto sean correctos, normalmente 9100; desactiva aislamiento AP y confirma "
                    "ESC/POS por red.",
                    "请确认平板和打印机在同一局域网，打印机 IP 与端口正确，常见端口为 9100；"
                    "路由器不要开启 AP 隔离，打印机需支持 ESC/POS 网口直连。");
    return prefix + kColon + detail;
}

// Reduces the exception to its text and hands it to the overload above, so both forms of a failure
// get the same advice.
QString operationErrorMessage(const QString &langCode, std::exception_ptr failure,
                              const NetworkESCPOSPrinterProfile *profile)
{
    return operationErrorMessage(langCode, posPrinterFailureText(failure), profile);
}

// The trimming covers a half-filled profile: with an empty name and the id "A1" the joined text is
// " A1", shown as "A1", and with both empty the result is an empty string. The network form prints
// host and port as stored, without the 9100 fallback of the failure prefix.
QString profileEndpointText(const NetworkESCPOSPrinterProfile &profile)
{
    switch (profile.connectionType) {
    case POSPrinterConnectionType::usb:
        return (profile.usbDeviceName + QLatin1Char(' ') + profile.usbDeviceId).trimmed();
    case POSPrinterConnectionType::bluetooth:
        return (profile.bluetoothDeviceName + QLatin1Char(' ') + profile.bluetoothAddress)
            .trimmed();
    case POSPrinterConnectionType::network:
        return profile.host + QLatin1Char(':') + QString::number(profile.port);
    }
    // Reached only by a value outside the three cases above.
    return {};
}

// Tells apart three situations in order: ready to print, filled in but switched off, and
// everything else, which gets a hint on what to enter for its connection type.
QString profileStatusText(const QString &langCode, const NetworkESCPOSPrinterProfile &profile)
{
    if (profile.canPrint())
        return adhoc(langCode, "Saved and enabled: ", "Guardada y activa: ", "已保存并启用：")
            + profileEndpointText(profile);
    // A disabled profile without an endpoint fails this test and gets the entry hint below, since
    // turning the switch on would not give it an address.
    if (!profile.enabled && profile.hasEndpoint())
        return adhoc(langCode,
                     "Endpoint saved but disabled. Turn on the switch before test printing.",
                     "Dirección guardada pero desactivada. Activa el interruptor antes de probar.",
                     "已填写地址但未启用，打开左侧开关后才能测试打印。");
    switch (profile.connectionType) {
    case POSPrinterConnectionType::usb:
        return adhoc(langCode, "Select a USB printer detected on this computer.",
                     "Selecciona una impresora USB detectada en este ordenador.",
                     "请从当前电脑检测到的 USB 打印机中选择一台。");
    case POSPrinterConnectionType::bluetooth:
        return adhoc(langCode, "Select or enter the Bluetooth device address, then save.",
                     "Selecciona o introduce la dirección Bluetooth, luego guarda.",
                     "请选择或填写蓝牙设备地址后保存。");
    // Leaves the switch for the shared return at the end, which also answers for a value outside
    // the enumerators. The other connection type functions below treat network the same way.
    case POSPrinterConnectionType::network:
        break;
    }
    return adhoc(langCode, "Enter the printer fixed IP and port, then save.",
                 "Introduce la IP fija y el puerto, luego guarda.", "请填写打印机固定 IP 和端口后保存。");
}

QString defaultPrinterName(const QString &langCode, POSPrinterPurpose purpose)
{
    switch (purpose) {
    case POSPrinterPurpose::kitchen:
        return adhoc(langCode, "Kitchen printer", "Impresora de cocina", "厨房打印机");
    case POSPrinterPurpose::bar:
        return adhoc(langCode, "Bar printer", "Impresora de barra", "吧台打印机");
    // Every purpose other than kitchen and bar lands here, so a newly added one would be named a
    // receipt printer until it gets its own case.
    default:
        return adhoc(langCode, "Customer receipt printer", "Impresora de tickets", "顾客小票打印机");
    }
}

QString purposeLabel(const QString &langCode, POSPrinterPurpose purpose)
{
    switch (purpose) {
    case POSPrinterPurpose::kitchen:
        return adhoc(langCode, "Production station: kitchen", "Partida de producción: cocina",
                     "出品档口：厨房");
    case POSPrinterPurpose::bar:
        return adhoc(langCode, "Production station: bar", "Partida de producción: barra",
                     "出品档口：吧台");
    // As with the default name, a purpose without its own case is described as the receipt and
    // cashier target.
    default:
        return adhoc(langCode, "Customer receipts and cashier tickets", "Tickets de cliente y caja",
                     "顾客小票与收银票据");
    }
}

QString connectionTypeLabel(const QString &langCode, POSPrinterConnectionType type)
{
    switch (type) {
    case POSPrinterConnectionType::bluetooth:
        return adhoc(langCode, "Bluetooth printer", "Impresora Bluetooth", "蓝牙打印机");
    case POSPrinterConnectionType::usb:
        return adhoc(langCode, "USB printer", "Impresora USB", "USB 打印机");
    case POSPrinterConnectionType::network:
        break;
    }
    return adhoc(langCode, "Network printer", "Impresora de red", "网口打印机");
}

QString connectionTypeHelp(const QString &langCode, POSPrinterConnectionType type)
{
    switch (type) {
    case POSPrinterConnectionType::bluetooth:
        // This wording lives in the keyed catalogue, so it is changed there and not beside the
        // other help lines.
        return posT(langCode, QStringLiteral("printer.bluetooth_pair_first_title"));
    case POSPrinterConnectionType::usb:
        return adhoc(langCode, "Mac / Windows desktop entry", "Entrada Mac / Windows",
                     "Mac / Windows 桌面端入口");
    case POSPrinterConnectionType::network:
        break;
    }
    return adhoc(langCode, "Recommended for fixed kitchen/bar printers",
                 "Recomendada para cocina/barra fija", "默认推荐，适合固定厨房/吧台小票机");
}

// Only picks the explanation by type. It does not test the platform, so the caller has to know
// already that the type cannot be used here.
QString connectionTypeUnavailable(const QString &langCode, POSPrinterConnectionType type)
{
    switch (type) {
    case POSPrinterConnectionType::bluetooth:
        return adhoc(langCode,
                     "Bluetooth printing currently supports paired receipt printers on Android POS "
                     "only. iPad Bluetooth and Web are not supported yet.",
                     "Bluetooth solo admite impresoras emparejadas en Android. iPad Bluetooth y "
                     "Web aún no están disponibles.",
                     "蓝牙打印第一版只支持 Android 收银 App 的已配对蓝牙小票机。iPad 蓝牙和 Web 暂不支持。");
    case POSPrinterConnectionType::usb:
        return adhoc(langCode,
                     "USB printer entry is available only on Mac / Windows POS. Android, iPad and "
                     "Web do not expose direct USB printing yet.",
                     "USB solo está disponible en TPV Mac / Windows. Android, iPad y Web aún no "
                     "exponen USB directo.",
                     "USB 打印机入口只在 Mac / Windows 收银端可用。Android、iPad 和 Web 暂不显示 USB 直连能力。");
    case POSPrinterConnectionType::network:
        break;
    }
    return adhoc(langCode,
                 "Local network printing is unavailable here. Web POS is an emergency terminal; use "
                 "Android / Mac / Windows POS app for local printing.",
                 "La impresión local de red no está disponible aquí. Usa la app Android / Mac / "
                 "Windows para impresión local.",
                 "当前环境不支持本机网口打印。Web 版收银台只适合作为应急入口，请使用 Android / Mac / "
                 "Windows 收银 App 配置本机打印。");
}

// The narrow width reads the same in every language and needs no translation; any other width gets
// the 80mm text.
QString paperWidthLabel(const QString &langCode, POSPrinterPaperWidth width)
{
    if (width == POSPrinterPaperWidth::mm58)
        return QStringLiteral("58mm");
    return adhoc(langCode, "80mm recommended", "80mm recomendado", "80mm 推荐");
}

// Joins name, state and an optional default mark with middle dots. An available default printer
// called "Front" reads "Front · available · default" in English.
QString systemPrinterOptionLabel(const QString &langCode, const SystemPrinterEndpoint &printer)
{
    QString text = printer.name + QStringLiteral(" · ")
        + (printer.isAvailable ? adhoc(langCode, "available", "disponible", "可用")
                               : adhoc(langCode, "offline", "sin conexión", "离线"));
    if (printer.isDefault)
        text += adhoc(langCode, " · default", " · predeterminada", " · 默认");
    return text;
}

// The source is a comma-separated list of words. Collecting them in a set makes order, spaces,
// repeats and empty pieces irrelevant: "tcp_scan, saved_config," and "saved_config,tcp_scan" give
// the same label.
QString discoverySourceLabel(const QString &langCode, const QString &source)
{
    QSet<QString> words;
    for (const QString &piece : source.split(QLatin1Char(','))) {
        const QString word = piece.trimmed();
        if (!word.isEmpty())
            words.insert(word);
    }
    // More than one distinct word means something besides the saved address reported the printer.
    // "saved_config,saved_config" counts as one word and gets the plain saved label. This test
    // must come before the next one, which would otherwise take both cases.
    if (words.contains(QStringLiteral("saved_config")) && words.size() > 1)
        return adhoc(langCode, "Saved address, confirmed reachable by LAN scan",
                     "Dirección guardada, conexión confirmada por búsqueda LAN",
                     "已保存地址，局域网扫描确认可连接");
    if (words.contains(QStringLiteral("saved_config")))
        return adhoc(langCode, "Saved address is reachable",
                     "La dirección guardada está disponible", "已保存地址可连接");
    // The pair is tested before service discovery alone for the same reason: the single-word test
    // would also be true for it.
    if (words.contains(QStringLiteral("service_discovery"))
        && words.contains(QStringLiteral("tcp_scan")))
        return adhoc(langCode, "Service discovery + port 9100 reachable",
                     "Descubrimiento + puerto 9100 accesible", "服务发现 + 端口 9100 可连接");
    if (words.contains(QStringLiteral("service_discovery")))
        return adhoc(langCode, "Found by local service discovery",
                     "Detectada por descubrimiento local", "通过局域网服务发现");
    // The remainder: a port scan alone, but also an empty source or words not known here.
    return adhoc(langCode, "Port 9100 reachable", "Puerto 9100 accesible", "端口 9100 可连接");
}

// Kitchen alone has a text of its own; every other purpose, bar included, gets the general one.
QString cashierDefaultPrinterHelp(const QString &langCode, POSPrinterPurpose purpose)
{
    if (purpose == POSPrinterPurpose::kitchen)
        return adhoc(langCode,
                     "Kitchen station printers usually print kitchen tickets only. Customer "
                     "receipts and unmatched tickets should use the customer receipt/cashier "
                     "target.",
                     "La partida de cocina suele imprimir solo comandas. Los tickets de cliente y "
                     "no enrutados deben usar tickets/caja.",
                     "厨房档口通常只打印厨房出品单；顾客小票和无法匹配档口的票据建议绑定到顾客小票与收银票据。");
    return adhoc(langCode,
                 "Customer receipts, cashier tickets, and tickets that cannot be clearly routed to "
                 "kitchen or bar will print here.",
                 "Los tickets de cliente, caja y los que no se puedan enviar claramente a cocina o "
                 "barra se imprimirán aquí.",
                 "顾客小票、收银相关票据，以及无法明确匹配到厨房/吧台档口的票据，会打印到这台。");
}

} // namespace quorvale::PrinterTexts
