/*
 * Turns a stored printer profile into texts and values that can be edited, turns them back into a
 * profile, and derives what the card shows of them. Edits of the texts and setters that really
 * change a value all end in the one changed signal, on which bound views read the properties
 * again. Status, USB entries, index and key are not cached: they are worked out at each read from
 * the current texts and the last printer list handed in. The USB methods share one filtered list,
 * so they agree on which printers exist and in what order.
 */
#include "features/appearance/presentation/printer_profile_form.h"

#include "features/appearance/presentation/printer_texts.h"

namespace quorvale {

// The id and the connection type are fixed here for the life of the form; it has no setter for
// either.
PrinterProfileForm::PrinterProfileForm(const NetworkESCPOSPrinterProfile &profile, QObject *parent)
    : QObject(parent), m_id(profile.id), m_connectionType(profile.connectionType),
      m_paperWidth(profile.paperWidth), m_enabled(profile.enabled),
      m_defaultForUnmatched(profile.defaultForUnmatched)
{
    m_name.setText(profile.name);
    m_host.setText(profile.host);
    m_port.setText(QString::number(profile.port));
    m_bluetoothAddress.setText(profile.bluetoothAddress);
    m_bluetoothDeviceName.setText(profile.bluetoothDeviceName);
    m_usbDeviceId.setText(profile.usbDeviceId);
    m_usbDeviceName.setText(profile.usbDeviceName);
    // Mapped on loading, so toProfile() can write m_purpose back without a case for backup.
    m_purpose = profile.purpose == POSPrinterPurpose::backup ? POSPrinterPurpose::frontReceipt
                                                             : profile.purpose;
    // Connected only after the texts are filled, so loading a profile does not emit changed.
    // Signal is chained to signal: an edit of any of the seven texts counts as a change of the
    // form.
    for (PosTextController *text : {&m_name, &m_host, &m_port, &m_bluetoothAddress,
                                    &m_bluetoothDeviceName, &m_usbDeviceId, &m_usbDeviceName})
        connect(text, &PosTextController::textChanged, this, &PrinterProfileForm::changed);
}

PrinterProfileForm *PrinterProfileForm::fromProfile(const NetworkESCPOSPrinterProfile &profile,
                                                    QObject *parent)
{
    return new PrinterProfileForm(profile, parent);
}

NetworkESCPOSPrinterProfile PrinterProfileForm::toProfile() const
{
    NetworkESCPOSPrinterProfile profile;
    profile.id = m_id;
    profile.name = m_name.text().trimmed();
    profile.host = m_host.text().trimmed();
    bool isNumber = false;
    // Only the parse decides: "" and "91a" give 9100, while "0" or "70000" are integers and pass
    // through unchanged.
    const int port = m_port.text().trimmed().toInt(&isNumber);
    profile.port = isNumber ? port : 9100;
    profile.bluetoothAddress = m_bluetoothAddress.text().trimmed();
    profile.bluetoothDeviceName = m_bluetoothDeviceName.text().trimmed();
    profile.usbDeviceId = m_usbDeviceId.text().trimmed();
    profile.usbDeviceName = m_usbDeviceName.text().trimmed();
    profile.purpose = m_purpose;
    profile.enabled = m_enabled;
    profile.connectionType = m_connectionType;
    profile.defaultForUnmatched = m_defaultForUnmatched;
    profile.paperWidth = m_paperWidth;
    return profile;
}

void PrinterProfileForm::setPurpose(POSPrinterPurpose purpose)
{
    // An equal value emits nothing, so a view that writes back what it has just read starts no new
    // round of updates. The other setters follow the same rule.
    if (purpose == m_purpose)
        return;
    m_purpose = purpose;
    emit changed();
}

void PrinterProfileForm::setPaperWidth(POSPrinterPaperWidth width)
{
    if (width == m_paperWidth)
        return;
    m_paperWidth = width;
    emit changed();
}

void PrinterProfileForm::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void PrinterProfileForm::setDefaultForUnmatched(bool value)
{
    if (value == m_defaultForUnmatched)
        return;
    m_defaultForUnmatched = value;
    emit changed();
}

void PrinterProfileForm::setLangCode(const QString &langCode)
{
    if (langCode == m_langCode)
        return;
    m_langCode = langCode;
    emit changed();
}

void PrinterProfileForm::setSystemPrinters(const QList<SystemPrinterEndpoint> &printers,
                                           bool loading, const QString &error)
{
    // List, loading flag and error are compared and replaced as one, with a single signal at the
    // end, so no view sees a new list beside an old error.
    if (printers == m_systemPrinters && loading == m_systemPrintersLoading
        && error == m_systemPrinterError)
        return;
    m_systemPrinters = printers;
    m_systemPrintersLoading = loading;
    m_systemPrinterError = error;
    emit changed();
}

QString PrinterProfileForm::statusText() const
{
    return PrinterTexts::profileStatusText(m_langCode, toProfile());
}

QString PrinterProfileForm::defaultHelp() const
{
    return PrinterTexts::cashierDefaultPrinterHelp(m_langCode, m_purpose);
}

QList<SystemPrinterEndpoint> PrinterProfileForm::usbPrinters() const
{
    QList<SystemPrinterEndpoint> usb;
    for (const SystemPrinterEndpoint &printer : m_systemPrinters) {
        if (printer.isUsb())
            usb.append(printer);
    }
    return usb;
}

QVariantList PrinterProfileForm::usbOptions() const
{
    const QList<SystemPrinterEndpoint> usb = usbPrinters();
    const QString savedId = m_usbDeviceId.text().trimmed();
    QVariantList options;
    // Decides whether the saved printer needs an entry of its own. With "A" saved and B and C
    // listed, the result is A (not detected), B, C; with A and B listed it is just those two.
    const bool detected = std::any_of(usb.cbegin(), usb.cend(),
                                      [&](const auto &printer) { return printer.id == savedId; });
    if (!savedId.isEmpty() && !detected) {
        QString name = m_usbDeviceName.text().trimmed();
        if (name.isEmpty())
            name = PrinterTexts::adhoc(m_langCode, "Saved printer", "Impresora guardada",
                                       "已保存打印机");
        options << QVariantMap{{QStringLiteral("value"), savedId},
                               {QStringLiteral("text"),
                                name + PrinterTexts::adhoc(m_langCode, " (not detected)",
                                                           " (no detectada)", "（当前未检测到）")}};
    }
    for (const SystemPrinterEndpoint &printer : usb)
        options << QVariantMap{
            {QStringLiteral("value"), printer.id},
            {QStringLiteral("text"), PrinterTexts::systemPrinterOptionLabel(m_langCode, printer)}};
    return options;
}

// Searches the built options, not the printers, so that the extra entry is counted: with B and C
// listed, a saved "C" gives 1, but a saved "A" gives 0 and moves B to 1.
int PrinterProfileForm::usbIndex() const
{
    const QString savedId = m_usbDeviceId.text().trimmed();
    if (savedId.isEmpty())
        return -1;
    const QVariantList options = usbOptions();
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].toMap().value(QStringLiteral("value")).toString() == savedId)
            return int(i);
    }
    return -1;
}

QString PrinterProfileForm::usbDropdownKey() const
{
    QStringList ids;
    for (const SystemPrinterEndpoint &printer : usbPrinters())
        ids << printer.id;
    // The three-argument arg() replaces all places in one pass, so a "%2" inside an id is left
    // alone. Form "usb_1" with "A" saved and A and B listed ends in "usb_1:A:A|B". A printer that
    // changes only its name or availability leaves the key as it is.
    return QStringLiteral("system-usb-printer-dropdown-%1:%2:%3")
        .arg(m_id, m_usbDeviceId.text().trimmed(), ids.join(QLatin1Char('|')));
}

QString PrinterProfileForm::usbHelp() const
{
    // The error wins even when printers are listed, and usbHelpIsError() tests the same text, so
    // the message and its error look go together.
    if (!m_systemPrinterError.isEmpty())
        return m_systemPrinterError;
    if (!usbPrinters().isEmpty())
        return PrinterTexts::adhoc(
            m_langCode,
            "The list comes from this computer. Confirm physical availability with a test print.",
            "La lista procede del sistema. Confirma la disponibilidad con una impresión de prueba.",
            "列表来自当前电脑的系统打印队列；是否真实在线请以测试打印出纸为准。");
    return PrinterTexts::adhoc(
        m_langCode,
        "No USB printer detected. Install and connect it in system settings, then refresh.",
        "No se detectó ninguna impresora USB. Instálala y conéctala en el sistema, luego "
        "actualiza.",
        "未检测到 USB 打印机。请先在系统设置中安装并连接打印机，然后刷新。");
}

// An id that is not in the list leaves the name alone. Choosing the "not detected" entry thus
// keeps the saved name, from which usbOptions() builds that entry's label.
void PrinterProfileForm::chooseUsbPrinter(const QString &id)
{
    m_usbDeviceId.setText(id);
    for (const SystemPrinterEndpoint &printer : usbPrinters()) {
        if (printer.id == id) {
            m_usbDeviceName.setText(printer.name);
            break;
        }
    }
}

} // namespace quorvale
