#include "features/appearance/presentation/printer_settings_card_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/printer_pick_dialogs.h"
#include "features/appearance/presentation/printer_texts.h"
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/escpos/escpos_print_job_encoder.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"
#include "shared/printing/discovery/printer_discovery_providers.h"
#include "shared/printing/health/pos_printer_failure_text.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QQuickWindow>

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
        qCWarning(lcPosSettings, "The printer settings card has no scope");
        return;
    }
    emit entriesChanged();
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
    emit entriesChanged();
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
    std::optional<NetworkESCPOSPrinterSettings> settings;
    QString failure;
    try {
        auto loading = NetworkESCPOSPrinterSettings::load();
        settings = co_await std::move(loading);
    } catch (...) {
        failure = PrinterTexts::operationErrorMessage(m_langCode, std::current_exception());
    }
    if (!self)
        co_return;
    if (!settings) {
        // A store that cannot be read says so instead of a loading hint that never ends.
        m_loading = false;
        setStatus(failure, true);
        emit changed();
        co_return;
    }
    replaceProfiles(PrinterFormRules::initialProfilesForSettings(*settings, m_langCode));
    m_loading = false;
    emit changed();
    auto issues = loadBindingIssues();
    co_await std::move(issues);
    if (!self)
        co_return;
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
    if (locked())
        return;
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
    if (locked())
        return;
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
    if (locked())
        return;
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope ? m_scope->read(printerDiscoveryServiceProvider) : nullptr;
    if (!discovery || !discovery->isConnectionTypeSupported(POSPrinterConnectionType::usb)) {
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
    if (locked())
        return;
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
    if (locked())
        return;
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

void PrinterSettingsCardState::setContext(QQuickItem *context)
{
    if (context == m_context)
        return;
    m_context = context;
    emit contextChanged();
}

void PrinterSettingsCardState::setFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

void PrinterSettingsCardState::setTakingOverPrinterId(qint64 printerId)
{
    if (printerId == m_takingOverPrinterId)
        return;
    m_takingOverPrinterId = printerId;
    emit changed();
}

QVariantList PrinterSettingsCardState::bindingIssueRows() const
{
    QVariantList rows;
    for (const POSPrinterBindingIssue &issue : m_bindingIssues) {
        QString endpoint;
        if (issue.connectionType == QLatin1String("network"))
            endpoint = issue.host + QLatin1Char(':') + QString::number(issue.port);
        else if (issue.connectionType == QLatin1String("bluetooth"))
            endpoint = issue.bluetoothDeviceId;
        else if (issue.connectionType == QLatin1String("usb"))
            endpoint = issue.usbDeviceId;
        QStringList parts{issue.ownerTerminalName};
        if (!endpoint.isEmpty())
            parts << endpoint;
        parts << PrinterTexts::adhoc(m_langCode, "{n} queued", "{n} en cola", "排队 {n} 单")
                     .replace(QStringLiteral("{n}"), QString::number(issue.pendingPrintJobCount));
        rows << QVariantMap{{QStringLiteral("printerId"), issue.printerId},
                            {QStringLiteral("name"), issue.printerName},
                            {QStringLiteral("detail"), parts.join(QStringLiteral(" · "))},
                            {QStringLiteral("online"), issue.ownerTerminalOnline}};
    }
    return rows;
}

QVariantList PrinterSettingsCardState::addPrinterEntries() const
{
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope ? m_scope->read(printerDiscoveryServiceProvider) : nullptr;
    QVariantList entries;
    for (POSPrinterConnectionType type : {POSPrinterConnectionType::network,
                                          POSPrinterConnectionType::bluetooth,
                                          POSPrinterConnectionType::usb}) {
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

void PrinterSettingsCardState::printersStored()
{
    if (!m_scope)
        return;
    m_scope->invalidate(posPrintAdapterStatusProvider);
    // Printer health looks again, but is not started for this.
    if (m_scope->exists(posPrinterHealthControllerProvider))
        posSpawn(m_scope->read(posPrinterHealthControllerProvider).refresh());
}

void PrinterSettingsCardState::notify(const QString &text, const QColor &fill)
{
    QQuickItem *area = m_context && m_context->window() ? m_context->window()->contentItem()
                                                        : nullptr;
    if (!area)
        return;
    if (PosSnackBarMessage *message =
            showPosSnackBar(area, text, QStringLiteral("printer-settings-notice")))
        message->setFill(fill);
}

QCoro::Task<NetworkESCPOSPrinterSettings> PrinterSettingsCardState::saveLocally()
{
    QPointer<PrinterSettingsCardState> self(this);
    NetworkESCPOSPrinterSettings settings;
    settings.profiles = profilesForSave();
    settings.timeoutMs = printTimeoutMs;
    auto storing = settings.save();
    co_await std::move(storing);
    if (self)
        printersStored();
    co_return settings;
}

QCoro::Task<> PrinterSettingsCardState::saveOnly()
{
    if (locked() || !m_scope)
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    setFlag(m_saving, true);
    try {
        NetworkESCPOSPrinterSettings settings;
        settings.profiles = profilesForSave();
        settings.timeoutMs = printTimeoutMs;
        const std::shared_ptr<POSPrinterBindingService> service =
            m_scope->read(posPrinterBindingServiceProvider);
        auto saving = service->save(settings);
        const POSPrinterBindingSaveResult result = co_await std::move(saving);
        if (!self)
            co_return;
        printersStored();
        replaceProfiles(PrinterFormRules::initialProfilesForSettings(result.settings, m_langCode));
        const PrinterBindingSaveStatusPresentation shown =
            printerBindingSaveStatusMessage(m_langCode, result);
        setStatus(shown.text, shown.isError);
        notify(shown.text, shown.color);
    } catch (...) {
        if (!self)
            co_return;
        const QString text = PrinterTexts::operationErrorMessage(m_langCode, std::current_exception());
        setStatus(text, true);
        notify(text, QColor::fromRgba(0xFFB91C1C));
    }
    if (self)
        setFlag(m_saving, false);
}

void PrinterSettingsCardState::requestSave()
{
    posSpawn(saveOnly());
}

QCoro::Task<> PrinterSettingsCardState::loadBindingIssues()
{
    if (!m_scope)
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    setFlag(m_bindingIssuesLoading, true);
    try {
        const std::shared_ptr<POSPrinterBindingService> service =
            m_scope->read(posPrinterBindingServiceProvider);
        auto loading = service->loadIssues();
        const QList<POSPrinterBindingIssue> issues = co_await std::move(loading);
        if (self && issues != m_bindingIssues) {
            m_bindingIssues = issues;
            emit changed();
        }
    } catch (...) {
        // Issues that cannot be read leave the list as it was.
    }
    if (self)
        setFlag(m_bindingIssuesLoading, false);
}

QCoro::Task<bool> PrinterSettingsCardState::askToTakeOver(POSPrinterBindingIssue issue)
{
    if (confirmTakeOver) {
        auto asking = confirmTakeOver(issue);
        co_return co_await std::move(asking);
    }
    const QString printer = issue.printerName;
    const QString owner = issue.ownerTerminalName;
    QString message = issue.ownerTerminalOnline
        ? PrinterTexts::adhoc(m_langCode,
                              "The previous POS “{owner}” is still online. Continuing immediately "
                              "revokes its eligibility for “{printer}”; the same job will not "
                              "print twice.",
                              "El POS anterior “{owner}” sigue conectado. Al continuar perderá "
                              "inmediatamente el acceso a “{printer}” y no se duplicarán tareas.",
                              "打印机“{printer}”绑定的旧收银台“{owner}”仍在线。确认后旧收银台会立即失去该打印机的任务领取资格，同一任务不会重复打印。")
        : PrinterTexts::adhoc(m_langCode,
                              "“{printer}” is still assigned to “{owner}”. Continuing safely "
                              "moves it here and lets this POS process queued jobs.",
                              "“{printer}” sigue asignada a “{owner}”. Al continuar se moverá de "
                              "forma segura y este POS procesará la cola.",
                              "打印机“{printer}”仍绑定在旧收银台“{owner}”。确认后会安全切换到本机，现有排队任务也将由本机继续处理。");
    message.replace(QStringLiteral("{printer}"), printer).replace(QStringLiteral("{owner}"), owner);
    auto asking = showPosConfirmDialog(
        m_context,
        PrinterTexts::adhoc(m_langCode, "Move printing to this POS?",
                            "¿Mover la impresión a este POS?", "将打印任务切换到本收银台？"),
        QString(), message, QStringLiteral("print"),
        PrinterTexts::adhoc(m_langCode, "Move to this POS", "Mover a este POS", "确认切换到本机"),
        posT(m_langCode, QStringLiteral("common.cancel")));
    co_return co_await std::move(asking);
}

QCoro::Task<> PrinterSettingsCardState::takeOverPrinter(POSPrinterBindingIssue issue)
{
    if (locked() || !m_scope)
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    bool confirmed = false;
    try {
        auto asking = askToTakeOver(issue);
        confirmed = co_await std::move(asking);
    } catch (...) {
        confirmed = false;
    }
    if (!self || !confirmed || locked())
        co_return;
    setTakingOverPrinterId(issue.printerId);
    try {
        const std::shared_ptr<POSPrinterBindingService> service =
            m_scope->read(posPrinterBindingServiceProvider);
        auto moving = service->takeOver(issue);
        const NetworkESCPOSPrinterSettings settings = co_await std::move(moving);
        if (self) {
            replaceProfiles(PrinterFormRules::initialProfilesForSettings(settings, m_langCode));
            printersStored();
            auto reloading = loadBindingIssues();
            co_await std::move(reloading);
            if (self)
                setStatus(PrinterTexts::adhoc(m_langCode,
                                              "“{printer}” is now assigned to this POS. Queued "
                                              "jobs will resume automatically.",
                                              "“{printer}” ya está asignada a este POS. La cola se "
                                              "reanudará automáticamente.",
                                              "已将“{printer}”安全切换到本收银台，排队任务将自动恢复。")
                              .replace(QStringLiteral("{printer}"), issue.printerName));
        }
    } catch (...) {
        if (self)
            setStatus(PrinterTexts::adhoc(m_langCode,
                                          "Could not move the printer. Refresh and retry: ",
                                          "No se pudo mover la impresora. Actualiza y reintenta: ",
                                          "切换失败，请刷新后重试：")
                          + posPrinterFailureText(std::current_exception()),
                      true);
    }
    if (self)
        setTakingOverPrinterId(0);
}

void PrinterSettingsCardState::requestTakeOver(qint64 printerId)
{
    for (const POSPrinterBindingIssue &issue : std::as_const(m_bindingIssues)) {
        if (issue.printerId == printerId) {
            posSpawn(takeOverPrinter(issue));
            return;
        }
    }
}

namespace {

const QColor kFailureNotice = QColor::fromRgba(0xFFB91C1C);
const QColor kDoneNotice = QColor::fromRgba(0xFF15803D);

} // namespace

QCoro::Task<> PrinterSettingsCardState::testPrintProfile(QPointer<PrinterProfileForm> form)
{
    if (!form || locked())
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    m_testPrintProfileId = form->id();
    emit changed();
    const NetworkESCPOSPrinterProfile profile = PrinterFormRules::profileForSave(form->toProfile());
    QString terminalName = form->nameText().text().trimmed();
    if (terminalName.isEmpty())
        terminalName = QStringLiteral("Quorvale POS");
    try {
        auto saving = saveLocally();
        co_await std::move(saving);
        // Its own adapter: a test print is not a print of the job queue, so printer health is
        // not told about it.
        auto adapter = std::make_shared<NetworkESCPOSPrintAdapter>();
        auto printing = adapter->printTestPage(profile, terminalName);
        co_await std::move(printing);
        if (!self)
            co_return;
        setStatus(PrinterTexts::adhoc(m_langCode,
                                      "Test ticket sent. Confirm the printer produced paper.",
                                      "Ticket de prueba enviado. Confirma que la impresora imprimió.",
                                      "测试小票已发送。请确认打印机已出纸。"));
        notify(PrinterTexts::adhoc(m_langCode, "Test ticket sent to the printer",
                                   "Ticket de prueba enviado", "测试小票已发送到打印机"),
               kDoneNotice);
    } catch (...) {
        if (!self)
            co_return;
        const QString text =
            PrinterTexts::operationErrorMessage(m_langCode, std::current_exception(), &profile);
        setStatus(text, true);
        notify(text, kFailureNotice);
    }
    if (self) {
        m_testPrintProfileId.clear();
        emit changed();
    }
}

void PrinterSettingsCardState::requestTestPrint(PrinterProfileForm *form)
{
    if (!form || !m_forms.contains(form) || m_testPrintProfileId == form->id())
        return;
    posSpawn(testPrintProfile(form));
}

QCoro::Task<> PrinterSettingsCardState::sendRouteTest(
    std::shared_ptr<NetworkESCPOSPrintAdapter> adapter,
    std::optional<NetworkESCPOSPrinterProfile> profile, QString missingLabel, QString title,
    QString route, std::shared_ptr<QStringList> missing, std::shared_ptr<QStringList> sent)
{
    if (!profile || !profile->canPrint()) {
        missing->append(missingLabel);
        co_return;
    }
    // Always in English: the ticket is read at the printer, whatever the screen's language.
    ESCPOSPrinterDocument ticket;
    ticket.title = title;
    ticket.subtitle = route;
    ticket.lines = {QStringLiteral("Quorvale print route test"),
                    QStringLiteral("Printer: ") + profile->name,
                    QStringLiteral("Endpoint: ") + PrinterTexts::profileEndpointText(*profile),
                    QStringLiteral("Paper: %1mm")
                        .arg(posPrinterPaperWidthMillimeters(profile->paperWidth)),
                    QStringLiteral("Use this ticket to verify routing.")};
    ticket.titleAlign = ESCPOSAlign::center;
    ticket.fontSize = ESCPOSFontSize::normal;
    const QByteArray bytes = ESCPOSPrintJobEncoder().encodeDocument(
        ticket, posPrinterPaperWidthMillimeters(profile->paperWidth));
    auto printing = adapter->printBytes(bytes, *profile, printTimeoutMs);
    co_await std::move(printing);
    sent->append(route);
}

QCoro::Task<> PrinterSettingsCardState::testPrintRouting()
{
    if (locked() || m_routeTesting)
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    setFlag(m_routeTesting, true);
    const QString kitchenMissing = PrinterTexts::adhoc(
        m_langCode, "Production station: kitchen", "partida de producción: cocina", "出品档口：厨房");
    const QString cashierMissing =
        PrinterTexts::adhoc(m_langCode, "customer receipts and cashier tickets",
                            "tickets de cliente y caja", "顾客小票与收银票据");
    const QString missingSetup = PrinterTexts::adhoc(m_langCode, "Missing printer setup",
                                                     "Falta configuración de impresora",
                                                     "缺少打印机配置");
    const QString ticketsSent = PrinterTexts::adhoc(m_langCode, "Route test tickets sent",
                                                    "Pruebas de ruta enviadas", "路由测试单已发送");
    try {
        auto saving = saveLocally();
        const NetworkESCPOSPrinterSettings settings = co_await std::move(saving);
        auto adapter = std::make_shared<NetworkESCPOSPrintAdapter>();
        auto missing = std::make_shared<QStringList>();
        auto sent = std::make_shared<QStringList>();

        const std::optional<NetworkESCPOSPrinterProfile> kitchen =
            settings.profileForPurpose(POSPrinterPurpose::kitchen);
        std::optional<NetworkESCPOSPrinterProfile> cashier = settings.defaultProfile();
        if (!cashier || !cashier->canPrint() || cashier->purpose == POSPrinterPurpose::kitchen)
            cashier = settings.profileForPurpose(POSPrinterPurpose::frontReceipt);
        if (!cashier)
            cashier = settings.profileForPurpose(POSPrinterPurpose::bar);
        const std::optional<NetworkESCPOSPrinterProfile> bar =
            settings.profileForPurpose(POSPrinterPurpose::bar);

        auto kitchenTicket = sendRouteTest(adapter, kitchen, kitchenMissing,
                                           QStringLiteral("ROUTE TEST - KITCHEN"),
                                           QStringLiteral("Production station: kitchen"), missing,
                                           sent);
        co_await std::move(kitchenTicket);
        auto cashierTicket = sendRouteTest(adapter, cashier, cashierMissing,
                                           QStringLiteral("ROUTE TEST - CASHIER"),
                                           QStringLiteral("Customer receipt / cashier tickets"),
                                           missing, sent);
        co_await std::move(cashierTicket);
        if (cashier && bar && bar->id != cashier->id) {
            auto barTicket = sendRouteTest(adapter, bar, QString(),
                                           QStringLiteral("ROUTE TEST - BAR"),
                                           QStringLiteral("Production station: bar"), missing, sent);
            co_await std::move(barTicket);
        }
        if (!missing->isEmpty())
            throw std::runtime_error(
                (missingSetup + QStringLiteral(": ") + missing->join(QStringLiteral(", ")))
                    .toStdString());
        if (!self)
            co_return;
        const QString text = ticketsSent + QStringLiteral("\uFF1A") + sent->join(QStringLiteral(" / "));
        setStatus(text);
        notify(text, kDoneNotice);
    } catch (...) {
        if (!self)
            co_return;
        const QString text = PrinterTexts::operationErrorMessage(m_langCode, std::current_exception());
        setStatus(text, true);
        notify(text, kFailureNotice);
    }
    if (self)
        setFlag(m_routeTesting, false);
}

void PrinterSettingsCardState::requestRouteTest()
{
    posSpawn(testPrintRouting());
}

QCoro::Task<> PrinterSettingsCardState::showDiscoverPrinters()
{
    if (!m_scope || locked())
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    auto dialog = std::make_unique<PrinterDiscoveryDialogState>(
        m_scope->read(printerDiscoveryServiceProvider), PrinterPickForm::of(m_forms), m_langCode);
    auto opening = PosDialogHost::open(
        m_context,
        PosDialogHost::dialogUrl(
            QStringLiteral("features/appearance/presentation/PrinterDiscoveryDialog.qml")),
        std::move(dialog));
    const std::optional<QVariant> result = co_await std::move(opening);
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
        auto explaining = showPrinterTypeUnavailable(POSPrinterConnectionType::bluetooth);
        co_await std::move(explaining);
        co_return;
    }
    auto dialog = std::make_unique<BluetoothPrinterDialogState>(
        discovery, PrinterPickForm::of(m_forms), m_langCode);
    auto opening = PosDialogHost::open(
        m_context,
        PosDialogHost::dialogUrl(
            QStringLiteral("features/appearance/presentation/BluetoothPrinterDialog.qml")),
        std::move(dialog));
    const std::optional<QVariant> result = co_await std::move(opening);
    if (!self || !result)
        co_return;
    if (const auto binding = BluetoothPrinterDialogState::bindingOf(*result))
        bindBluetoothPrinter(*binding);
}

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
