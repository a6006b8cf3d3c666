/*
 * Keeps the card's list of forms in step with what the user adds, picks and removes, and decides
 * which form is the default. A pick runs as a coroutine: it opens a dialog on a copy of the forms'
 * texts, waits for the result and hands it to a bind method. That method changes the form that
 * already has this endpoint, or appends a new one if there is none. Adding, binding and removing
 * do nothing while locked() holds, and binding tests this again because the state can change while
 * a dialog is open. formsChanged tells of a changed list; a changed value is told by the form
 * itself.
 */
#include "features/appearance/presentation/printer_settings_card_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/printer_pick_dialogs.h"
#include "features/appearance/presentation/printer_texts.h"
#include "shared/printing/discovery/printer_discovery_providers.h"

#include <algorithm>

// The printer forms of the card: adding, binding, changing and removing printers.

namespace quorvale {

// Every form must pass through here before it joins the list. It arrives without a parent, so
// setParent() ties its life to the card, and it starts with English and no system printers until
// the card's current facts are handed over.
PrinterProfileForm *PrinterSettingsCardState::adopt(PrinterProfileForm *form)
{
    form->setParent(this);
    form->setLangCode(m_langCode);
    form->setSystemPrinters(m_systemPrinters, m_systemPrintersLoading, m_systemPrinterError);
    return form;
}

void PrinterSettingsCardState::appendForm(const NetworkESCPOSPrinterProfile &profile)
{
    m_forms.append(adopt(PrinterProfileForm::fromProfile(profile)));
    emit formsChanged();
}

void PrinterSettingsCardState::replaceProfiles(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    // The copy keeps the old pointers while m_forms is refilled, so a handler of formsChanged
    // finds the complete new list and no old form in it. An empty list of profiles leaves the card
    // without forms; no default form is put in here.
    const QList<PrinterProfileForm *> old = m_forms;
    m_forms.clear();
    for (const NetworkESCPOSPrinterProfile &profile : profiles)
        m_forms.append(adopt(PrinterProfileForm::fromProfile(profile)));
    emit formsChanged();
    // Views may still hold the old forms until they rebuild.
    for (PrinterProfileForm *form : old)
        form->deleteLater();
}

QList<NetworkESCPOSPrinterProfile> PrinterSettingsCardState::profilesForSave() const
{
    QList<NetworkESCPOSPrinterProfile> profiles;
    for (const PrinterProfileForm *form : m_forms)
        profiles.append(form->toProfile());
    return PrinterFormRules::profilesForSave(profiles);
}

// With forms A, B and C, setting B to true leaves B as the only default. Setting B to false clears
// all three, and the step after the loop then makes A, the first, the default. The forms signal
// one by one, so a listener may see an unfinished state during the loop.
void PrinterSettingsCardState::setDefault(PrinterProfileForm *form, bool value)
{
    if (locked())
        return;
    if (!form || !m_forms.contains(form))
        return;
    for (PrinterProfileForm *other : std::as_const(m_forms))
        other->setDefaultForUnmatched(other == form ? value : false);
    // The default can only move, never vanish from the list.
    if (!m_forms.isEmpty() && std::none_of(m_forms.cbegin(), m_forms.cend(), [](auto *f) {
            return f->defaultForUnmatched();
        }))
        m_forms.first()->setDefaultForUnmatched(true);
}

void PrinterSettingsCardState::handleProfileChanged(PrinterProfileForm *form)
{
    if (!form || !m_forms.contains(form))
        return;
    // A form that gains an endpoint is switched on without being asked. One that lacks an endpoint
    // is left as it is, not switched off.
    if (form->toProfile().hasEndpoint()) {
        form->setEnabled(true);
        // Leaves out the form itself and counts only a default that can print, so a default
        // printer that is not set up does not keep this one from becoming default.
        const bool otherUsableDefault =
            std::any_of(m_forms.cbegin(), m_forms.cend(), [form](PrinterProfileForm *other) {
                return other != form && other->defaultForUnmatched() && other->canPrint();
            });
        if (form->purpose() != POSPrinterPurpose::kitchen && !otherUsableDefault)
            form->setDefaultForUnmatched(true);
    }
    // Runs with or without an endpoint: a status shown before the edit no longer speaks of what is
    // now in the form.
    setStatus({});
}

void PrinterSettingsCardState::removePrinter(PrinterProfileForm *form)
{
    if (locked())
        return;
    // removeOne() both checks that the form belongs to the card and takes it off the list, so a
    // null or foreign pointer, or a second call for the same form, changes nothing.
    if (!form || !m_forms.removeOne(form))
        return;
    // The object lives on until control is back in the event loop, which lets views bound to it
    // let go after formsChanged.
    form->deleteLater();
    // The list is refilled before the signal, so removing the last printer shows a fresh local
    // receipt form and not an empty card.
    if (m_forms.isEmpty())
        m_forms.append(
            adopt(PrinterProfileForm::fromProfile(
                PrinterFormRules::defaultLocalReceiptProfile(m_langCode))));
    emit formsChanged();
}

void PrinterSettingsCardState::addNetworkPrinter()
{
    if (locked())
        return;
    NetworkESCPOSPrinterProfile profile;
    profile.id = posNewPrinterProfileId(QStringLiteral("custom_"));
    profile.name = PrinterTexts::defaultPrinterName(m_langCode, POSPrinterPurpose::frontReceipt);
    profile.purpose = POSPrinterPurpose::frontReceipt;
    // The form starts switched off because it has no host yet; handleProfileChanged() switches it
    // on once it has an endpoint.
    profile.enabled = false;
    profile.connectionType = POSPrinterConnectionType::network;
    profile.defaultForUnmatched = false;
    profile.paperWidth = POSPrinterPaperWidth::mm80;
    appendForm(profile);
}

void PrinterSettingsCardState::addUsbPrinter()
{
    if (locked())
        return;
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope ? m_scope->read(printerDiscoveryServiceProvider) : nullptr;
    // A missing scope or service counts as "not supported", so the user gets the same explanation
    // in each case.
    if (!discovery || !discovery->isConnectionTypeSupported(POSPrinterConnectionType::usb)) {
        // A handler that is set replaces the dialog. Otherwise the dialog is started and not
        // waited for, as this method is no coroutine.
        if (onTypeUnavailable)
            onTypeUnavailable(POSPrinterConnectionType::usb);
        else
            posSpawn(showPrinterTypeUnavailable(POSPrinterConnectionType::usb));
        return;
    }
    QList<SystemPrinterEndpoint> available;
    for (const SystemPrinterEndpoint &printer : std::as_const(m_systemPrinters)) {
        if (printer.isUsb() && printer.isAvailable)
            available.append(printer);
    }
    NetworkESCPOSPrinterProfile profile;
    profile.id = posNewPrinterProfileId(QStringLiteral("usb_"));
    profile.name = PrinterTexts::adhoc(m_langCode, "USB receipt printer", "Impresora USB",
                                       "USB 小票打印机");
    profile.purpose = POSPrinterPurpose::frontReceipt;
    profile.enabled = false;
    profile.connectionType = POSPrinterConnectionType::usb;
    // A single available printer is filled in without asking. With three USB printers listed and
    // one of them available, that one is taken; with none or two available the id stays empty, and
    // the user chooses in the drop-down.
    if (available.size() == 1) {
        profile.usbDeviceId = available.first().id;
        profile.usbDeviceName = available.first().name;
    } else {
        profile.usbDeviceName = PrinterTexts::adhoc(m_langCode, "USB printer", "Impresora USB",
                                                    "USB 打印机");
    }
    profile.defaultForUnmatched = false;
    profile.paperWidth = POSPrinterPaperWidth::mm80;
    appendForm(profile);
}

// Leaves the card with no default at all. Call it only when another form takes the default right
// afterwards, as both bind methods do.
void PrinterSettingsCardState::clearDefaults()
{
    for (PrinterProfileForm *form : std::as_const(m_forms))
        form->setDefaultForUnmatched(false);
}

void PrinterSettingsCardState::bindBluetoothPrinter(const BluetoothPrinterBinding &binding)
{
    if (locked())
        return;
    // Both sides are trimmed and put in upper case for the comparison only, so " ab:cd " finds a
    // form with "AB:CD". A new profile below stores the address as the device gave it.
    const QString address = binding.device.address.trimmed().toUpper();
    PrinterProfileForm *found = nullptr;
    for (PrinterProfileForm *form : std::as_const(m_forms)) {
        if (form->connectionType() == POSPrinterConnectionType::bluetooth
            && form->bluetoothAddressText().text().trimmed().toUpper() == address) {
            found = form;
            break;
        }
    }
    // A Bluetooth pick takes the default from no printer that can print, whatever its type.
    const bool usableDefault =
        std::any_of(m_forms.cbegin(), m_forms.cend(), [](PrinterProfileForm *form) {
            return form->defaultForUnmatched() && form->enabled() && form->canPrint();
        });
    // Decided before any form is changed, because switching on the found form below could turn it
    // into a usable default itself. If the only default is a USB printer that is switched off, a
    // receipt pick gives true and takes the flag from it; a kitchen pick gives false and leaves it
    // there.
    const bool takesDefault = binding.purpose != POSPrinterPurpose::kitchen && !usableDefault;
    if (takesDefault)
        clearDefaults();
    // The form's own name and address stay as the user has them. No formsChanged is needed, as the
    // list keeps its members and the setters signal for themselves.
    if (found) {
        found->setPurpose(binding.purpose);
        found->setPaperWidth(binding.paperWidth);
        found->setEnabled(true);
        found->bluetoothDeviceName()->setText(binding.device.name);
        if (takesDefault)
            found->setDefaultForUnmatched(true);
        return;
    }
    NetworkESCPOSPrinterProfile profile;
    profile.id = posNewPrinterProfileId(QStringLiteral("bluetooth_"));
    profile.name = binding.device.name.trimmed();
    // A device may report a blank name; the form then gets the usual name for its purpose.
    if (profile.name.isEmpty())
        profile.name = PrinterTexts::defaultPrinterName(m_langCode, binding.purpose);
    profile.purpose = binding.purpose;
    profile.enabled = true;
    profile.connectionType = POSPrinterConnectionType::bluetooth;
    profile.bluetoothAddress = binding.device.address;
    profile.bluetoothDeviceName = binding.device.name;
    profile.defaultForUnmatched = takesDefault;
    profile.paperWidth = binding.paperWidth;
    appendForm(profile);
}

void PrinterSettingsCardState::bindDiscoveredPrinter(const PrinterDiscoveryBinding &binding)
{
    if (locked())
        return;
    PrinterProfileForm *found = nullptr;
    for (PrinterProfileForm *form : std::as_const(m_forms)) {
        bool isNumber = false;
        // The flag is needed because toInt() gives 0 for text that is no number. A blank port
        // therefore matches no printer here, not even one on 9100, although toProfile() would save
        // it as 9100.
        const int port = form->portText().text().trimmed().toInt(&isNumber);
        if (form->connectionType() == POSPrinterConnectionType::network
            && form->hostText().text().trimmed() == binding.printer.host && isNumber
            && port == binding.printer.port) {
            found = form;
            break;
        }
    }
    // A LAN pick looks only at a host: a USB or Bluetooth default gives way to it.
    const bool usableDefault =
        std::any_of(m_forms.cbegin(), m_forms.cend(), [](PrinterProfileForm *form) {
            return form->defaultForUnmatched() && form->enabled()
                && !form->hostText().text().trimmed().isEmpty();
        });
    const bool takesDefault = binding.purpose != POSPrinterPurpose::kitchen && !usableDefault;
    if (takesDefault)
        clearDefaults();
    if (found) {
        found->setPurpose(binding.purpose);
        found->setPaperWidth(binding.paperWidth);
        found->setEnabled(true);
        // A name the user typed survives the binding; only a blank one is filled in.
        if (found->nameText().text().trimmed().isEmpty())
            found->name()->setText(PrinterTexts::defaultPrinterName(m_langCode, binding.purpose));
        if (takesDefault)
            found->setDefaultForUnmatched(true);
        return;
    }
    NetworkESCPOSPrinterProfile profile;
    profile.id = posNewPrinterProfileId(QStringLiteral("discovered_"));
    profile.name = PrinterTexts::defaultPrinterName(m_langCode, binding.purpose);
    profile.purpose = binding.purpose;
    profile.enabled = true;
    profile.host = binding.printer.host;
    profile.port = binding.printer.port;
    profile.connectionType = POSPrinterConnectionType::network;
    // If true, the flag has already been cleared on the other forms, so the new form comes in as
    // the only default.
    profile.defaultForUnmatched = takesDefault;
    profile.paperWidth = binding.paperWidth;
    appendForm(profile);
}

QVariantList PrinterSettingsCardState::addPrinterEntries() const
{
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope ? m_scope->read(printerDiscoveryServiceProvider) : nullptr;
    QVariantList entries;
    for (POSPrinterConnectionType type : {POSPrinterConnectionType::network,
                                          POSPrinterConnectionType::bluetooth,
                                          POSPrinterConnectionType::usb}) {
        // A type that is not supported stays in the list, disabled and with the reason as its
        // line. Without a scope or a service all three types are shown this way.
        const bool supported = discovery && discovery->isConnectionTypeSupported(type);
        entries << QVariantMap{
            {QStringLiteral("type"), int(type)},
            {QStringLiteral("name"), posPrinterConnectionTypeValue(type)},
            {QStringLiteral("icon"), PrinterLabels::connectionTypeIcon(int(type))},
            {QStringLiteral("label"), PrinterTexts::connectionTypeLabel(m_langCode, type)},
            {QStringLiteral("line"), supported
                                         ? PrinterTexts::connectionTypeHelp(m_langCode, type)
                                         : PrinterTexts::connectionTypeUnavailable(m_langCode, type)},
            {QStringLiteral("enabled"), supported}};
    }
    return entries;
}

void PrinterSettingsCardState::chooseAddPrinterType(int type)
{
    if (locked())
        return;
    // The number is the "type" of an entry from addPrinterEntries(). USB and network add a form at
    // once, while Bluetooth has to wait for a pick and so is started as a task; a number that
    // matches no case does nothing.
    switch (POSPrinterConnectionType(type)) {
    case POSPrinterConnectionType::usb:
        addUsbPrinter();
        return;
    case POSPrinterConnectionType::bluetooth:
        posSpawn(showBluetoothPrinters());
        return;
    case POSPrinterConnectionType::network:
        addNetworkPrinter();
        return;
    }
}

QCoro::Task<> PrinterSettingsCardState::showDiscoverPrinters()
{
    if (!m_scope || locked())
        co_return;
    // The card can be destroyed while the dialog is open. The guard becomes null then, so it must
    // be tested after the wait before any member is touched.
    QPointer<PrinterSettingsCardState> self(this);
    auto dialog = std::make_unique<PrinterDiscoveryDialogState>(
        m_scope->read(printerDiscoveryServiceProvider), PrinterPickForm::of(m_forms), m_langCode);
    auto opening = openPrinterPicker(std::move(dialog), QStringLiteral("PrinterDiscoveryDialog.qml"));
    const std::optional<QVariant> result = co_await std::move(opening);
    // The guard comes first, then the result, which is empty when the dialog ends without one. In
    // both cases the forms stay as they were.
    if (!self || !result)
        co_return;
    if (const auto binding = PrinterDiscoveryDialogState::bindingOf(*result))
        bindDiscoveredPrinter(*binding);
}

void PrinterSettingsCardState::requestDiscovery()
{
    posSpawn(showDiscoverPrinters());
}

QCoro::Task<> PrinterSettingsCardState::showBluetoothPrinters()
{
    if (!m_scope || locked())
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope->read(printerDiscoveryServiceProvider);
    if (!discovery || !discovery->isConnectionTypeSupported(POSPrinterConnectionType::bluetooth)) {
        // Waited for, so the task ends only after the explanation is closed. Nothing of the card
        // is used afterwards, so the guard is not needed on this path.
        auto explaining = showPrinterTypeUnavailable(POSPrinterConnectionType::bluetooth);
        co_await std::move(explaining);
        co_return;
    }
    // The dialog gets copies of the texts, not the forms, so forms that are removed or replaced
    // meanwhile leave it no dangling pointers.
    auto dialog = std::make_unique<BluetoothPrinterDialogState>(
        discovery, PrinterPickForm::of(m_forms), m_langCode);
    auto opening = openPrinterPicker(std::move(dialog), QStringLiteral("BluetoothPrinterDialog.qml"));
    const std::optional<QVariant> result = co_await std::move(opening);
    if (!self || !result)
        co_return;
    if (const auto binding = BluetoothPrinterDialogState::bindingOf(*result))
        bindBluetoothPrinter(*binding);
}

// The session and the file name come by value, so they live in the coroutine's own frame and not
// with the caller. Members are read only before the wait, so it can end after the card is gone.
QCoro::Task<std::optional<QVariant>> PrinterSettingsCardState::openPrinterPicker(
    std::unique_ptr<PosDialogSession> dialog, QString qmlFile)
{
    auto opening = PosDialogHost::open(
        m_context,
        PosDialogHost::dialogUrl(QStringLiteral("features/appearance/presentation/") + qmlFile),
        std::move(dialog));
    co_return co_await std::move(opening);
}

// A plain session is enough because the dialog only explains: its result is dropped, and the type
// reaches the QML as an initial value.
QCoro::Task<> PrinterSettingsCardState::showPrinterTypeUnavailable(POSPrinterConnectionType type)
{
    auto opening = PosDialogHost::open(
        m_context,
        PosDialogHost::dialogUrl(
            QStringLiteral("features/appearance/presentation/PrinterTypeUnavailableDialog.qml")),
        std::make_unique<PosDialogSession>(),
        {{QStringLiteral("connectionType"), int(type)}});
    co_await std::move(opening);
}

} // namespace quorvale
