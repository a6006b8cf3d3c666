/*
 * Drives an app update from the version check through download and verification to the installer,
 * and publishes each step as one state object. A check reads the running version and the manifest
 * and decides whether an update is offered; the install path then depends on the platform: Android
 * downloads a package here, macOS hands the artifact to the gateway, and others open an address.
 * The work runs in coroutines that may outlive the controller or be overtaken, so after an await
 * they test a weak pointer, and where needed a counter or the held package, before they touch the
 * state. The request methods start the same coroutines for callers that can't await.
 */
#include "features/update/application/pos_update_controller.h"

#include "core/pos_async.h"
#include "features/update/application/pos_update_install_guard.h"
#include "features/update/data/pos_update_gateway.h"
#include "shared/platform/pos_device_capabilities.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

using Phase = POSUpdatePhase;
using Failure = POSUpdateFailureCode;

// Decides only whether a check fetches the manifest; the install path has its own platform tests
// in downloadAndInstall().
bool hasUpdatePath(const QString &key)
{
    return key == QLatin1String("android") || key == QLatin1String("macos");
}

} // namespace

PosUpdateController::PosUpdateController(Scope &scope, QString platformKey, UrlOpener openUrl,
                                         QObject *parent)
    : QObject(parent), m_scope(scope), m_platformKey(std::move(platformKey)),
      m_openUrl(std::move(openUrl))
{
    // The zero timer puts the first check off until the event loop runs, after construction is
    // complete. With `this` as its context it doesn't fire once the controller is destroyed. The
    // check counts as automatic, so a version put off earlier stays quiet.
    QTimer::singleShot(0, this, [this] { posSpawn(checkForUpdates(false)); });
}

// Supplies the real platform and the desktop's URL handler; the other constructor takes both as
// arguments, so they can be replaced.
PosUpdateController::PosUpdateController(Scope &scope, QObject *parent)
    : PosUpdateController(scope, posUpdatePlatformKey(POSDeviceCapabilities::currentPlatform()),
                          [](const QUrl &url) { return QDesktopServices::openUrl(url); }, parent)
{
}

// All state changes pass through here. An equal state emits nothing, so repeated identical
// progress reports don't wake the listeners.
void PosUpdateController::setState(PosUpdateState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void PosUpdateController::change(const PosUpdateStateChange &change)
{
    setState(m_state.copyWith(change));
}

// These phases block a new check or download. Waiting for the install permission isn't among them,
// so a package can be replaced during that wait; continueAndroidInstallation() allows for this.
bool PosUpdateController::isBusy(POSUpdatePhase phase)
{
    return phase == Phase::checking || phase == Phase::downloading || phase == Phase::verifying
        || phase == Phase::openingInstaller;
}

// Groups the installer's codes into the failures the state knows. An unrecognized or empty code
// becomes installerUnavailable.
POSUpdateFailureCode PosUpdateController::installFailureCode(const QString &errorCode)
{
    if (errorCode == QLatin1String("INCOMPATIBLE_PACKAGE")
        || errorCode == QLatin1String("PACKAGE_NAME_MISMATCH")
        || errorCode == QLatin1String("VERSION_MISMATCH")
        || errorCode == QLatin1String("SIGNATURE_MISMATCH"))
        return Failure::incompatiblePackage;
    if (errorCode == QLatin1String("INSTALL_PERMISSION_DENIED"))
        return Failure::installPermissionDenied;
    return Failure::installerUnavailable;
}

// Ends in upToDate, available or failed unless it has become stale, in which case it leaves the
// state alone. `manual` matters only at the end, where it overrides an earlier dismissal.
QCoro::Task<> PosUpdateController::checkForUpdates(bool manual)
{
    if (isBusy(m_state.phase))
        co_return;
    const int sequence = ++m_checkSequence;
    // Built from a blank state, not copied, so the artifact, notes and error of an earlier check
    // are gone while this one runs. Only the version shown is carried over.
    PosUpdateState checking;
    checking.phase = Phase::checking;
    checking.currentVersion = m_state.currentVersion;
    setState(checking);

    QPointer<PosUpdateController> self(this);
    // A newer check, or the controller gone, makes this one's answer stale.
    auto stale = [&] { return !self || m_checkSequence != sequence; };
    try {
        // Tasks are made before they are awaited: GCC 12 destroys some temporaries of an awaited
        // expression twice.
        auto reading = m_scope.read(posUpdateGatewayProvider).currentVersion();
        const POSRuntimeVersion running = co_await std::move(reading);
        if (stale())
            co_return;
        const qint64 ownBuild = parsePOSBuildNumber(running.buildNumber);
        QString display = formatPOSDisplayVersion(running.version, running.buildNumber);

        auto readBuild = m_scope.read(posPreferencesStoreProvider)
                             .getString(QString::fromLatin1(installedDisplayBuildKey));
        const std::optional<QString> storedBuild = co_await std::move(readBuild);
        if (stale())
            co_return;
        auto readName = m_scope.read(posPreferencesStoreProvider)
                            .getString(QString::fromLatin1(installedDisplayVersionKey));
        const std::optional<QString> storedName = co_await std::move(readName);
        if (stale())
            co_return;
        bool storedBuildOk = false;
        const qint64 storedBuildNumber = storedBuild.value_or(QString()).trimmed().toLongLong(&storedBuildOk);
        // The stored name is used only if it was saved for the build now running; after an update
        // the build differs and the formatted version is shown. The conversion flag matters
        // because text that isn't a number converts to 0, which must not pass for a real build.
        if (storedBuildOk && storedBuildNumber == ownBuild && !storedName.value_or(QString()).isEmpty())
            display = *storedName;

        if (!hasUpdatePath(m_platformKey)) {
            // No update path on this platform: nothing is fetched.
            setState(checking.copyWith({.phase = Phase::upToDate, .currentVersion = display}));
            co_return;
        }

        auto fetching = m_scope.read(posUpdateGatewayProvider).fetchManifestJson();
        const QJsonObject json = co_await std::move(fetching);
        if (stale())
            co_return;
        const POSUpdateManifest manifest =
            POSUpdateManifest::fromJson(json, m_platformKey, m_scope.read(posUpdateServersProvider));
        // A minimum below 1 switches the rule off. With a minimum of 120, build 118 must update
        // and build 120 need not.
        const bool mandatory = manifest.required
            || (manifest.minSupportedBuildNumber >= 1 && manifest.minSupportedBuildNumber > ownBuild);
        // Compares against the name on display, which may be the stored one, with the build
        // numbers passed along.
        const bool newer =
            comparePOSVersionNames(manifest.versionName, manifest.buildNumber, display, ownBuild) > 0;
        auto readDismissed = m_scope.read(posPreferencesStoreProvider)
                                 .getString(QString::fromLatin1(dismissedVersionKey));
        const QString dismissed = (co_await std::move(readDismissed)).value_or(QString());
        if (stale())
            co_return;
        if (manifest.buildNumber == ownBuild && !manifest.versionName.isEmpty()) {
            // The running build is the one the manifest describes, so its published name is
            // remembered for display. The name is written before the build: if the work stops
            // between the two, a build number left from an earlier version doesn't match and the
            // name isn't used. `display` is already settled, so the new name shows from the next
            // check on.
            auto storeName = m_scope.read(posPreferencesStoreProvider)
                                 .setString(QString::fromLatin1(installedDisplayVersionKey),
                                            manifest.versionName);
            co_await std::move(storeName);
            if (stale())
                co_return;
            auto storeBuild = m_scope.read(posPreferencesStoreProvider)
                                  .setString(QString::fromLatin1(installedDisplayBuildKey),
                                             QString::number(manifest.buildNumber));
            co_await std::move(storeBuild);
            if (stale())
                co_return;
        }

        Phase phase = Phase::upToDate;
        // Being newer is required in every case. An automatic check then stays quiet only for an
        // optional version whose name was dismissed: after "2.4.0" is put off, "2.4.1" is offered
        // again, and a manual check offers "2.4.0" too.
        if (newer)
            phase = (manual || mandatory || dismissed != manifest.versionName) ? Phase::available
                                                                                 : Phase::upToDate;
        PosUpdateState judged;
        judged.phase = phase;
        judged.required = mandatory;
        judged.currentVersion = display;
        judged.latestVersion = manifest.versionName;
        judged.notes = manifest.notes;
        judged.artifact = manifest.artifact;
        setState(judged);
    } catch (const POSUpdateFormatError &error) {
        // A manifest that can't be read is kept apart from other failures and carries the parser's
        // message. This handler must stay ahead of the catch-all.
        if (!stale())
            setState(checking.copyWith({.phase = Phase::failed,
                                        .errorCode = Failure::invalidManifest,
                                        .errorDetails = error.message()}));
    } catch (...) {
        if (!stale())
            setState(checking.copyWith(
                {.phase = Phase::failed, .errorCode = Failure::checkFailed, .errorDetails = QString()}));
    }
}

// Asks whether the terminal may be interrupted for an installation. False means either that the
// state now says why not or that the controller is gone, so callers stop without reporting
// anything themselves.
QCoro::Task<bool> PosUpdateController::ensureInstallReady()
{
    QPointer<PosUpdateController> self(this);
    auto asking = checkPOSUpdateInstallReadiness(&m_scope);
    const POSUpdateInstallReadiness readiness = co_await std::move(asking);
    if (!self)
        co_return false;
    if (readiness.ready)
        co_return true;
    change({.phase = Phase::failed,
            .errorCode = Failure::operationsInProgress,
            .errorDetails = posUpdateInstallBlockReasonName(readiness.blockReason)});
    co_return false;
}

QCoro::Task<> PosUpdateController::downloadAndInstall()
{
    if (!m_state.artifact || isBusy(m_state.phase))
        co_return;
    // Copied, because the state may be replaced during the awaits below.
    const POSUpdateArtifact artifact = *m_state.artifact;
    QPointer<PosUpdateController> self(this);
    auto asking = ensureInstallReady();
    if (!co_await std::move(asking) || !self)
        co_return;

    if (m_platformKey == QLatin1String("macos")) {
        auto handing = startMacOSUpdate(artifact);
        co_await std::move(handing);
        co_return;
    }
    if (m_platformKey != QLatin1String("android")) {
        auto opening = openManualDownload();
        co_await std::move(opening);
        co_return;
    }

    // Marks this download. A cancel or a later download raises the counter, after which the
    // progress and result of this one are ignored.
    const int generation = ++m_generation;
    auto current = [&] { return self && m_generation == generation; };
    change({.phase = Phase::downloading,
            .errorCode = Failure::none,
            .errorDetails = QString(),
            .receivedBytes = 0,
            .totalBytes = artifact.sizeBytes,
            .clearDownloadedArtifact = true});
    try {
        // The callback captures a weak pointer and the number by value, because the gateway may
        // call it when this coroutine's frame or the controller no longer exists.
        POSUpdateGateway::Progress onProgress = [self, generation](POSDownloadProgress progress) {
            if (!self || self->m_generation != generation)
                return;
            // The last progress report moves the phase to verifying, and the handler below relies
            // on that to tell a failed verification from a failed download.
            self->change({.phase = progress.done ? Phase::verifying : Phase::downloading,
                          .receivedBytes = progress.receivedBytes,
                          .totalBytes = progress.totalBytes});
        };
        auto downloading =
            m_scope.read(posUpdateGatewayProvider).downloadArtifact(artifact, std::move(onProgress));
        const POSDownloadedArtifact downloaded = co_await std::move(downloading);
        if (!current())
            co_return;
        // Must happen before the installation step, which takes the package from the state and
        // returns at once without one.
        change({.downloadedArtifact = downloaded});
    } catch (...) {
        if (current()) {
            // The phase is read while the argument is being built, before the change overwrites it
            // with failed.
            change({.phase = Phase::failed,
                    .errorCode = m_state.phase == Phase::verifying ? Failure::verificationFailed
                                                                   : Failure::downloadFailed,
                    .errorDetails = QString()});
        }
        co_return;
    }
    // Kept outside the try block, so trouble while installing isn't reported as a failed download.
    auto installing = continueAndroidInstallation(true);
    co_await std::move(installing);
}

// Readiness is asked again here because time has passed since the download began, or since the
// user left for the permission settings. With `requestPermissionIfNeeded` false, a missing
// permission only sets the waiting phase and opens no settings page.
QCoro::Task<> PosUpdateController::continueAndroidInstallation(bool requestPermissionIfNeeded)
{
    if (!m_state.downloadedArtifact)
        co_return;
    const POSDownloadedArtifact downloaded = *m_state.downloadedArtifact;
    QPointer<PosUpdateController> self(this);
    // A new check or download meanwhile has let go of this package.
    auto current = [&] { return self && m_state.downloadedArtifact == downloaded; };
    auto asking = ensureInstallReady();
    if (!co_await std::move(asking) || !current())
        co_return;
    try {
        auto askingPermission = m_scope.read(posUpdateGatewayProvider).canRequestPackageInstalls();
        const bool allowed = co_await std::move(askingPermission);
        if (!current())
            co_return;
        if (!allowed) {
            // Set before the settings open, because resumeInstallation() goes on only from this
            // phase when the user comes back.
            change({.phase = Phase::waitingForInstallPermission});
            if (!requestPermissionIfNeeded)
                co_return;
            auto openingSettings = m_scope.read(posUpdateGatewayProvider).openInstallPermissionSettings();
            const bool opened = co_await std::move(openingSettings);
            if (current() && !opened)
                change({.phase = Phase::failed, .errorCode = Failure::installPermissionDenied});
            // Either way the installation goes on when the terminal is in front again.
            co_return;
        }
        change({.phase = Phase::openingInstaller});
        auto handing = m_scope.read(posUpdateGatewayProvider).installAndroidArtifact(downloaded);
        const POSInstallResult result = co_await std::move(handing);
        // An opened installer leaves the phase at openingInstaller; resumeInstallation() takes it
        // from there.
        if (current() && !result.opened)
            change({.phase = Phase::failed,
                    .errorCode = installFailureCode(result.errorCode),
                    .errorDetails = result.message});
    } catch (...) {
        if (current())
            change({.phase = Phase::failed,
                    .errorCode = Failure::installerUnavailable,
                    .errorDetails = QString()});
    }
}

// Picks up a held package after an interruption. Phases other than the two handled here are left
// as they are.
QCoro::Task<> PosUpdateController::resumeInstallation(bool requestPermissionIfNeeded)
{
    if (!m_state.downloadedArtifact)
        co_return;
    if (m_state.phase == Phase::openingInstaller) {
        // The installer was opened but this process is still running, so the update is offered
        // again. Without this the phase would stay busy and block checks and downloads.
        change({.phase = Phase::available});
        co_return;
    }
    if (m_state.phase == Phase::waitingForInstallPermission) {
        auto continuing = continueAndroidInstallation(requestPermissionIfNeeded);
        co_await std::move(continuing);
    }
}

// The gateway does the whole macOS update, so no progress is reported and no package is kept in
// the state. The artifact is taken by value so that it outlives changes to the state during the
// await.
QCoro::Task<> PosUpdateController::startMacOSUpdate(POSUpdateArtifact artifact)
{
    QPointer<PosUpdateController> self(this);
    change({.phase = Phase::openingInstaller, .errorCode = Failure::none, .errorDetails = QString()});
    try {
        auto handing = m_scope.read(posUpdateGatewayProvider).startMacOSUpdate(artifact);
        const POSInstallResult result = co_await std::move(handing);
        if (!self)
            co_return;
        // Going back to available ends the busy phase, so the update can be started again if the
        // app keeps running.
        if (result.opened)
            change({.phase = Phase::available});
        else
            change({.phase = Phase::failed,
                    .errorCode = Failure::installerUnavailable,
                    .errorDetails = result.message});
    } catch (...) {
        if (self)
            change({.phase = Phase::failed,
                    .errorCode = Failure::installerUnavailable,
                    .errorDetails = QString()});
    }
}

QCoro::Task<> PosUpdateController::openManualDownload()
{
    // Nothing is awaited in this method, so the artifact can be read straight from the state
    // without a copy.
    if (!m_state.artifact || m_state.artifact->downloadUrl.isEmpty()) {
        change({.phase = Phase::failed, .errorCode = Failure::invalidManifest});
        co_return;
    }
    // Only an address that passed the trust rules ever reaches the browser.
    if (!m_openUrl || !m_openUrl(m_state.artifact->downloadUrl))
        change({.phase = Phase::failed, .errorCode = Failure::installerUnavailable});
}

QCoro::Task<> PosUpdateController::cancelDownload()
{
    // Raised before the await, so progress that arrives while the cancel is under way can't bring
    // the downloading phase back.
    ++m_generation;
    QPointer<PosUpdateController> self(this);
    try {
        auto cancelling = m_scope.read(posUpdateGatewayProvider).cancelDownload();
        co_await std::move(cancelling);
    } catch (...) {
        // The download's own end reports nothing any more: the generation has moved on.
    }
    if (!self)
        co_return;
    // Reached whether or not the gateway's cancel succeeded. The total goes back to the artifact's
    // size, or 0 without one, and a package already downloaded is let go.
    change({.phase = Phase::available,
            .errorCode = Failure::none,
            .errorDetails = QString(),
            .receivedBytes = 0,
            .totalBytes = m_state.artifact ? m_state.artifact->sizeBytes : 0,
            .clearDownloadedArtifact = true});
}

QCoro::Task<> PosUpdateController::remindLater()
{
    QPointer<PosUpdateController> self(this);
    // Without a known version there is nothing to remember, and the phase simply goes to idle.
    if (!m_state.latestVersion.isEmpty()) {
        try {
            auto storing = m_scope.read(posPreferencesStoreProvider)
                               .setString(QString::fromLatin1(dismissedVersionKey), m_state.latestVersion);
            co_await std::move(storing);
        } catch (...) {
            // Not remembered: the next automatic check offers it again.
        }
        if (!self)
            co_return;
    }
    // Hides the offer for now even if storing failed. What was stored is compared by name in
    // checkForUpdates(), so it quiets that one version only.
    change({.phase = Phase::idle});
}

// This and the request methods below return at once; the outcome is seen through stateChanged, not
// through a return value.
void PosUpdateController::requestCheck(bool manual)
{
    posSpawn(checkForUpdates(manual));
}

void PosUpdateController::requestDownloadAndInstall()
{
    posSpawn(downloadAndInstall());
}

void PosUpdateController::requestResumeInstallation(bool requestPermissionIfNeeded)
{
    posSpawn(resumeInstallation(requestPermissionIfNeeded));
}

void PosUpdateController::requestCancelDownload()
{
    posSpawn(cancelDownload());
}

void PosUpdateController::requestOpenManualDownload()
{
    posSpawn(openManualDownload());
}

// The scope builds the controller through the short constructor, so creating it also schedules the
// first automatic check.
const Provider<PosUpdateController> posUpdateControllerProvider{
    {"posUpdateControllerProvider"},
    [](Scope &scope) { return std::make_unique<PosUpdateController>(scope); }};

} // namespace quorvale
