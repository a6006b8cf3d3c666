/*
 * Supplies the texts and the status look of the update settings page. The labels are fixed
 * wordings chosen by language, while the version, status and detail values are computed from the
 * controller's record on each read. The shared phase and version helpers do the wording, so this
 * page agrees with other views that use them.
 */
#include "features/update/presentation/update_settings_pane_state.h"

#include "features/update/presentation/pos_update_texts.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

UpdateSettingsPaneState::UpdateSettingsPaneState(QObject *parent) : POSUpdateViewState(parent) {}

// Static and given the language, so a tab can be labelled without creating the pane's state.
QString UpdateSettingsPaneState::tabLabel(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Updates"), QStringLiteral("Actualizaciones"),
                               QStringLiteral("检查更新"));
}

QString UpdateSettingsPaneState::subtitle() const
{
    return text("Check the current version and install updates off peak.",
                "Consulta la versión actual e instala las actualizaciones fuera de las horas punta.",
                "查看当前版本，并在非高峰时段安装更新。");
}

QString UpdateSettingsPaneState::heading() const
{
    return text("POS update", "Actualización del TPV", "收银台更新");
}

QString UpdateSettingsPaneState::headingLine() const
{
    return text("Updates are checked after login and can be downloaded here.",
                "Las actualizaciones se buscan al iniciar sesión y se descargan aquí.",
                "登录后会检查更新，也可以在这里下载。");
}

QString UpdateSettingsPaneState::currentVersionLabel() const
{
    return text("Current version", "Versión actual", "当前版本");
}

// Falls back to a translated "Unknown" while the record's currentVersion is empty.
QString UpdateSettingsPaneState::currentVersionValue() const
{
    return installedVersionText(langCode(), state());
}

QString UpdateSettingsPaneState::currentVersionDetail() const
{
    return text("Installed app version.", "Versión instalada de la app.", "已安装的应用版本。");
}

QString UpdateSettingsPaneState::statusLabel() const
{
    return text("Update status", "Estado de la actualización", "更新状态");
}

QString UpdateSettingsPaneState::statusValue() const
{
    return posUpdatePhaseText(langCode(), state());
}

QString UpdateSettingsPaneState::statusDetail() const
{
    // Notes from the judged manifest take the place of the general advice and are shown as they
    // came, without translation by langCode.
    if (!state().notes.isEmpty())
        return state().notes;
    return text("The app downloads and verifies updates securely; manual download is only a fallback.",
                "La app descarga y verifica las actualizaciones de forma segura; la descarga manual "
                "es solo una alternativa.",
                "应用会安全地下载并校验更新；手动下载仅作备用。");
}

// True in every phase but available as long as no error is recorded, so a running download counts
// as good. Testing error() also catches a failure that has a code but no details, because it then
// returns the code's name.
bool UpdateSettingsPaneState::statusOk() const
{
    return state().phase != POSUpdatePhase::available && state().error().isEmpty();
}

QString UpdateSettingsPaneState::statusIcon() const
{
    return state().phase == POSUpdatePhase::available ? QStringLiteral("new_releases")
                                                      : QStringLiteral("verified_user");
}

} // namespace quorvale
