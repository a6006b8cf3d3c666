#pragma once

#include "core/scope.h"
#include "features/update/domain/pos_update_models.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvale {

// Runs the terminal's self-update: judges the published manifest against the running build,
// offers the update, downloads and verifies the Android package and hands it to the system
// installer, hands macOS updates to the desktop updater, and remembers a postponed version.
//
// It reaches the outside only through the update gateway, the install guard and the preferences
// of its scope, all read when used. `generation` moves when a download starts or is cancelled;
// a download of an older generation changes nothing any more. Every failure ends in the phase
// `failed` with a failure code; nothing escapes an operation.
class PosUpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int phase READ phaseValue NOTIFY stateChanged)
    Q_PROPERTY(bool required READ required NOTIFY stateChanged)
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion NOTIFY stateChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY stateChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    static constexpr const char *installedDisplayVersionKey =
        "quorvale.pos.update.installed_display_version";
    static constexpr const char *installedDisplayBuildKey =
        "quorvale.pos.update.installed_display_build";
    static constexpr const char *dismissedVersionKey = "quorvale.pos.update.dismissed_version";

    // `platformKey` is the manifest key of the running platform; `openUrl` opens an address in
    // the system browser and tells whether it did. An automatic check starts right after
    // construction.
    PosUpdateController(Scope &scope, QString platformKey, UrlOpener openUrl,
                        QObject *parent = nullptr);
    // This platform, and the desktop's browser.
    explicit PosUpdateController(Scope &scope, QObject *parent = nullptr);

    const PosUpdateState &state() const { return m_state; }
    int generation() const { return m_generation; }
    const QString &platformKey() const { return m_platformKey; }

    QCoro::Task<> checkForUpdates(bool manual = false);
    QCoro::Task<> downloadAndInstall();
    QCoro::Task<> resumeInstallation(bool requestPermissionIfNeeded = false);
    QCoro::Task<> cancelDownload();
    QCoro::Task<> remindLater();
    QCoro::Task<> openManualDownload();

    // For the screens and the root: each starts its operation and returns at once.
    Q_INVOKABLE void requestCheck(bool manual);
    Q_INVOKABLE void requestDownloadAndInstall();
    Q_INVOKABLE void requestResumeInstallation(bool requestPermissionIfNeeded);
    Q_INVOKABLE void requestCancelDownload();
    Q_INVOKABLE void requestOpenManualDownload();

    // What the installer's error code means for staff.
    static POSUpdateFailureCode installFailureCode(const QString &errorCode);
    // The phases in which checks and downloads are ignored.
    static bool isBusy(POSUpdatePhase phase);

    int phaseValue() const { return int(m_state.phase); }
    bool required() const { return m_state.required; }
    bool available() const { return m_state.available(); }
    QString currentVersion() const { return m_state.currentVersion; }
    QString latestVersion() const { return m_state.latestVersion; }
    QString notes() const { return m_state.notes; }
    QString error() const { return m_state.error(); }

signals:
    void stateChanged();

protected:
    void setState(PosUpdateState state);

private:
    void change(const PosUpdateStateChange &change);
    QCoro::Task<bool> ensureInstallReady();
    QCoro::Task<> continueAndroidInstallation(bool requestPermissionIfNeeded = true);
    QCoro::Task<> startMacOSUpdate(POSUpdateArtifact artifact);

    Scope &m_scope;
    QString m_platformKey;
    UrlOpener m_openUrl;
    PosUpdateState m_state;
    int m_generation = 0;
    int m_checkSequence = 0;
};

// The one update controller, alive for the whole run.
extern const Provider<PosUpdateController> posUpdateControllerProvider;

} // namespace quorvale
