/*
 * Fills the card with editable printer forms, stores what they hold and prints test tickets, with
 * the outcome shown in the status line. The plain functions in PrinterFormRules decide order,
 * switched-on state and default printer. Loading puts the forms up first, then reads the binding
 * issues, then the system printers. Saving goes through the binding service, while both tests
 * store the forms with saveLocally() before they print. The coroutines that update the card after
 * a wait hold a QPointer to it, because it can be destroyed meanwhile.
 */
#include "features/appearance/presentation/printer_settings_card_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/printer_texts.h"
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/escpos/escpos_print_job_encoder.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"
#include "shared/printing/discovery/printer_discovery_providers.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QQuickWindow>

#include <QTimer>

#include <algorithm>

namespace quorvale {

namespace PrinterFormRules {

// The profile starts switched off and gets no address here; once an endpoint is filled in,
// profileForSave() switches it on. It already carries the default flag, so profilesForSave()
// leaves the flags alone as soon as it can print.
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
    // The name decides only between profiles equal in both flags. With "Window" (endpoint), "Main"
    // (endpoint, default) and "Attic" (no endpoint), the result is Main, Window, Attic. Profiles
    // equal in all three keys keep their stored order, since the sort is stable.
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
    // The switch is only turned on here: a profile without an endpoint keeps the value it came
    // with.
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
    // Nothing passed the filter, so every profile is switched off and has no endpoint. They are
    // kept as they are, and the result is empty only when the input was.
    if (kept.isEmpty())
        kept = profiles;
    const auto notKitchen = [](const NetworkESCPOSPrinterProfile &profile) {
        return profile.purpose != POSPrinterPurpose::kitchen;
    };
    // A default that can print and is not a kitchen printer stays in charge, and no flag is
    // touched. A default that cannot print does not count, so the flag can move to a printer that
    // can.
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
    // The position is taken before the first write: kept may share its data with profiles, and
    // kept[i] can then detach the list and leave the iterator on the old data. With a printable
    // kitchen default at 0 and a printable bar printer at 1, chosenIndex is 1, so the flag moves
    // from the kitchen to the bar.
    const qsizetype chosenIndex = chosen - kept.cbegin();
    for (qsizetype i = 0; i < kept.size(); ++i)
        kept[i].defaultForUnmatched = i == chosenIndex;
    return kept;
}

} // namespace PrinterFormRules

PrinterSettingsCardState::PrinterSettingsCardState(QObject *parent) : QObject(parent) {}

// Only a pointer to the scope is kept, so the scope has to outlive the card.
PrinterSettingsCardState::PrinterSettingsCardState(Scope &scope, QObject *parent)
    : QObject(parent), m_scope(&scope)
{
}

PrinterSettingsCardState::~PrinterSettingsCardState() = default;

// qmlEngine() gives null for an object that QML did not create, and without a scope no load is
// scheduled. The timer is tied to this object, so it does not fire if the card is destroyed first.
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

// The forms are told before the signals go out, so whatever reacts to the signals finds them
// already updated. A status text set earlier keeps its language until the next setStatus().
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

QCoro::Task<> PrinterSettingsCardState::load()
{
    QPointer<PrinterSettingsCardState> self(this);
    // Read before the wait: the failure text is made when `this` may be gone.
    const QString langCode = m_langCode;
    std::optional<NetworkESCPOSPrinterSettings> settings;
    QString failure;
    try {
        auto loading = NetworkESCPOSPrinterSettings::load();
        settings = co_await std::move(loading);
    } catch (...) {
        failure = PrinterTexts::operationErrorMessage(langCode, std::current_exception());
    }
    if (!self)
        co_return;
    if (!settings) {
        // A store that cannot be read says so instead of a loading hint that never ends.
        m_loading = false;
        setStatus(failure, true);
        // setStatus() stays silent when text and error flag are the same as before, so the change
        // of m_loading needs its own signal.
        emit changed();
        co_return;
    }
    replaceProfiles(PrinterFormRules::initialProfilesForSettings(*settings, m_langCode));
    m_loading = false;
    emit changed();
    auto issues = loadBindingIssues();
    co_await std::move(issues);
    // The next step is a member call, so the card is checked again after this wait. Nothing
    // follows the last wait, which therefore needs no check.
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
    // The shared pointer lives in the coroutine and keeps the service alive across the wait, even
    // if the scope lets go of it.
    const std::shared_ptr<PrinterDiscoveryService> discovery =
        m_scope->read(printerDiscoveryServiceProvider);
    if (!discovery || !discovery->isConnectionTypeSupported(POSPrinterConnectionType::usb))
        co_return;
    // The forms are told twice: now, that a read is running and the old error is gone, and again
    // when it ends. The previous list is passed along in the meantime.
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
    // A list with no printers is still an answer and replaces the old one. Only a read that threw
    // leaves listed without a value.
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

// loadSystemPrinters() does not test the flag itself, so this check is what stops a second read. A
// QCoro task runs at once up to its first wait, so a read that has begun has already set the flag.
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

void PrinterSettingsCardState::setContext(QQuickItem *context)
{
    if (context == m_context)
        return;
    m_context = context;
    emit contextChanged();
}

// Takes the member by reference, so one function serves the saving, route test and binding issue
// flags. locked() depends on m_saving and is announced by the same signal.
void PrinterSettingsCardState::setFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit changed();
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

// A notice needs a window. Without a context, or with one that is in no window, nothing is shown;
// the callers also set the status line, so the text is not lost.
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

// There is no catch, so a failed save is thrown into the caller's try block. If the card is gone
// after the wait, only printersStored() is skipped and the caller still gets the stored settings.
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
    // Set before the wait, because the forms are replaced when the save ends. It is cleared as the
    // last step, after success and failure alike, so the lock opens only once the new forms are
    // listed.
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
        // The forms are rebuilt from the settings the service returned, not from those sent to it,
        // so any difference shows on the card.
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

// Not awaited: saveOnly() makes its own lock check and reports a failed save in the status line.
void PrinterSettingsCardState::requestSave()
{
    posSpawn(saveOnly());
}

namespace {

// The values are read as 0xAARRGGBB: 0xFF15803D is opaque with red 21, green 128 and blue 61.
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
    // Profile and terminal name are read before the first wait, as the form may be gone after it.
    // profileForSave() switches on a profile with an endpoint, so a printer just typed in can be
    // tested straight away.
    const NetworkESCPOSPrinterProfile profile = PrinterFormRules::profileForSave(form->toProfile());
    QString terminalName = form->nameText().text().trimmed();
    if (terminalName.isEmpty())
        terminalName = QStringLiteral("Quorvale POS");
    try {
        // A failed save throws here and no page is printed. If the card is gone after the save,
        // the page is still printed, since the print uses only locals.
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
    // The order of these tests matters: the pointer is looked up in m_forms before form->id() is
    // called, so a form that is no longer listed is not dereferenced.
    if (!form || !m_forms.contains(form) || m_testPrintProfileId == form->id())
        return;
    posSpawn(testPrintProfile(form));
}

// The parameters are taken by value because a coroutine keeps its own copies across a wait, while
// references could dangle. Both lists are shared with testPrintRouting(), which reads them once
// the tickets are done.
QCoro::Task<> PrinterSettingsCardState::sendRouteTest(
    std::shared_ptr<NetworkESCPOSPrintAdapter> adapter,
    std::optional<NetworkESCPOSPrinterProfile> profile, QString missingLabel, QString title,
    QString route, std::shared_ptr<QStringList> missing, std::shared_ptr<QStringList> sent)
{
    // A missing printer is noted rather than thrown, so the remaining destinations still get their
    // ticket. A print that fails does throw, which ends the whole route test.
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
    // locked() does not cover the route test's own flag, so that is tested separately.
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
        // The cashier printer is looked for in three steps: the default if it can print and is not
        // a kitchen printer, then the receipt printer, then the bar printer. The last step runs
        // only when no receipt profile was found; one that was found but cannot print stays and
        // ends up in the missing list.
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
        // The ids are compared so that one printer does not get two tickets: when the bar printer
        // stands in as cashier, both ids are equal and this ticket is skipped. A terminal without
        // a bar printer is not told that one is missing.
        if (cashier && bar && bar->id != cashier->id) {
            auto barTicket = sendRouteTest(adapter, bar, QString(),
                                           QStringLiteral("ROUTE TEST - BAR"),
                                           QStringLiteral("Production station: bar"), missing, sent);
            co_await std::move(barTicket);
        }
        // Tested after the tickets, so the printers that are set up have had theirs. The throw
        // uses the same catch as a failed print, with a message such as "Missing printer setup:
        // Production station: kitchen".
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

} // namespace quorvale
