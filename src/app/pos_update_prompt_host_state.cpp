/*
 * Connects the update controller to the user by two routes. State changes lead to a dialog, once
 * for a newly seen version, while a menu request runs a check and installs directly. A flag shared
 * by both routes keeps the dialog away while a menu request is running. The second class derives
 * the dialog's texts and its Escape rule from the current update state.
 */
#include "app/pos_update_prompt_host_state.h"

#include "app/pos_update_menu_channel.h"
#include "core/pos_async.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QTimer>

namespace quorvale {

POSUpdatePromptHostState::POSUpdatePromptHostState(QObject *parent) : QObject(parent) {}

POSUpdatePromptHostState::~POSUpdatePromptHostState()
{
    // The scope is held by bare pointer, so it must outlive this object once attached.
    if (m_scope)
        m_scope->read(posUpdateMenuChannelProvider).clearMethodCallHandler();
}

void POSUpdatePromptHostState::setHost(QQuickItem *host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged();
}

void POSUpdatePromptHostState::componentComplete()
{
    // Without a scope on the engine the host stays idle: no handler is installed and no controller
    // is watched.
    if (Scope *scope = Scope::of(qmlEngine(this)))
        attach(*scope);
}

void POSUpdatePromptHostState::attach(Scope &scope)
{
    // A second call is ignored, so the handler is installed and the signal connected just once.
    if (m_scope)
        return;
    m_scope = &scope;
    // The channel belongs to the scope and may hold the handler apart from this object's life; the
    // guarded pointer lets a call notice that the host is gone.
    QPointer<POSUpdatePromptHostState> self(this);
    scope.read(posUpdateMenuChannelProvider).setMethodCallHandler([self](QString method) {
        return handleUpdateMenuCall(self, std::move(method));
    });
    // Reading the controller creates it, and its creation schedules the first automatic check.
    // Only later changes are judged: the state of this moment is not offered.
    m_controller = &scope.read(posUpdateControllerProvider);
    connect(m_controller, &PosUpdateController::stateChanged, this,
            &POSUpdatePromptHostState::onUpdateStateChanged);
}

void POSUpdatePromptHostState::onUpdateStateChanged()
{
    // Leaves m_lastPromptedVersion untouched, so a version found during a menu request can still
    // be offered on a later state change.
    if (m_handlingMenuRequest || !m_controller)
        return;
    const PosUpdateState &state = m_controller->state();
    if (!state.available())
        return;
    // With "1.4.0" remembered, further changes carrying "1.4.0" stay silent and "1.4.1" opens the
    // dialog. Just the latest one is remembered.
    if (state.latestVersion.isEmpty() || state.latestVersion == m_lastPromptedVersion)
        return;
    // Recorded before the dialog is attempted, so repeated changes queue one prompt, and a prompt
    // skipped because the host is hidden still counts as made.
    m_lastPromptedVersion = state.latestVersion;
    // After the current frame, and only while the host is on screen.
    QTimer::singleShot(0, this, [this] {
        if (m_host && m_host->isVisible() && m_host->window())
            showUpdateDialog();
    });
}

void POSUpdatePromptHostState::showUpdateDialog()
{
    QVariantMap properties;
    // Whether a tap outside may close it is judged once, as it opens.
    properties.insert(QStringLiteral("requiredAtOpen"), m_controller && m_controller->state().required);
    // The host and properties are passed as parameters, not captured: a coroutine's frame keeps
    // its parameters across suspension, while captures would die with the temporary lambda.
    posSpawn([](QPointer<QQuickItem> host, QVariantMap properties) -> QCoro::Task<> {
        auto opening = PosDialogHost::open(
            host, PosDialogHost::dialogUrl(QStringLiteral("app/POSUpdateDialog.qml")),
            std::make_unique<PosDialogSession>(), properties);
        co_await std::move(opening);
    }(m_host, properties));
}

QCoro::Task<QVariant> POSUpdatePromptHostState::handleUpdateMenuCall(
    QPointer<POSUpdatePromptHostState> self, QString method)
{
    // Being static, this can run after the host is gone, hence the test of self first. Each
    // refusal answers with an empty QVariant, not an error.
    if (!self || method != QLatin1String("requestUpdateCheck") || self->m_handlingMenuRequest
        || !self->m_controller)
        co_return QVariant();
    // Set before the first suspension, so a second request arriving during the check is turned
    // away above.
    self->m_handlingMenuRequest = true;
    // A separate guarded pointer, because self may become null while the check is awaited.
    QPointer<PosUpdateController> controller = self->m_controller;
    // The failure is kept aside so that the flag is cleared on success and failure alike before
    // the caller sees the exception.
    std::exception_ptr failure;
    try {
        auto checking = controller->checkForUpdates(true);
        co_await std::move(checking);
        // The controller may have been destroyed during the wait, so it is tested again before its
        // state is read.
        if (controller && controller->state().available()) {
            auto installing = controller->downloadAndInstall();
            co_await std::move(installing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested again after the waits: the host may have been destroyed meanwhile, and then there is
    // no flag to clear.
    if (self)
        self->m_handlingMenuRequest = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return QVariant();
}

POSUpdateDialogState::POSUpdateDialogState(QObject *parent) : POSUpdateViewState(parent) {}

QString POSUpdateDialogState::headerIcon() const
{
    return state().required ? QStringLiteral("warning") : QStringLiteral("system_update");
}

QString POSUpdateDialogState::title() const
{
    return state().required ? text("POS update required", "Actualización obligatoria", "需要更新收银台")
                            : text("New version available", "Nueva versión disponible", "发现新版本");
}

QString POSUpdateDialogState::subtitle() const
{
    return text("Download and install securely without opening a browser",
                "Descarga e instala sin abrir el navegador", "在收银台内安全下载并安装，无需打开浏览器");
}

QString POSUpdateDialogState::currentVersionLabel() const
{
    return text("Current version", "Versión actual", "当前版本");
}

QString POSUpdateDialogState::currentVersionValue() const
{
    return installedVersionText(langCode(), state());
}

QString POSUpdateDialogState::latestVersionLabel() const
{
    return text("Latest version", "Última versión", "最新版本");
}

QString POSUpdateDialogState::latestVersionValue() const
{
    return state().latestVersion;
}

QString POSUpdateDialogState::notes() const
{
    return state().notes;
}

QString POSUpdateDialogState::safetyNotice() const
{
    return text("Finish active payment, refund, or printing tasks before installation. The update "
                "keeps terminal, printer, and staff login data.",
                "Finaliza pagos, reembolsos o impresión antes de instalar. Se conservan los datos "
                "del terminal y acceso.",
                "安装前请完成正在进行的收款、退款或打印任务。系统更新会保留终端绑定、打印机设置和员工登录信息。");
}

bool POSUpdateDialogState::escapeCloses() const
{
    // Both conditions must hold: an optional update refuses Escape while its download runs and
    // accepts it again once the phase is no longer busy.
    return !state().required && !PosUpdateController::isBusy(state().phase);
}

} // namespace quorvale
