#include "features/appearance/presentation/printer_settings_card_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/printer_texts.h"
#include "shared/printing/discovery/printer_discovery_providers.h"

#include <QTimer>

#include <algorithm>

namespace quorvale {

namespace PrinterFormRules {

NetworkESCPOSPrinterProfile defaultLocalReceiptProfile(const QString &langCode)
{
    NetworkESCPOSPrinterProfile profile;
    profile.id = QStringLiteral("front");
    profile.name = PrinterTexts::defaultPrinterName(langCode, POSPrinterPurpose::frontReceipt);
    profile.purpose = POSPrinterPurpose::frontReceipt;
    profile.enabled = false;
    profile.port = 9100;
    profile.connectionType = POSPrinterConnectionType::network;
    profile.defaultForUnmatched = true;
    profile.paperWidth = POSPrinterPaperWidth::mm80;
    return profile;
}

bool isEmptyPrinterSetup(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    return std::all_of(profiles.cbegin(), profiles.cend(), [](const auto &profile) {
        return !profile.enabled && !profile.hasEndpoint();
    });
}

QList<NetworkESCPOSPrinterProfile> initialProfilesForSettings(
    const NetworkESCPOSPrinterSettings &settings, const QString &langCode)
{
    if (isEmptyPrinterSetup(settings.profiles))
        return {defaultLocalReceiptProfile(langCode)};
    QList<NetworkESCPOSPrinterProfile> sorted = settings.profiles;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        if (a.hasEndpoint() != b.hasEndpoint())
            return a.hasEndpoint();
        if (a.defaultForUnmatched != b.defaultForUnmatched)
            return a.defaultForUnmatched;
        return a.name < b.name;
    });
    return sorted;
}

NetworkESCPOSPrinterProfile profileForSave(NetworkESCPOSPrinterProfile profile)
{
    if (profile.hasEndpoint())
        profile.enabled = true;
    return profile;
}

QList<NetworkESCPOSPrinterProfile> profilesForSave(
    const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    QList<NetworkESCPOSPrinterProfile> kept;
    for (const NetworkESCPOSPrinterProfile &profile : profiles) {
        if (profile.hasEndpoint() || profile.enabled)
            kept.append(profileForSave(profile));
    }
    if (kept.isEmpty())
        kept = profiles;
    const auto notKitchen = [](const NetworkESCPOSPrinterProfile &profile) {
        return profile.purpose != POSPrinterPurpose::kitchen;
    };
    if (std::any_of(kept.cbegin(), kept.cend(), [&](const auto &profile) {
            return profile.canPrint() && profile.defaultForUnmatched && notKitchen(profile);
        }))
        return kept;
    auto chosen = std::find_if(kept.cbegin(), kept.cend(), [&](const auto &profile) {
        return profile.canPrint() && notKitchen(profile);
    });
    if (chosen == kept.cend())
        chosen = std::find_if(kept.cbegin(), kept.cend(),
                              [](const auto &profile) { return profile.canPrint(); });
    if (chosen == kept.cend())
        return kept;
    const qsizetype chosenIndex = chosen - kept.cbegin();
    for (qsizetype i = 0; i < kept.size(); ++i)
        kept[i].defaultForUnmatched = i == chosenIndex;
    return kept;
}

} // namespace PrinterFormRules

PrinterSettingsCardState::PrinterSettingsCardState(QObject *parent) : QObject(parent) {}

PrinterSettingsCardState::PrinterSettingsCardState(Scope &scope, QObject *parent)
    : QObject(parent), m_scope(&scope)
{
}

PrinterSettingsCardState::~PrinterSettingsCardState() = default;

void PrinterSettingsCardState::componentComplete()
{
    QQmlEngine *engine = qmlEngine(this);
    m_scope = engine ? Scope::of(engine) : nullptr;
    if (!m_scope) {
        qWarning("The printer settings card has no scope");
        return;
    }
    // After the first frame: the card shows its loading hint first.
    QTimer::singleShot(0, this, [this] { posSpawn(load()); });
}

void PrinterSettingsCardState::setLangCode(const QString &langCode)
{
    if (langCode == m_langCode)
        return;
    m_langCode = langCode;
    for (PrinterProfileForm *form : std::as_const(m_forms))
        form->setLangCode(langCode);
    emit langCodeChanged();
}

QList<QObject *> PrinterSettingsCardState::formObjects() const
{
    return {m_forms.cbegin(), m_forms.cend()};
}

void PrinterSettingsCardState::setStatus(const QString &status, bool isError)
{
    if (status == m_status && isError == m_statusIsError)
        return;
    m_status = status;
    m_statusIsError = isError;
    emit changed();
}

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

QCoro::Task<> PrinterSettingsCardState::load()
{
    QPointer<PrinterSettingsCardState> self(this);
    auto loading = NetworkESCPOSPrinterSettings::load();
    const NetworkESCPOSPrinterSettings settings = co_await std::move(loading);
    if (!self)
        co_return;
    replaceProfiles(PrinterFormRules::initialProfilesForSettings(settings, m_langCode));
    m_loading = false;
    emit changed();
    auto systemPrinters = loadSystemPrinters();
    co_await std::move(systemPrinters);
}

QCoro::Task<> PrinterSettingsCardState::loadSystemPrinters()
{
    QPointer<PrinterSettingsCardState> self(this);
    if (!m_scope)
        co_return;
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope->read(printerDiscoveryServiceProvider);
    if (!discovery || !discovery->isConnectionTypeSupported(POSPrinterConnectionType::usb))
        co_return;
    m_systemPrintersLoading = true;
    m_systemPrinterError.clear();
    shareSystemPrinters();
    emit changed();
    std::optional<QList<SystemPrinterEndpoint>> listed;
    try {
        auto reading = discovery->systemPrinters();
        listed = co_await std::move(reading);
    } catch (...) {
        // The previous list stays, with the failure under the USB pickers.
    }
    if (!self)
        co_return;
    if (listed)
        m_systemPrinters = *listed;
    else
        m_systemPrinterError = PrinterTexts::adhoc(
            m_langCode, "Could not read system printers. Check print permission and retry.",
            "No se pudieron leer las impresoras. Revisa los permisos e inténtalo de nuevo.",
            "无法读取本机打印机，请检查系统打印权限后重试。");
    m_systemPrintersLoading = false;
    shareSystemPrinters();
    emit changed();
}

void PrinterSettingsCardState::refreshSystemPrinters()
{
    if (m_systemPrintersLoading)
        return;
    posSpawn(loadSystemPrinters());
}

void PrinterSettingsCardState::shareSystemPrinters()
{
    for (PrinterProfileForm *form : std::as_const(m_forms))
        form->setSystemPrinters(m_systemPrinters, m_systemPrintersLoading, m_systemPrinterError);
}

void PrinterSettingsCardState::setDefault(PrinterProfileForm *form, bool value)
{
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
    if (form->toProfile().hasEndpoint()) {
        form->setEnabled(true);
        const bool otherUsableDefault =
            std::any_of(m_forms.cbegin(), m_forms.cend(), [form](PrinterProfileForm *other) {
                return other != form && other->defaultForUnmatched() && other->canPrint();
            });
        if (form->purpose() != POSPrinterPurpose::kitchen && !otherUsableDefault)
            form->setDefaultForUnmatched(true);
    }
    setStatus({});
}

void PrinterSettingsCardState::removePrinter(PrinterProfileForm *form)
{
    if (!form || !m_forms.removeOne(form))
        return;
    form->deleteLater();
    if (m_forms.isEmpty())
        m_forms.append(
            adopt(PrinterProfileForm::fromProfile(
                PrinterFormRules::defaultLocalReceiptProfile(m_langCode))));
    emit formsChanged();
}

void PrinterSettingsCardState::addNetworkPrinter()
{
    NetworkESCPOSPrinterProfile profile;
    profile.id = posNewPrinterProfileId(QStringLiteral("custom_"));
    profile.name = PrinterTexts::defaultPrinterName(m_langCode, POSPrinterPurpose::frontReceipt);
    profile.purpose = POSPrinterPurpose::frontReceipt;
    profile.enabled = false;
    profile.connectionType = POSPrinterConnectionType::network;
    profile.defaultForUnmatched = false;
    profile.paperWidth = POSPrinterPaperWidth::mm80;
    appendForm(profile);
}

void PrinterSettingsCardState::addUsbPrinter()
{
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope ? m_scope->read(printerDiscoveryServiceProvider) : nullptr;
    if (!discovery || !discovery->isConnectionTypeSupported(POSPrinterConnectionType::usb)) {
        if (onTypeUnavailable)
            onTypeUnavailable(POSPrinterConnectionType::usb);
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

void PrinterSettingsCardState::clearDefaults()
{
    for (PrinterProfileForm *form : std::as_const(m_forms))
        form->setDefaultForUnmatched(false);
}

void PrinterSettingsCardState::bindBluetoothPrinter(const BluetoothPrinterBinding &binding)
{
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
    const bool takesDefault = binding.purpose != POSPrinterPurpose::kitchen && !usableDefault;
    if (takesDefault)
        clearDefaults();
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
    PrinterProfileForm *found = nullptr;
    for (PrinterProfileForm *form : std::as_const(m_forms)) {
        bool isNumber = false;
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
    profile.defaultForUnmatched = takesDefault;
    profile.paperWidth = binding.paperWidth;
    appendForm(profile);
}

} // namespace quorvale
