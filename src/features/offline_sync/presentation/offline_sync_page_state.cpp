/*
 * Shows the state of syncing and updates as tiles. OfflineSyncPageState gathers four sources in
 * one OfflineSyncInputs: the realtime and update states, refreshed on each signal of their
 * controllers, and the queue summary and printer adapter status, each read once after attach.
 * offlineSyncView derives the tiles from these inputs and the language alone. Each new input or
 * language emits changed, and the tile getters then build the view anew, so no derived value is
 * stored that could go stale.
 */
#include "features/offline_sync/presentation/offline_sync_page_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/update/application/pos_update_controller.h"
#include "features/update/presentation/pos_update_texts.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/local_queue/pos_local_queue_providers.h"

namespace quorvale {

namespace {

// The literals hold accented and Chinese characters, so they are decoded as UTF-8. The order is
// English, Spanish, Chinese at every call; swapped arguments would still compile.
QString t(const QString &langCode, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

QString eventIdText(qint64 id)
{
    // 0 and negative ids stand for no event: 42 gives "42", 0 gives "-".
    return id > 0 ? QString::number(id) : QStringLiteral("-");
}

// QML reads the tiles by these key names, so a key renamed here must be renamed in the QML too;
// the compiler does not notice a mismatch.
QVariantList toVariant(const QList<OfflineSyncTile> &tiles)
{
    QVariantList out;
    for (const OfflineSyncTile &tile : tiles) {
        out << QVariantMap{{QStringLiteral("icon"), tile.icon},
                           {QStringLiteral("title"), tile.title},
                           {QStringLiteral("value"), tile.value},
                           {QStringLiteral("detail"), tile.detail},
                           {QStringLiteral("healthy"), tile.healthy}};
    }
    return out;
}

} // namespace

OfflineSyncView offlineSyncView(const OfflineSyncInputs &inputs, const QString &lang)
{
    const bool connected = inputs.realtime.connected;
    const POSLocalQueueSummary &summary = inputs.summary;
    // With 2 print jobs, 3 acknowledgements and 1 sync action this is 6. failedOrUncertain is not
    // added; it only affects the health of the reliable queue tile.
    const qint64 pending =
        summary.pendingPrintJobs + summary.pendingRealtimeAcks + summary.pendingSyncActions;
    // A summary that could not be read is not an empty queue.
    const bool unreadable = inputs.summaryRead == OfflineSyncRead::failed;
    // Stands in for the count on both queue tiles after a failed read. While the read is still
    // running, unreadable is false and the zeroed summary shows as nothing pending.
    const QString issue = t(lang, "Issue", "Incidencia", "异常");
    // Counts the notices not yet resolved: three notices with one resolved give 2.
    const qint64 openAlerts =
        std::count_if(inputs.realtime.notices.cbegin(), inputs.realtime.notices.cend(),
                      [](const PosRealtimeNotice &notice) { return !notice.resolved; });
    const QString lastEvent = eventIdText(inputs.realtime.lastEventId);
    const QString current = inputs.update.currentVersion.isEmpty() ? QStringLiteral("-")
                                                                   : inputs.update.currentVersion;

    OfflineSyncView view;
    // Tiles are filled by position: icon, title, value, detail, healthy. The queue metric is
    // healthy as soon as the summary is not unreadable, even with failed entries, and the number
    // of open alerts does not affect the health of its metric.
    view.metrics = {
        {connected ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
         t(lang, "Realtime", "Tiempo real", "实时连接"),
         connected ? t(lang, "Online", "En línea", "在线")
                   : t(lang, "Reconnecting", "Reconectando", "重连中"),
         QString(), connected},
        {QStringLiteral("confirmation_number"), t(lang, "Last event", "Último evento", "最新事件"),
         lastEvent, QString(), true},
        {QStringLiteral("storage"), t(lang, "Local queue", "Cola local", "本地队列"),
         unreadable ? QStringLiteral("-") : QString::number(pending), QString(), !unreadable},
        {QStringLiteral("notifications_active"), t(lang, "Open alerts", "Avisos abiertos", "未处理提醒"),
         QString::number(openAlerts), QString(), true},
        {QStringLiteral("settings_applications"), t(lang, "Current version", "Versión actual", "当前版本"),
         current, QString(), true},
    };

    // The number comes first in English and Spanish but last in Chinese, so each language builds
    // its whole phrase: 3 gives "3 pending", "3 pendientes" or "待处理 3". printTile changes only the
    // Chinese wording.
    const auto pendingText = [&lang](qint64 count, bool printTile) {
        const QString number = QString::number(count);
        return posAdhocTextForLang(lang, number + QStringLiteral(" pending"),
                                   number + QStringLiteral(" pendientes"),
                                   (printTile ? QStringLiteral("待打印 ") : QStringLiteral("待处理 "))
                                       + number);
    };
    // Waiting jobs make the print tile unhealthy only when no adapter is available: 2 jobs without
    // an adapter are unhealthy, 0 jobs without one are healthy.
    const bool printPending = summary.pendingPrintJobs > 0;
    // The reliable queue tile needs both a summary that is not unreadable and no failed or
    // uncertain entries to be healthy; pending work alone does not mark it. The channel tile names
    // its type because a bare braced list cannot be an operand of the conditional operator.
    view.syncTiles = {
        {QStringLiteral("storage"), t(lang, "Reliable local queue", "Cola local fiable", "可靠本地队列"),
         unreadable ? issue : pendingText(pending, false),
         t(lang,
           "Print jobs, realtime acknowledgements and low-risk sync actions are kept locally and "
           "resumed after recovery.",
           "Las impresiones, las confirmaciones en tiempo real y las acciones de bajo riesgo se "
           "guardan en el terminal y se reanudan al recuperarse.",
           "打印任务、实时确认和低风险同步操作会保存在本机，恢复后继续执行。"),
         !unreadable && summary.failedOrUncertain == 0},
        {QStringLiteral("print"), t(lang, "Local print queue", "Cola de impresión local", "本地打印队列"),
         unreadable     ? issue
         : printPending ? pendingText(summary.pendingPrintJobs, true)
                        : t(lang, "No pending jobs", "Sin trabajos pendientes", "暂无待打印任务"),
         inputs.adapter.available
             ? t(lang,
                 "A local printer adapter is connected. Jobs resume when the printer recovers.",
                 "Hay un adaptador de impresora local conectado. Los trabajos se reanudan cuando "
                 "la impresora se recupera.",
                 "本机打印适配器已连接，打印机恢复后任务会继续。")
             : t(lang,
                 "No ESC/POS adapter is configured on this terminal yet. Jobs stay queued and are "
                 "not marked as printed.",
                 "Este terminal aún no tiene adaptador ESC/POS. Los trabajos quedan en cola.",
                 "当前版本尚未配置本机 ESC/POS 打印适配器，打印任务会保留在队列中，不会假装打印成功。"),
         !unreadable && (!printPending || inputs.adapter.available)},
        connected
            ? OfflineSyncTile{QStringLiteral("cloud_done"),
                              t(lang, "Orders and calls realtime channel",
                                "Canal de pedidos y llamadas", "订单与呼叫实时通道"),
                              t(lang, "Connected", "Conectado", "已连接"),
                              t(lang,
                                "Orders, added items, service calls, and print alerts arrive in "
                                "realtime.",
                                "Pedidos, adiciones, llamadas y avisos de impresión llegan en "
                                "tiempo real.",
                                "订单、加菜、服务呼叫和打印提醒会实时到达。"),
                              true}
            : OfflineSyncTile{QStringLiteral("cloud_off"),
                              t(lang, "Orders and calls realtime channel",
                                "Canal de pedidos y llamadas", "订单与呼叫实时通道"),
                              t(lang, "Reconnecting", "Reconectando", "正在重连"),
                              t(lang,
                                "After reconnect, events are replayed by sequence so orders and "
                                "calls are not missed.",
                                "Al reconectar se recuperan eventos por secuencia para no perder "
                                "pedidos ni llamadas.",
                                "恢复连接后会按事件序号补拉，不把断线期间的订单或呼叫漏掉。"),
                              false},
        {QStringLiteral("confirmation_number"),
         t(lang, "Last processed event", "Último evento procesado", "最近处理的事件"), lastEvent,
         t(lang, "After refresh or short outage, the POS continues catching up after this ID.",
           "Tras recargar o un corte breve, el TPV sigue recuperando a partir de este ID.",
           "刷新或短暂断线后，收银台会从这个事件 ID 之后继续补拉。"),
         true},
        {QStringLiteral("verified_user"), t(lang, "High-risk action rule", "Regla de acciones críticas", "高风险操作规则"),
         t(lang, "Server confirmed", "Confirmada por el servidor", "以服务器确认为准"),
         t(lang, "Payments, refunds, settlement, and shifts must be confirmed by the server.",
           "Cobros, devoluciones, liquidaciones y turnos deben confirmarse en el servidor.",
           "收款、退款、结算和交班必须由服务器确认。"),
         true},
    };

    const PosUpdateState &update = inputs.update;
    const bool available = update.available();
    // The status tile is healthy only when there is neither an available update nor an error, so a
    // waiting update marks it as well. Release notes, when present, replace its standing
    // explanation.
    view.updateTiles = {
        {available ? QStringLiteral("new_releases") : QStringLiteral("verified_user"),
         t(lang, "Update status", "Estado de la actualización", "更新状态"),
         posUpdatePhaseText(lang, update),
         update.notes.isEmpty()
             ? t(lang, "Updates download and verify in the app before system installation.",
                 "Las actualizaciones se descargan y verifican en la app antes de instalarse.",
                 "更新会先在应用内下载并校验，再交给系统安装。")
             : update.notes,
         !available && update.error().isEmpty()},
        {QStringLiteral("settings_applications"), t(lang, "Current version", "Versión actual", "当前版本"),
         current,
         update.latestVersion.isEmpty()
             ? t(lang, "The download site has not been checked yet.",
                 "Aún no se comprobó el sitio de descargas.", "尚未检查下载站版本。")
             : t(lang, "Latest download version: ", "Última versión: ", "下载站最新版本：")
                   + update.latestVersion,
         true},
    };
    return view;
}

OfflineSyncPageState::OfflineSyncPageState(QObject *parent) : QObject(parent) {}

// QML calls this after the initial properties are set, so a langCode given there is already in
// place. Without a scope the page keeps its default inputs and starts no reads.
void OfflineSyncPageState::componentComplete()
{
    if (Scope *scope = Scope::of(qmlEngine(this)))
        attach(*scope);
}

void OfflineSyncPageState::attach(Scope &scope)
{
    // Only the first scope counts. A second call would connect the signals twice and start both
    // reads again.
    if (m_scope)
        return;
    m_scope = &scope;
    PosRealtimeController &realtime = scope.read(posRealtimeControllerProvider);
    PosUpdateController &update = scope.read(posUpdateControllerProvider);
    // Passing this as the receiver lets Qt drop the connection when the page is destroyed.
    connect(&realtime, &PosRealtimeController::stateChanged, this,
            &OfflineSyncPageState::refreshWatched);
    connect(&update, &PosUpdateController::stateChanged, this,
            &OfflineSyncPageState::refreshWatched);
    // The signals report only later changes, so the present states are fetched once here.
    refreshWatched();
    // Both reads use m_scope without a check and may start only after it is set. They run
    // independently, and each emits changed when it ends, so a slow one does not hold back the
    // other.
    posSpawn(readSummary());
    posSpawn(readAdapterStatus());
}

// Serves both controllers' signals and fetches both states each time, so it need not know which
// one changed.
void OfflineSyncPageState::refreshWatched()
{
    if (!m_scope)
        return;
    m_inputs.realtime = m_scope->read(posRealtimeControllerProvider).state();
    m_inputs.update = m_scope->read(posUpdateControllerProvider).state();
    emit changed();
}

// Started once by attach, so the page shows the queue as that read found it and does not follow
// later changes.
QCoro::Task<> OfflineSyncPageState::readSummary()
{
    // The page can be destroyed while the read is awaited. This pointer lives in the coroutine and
    // turns null then, so members may be touched after the await only once it has been checked.
    QPointer<OfflineSyncPageState> self(this);
    POSLocalQueueSummary summary;
    // The outcome is kept in locals until that check, because the catch block may run after the
    // page is gone.
    bool read = true;
    try {
        // A QCoro task runs at once up to its first suspension, so m_scope is used here while the
        // page still exists.
        auto reading = m_scope->read(posLocalQueueSummaryProvider).value();
        summary = co_await std::move(reading);
    } catch (...) {
        // Any exception ends here and becomes the failed state, which the tiles show as an issue
        // instead of a count.
        read = false;
    }
    if (!self)
        co_return;
    m_inputs.summaryRead = read ? OfflineSyncRead::ready : OfflineSyncRead::failed;
    // Keeps the counts at 0 unless the read succeeded, so no partial figures reach the tiles.
    m_inputs.summary = read ? summary : POSLocalQueueSummary{};
    emit changed();
}

// Works like readSummary, but a failure has no state of its own: the page cannot tell it from a
// terminal without an adapter.
QCoro::Task<> OfflineSyncPageState::readAdapterStatus()
{
    QPointer<OfflineSyncPageState> self(this);
    POSPrintAdapterStatus status;
    try {
        auto reading = m_scope->read(posPrintAdapterStatusProvider).value();
        status = co_await std::move(reading);
    } catch (...) {
        // Not available, as while it is awaited.
        status = POSPrintAdapterStatus{};
    }
    if (!self)
        co_return;
    m_inputs.adapter = status;
    emit changed();
}

void OfflineSyncPageState::setLangCode(const QString &code)
{
    // An empty code keeps the current language, "en" at first. The same code again emits nothing,
    // which spares QML a needless rebuild of the tiles.
    if (code.isEmpty() || code == m_langCode)
        return;
    m_langCode = code;
    emit changed();
}

QString OfflineSyncPageState::text(const char *en, const char *es, const char *zh) const
{
    return t(m_langCode, en, es, zh);
}

QString OfflineSyncPageState::title() const
{
    return text("Sync & updates", "Sincronización y actualizaciones", "同步与更新");
}

QString OfflineSyncPageState::subtitle() const
{
    return text("Realtime recovery, event catch-up, current version, and updates",
                "Recuperación en tiempo real, eventos pendientes, versión actual y "
                "actualizaciones",
                "实时恢复、事件补拉、当前版本和更新");
}

QString OfflineSyncPageState::syncPanelTitle() const
{
    return text("Sync status", "Estado de sincronización", "同步状态");
}

QString OfflineSyncPageState::updatePanelTitle() const
{
    return text("Check updates", "Buscar actualizaciones", "检查更新");
}

QString OfflineSyncPageState::offlineNote() const
{
    return text("This version does not expose local offline order conflict handling. Restore the "
                "network before continuing high-risk actions.",
                "Esta versión no muestra conflictos offline locales. Recupera la red antes de "
                "acciones críticas.",
                "当前版本不提供本地离线订单冲突处理；如果网络异常，请恢复连接后继续操作，避免重复"
                "收款或错账。");
}

// Each of the three tile getters builds the complete view and returns one list of it, so one
// changed signal can build it three times. offlineSyncView should therefore stay cheap and free of
// side effects.
QVariantList OfflineSyncPageState::metrics() const
{
    return toVariant(view().metrics);
}

QVariantList OfflineSyncPageState::syncTiles() const
{
    return toVariant(view().syncTiles);
}

QVariantList OfflineSyncPageState::updateTiles() const
{
    return toVariant(view().updateTiles);
}

} // namespace quorvale
