/*
 * Derives the visibility, wording and actions of the update buttons and notices from the
 * controller's current record. Derived values are not stored: the getters compute them from
 * state() on demand, and QML reads them again when changed fires. Presses go the other way: they
 * test the condition behind the button, then call the controller, whose next state comes back
 * through changed. The one field kept here says whether postponing is allowed.
 */
#include "features/update/presentation/pos_update_controls_state.h"

#include "core/pos_async.h"
#include "features/update/presentation/pos_update_texts.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

using Phase = POSUpdatePhase;

POSUpdateControlsState::POSUpdateControlsState(QObject *parent) : POSUpdateViewState(parent) {}

void POSUpdateControlsState::setAllowRemindLater(bool allow)
{
    // An equal value returns before the emit, since changed notifies every property of this class
    // and would make QML re-read them all.
    if (allow == m_allowRemindLater)
        return;
    m_allowRemindLater = allow;
    emit changed();
}

bool POSUpdateControlsState::showProgress() const
{
    return state().phase == Phase::downloading || state().phase == Phase::verifying;
}

// Empty outside downloading and verifying. With 13107200 of 52428800 bytes received, the English
// line reads "Downloading 12.5 MB / 50.0 MB".
QString POSUpdateControlsState::progressLine() const
{
    if (state().phase == Phase::verifying)
        return text("Verifying update security...", "Verificando la seguridad...", "正在校验安装包安全性…");
    if (state().phase != Phase::downloading)
        return {};
    return text("Downloading ", "Descargando ", "正在下载 ") + formatBytes(state().receivedBytes)
        + QStringLiteral(" / ") + formatBytes(state().totalBytes);
}

bool POSUpdateControlsState::showPermissionNotice() const
{
    return state().phase == Phase::waitingForInstallPermission;
}

QString POSUpdateControlsState::permissionText() const
{
    return text("Allow Quorvale POS to install apps in system settings, then return here to continue.",
                "Permite que Quorvale POS instale apps y vuelve aquí para continuar.",
                "请在系统设置中允许 Quorvale POS 安装应用，然后返回这里继续安装。");
}

// Shows the fixed text for the failure code, not errorDetails; empty when the code is none.
QString POSUpdateControlsState::errorText() const
{
    return posUpdateFailureText(langCode(), state().errorCode);
}

bool POSUpdateControlsState::showRemindLater() const
{
    const PosUpdateState &s = state();
    // A required update can't be postponed, even where the surface allows reminders.
    if (!m_allowRemindLater || s.required)
        return false;
    switch (s.phase) {
    case Phase::checking:
    case Phase::downloading:
    case Phase::verifying:
    case Phase::openingInstaller:
    case Phase::waitingForInstallPermission:
        return false;
    // Reached by idle, upToDate, available and failed, the phases with no work under way and no
    // permission pending.
    default:
        return true;
    }
}

bool POSUpdateControlsState::showManualDownload() const
{
    const PosUpdateState &s = state();
    // A refusal of the install guard is about this terminal's work, not the package.
    return s.phase == Phase::failed && s.artifact
        && s.errorCode != POSUpdateFailureCode::operationsInProgress;
}

QString POSUpdateControlsState::cancelLabel() const
{
    return text("Cancel", "Cancelar", "取消");
}

QString POSUpdateControlsState::remindLaterLabel() const
{
    return text("Remind later", "Recordar más tarde", "稍后提醒");
}

QString POSUpdateControlsState::manualDownloadLabel() const
{
    return text("Manual download", "Descarga manual", "手动下载");
}

// Chooses what a press does; primaryEnabled and pressPrimary both rely on it, so a disabled button
// and an ignored press can't disagree. A failure that still has its artifact goes straight back to
// the download, while one without, such as a check that never got a manifest, has to check again.
POSUpdateControlsState::PrimaryAction POSUpdateControlsState::primaryAction(const PosUpdateState &state)
{
    switch (state.phase) {
    case Phase::idle:
    case Phase::upToDate:
        return PrimaryAction::checkManually;
    case Phase::available:
    case Phase::failed:
        return state.artifact ? PrimaryAction::downloadAndInstall : PrimaryAction::checkManually;
    case Phase::waitingForInstallPermission:
        return PrimaryAction::continueInstall;
    case Phase::checking:
    case Phase::downloading:
    case Phase::verifying:
    case Phase::openingInstaller:
        return PrimaryAction::none;
    }
    return PrimaryAction::none;
}

QString POSUpdateControlsState::primaryLabel(const QString &lang, const PosUpdateState &state)
{
    auto t = [&lang](const char *en, const char *es, const char *zh) {
        return posAdhocTextForLang(lang, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zh));
    };
    switch (state.phase) {
    case Phase::idle:
    case Phase::upToDate: return t("Check updates", "Buscar actualizaciones", "检查更新");
    case Phase::checking: return t("Checking...", "Comprobando...", "正在检查…");
    case Phase::available: return t("Download and install", "Descargar e instalar", "下载并安装");
    case Phase::downloading: return t("Downloading...", "Descargando...", "正在下载…");
    case Phase::verifying: return t("Verifying...", "Verificando...", "正在校验…");
    case Phase::waitingForInstallPermission:
        return t("Continue install", "Continuar instalación", "继续安装");
    case Phase::openingInstaller:
        return t("Opening installer...", "Abriendo el instalador...", "正在打开安装器…");
    case Phase::failed: return t("Retry update", "Reintentar actualización", "重试更新");
    }
    return {};
}

// The default covers checking, downloading, verifying and openingInstaller, the same phases for
// which primaryAction gives none, so the spinner goes with a disabled button.
QString POSUpdateControlsState::primaryIcon(const PosUpdateState &state)
{
    switch (state.phase) {
    case Phase::idle:
    case Phase::upToDate:
        return QStringLiteral("sync");
    case Phase::available:
    case Phase::failed:
        return QStringLiteral("download");
    case Phase::waitingForInstallPermission:
        return QStringLiteral("system_update");
    default:
        return QStringLiteral("spinner");
    }
}

// Divides by 1048576, so 13107200 bytes give "12.5 MB". Zero and negative counts give "0 MB",
// while a single byte rounds to "0.0 MB".
QString POSUpdateControlsState::formatBytes(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 MB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

void POSUpdateControlsState::pressPrimary()
{
    // Needed because state() without a controller is idle, which maps to checkManually and would
    // call through a null pointer.
    if (!controller())
        return;
    switch (primaryAction(state())) {
    case PrimaryAction::checkManually:
        controller()->requestCheck(true);
        break;
    case PrimaryAction::downloadAndInstall:
        controller()->requestDownloadAndInstall();
        break;
    case PrimaryAction::continueInstall:
        controller()->requestResumeInstallation(true);
        break;
    case PrimaryAction::none:
        break;
    }
}

void POSUpdateControlsState::pressCancel()
{
    // QML can invoke this at any time, so the phase is tested again; once verifying has begun, a
    // cancel press does nothing.
    if (controller() && showCancel())
        controller()->requestCancelDownload();
}

void POSUpdateControlsState::pressManualDownload()
{
    if (controller() && showManualDownload())
        controller()->requestOpenManualDownload();
}

void POSUpdateControlsState::pressRemindLater()
{
    if (!controller() || !showRemindLater())
        return;
    // Weak pointers, because the view or the controller may be destroyed while the postponement is
    // awaited.
    QPointer<POSUpdateControlsState> self(this);
    QPointer<PosUpdateController> controller(this->controller());
    // The lambda captures nothing and takes the pointers as parameters: parameters are copied into
    // the coroutine frame, whereas captures would die with the temporary lambda after the first
    // suspension.
    posSpawn([](QPointer<POSUpdateControlsState> self,
                QPointer<PosUpdateController> controller) -> QCoro::Task<> {
        if (!controller)
            co_return;
        auto postponing = controller->remindLater();
        co_await std::move(postponing);
        // Emitted after the await, so listeners hear of it once remindLater has finished, and only
        // if this object still exists.
        if (self)
            emit self->remindLaterDone();
    }(self, controller));
}

} // namespace quorvale
