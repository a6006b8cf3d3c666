/*
 * Checks the terminal's health in five steps and turns each outcome into an item of finished,
 * translated text. TerminalHealthCheckState::run() awaits the steps one after another, collects
 * their items in a local list and publishes that list at the end with one changed() signal. The
 * coroutines catch what their reading throws and pass it to failedHealthItem(); values that did
 * read go to the matching item function. attach() has to supply the scope before a run can start,
 * and m_inRun keeps two runs from overlapping. The object may be destroyed during an await, so
 * run() looks at its guarded pointer before it goes on.
 */
#include "features/appearance/presentation/terminal_health_check_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/update/application/pos_update_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/local_queue/pos_local_queue_providers.h"

#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

// The text is settled when an item is built, so an item keeps its language until the next run
// builds a new one.
QString t(const QString &langCode, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

// The labels that a check needs in more than one place have their own functions, so a row keeps
// the same name whether its check succeeds or fails.
QString apiLabel(const QString &lang)
{
    return t(lang, "API session", "Sesión API", "API 会话");
}

QString printingLabel(const QString &lang)
{
    return t(lang, "Local printing", "Impresión local", "本机打印");
}

QString queueLabel(const QString &lang)
{
    return t(lang, "Pending queue", "Cola pendiente", "待处理队列");
}

QString versionLabel(const QString &lang)
{
    return t(lang, "Version status", "Estado de la versión", "版本状态");
}

// Each check below ends in its item: a failure becomes the item "Issue" with its text.

QCoro::Task<TerminalHealthItem> checkApiSession(std::shared_ptr<PosApiClient> client, QString lang)
{
    const QString icon = QStringLiteral("api");
    // Without a client there is no session to ask about, so the answer comes at once and no
    // request is sent.
    if (!client) {
        co_return TerminalHealthItem{icon, apiLabel(lang), t(lang, "Not signed in", "Sin sesión", "未登录"),
                                     t(lang, "Sign in with staff number and PIN first.",
                                       "Inicia sesión con empleado y PIN.",
                                       "请先使用员工工号和 PIN 登录收银台。"),
                                     false};
    }
    // The failure is carried out of the handler as an exception_ptr, which keeps its real type.
    // terminalHealthErrorText() can therefore still tell an API error from others later.
    std::exception_ptr failure;
    try {
        // Only whether the profile reads counts; an expired session is shown, not handed on.
        auto reading = client->getProfile();
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failedHealthItem(icon, apiLabel(lang), failure, lang);
    co_return TerminalHealthItem{icon, apiLabel(lang), t(lang, "Healthy", "Correcta", "正常"),
                                 t(lang, "Terminal and staff session can read live store data.",
                                   "El terminal y la sesión del empleado leen los datos de la "
                                   "tienda.",
                                   "终端和员工会话可以读取门店实时数据。"),
                                 true};
}

QCoro::Task<TerminalHealthItem> checkPrinting(QString lang)
{
    std::exception_ptr failure;
    // These settings start as defaults and are used only when loading succeeded. A loading failure
    // shows "Issue", while settings that load but are incomplete show "Check setup".
    NetworkESCPOSPrinterSettings settings;
    try {
        auto loading = NetworkESCPOSPrinterSettings::load();
        settings = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failedHealthItem(QStringLiteral("print"), printingLabel(lang), failure, lang);
    co_return printingHealthItem(settings, lang);
}

// The scope is held by reference across the await, so it must outlive this task.
QCoro::Task<TerminalHealthItem> checkQueue(Scope &scope, QString lang)
{
    std::exception_ptr failure;
    POSLocalQueueSummary summary;
    try {
        // The provider is read inside the try as well, so an exception from the read itself
        // becomes this row's item and does not end the whole run.
        auto reading = scope.read(posLocalQueueSummaryProvider).value();
        summary = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failedHealthItem(QStringLiteral("storage"), queueLabel(lang), failure, lang);
    co_return queueHealthItem(summary, lang);
}

// The controller is held through a QPointer because it may be destroyed while the update check is
// awaited; the pointer then turns null.
QCoro::Task<TerminalHealthItem> checkVersion(QPointer<PosUpdateController> controller, QString lang)
{
    std::exception_ptr failure;
    try {
        auto checking = controller->checkForUpdates(true);
        co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    // A controller that vanished without an exception also ends in "Issue", with an empty detail
    // because there is no failure to describe. This test must come before state() is called on the
    // pointer.
    if (failure || !controller)
        co_return failedHealthItem(QStringLiteral("verified"), versionLabel(lang), failure, lang);
    // An error that the controller records in its state, rather than throws, gets here and is
    // shown as "Check failed" by versionHealthItem().
    const PosUpdateState state = controller->state();
    co_return versionHealthItem(state, lang);
}

} // namespace

QString terminalHealthErrorText(std::exception_ptr failure)
{
    // Rethrowing an empty exception_ptr is undefined behaviour, so no failure gives an empty text
    // first.
    if (!failure)
        return QString();
    // An exception_ptr can be examined only by throwing it again. The first matching handler wins,
    // so the specific types must stay ahead of std::exception, and the catch-all last.
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        // An API error without a message shows its code instead, so that the row still says
        // something.
        return error.message().isEmpty() ? error.code() : error.message();
    } catch (const POSPrinterSettingsPersistenceException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Only the value is translated; the detail is the error's own text. A std::exception whose what()
// is "timeout" gives "Issue" with the detail "timeout" in English.
TerminalHealthItem failedHealthItem(const QString &icon, const QString &label,
                                    std::exception_ptr failure, const QString &langCode)
{
    return {icon, label, t(langCode, "Issue", "Incidencia", "异常"), terminalHealthErrorText(failure),
            false};
}

// This row has no failure path: it reflects the connection flag at the moment it was read and
// sends nothing.
TerminalHealthItem realtimeHealthItem(bool connected, const QString &lang)
{
    const QString label = t(lang, "Realtime alerts", "Avisos en tiempo real", "实时提醒");
    if (connected) {
        return {QStringLiteral("cloud_done"), label, t(lang, "Connected", "Conectado", "已连接"),
                t(lang,
                  "Orders, added items and calls can alert in realtime; print jobs run silently and "
                  "failures appear in Printing.",
                  "Pedidos, adiciones y llamadas avisan en tiempo real; las impresiones van en "
                  "segundo plano y los fallos aparecen en Impresión.",
                  "订单、加菜和呼叫可实时提醒；打印任务静默执行，失败会显示在打印设置中。"),
                true};
    }
    return {QStringLiteral("cloud_off"), label, t(lang, "Disconnected", "Desconectado", "未连接"),
            t(lang, "Check the network; important alerts recover after reconnect.",
              "Revisa la red; se recuperan avisos al reconectar.",
              "请检查网络；恢复后会按事件序号补拉重要提醒。"),
            false};
}

TerminalHealthItem printingHealthItem(const NetworkESCPOSPrinterSettings &settings,
                                      const QString &lang)
{
    // With no profiles at all any_of() is false, and the result is "Check setup".
    const bool anyPrintable = std::any_of(settings.profiles.cbegin(), settings.profiles.cend(),
                                          [](const auto &profile) { return profile.canPrint(); });
    // There may be no default profile, so it is tested before its fields are read.
    const auto fallback = settings.defaultProfile();
    // Station tickets and customer receipts both need a printer: a kitchen one, and a default
    // for the rest that is not the kitchen's.
    const bool configured = anyPrintable
        && settings.profileForPurpose(POSPrinterPurpose::kitchen).has_value() && fallback
        && fallback->canPrint() && fallback->purpose != POSPrinterPurpose::kitchen;
    // A single kitchen printer that is also the default is not enough: it can print and the
    // kitchen is found, but the default's purpose is the kitchen, so the row asks to check the
    // setup.
    if (configured) {
        return {QStringLiteral("print"), printingLabel(lang),
                t(lang, "Configured", "Configurada", "已配置"),
                t(lang,
                  "Production station printing and customer receipt/cashier tickets are "
                  "configured.",
                  "Las impresoras de cocina/barra y los tickets de cliente/caja están "
                  "configurados.",
                  "档口出品打印和顾客小票/收银票据均已配置。"),
                true};
    }
    return {QStringLiteral("print"), printingLabel(lang), t(lang, "Check setup", "Revisar", "需检查"),
            t(lang,
              "Configure kitchen/bar station printers and customer receipt/cashier tickets, then "
              "run the route test.",
              "Configura impresoras de cocina/barra y tickets de cliente/caja, y prueba rutas.",
              "请至少配置厨房/吧台档口打印机和顾客小票/收银票据，并运行打印路由测试。"),
            false};
}

TerminalHealthItem queueHealthItem(const POSLocalQueueSummary &summary, const QString &lang)
{
    // Tasks in processing, failed or uncertain are not waiting.
    const qint64 pending =
        summary.pendingPrintJobs + summary.pendingRealtimeAcks + summary.pendingSyncActions;
    // The three counts are added before the test. Two print jobs, no acknowledgements and one sync
    // action give 3, so the value is "3" and the row is unhealthy.
    if (pending == 0) {
        return {QStringLiteral("storage"), queueLabel(lang), t(lang, "Clear", "Vacía", "无积压"),
                t(lang, "No local sync, ack or print tasks are pending.",
                  "No hay tareas locales de sincronización, confirmación ni impresión pendientes.",
                  "没有待处理的本地同步、确认或打印任务。"),
                true};
    }
    return {QStringLiteral("storage"), queueLabel(lang), QString::number(pending),
            t(lang, "Some local tasks are pending and will continue after recovery.",
              "Hay tareas locales pendientes y seguirán al recuperarse.",
              "有本地任务待处理，恢复网络或打印机后会继续。"),
            false};
}

TerminalHealthItem versionHealthItem(const PosUpdateState &state, const QString &lang)
{
    const QString error = state.error();
    const bool available = state.available();
    TerminalHealthItem item;
    // The icon depends only on whether an update is available, so it can be the update icon even
    // when the text below reports an error.
    item.icon = available ? QStringLiteral("system_update") : QStringLiteral("verified");
    item.label = versionLabel(lang);
    // An error is tested first and hides an available update, since both can be set in the state.
    // Without an error, versions 1.4 and 1.5 would show as "1.4 -> 1.5".
    if (!error.isEmpty()) {
        item.value = t(lang, "Check failed", "Error", "检查失败");
        item.detail = error;
    } else if (available) {
        item.value = t(lang, "Update available", "Nueva versión", "有新版本");
        item.detail = state.currentVersion + QStringLiteral(" -> ") + state.latestVersion;
    } else {
        item.value = t(lang, "Up to date", "Al día", "已是最新");
        item.detail = t(lang, "This terminal version can continue operating.",
                        "Esta versión del terminal puede seguir operando.",
                        "当前终端版本可以继续使用。");
    }
    // An available update also counts as unhealthy, not only a failed check.
    item.healthy = error.isEmpty() && !available;
    return item;
}

TerminalHealthCheckState::TerminalHealthCheckState(QObject *parent) : QObject(parent) {}

TerminalHealthCheckState::~TerminalHealthCheckState() = default;

// QML calls this after the initial property values are set, so a langCode given in QML is in place
// before the first run copies it. Without a scope nothing is attached and recheck() does nothing.
void TerminalHealthCheckState::componentComplete()
{
    if (Scope *scope = Scope::of(qmlEngine(this)))
        attach(*scope);
}

// The first scope stays; a later call returns without starting anything. The scope is not owned
// and must outlive this object and its runs. The run begins from the event loop, not inside this
// call, and the timer is dropped if the object is destroyed first.
void TerminalHealthCheckState::attach(Scope &scope)
{
    if (m_scope)
        return;
    m_scope = &scope;
    // Every opening of the tab checks anew.
    QTimer::singleShot(0, this, [this] { posSpawn(run()); });
}

// An empty code is ignored, so the last language stays, "en" at the start. The title and the
// button text follow the signal at once, while the items keep their old language until the next
// run.
void TerminalHealthCheckState::setLangCode(const QString &code)
{
    if (code.isEmpty() || code == m_langCode)
        return;
    m_langCode = code;
    emit langCodeChanged();
}

// TerminalHealthItem is a plain struct that QML cannot read by field, so each one becomes a map
// with the field names as keys.
QVariantList TerminalHealthCheckState::items() const
{
    QVariantList out;
    for (const TerminalHealthItem &item : m_items) {
        out << QVariantMap{{QStringLiteral("icon"), item.icon},
                           {QStringLiteral("label"), item.label},
                           {QStringLiteral("value"), item.value},
                           {QStringLiteral("detail"), item.detail},
                           {QStringLiteral("healthy"), item.healthy}};
    }
    return out;
}

QString TerminalHealthCheckState::text(const char *en, const char *es, const char *zh) const
{
    return t(m_langCode, en, es, zh);
}

QString TerminalHealthCheckState::title() const
{
    return text("Terminal health check", "Comprobación del terminal", "终端健康检查");
}

QString TerminalHealthCheckState::recheckLabel() const
{
    return text("Recheck", "Comprobar de nuevo", "重新检查");
}

void TerminalHealthCheckState::recheck()
{
    // The guard is m_inRun and not m_running: m_running is already true before the first run, so
    // that the card starts out as busy.
    if (m_scope && !m_inRun)
        posSpawn(run());
}

QCoro::Task<> TerminalHealthCheckState::run()
{
    // run() is public and can be called directly, so it repeats the guard of recheck().
    if (!m_scope || m_inRun)
        co_return;
    QPointer<TerminalHealthCheckState> self(this);
    Scope &scope = *m_scope;
    // The language is copied once, so all items of a run share it even when setLangCode() is
    // called during an await.
    const QString lang = m_langCode;
    // This is set before the first await; a second call that comes in while the run is suspended
    // then finds it and leaves.
    m_inRun = true;
    // The first run finds m_running already true and sends no signal. Later runs find it false and
    // announce the change.
    if (!m_running) {
        m_running = true;
        emit changed();
    }

    // Results gather here and not in m_items, so the card goes on showing the earlier ones during
    // the run.
    QList<TerminalHealthItem> items;
    try {
        // Each step ends before the next begins; the card may leave the screen meanwhile.
        const std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        auto api = checkApiSession(client, lang);
        items << co_await std::move(api);
        // After each await the object may be gone. Leaving here touches no member, and the local
        // list is dropped with the coroutine.
        if (!self)
            co_return;
        // Nothing is awaited in this step, so the test just above still holds for the next one.
        items << realtimeHealthItem(scope.read(posRealtimeControllerProvider).state().connected,
                                    lang);
        auto printing = checkPrinting(lang);
        items << co_await std::move(printing);
        if (!self)
            co_return;
        auto queue = checkQueue(scope, lang);
        items << co_await std::move(queue);
        if (!self)
            co_return;
        auto version = checkVersion(&scope.read(posUpdateControllerProvider), lang);
        items << co_await std::move(version);
    } catch (...) {
        // The checks catch their own failures; whatever else happened, the run still ends.
        qCWarning(lcPosSettings, "The terminal health check stopped early");
    }
    // This test covers both the last await and an exception caught above, before any member is
    // written.
    if (!self)
        co_return;
    // After an early stop the list holds just the items finished so far: if reading the realtime
    // controller throws, only the API item is published.
    m_items = items;
    m_running = false;
    m_inRun = false;
    // Both flags are cleared before the signal, so a handler that calls recheck() can start a new
    // run.
    emit changed();
}

} // namespace quorvale
