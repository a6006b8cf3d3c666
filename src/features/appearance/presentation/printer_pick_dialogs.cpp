/*
 * Drives the two dialogs in which staff pick a printer, one for network printers and one for
 * paired Bluetooth devices. Both work on a snapshot of the printer forms, start their lookup once
 * the event loop runs, and publish results, busy state and error text through one changed signal.
 * Picking a row closes the dialog with a map of plain values, which the matching bindingOf turns
 * back into a typed binding for the caller. Lookups are coroutines that may outlast the dialog, so
 * they check that it still exists and is open before touching it.
 */
#include "features/appearance/presentation/printer_pick_dialogs.h"

#include "core/pos_async.h"
#include "features/appearance/presentation/printer_texts.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/printing/discovery/network_escpos_printer_discovery.h"
#include "shared/printing/health/pos_printer_failure_text.h"

#include <QTimer>

namespace quorvale {

namespace {

// Surrounding spaces are accepted, but the rest must be a whole number: " 9100 " gives 9100, while
// an empty text or "9100x" gives nullopt.
std::optional<int> portNumber(const QString &text)
{
    bool isNumber = false;
    const int port = text.trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(port) : std::nullopt;
}

} // namespace

// Copies the texts as they stand, saved or not, so the dialog keeps no pointers to the forms and
// later edits do not reach it. The values are positional and must follow the field order of
// PrinterPickForm.
QList<PrinterPickForm> PrinterPickForm::of(const QList<PrinterProfileForm *> &forms)
{
    QList<PrinterPickForm> read;
    for (PrinterProfileForm *form : forms)
        read.append({form->connectionType(), form->hostText().text(), form->portText().text(),
                     form->bluetoothAddressText().text()});
    return read;
}

PrinterPickDialogState::PrinterPickDialogState(std::shared_ptr<PrinterDiscoveryService> discovery,
                                               QList<PrinterPickForm> forms,
                                               QString langCode, POSPrinterPurpose purpose,
                                               QObject *parent)
    : PosDialogSession(parent), m_discovery(std::move(discovery)), m_forms(std::move(forms)),
      m_langCode(std::move(langCode)), m_purpose(purpose)
{
}

void PrinterPickDialogState::setPurposeValue(int purpose)
{
    // Setting the value it already has emits nothing, which keeps a two-way QML binding from
    // looping.
    if (POSPrinterPurpose(purpose) == m_purpose)
        return;
    m_purpose = POSPrinterPurpose(purpose);
    emit changed();
}

void PrinterPickDialogState::setPaperWidthValue(int width)
{
    if (POSPrinterPaperWidth(width) == m_paperWidth)
        return;
    m_paperWidth = POSPrinterPaperWidth(width);
    emit changed();
}

// Both values are stored before the single signal, so a listener does not see a new busy flag
// beside an old error.
void PrinterPickDialogState::setBusy(bool busy, const QString &errorText)
{
    m_busy = busy;
    m_errorText = errorText;
    emit changed();
}

PrinterDiscoveryDialogState::PrinterDiscoveryDialogState(
    std::shared_ptr<PrinterDiscoveryService> discovery, QList<PrinterPickForm> forms,
    QString langCode, QObject *parent)
    : PrinterPickDialogState(std::move(discovery), std::move(forms), std::move(langCode),
                             POSPrinterPurpose::bar, parent)
{
    // After the first frame, which shows the search running.
    QTimer::singleShot(0, this, [this] { posSpawn(search()); });
}

// Passes the network printers already entered to the search as hints. A port text that is not a
// number counts as 9100 here, so a form with only a host is still included.
QList<PrinterDiscoveryTarget> PrinterDiscoveryDialogState::targets() const
{
    QList<PrinterDiscoveryTarget> targets;
    for (const PrinterPickForm &form : m_forms) {
        if (form.connectionType == POSPrinterConnectionType::network)
            targets.append({form.host.trimmed(), portNumber(form.portText).value_or(9100)});
    }
    return targets;
}

// Host and port must both match. A port text that is not a number matches no printer, because
// nullopt differs from every number.
bool PrinterDiscoveryDialogState::isBound(const DiscoveredESCPOSPrinter &printer) const
{
    return std::any_of(m_forms.cbegin(), m_forms.cend(), [&](const auto &form) {
        return form.connectionType == POSPrinterConnectionType::network
            && form.host.trimmed() == printer.host
            && portNumber(form.portText) == std::optional<int>(printer.port);
    });
}

QCoro::Task<> PrinterDiscoveryDialogState::search()
{
    QPointer<PrinterDiscoveryDialogState> self(this);
    // Read before the wait: the failure text is made when `this` may be gone.
    const QString langCode = m_langCode;
    // Set before the first wait, so a press on "Search again" during the search is dropped by
    // searchAgain().
    setBusy(true);
    std::optional<QList<DiscoveredESCPOSPrinter>> found;
    QString failure;
    try {
        // This local lives in the coroutine's frame and so lasts through the wait even if the
        // dialog does not. targets() is evaluated before the wait, while the dialog certainly
        // exists.
        NetworkESCPOSPrinterDiscovery discovery(m_discovery);
        auto searching = discovery.discover(targets());
        found = co_await std::move(searching);
    } catch (...) {
        // current_exception() is valid only inside the handler, so the text is made here and shown
        // later.
        failure = PrinterTexts::operationErrorMessage(langCode, std::current_exception());
    }
    // A search that ends after the dialog closed changes nothing.
    if (!self || !isOpen())
        co_return;
    // The list is replaced before setBusy emits changed, so QML rereads the new rows. After a
    // failure the list is empty and earlier results are gone.
    m_results = found.value_or(QList<DiscoveredESCPOSPrinter>{});
    setBusy(false, failure);
}

void PrinterDiscoveryDialogState::searchAgain()
{
    if (m_busy)
        return;
    posSpawn(search());
}

// Rows keep the order of m_results, because bind() receives the row number as an index into that
// list.
QVariantList PrinterDiscoveryDialogState::rows() const
{
    QVariantList rows;
    for (const DiscoveredESCPOSPrinter &printer : m_results)
        rows << QVariantMap{
            {QStringLiteral("title"), printer.endpoint()},
            {QStringLiteral("subtitle"), PrinterTexts::discoverySourceLabel(m_langCode, printer.source)},
            {QStringLiteral("bound"), isBound(printer)}};
    return rows;
}

void PrinterDiscoveryDialogState::bind(int index)
{
    // Guards against a row number that no longer fits, for instance after a new search returned
    // fewer printers.
    if (index < 0 || index >= m_results.size())
        return;
    const DiscoveredESCPOSPrinter &printer = m_results.at(index);
    // The key names must match those read in bindingOf, and the enums travel as integers.
    finish(QVariantMap{{QStringLiteral("host"), printer.host},
                       {QStringLiteral("port"), printer.port},
                       {QStringLiteral("source"), printer.source},
                       {QStringLiteral("purpose"), int(m_purpose)},
                       {QStringLiteral("paperWidth"), int(m_paperWidth)}});
}

// An empty map means the dialog ended without a pick and gives nullopt. Otherwise the fields are
// read as bind() wrote them; a missing key would become an empty text or 0 without an error.
std::optional<PrinterDiscoveryBinding> PrinterDiscoveryDialogState::bindingOf(const QVariant &result)
{
    const QVariantMap map = result.toMap();
    if (map.isEmpty())
        return std::nullopt;
    PrinterDiscoveryBinding binding;
    binding.printer.host = map.value(QStringLiteral("host")).toString();
    binding.printer.port = map.value(QStringLiteral("port")).toInt();
    binding.printer.source = map.value(QStringLiteral("source")).toString();
    binding.purpose = POSPrinterPurpose(map.value(QStringLiteral("purpose")).toInt());
    binding.paperWidth = POSPrinterPaperWidth(map.value(QStringLiteral("paperWidth")).toInt());
    return binding;
}

BluetoothPrinterDialogState::BluetoothPrinterDialogState(
    std::shared_ptr<PrinterDiscoveryService> discovery, QList<PrinterPickForm> forms,
    QString langCode, QObject *parent)
    : PrinterPickDialogState(std::move(discovery), std::move(forms), std::move(langCode),
                             POSPrinterPurpose::frontReceipt, parent)
{
    // With this as context, the load is not started if the dialog is destroyed before the event
    // loop runs.
    QTimer::singleShot(0, this, [this] { posSpawn(load()); });
}

QString BluetoothPrinterDialogState::bannerTitle() const
{
    return posT(m_langCode, QStringLiteral("printer.bluetooth_pair_first_title"));
}

QString BluetoothPrinterDialogState::bannerText() const
{
    return posT(m_langCode, QStringLiteral("printer.bluetooth_pair_first_body"));
}

QCoro::Task<> BluetoothPrinterDialogState::load()
{
    QPointer<BluetoothPrinterDialogState> self(this);
    setBusy(true);
    std::optional<QList<PairedBluetoothPrinterEndpoint>> paired;
    QString failure;
    try {
        // The local copy shares ownership of the service, so it stays alive during the wait even
        // when the dialog and its m_discovery are gone.
        const std::shared_ptr<PrinterDiscoveryService> discovery = m_discovery;
        auto reading = discovery->pairedBluetoothPrinters();
        paired = co_await std::move(reading);
    } catch (...) {
        // Shown as the failure's own text.
        failure = posPrinterFailureText(std::current_exception());
    }
    // The order matters: isOpen() may be called only once self is known to be alive.
    if (!self || !isOpen())
        co_return;
    m_devices = paired.value_or(QList<PairedBluetoothPrinterEndpoint>{});
    setBusy(false, failure);
}

void BluetoothPrinterDialogState::reload()
{
    if (m_busy)
        return;
    posSpawn(load());
}

// Both addresses are trimmed and upper-cased, so "aa:bb" in a form matches "AA:BB" from the device
// list.
bool BluetoothPrinterDialogState::isBound(const PairedBluetoothPrinterEndpoint &device) const
{
    const QString address = device.address.trimmed().toUpper();
    return std::any_of(m_forms.cbegin(), m_forms.cend(), [&](const auto &form) {
        return form.connectionType == POSPrinterConnectionType::bluetooth
            && form.bluetoothAddress.trimmed().toUpper() == address;
    });
}

QVariantList BluetoothPrinterDialogState::rows() const
{
    QVariantList rows;
    for (const PairedBluetoothPrinterEndpoint &device : m_devices) {
        QString title = device.name.trimmed();
        // The generic title is for display alone; bind() returns the device's own name, even when
        // it is blank.
        if (title.isEmpty())
            title = PrinterTexts::adhoc(m_langCode, "Bluetooth printer", "Impresora Bluetooth",
                                        "蓝牙打印机");
        rows << QVariantMap{{QStringLiteral("title"), title},
                            {QStringLiteral("subtitle"), device.address},
                            {QStringLiteral("bound"), isBound(device)}};
    }
    return rows;
}

void BluetoothPrinterDialogState::bind(int index)
{
    if (index < 0 || index >= m_devices.size())
        return;
    const PairedBluetoothPrinterEndpoint &device = m_devices.at(index);
    // Returns name and address where the network dialog returns host, port and source, so a result
    // must go to the bindingOf of the same class.
    finish(QVariantMap{{QStringLiteral("name"), device.name},
                       {QStringLiteral("address"), device.address},
                       {QStringLiteral("purpose"), int(m_purpose)},
                       {QStringLiteral("paperWidth"), int(m_paperWidth)}});
}

// As in the network dialog, an empty map means that no device was picked.
std::optional<BluetoothPrinterBinding> BluetoothPrinterDialogState::bindingOf(const QVariant &result)
{
    const QVariantMap map = result.toMap();
    if (map.isEmpty())
        return std::nullopt;
    BluetoothPrinterBinding binding;
    binding.device.name = map.value(QStringLiteral("name")).toString();
    binding.device.address = map.value(QStringLiteral("address")).toString();
    binding.purpose = POSPrinterPurpose(map.value(QStringLiteral("purpose")).toInt());
    binding.paperWidth = POSPrinterPaperWidth(map.value(QStringLiteral("paperWidth")).toInt());
    return binding;
}

} // namespace quorvale
