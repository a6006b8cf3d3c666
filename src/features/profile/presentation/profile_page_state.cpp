#include "features/profile/presentation/profile_page_state.h"
#include "core/pos_logging.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/auth/application/pos_app_version.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/profile/application/pos_profile_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/shifts/domain/shift_state.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "features/shifts/presentation/x_report_dialog.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QTextBoundaryFinder>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace quorvale {

namespace {

const QString kDash = QStringLiteral("--");

QVariantMap line(const QString &label, const QString &value)
{
    return { { QStringLiteral("label"), label },
        { QStringLiteral("value"), value.isEmpty() ? kDash : value } };
}

QList<QJsonObject> methodRows(const std::optional<QJsonObject> &report)
{
    return report ? json::objectList(report->value(QLatin1String("methods")))
                  : QList<QJsonObject>();
}

QCoro::Task<> countQueueInto(QPointer<ProfilePageState> page,
    std::function<void(std::optional<POSLocalQueueSummary>)> done,
    QFuture<POSLocalQueueSummary> future)
{
    std::optional<POSLocalQueueSummary> summary;
    try {
        summary = co_await future;
    } catch (...) {
        summary.reset();
    }
    if (page)
        done(summary);
}

QCoro::Task<> readPrintersInto(
    QPointer<ProfilePageState> page, std::function<void(std::optional<bool>)> done)
{
    std::optional<bool> canPrint;
    try {
        QCoro::Task<NetworkESCPOSPrinterSettings> loading = NetworkESCPOSPrinterSettings::load();
        const NetworkESCPOSPrinterSettings settings = co_await std::move(loading);
        canPrint = std::any_of(settings.profiles.begin(), settings.profiles.end(),
            [](const NetworkESCPOSPrinterProfile &profile) { return profile.canPrint(); });
    } catch (...) {
        canPrint.reset();
    }
    if (page)
        done(canPrint);
}

} // namespace

QString profileString(const QJsonObject &object, const char *key, const QString &fallback)
{
    return json::text(object.value(QLatin1String(key)), fallback);
}

qint64 profileInt(const QJsonObject &object, const char *key)
{
    return json::intValue(object.value(QLatin1String(key))).value_or(0);
}

QJsonObject profileMergedStaff(const QJsonObject &staff, const PosSessionState &session)
{
    if (!staff.isEmpty())
        return staff;
    return { { QStringLiteral("display_name"), session.staffName },
        { QStringLiteral("staff_no"), session.staffNo },
        { QStringLiteral("permissions"), QJsonArray::fromStringList(session.permissions) } };
}

QJsonObject profileMergedTerminal(const QJsonObject &terminal, const PosSessionState &session)
{
    if (!terminal.isEmpty())
        return terminal;
    return { { QStringLiteral("id"), session.terminalId },
        { QStringLiteral("restaurant_id"), session.restaurantId },
        { QStringLiteral("restaurant_name"), session.restaurantName },
        { QStringLiteral("name"), session.terminalName },
        { QStringLiteral("currency"), session.currency } };
}

QStringList profilePermissions(const QJsonObject &staff)
{
    QStringList out;
    const QJsonValue permissions = staff.value(QLatin1String("permissions"));
    if (!permissions.isArray())
        return out;
    // Taken as written: a key with a stray blank or another case grants nothing.
    for (const QJsonValue &value : permissions.toArray())
        out.append(value.isString() ? value.toString() : json::text(value));
    return out;
}

QStringList profileRoles(const QJsonObject &staff)
{
    QStringList out;
    const QJsonValue roles = staff.value(QLatin1String("roles"));
    if (!roles.isArray())
        return out;
    for (const QJsonValue &value : roles.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject role = value.toObject();
        const QString name = profileString(role, "name", profileString(role, "role_code"));
        if (!name.trimmed().isEmpty())
            out.append(name);
    }
    return out;
}

QString profileAvatarLetter(const QString &name)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? name.left(end) : QString();
}

QString profileTimeLabel(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString profilePendingSyncText(
    const QString &langCode, const std::optional<POSLocalQueueSummary> &summary, bool failed)
{
    // A count that could not be made is not a count of nothing.
    if (failed)
        return kDash;
    const POSLocalQueueSummary counted = summary.value_or(POSLocalQueueSummary {});
    const qint64 pending
        = counted.pendingPrintJobs + counted.pendingRealtimeAcks + counted.pendingSyncActions;
    return posAdhocTextForLang(langCode, QStringLiteral("{pending} tasks · {failed} failed"),
        QStringLiteral("{pending} tareas · {failed} fallidas"),
        QStringLiteral("{pending} 个任务 · {failed} 个失败"),
        QStringLiteral("{pending} 個任務 · {failed} 個失敗"))
        .replace(QStringLiteral("{pending}"), QString::number(pending))
        .replace(QStringLiteral("{failed}"), QString::number(counted.failedOrUncertain));
}

bool profilePrinterConfigured(
    const std::optional<bool> &printersCanPrint, const std::optional<QJsonObject> &answer)
{
    if (printersCanPrint)
        return *printersCanPrint;
    if (!answer)
        return false;
    const QJsonValue status = answer->value(QLatin1String("device_status"));
    return status.isObject()
        && status.toObject().value(QLatin1String("printer_configured")) == QJsonValue(true);
}

ProfilePageState::ProfilePageState(QObject *parent)
    : QObject(parent)
{
}

void ProfilePageState::componentComplete()
{
    QQmlEngine *engine = qmlEngine(this);
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosProfile, "The profile page was built without the terminal's scope");
        return;
    }
    attach(*scope);
}

void ProfilePageState::attach(Scope &scope)
{
    if (m_scope)
        return;
    m_scope = &scope;
    m_profile = &scope.read(posProfileControllerProvider);
    m_realtime = &scope.read(posRealtimeControllerProvider);
    m_session = &scope.read(posSessionControllerProvider);
    connect(m_profile, &POSProfileController::stateChanged, this, &ProfilePageState::changed);
    connect(m_realtime, &PosRealtimeController::stateChanged, this, &ProfilePageState::changed);
    connect(m_session, &PosSessionController::stateChanged, this, &ProfilePageState::changed);
    m_versionLabel = posProfileVersionLabel(currentPOSAppVersion());
    countQueue();
    readPrinters();
    emit changed();
}

void ProfilePageState::countQueue()
{
    if (!m_scope)
        return;
    const quint64 read = ++m_queueRead;
    m_queue.reset();
    m_queueFailed = false;
    QFuture<POSLocalQueueSummary> future;
    try {
        future = m_scope->read(posLocalQueueSummaryProvider).future();
    } catch (...) {
        m_queueFailed = true;
        return;
    }
    posSpawn(countQueueInto(this,
        [this, read](std::optional<POSLocalQueueSummary> summary) {
            if (read != m_queueRead)
                return;
            m_queue = summary;
            m_queueFailed = !summary;
            emit changed();
        },
        future));
}

void ProfilePageState::readPrinters()
{
    const quint64 read = ++m_printerRead;
    m_printersCanPrint.reset();
    posSpawn(readPrintersInto(this, [this, read](std::optional<bool> canPrint) {
        if (read != m_printerRead)
            return;
        m_printersCanPrint = canPrint;
        emit changed();
    }));
}

void ProfilePageState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    emit changed();
}

QString ProfilePageState::t4(const char *en, const char *es, const char *zhCN, const char *zhTW) const
{
    return posAdhocTextForLang(m_langCode, QString::fromUtf8(en), QString::fromUtf8(es),
        QString::fromUtf8(zhCN), QString::fromUtf8(zhTW));
}

const POSProfileState &ProfilePageState::profileState() const
{
    static const POSProfileState none;
    return m_profile ? m_profile->state() : none;
}

const PosSessionState &ProfilePageState::session() const
{
    static const PosSessionState none;
    return m_scope ? m_scope->read(posSessionStateProvider) : none;
}

QJsonObject ProfilePageState::staff() const
{
    return profileMergedStaff(profileState().staff(), session());
}

QJsonObject ProfilePageState::terminal() const
{
    return profileMergedTerminal(profileState().terminal(), session());
}

std::optional<QJsonObject> ProfilePageState::shift() const
{
    return profileState().shift();
}

QString ProfilePageState::currency() const
{
    return profileString(terminal(), "currency", session().currency);
}

bool ProfilePageState::hasPermission(const QString &permission) const
{
    // Compared exactly, letter case included.
    return profilePermissions(staff()).contains(permission, Qt::CaseSensitive);
}

bool ProfilePageState::canOpenShift() const
{
    return !shift() && hasPermission(QStringLiteral("cashier.shift.open"));
}

bool ProfilePageState::canManageCash() const
{
    return shift() && mayMoveCash(profilePermissions(staff()));
}

bool ProfilePageState::canPreviewXReport() const
{
    return shift().has_value();
}

bool ProfilePageState::canCloseShift() const
{
    return shift() && hasPermission(QStringLiteral("cashier.shift.close"));
}

bool ProfilePageState::printerConfigured() const
{
    return profilePrinterConfigured(m_printersCanPrint, profileState().profile);
}

QString ProfilePageState::pendingSyncText() const
{
    return profilePendingSyncText(m_langCode, m_queue, m_queueFailed);
}

QString ProfilePageState::title() const
{
    return posT(m_langCode, QStringLiteral("nav.profile"));
}

QString ProfilePageState::subtitle() const
{
    return t4("Current staff / current shift / terminal status",
        "Empleado actual / turno actual / estado del terminal", "当前员工 / 当前班次 / 终端状态",
        "目前員工 / 目前班次 / 終端狀態");
}

QString ProfilePageState::refreshLabel() const
{
    return posT(m_langCode, QStringLiteral("common.refresh"));
}

bool ProfilePageState::loading() const
{
    return profileState().loading;
}

bool ProfilePageState::refreshing() const
{
    return profileState().refreshing;
}

QString ProfilePageState::updatedText() const
{
    const std::optional<QDateTime> &at = profileState().loadedAt;
    if (!at)
        return {};
    return t4("Updated {time}", "Actualizado {time}", "已更新 {time}", "已更新 {time}")
        .replace(QStringLiteral("{time}"), profileTimeLabel(*at));
}

QString ProfilePageState::shiftNumberText() const
{
    const std::optional<QJsonObject> record = shift();
    if (!record)
        return t4("Not open", "Sin abrir", "未开班", "未開班");
    const QString number = profileString(*record, "shift_no");
    return number.isEmpty() ? QStringLiteral("#") + QString::number(profileInt(*record, "id"))
                            : number;
}

QVariantList ProfilePageState::metrics() const
{
    auto metric = [](const QString &label, const QString &value, const char *icon) {
        return QVariantMap { { QStringLiteral("label"), label },
            { QStringLiteral("value"), value }, { QStringLiteral("icon"), QLatin1String(icon) } };
    };
    const std::optional<QJsonObject> record = shift();
    const std::optional<QJsonObject> report = profileState().xReport();
    QString expected = kDash;
    if (record)
        expected = formatMoneyMinor(profileInt(*record, "expected_cash_minor"),
            profileString(*record, "currency", currency()));
    QString net = kDash;
    if (report) {
        qint64 sum = 0;
        for (const QJsonObject &row : methodRows(report))
            sum += profileInt(row, "net_amount_minor");
        net = formatMoneyMinor(sum, currency());
    }
    const bool online = m_realtime && m_realtime->connected();
    return {
        metric(t4("Current shift", "Turno actual", "当前班次", "目前班次"), shiftNumberText(),
            "schedule"),
        metric(t4("Expected cash", "Caja esperada", "预期现金", "預期現金"), expected, "payments"),
        metric(t4("Shift net", "Neto del turno", "本班净收", "本班淨收"), net, "receipt_long"),
        metric(t4("Terminal status", "Estado terminal", "终端状态", "終端狀態"),
            online ? t4("Online", "En línea", "在线", "在線")
                   : t4("Reconnecting", "Reconectando", "重连中", "重新連線"),
            online ? "wifi" : "wifi_off"),
    };
}

QString ProfilePageState::mainTitle() const
{
    return t4("Current staff & shift", "Empleado y turno actuales", "当前员工与班次", "目前員工與班次");
}

QString ProfilePageState::sideTitle() const
{
    return t4("Terminal health & actions", "Estado y acciones", "终端健康与操作", "終端健康與操作");
}

QString ProfilePageState::errorText() const
{
    return profileState().error;
}

QString ProfilePageState::displayName() const
{
    return profileString(
        staff(), "display_name", t4("Current staff", "Empleado actual", "当前员工", "目前員工"));
}

QString ProfilePageState::avatarLetter() const
{
    return profileAvatarLetter(displayName());
}

QString ProfilePageState::staffLine() const
{
    const QJsonObject record = staff();
    return t4("Staff {no} · {title}", "Empleado {no} · {title}", "工号 {no} · {title}",
        "工號 {no} · {title}")
        .replace(QStringLiteral("{no}"), profileString(record, "staff_no", kDash))
        .replace(QStringLiteral("{title}"), profileString(record, "job_title", kDash));
}

QStringList ProfilePageState::roles() const
{
    return profileRoles(staff());
}

QString ProfilePageState::identityTitle() const
{
    return t4("Current identity", "Identidad actual", "当前身份", "目前身份");
}

QVariantList ProfilePageState::identityRows() const
{
    const QJsonObject place = terminal();
    return {
        line(t4("Restaurant", "Restaurante", "门店", "門店"),
            profileString(place, "restaurant_name", kDash)),
        line(t4("Terminal", "Terminal", "终端", "終端"), profileString(place, "name", kDash)),
        line(t4("Session expires", "Sesión válida hasta", "会话有效期", "會話有效期"),
            profileString(staff(), "session_expires_at", kDash)),
    };
}

QString ProfilePageState::shiftTitle() const
{
    return t4("Shift status", "Estado del turno", "班次状态", "班次狀態");
}

QString ProfilePageState::shiftNotice() const
{
    if (!hasPermission(QStringLiteral("cashier.shift.read")))
        return t4("This role cannot view shift totals. Ask the manager to adjust permissions.",
            "Este rol no puede ver importes del turno. Pide al encargado ajustar permisos.",
            "当前岗位没有查看班次金额的权限，请联系店长调整岗位权限。",
            "目前崗位沒有查看班次金額的權限，請聯絡店長調整權限。");
    if (!shift())
        return t4("This terminal has no open shift. Open a shift before taking payments.",
            "Este terminal no tiene turno abierto. Abre turno antes de cobrar.",
            "当前终端尚未开班。开始收款前请先开班。", "目前終端尚未開班。開始收款前請先開班。");
    return {};
}

QString ProfilePageState::shiftNoticeIcon() const
{
    return hasPermission(QStringLiteral("cashier.shift.read")) ? QStringLiteral("schedule")
                                                               : QStringLiteral("lock");
}

QVariantList ProfilePageState::shiftRows() const
{
    const std::optional<QJsonObject> record = shift();
    if (!shiftNotice().isEmpty() || !record)
        return {};
    const QString code = profileString(*record, "currency", currency());
    return {
        line(t4("Shift no.", "Turno", "班次号", "班次號"), shiftNumberText()),
        line(t4("Opened at", "Apertura", "开班时间", "開班時間"),
            profileString(*record, "opened_at", kDash)),
        line(t4("Opening cash", "Caja inicial", "开班现金", "開班現金"),
            formatMoneyMinor(profileInt(*record, "opening_cash_minor"), code)),
        line(t4("Expected cash", "Caja esperada", "预期现金", "預期現金"),
            formatMoneyMinor(profileInt(*record, "expected_cash_minor"), code)),
    };
}

QString ProfilePageState::paymentTitle() const
{
    return t4("Payment method totals", "Totales por forma de pago", "支付方式金额", "支付方式金額");
}

QVariantList ProfilePageState::paymentLines() const
{
    QVariantList out;
    for (const QJsonObject &row : methodRows(profileState().xReport())) {
        const QString counts = t4("{n} tx / {m} refunds", "{n} cobros / {m} devol.",
            "{n} 笔 / 退款 {m}", "{n} 筆 / 退款 {m}")
                                   .replace(QStringLiteral("{n}"),
                                       QString::number(profileInt(row, "transaction_count")))
                                   .replace(QStringLiteral("{m}"),
                                       QString::number(profileInt(row, "refund_count")));
        out.append(QVariantMap {
            { QStringLiteral("name"), profileString(row, "payment_method_code", kDash).toUpper() },
            { QStringLiteral("counts"), counts },
            { QStringLiteral("amount"),
                formatMoneyMinor(profileInt(row, "net_amount_minor"),
                    profileString(row, "currency", currency())) },
        });
    }
    return out;
}

QString ProfilePageState::paymentEmptyText() const
{
    return t4("No live payment summary is available yet.", "Aún no hay resumen de cobros del turno.",
        "暂无可显示的班中收款汇总。", "暫無可顯示的班中收款匯總。");
}

QVariantList ProfilePageState::healthTiles() const
{
    auto tile = [](const char *icon, const QString &title, const QString &value) {
        return QVariantMap { { QStringLiteral("icon"), QLatin1String(icon) },
            { QStringLiteral("title"), title }, { QStringLiteral("value"), value } };
    };
    const bool online = m_realtime && m_realtime->connected();
    return {
        tile(online ? "wifi" : "wifi_off",
            t4("Realtime connection", "Conexión en tiempo real", "实时连接", "即時連線"),
            online ? t4("Connected", "Conectado", "已连接", "已連線")
                   : t4("Reconnecting", "Reconectando", "重连中", "重新連線")),
        tile("sync", t4("Pending sync", "Pendiente de sincronizar", "待同步", "待同步"),
            pendingSyncText()),
        tile("print", t4("Printer setup", "Configuración de impresora", "打印配置", "列印配置"),
            printerConfigured() ? t4("Configured", "Configurada", "已配置", "已配置")
                                : t4("Not configured", "No configurada", "未配置", "未配置")),
        tile("info", t4("App version", "Versión de la app", "App 版本", "App 版本"),
            m_versionLabel.isEmpty() ? kDash : m_versionLabel),
    };
}

QVariantList ProfilePageState::actions() const
{
    auto action = [](const char *key, const QString &label, const char *icon, bool enabled,
                      bool filled = false) {
        return QVariantMap { { QStringLiteral("key"), QLatin1String(key) },
            { QStringLiteral("label"), label }, { QStringLiteral("icon"), QLatin1String(icon) },
            { QStringLiteral("enabled"), enabled }, { QStringLiteral("filled"), filled } };
    };
    return {
        action("openShift", t4("Open shift", "Abrir turno", "开班", "開班"), "play_arrow",
            canOpenShift(), true),
        action("cash", t4("Cash management", "Gestión de caja", "现金管理", "現金管理"), "payments",
            canManageCash()),
        action("xReport", t4("X report preview", "Vista X del turno", "班中收款预览", "班中收款預覽"),
            "analytics", canPreviewXReport()),
        action("closeShift", t4("Close shift", "Cerrar turno", "交班", "交班"), "logout",
            canCloseShift()),
        action("settings", t4("System settings", "Ajustes del sistema", "系统设置", "系統設定"),
            "settings", true),
        action("lock", t4("Lock / switch user", "Bloquear / cambiar usuario", "锁屏 / 换人", "鎖屏 / 換人"),
            "lock", true),
    };
}

void ProfilePageState::refreshAll()
{
    posSpawn(refreshEverything(),
        [](std::exception_ptr) { qCWarning(lcPosProfile, "The profile could not be reloaded"); });
}

QCoro::Task<> ProfilePageState::refreshEverything()
{
    if (!m_profile || !m_scope)
        co_return;
    QPointer<ProfilePageState> self(this);
    QCoro::Task<> loading = m_profile->refresh();
    co_await std::move(loading);
    if (!self)
        co_return;
    m_scope->invalidate(posLocalQueueSummaryProvider);
    countQueue();
    readPrinters();
    emit changed();
}

QCoro::Task<> ProfilePageState::afterDialog(QCoro::Task<> dialog, bool reload)
{
    QPointer<ProfilePageState> self(this);
    co_await std::move(dialog);
    // Whatever the dialog's outcome, the figures may have moved.
    if (self && reload) {
        QCoro::Task<> refreshing = refreshEverything();
        co_await std::move(refreshing);
    }
}

void ProfilePageState::act(const QString &key, QQuickItem *context)
{
    auto run = [](QCoro::Task<> task) {
        posSpawn(std::move(task), [](std::exception_ptr) {
            qCWarning(lcPosProfile, "A profile action failed unexpectedly");
        });
    };
    if (key == QLatin1String("openShift") && canOpenShift())
        run(afterDialog(showOpenShiftDialog(context), true));
    else if (key == QLatin1String("cash") && canManageCash())
        run(afterDialog(showCashManagementDialog(context), true));
    else if (key == QLatin1String("xReport") && canPreviewXReport())
        run(afterDialog(showXReportDialog(context), false));
    else if (key == QLatin1String("closeShift") && canCloseShift())
        run(afterDialog(showCloseShiftDialog(context), true));
    else if (key == QLatin1String("settings"))
        run(showAppearanceDialog(context, false));
    else if (key == QLatin1String("lock")) {
        QPointer<ProfilePageState> self(this);
        auto lock = [](QPointer<ProfilePageState> page, QPointer<QQuickItem> screen) -> QCoro::Task<> {
            if (!page)
                co_return;
            QCoro::Task<bool> asking = page->confirmLock(screen);
            co_await std::move(asking);
        };
        run(lock(self, context));
    }
}

QCoro::Task<bool> ProfilePageState::confirmLock(QPointer<QQuickItem> context)
{
    QPointer<ProfilePageState> self(this);
    QCoro::Task<bool> asking = showPosConfirmDialog(context,
        t4("Lock / switch user", "Bloquear / cambiar usuario", "锁屏 / 换人登录", "鎖屏 / 換人登入"),
        QString(),
        t4("After confirming, this terminal returns to staff login. Unsaved local tickets are not "
           "submitted.",
            "Al confirmar, el terminal vuelve al inicio de empleado. Los tickets locales no "
            "enviados no se enviarán.",
            "确认后会回到员工登录页，当前未提交的本地单据不会自动提交。",
            "確認後會回到員工登入頁，尚未提交的本機單據不會自動提交。"),
        QStringLiteral("lock"), t4("Lock now", "Bloquear ahora", "确认锁屏", "確認鎖屏"),
        posT(m_langCode, QStringLiteral("common.cancel")), QStringLiteral("lock"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self || !context || !m_session)
        co_return false;
    m_session->signOut();
    co_return true;
}

} // namespace quorvale
