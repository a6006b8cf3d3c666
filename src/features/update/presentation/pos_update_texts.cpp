/*
 * Maps update phases and failure codes to the sentences shown to the user. Both functions depend
 * only on their arguments and keep no state, so a caller gets a new language simply by asking
 * again with another code. Each wraps posAdhocTextForLang in a small local helper that takes the
 * English, Spanish and Chinese wording in that order.
 */
#include "features/update/presentation/pos_update_texts.h"

#include "shared/i18n/pos_i18n.h"

namespace quorvale {

QString posUpdatePhaseText(const QString &lang, const PosUpdateState &state)
{
    // The literals hold accented and Chinese characters, so they are decoded explicitly as UTF-8.
    auto t = [&lang](const char *en, const char *es, const char *zh) {
        return posAdhocTextForLang(lang, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zh));
    };
    // Has no default, so a compiler that warns about unhandled enumerators can point here when a
    // phase is added.
    switch (state.phase) {
    case POSUpdatePhase::idle: return t("Not checked", "Sin comprobar", "未检查");
    case POSUpdatePhase::checking: return t("Checking", "Comprobando", "正在检查");
    case POSUpdatePhase::upToDate: return t("Up to date", "Actualizado", "已是最新版本");
    case POSUpdatePhase::available:
        // The trailing space in each wording separates it from the version: a required update to
        // 1.5.0 reads "Update required 1.5.0", an optional one "New version 1.5.0".
        return (state.required ? t("Update required ", "Actualización obligatoria ", "必须更新 ")
                               : t("New version ", "Nueva versión ", "有新版本 "))
            + state.latestVersion;
    case POSUpdatePhase::downloading: return t("Downloading", "Descargando", "正在下载");
    case POSUpdatePhase::verifying: return t("Verifying", "Verificando", "正在校验");
    case POSUpdatePhase::waitingForInstallPermission:
        return t("Install permission required", "Se requiere permiso de instalación", "需要安装权限");
    case POSUpdatePhase::openingInstaller:
        return t("Opening installer", "Abriendo el instalador", "正在打开安装器");
    case POSUpdatePhase::failed: return t("Update failed", "Actualización fallida", "更新失败");
    }
    return {};
}

// Covers each failure code with a fixed text; the details recorded in the state do not appear in
// it.
QString posUpdateFailureText(const QString &lang, POSUpdateFailureCode code)
{
    auto t = [&lang](const char *en, const char *es, const char *zh) {
        return posAdhocTextForLang(lang, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zh));
    };
    switch (code) {
    case POSUpdateFailureCode::none:
        // An empty text stands for no failure, so callers can pass the code without testing it
        // first.
        return {};
    case POSUpdateFailureCode::checkFailed:
        return t("Cannot reach the update service. Check the network and retry.",
                 "No se puede acceder al servicio. Comprueba la red.",
                 "无法连接更新服务，请检查网络后重试。");
    // A malformed manifest and a refused download address share one text, as both mean the
    // update's metadata was not accepted.
    case POSUpdateFailureCode::invalidManifest:
    case POSUpdateFailureCode::untrustedDownload:
        return t("The update metadata failed security validation.",
                 "Los datos de actualización no superaron la validación.",
                 "更新信息未通过安全校验，已停止下载。");
    case POSUpdateFailureCode::downloadFailed:
        // Tells the user that a retry resumes, so the wording has to change if downloads stop
        // keeping their partial data.
        return t("The download failed. Retry to resume it.",
                 "La descarga falló. Reintenta para continuar.",
                 "安装包下载失败，可重试并继续上次进度。");
    case POSUpdateFailureCode::verificationFailed:
        // Says the file is gone, unlike the download failure above, where earlier progress is
        // promised to count.
        return t("The update file failed verification and was removed.",
                 "El archivo no superó la verificación y se eliminó.",
                 "安装包校验失败，文件已删除，请重新下载。");
    case POSUpdateFailureCode::installPermissionDenied:
        return t("System install permission was not granted.",
                 "No se concedió permiso para instalar.", "未获得系统安装权限，无法继续更新。");
    case POSUpdateFailureCode::incompatiblePackage:
        return t("The package identity, version, or signature does not match.",
                 "La identidad, versión o firma del paquete no coincide.",
                 "安装包的应用身份、版本或签名不匹配，已阻止安装。");
    case POSUpdateFailureCode::installerUnavailable:
        return t("Cannot open the system installer. Retry or download manually.",
                 "No se puede abrir el instalador. Reintenta o descarga manualmente.",
                 "无法打开系统安装器，请重试或使用手动下载。");
    case POSUpdateFailureCode::operationsInProgress:
        // The package is not at fault here: the user has to finish the terminal's open work before
        // trying again.
        return t("Finish active payment, refund, order, or local queue work before installing.",
                 "Finaliza pagos, reembolsos, pedidos o tareas locales antes de instalar.",
                 "正在处理收款、退款、下单或本地队列，请完成后再安装更新。");
    case POSUpdateFailureCode::unknown:
        return t("The update did not complete. Please retry.",
                 "La actualización no terminó. Reinténtalo.", "更新未完成，请重试。");
    }
    // Reached only by a value outside the enumerators, since every named code returns above.
    return {};
}

} // namespace quorvale
