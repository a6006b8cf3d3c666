/*
 * Stands in for everything the update feature reaches outside itself, so that tests can run a
 * check, a download and an install with no network or installer. The gateway answers from its
 * public fields and notes each call by name; the controller lets a test put any record in place
 * directly. UpdateScope installs both in a Scope together with preferences in memory. A test
 * changes the fields through the `gateway` pointer, acts through `controller()`, then looks at
 * `calls` and `opened`. Fields are read when a call runs, so they must be set before the action
 * that uses them.
 */
#pragma once

// An update gateway whose answers a test scripts, and a controller whose record a test sets, for
// the update controller, the update screens and the prompt host.

#include "features/update/application/pos_update_controller.h"
#include "features/update/data/pos_update_gateway.h"
#include "shared/preferences/pos_preferences_store.h"
#include "support/gate.h"
#include "support/in_memory_preferences_store.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace quorvale::test {

// Builds a manifest with an entry for macOS as well as Android, both with the same version, build
// and notes. The build number names the package, so build 60 gives pos-60.apk and pos-60.zip. The
// checksum has the 64 digits of a SHA-256 but belongs to no package.
inline QJsonObject androidManifest(const QString &version, qint64 build, bool required = false,
                                   qint64 minSupported = 0, const QString &notes = {})
{
    QJsonObject android{{"version_name", version},
                        {"build_number", build},
                        {"download_url", QStringLiteral("https://downloads.quorvale.example/pos/android/pos-%1.apk").arg(build)},
                        {"sha256", QString(64, QLatin1Char('c'))},
                        {"size_bytes", 12 * 1048576},
                        {"notes", notes}};
    // A copy, so replacing its download address leaves the Android entry as it was.
    QJsonObject macos = android;
    macos.insert("download_url",
                 QStringLiteral("https://downloads.quorvale.example/pos/macos/pos-%1.zip").arg(build));
    macos.insert("appcast_url", "https://downloads.quorvale.example/pos/macos/appcast.xml");
    // These two rules stand beside the platforms and so hold for both entries.
    return {{"platforms", QJsonObject{{"android", android}, {"macos", macos}}},
            {"required", required},
            {"min_supported_build", minSupported}};
}

class ScriptedUpdateGateway : public POSUpdateGateway
{
public:
    // By default build 57 is installed and the manifest offers build 60, so an untouched script
    // has an update to find.
    POSRuntimeVersion version{QStringLiteral("1.4.2"), QStringLiteral("57")};
    QJsonObject manifest = androidManifest(QStringLiteral("1.5.0"), 60);
    bool manifestUnreachable = false;
    // The download: by default it reports half, then the last byte, and succeeds.
    std::function<QCoro::Task<POSDownloadedArtifact>(POSUpdateArtifact, Progress)> download;
    Gate *downloadGate = nullptr; // when set, the default download waits here after half
    bool failAfterLastByte = false;
    bool canInstall = true;
    bool settingsOpened = true;
    POSInstallResult installResult{true, {}, {}};
    bool installThrows = false;
    POSInstallResult macResult{true, {}, {}};
    // The names in the order of the calls. Each is added before the answer is worked out, so a
    // call that fails is listed too.
    QStringList calls;

    QCoro::Task<POSRuntimeVersion> currentVersion() override
    {
        calls.append(QStringLiteral("currentVersion"));
        co_return POSRuntimeVersion(version); // a copy: GCC 12 would move a member out
    }
    QCoro::Task<QJsonObject> fetchManifestJson() override
    {
        calls.append(QStringLiteral("fetchManifestJson"));
        // Thrown inside a coroutine, so the error reaches the caller when it awaits the task, not
        // when it makes the call.
        if (manifestUnreachable)
            throw POSUpdateHttpError(POSUpdateHttpError::Kind::network, QStringLiteral("unreachable"));
        co_return QJsonObject(manifest);
    }
    QCoro::Task<POSDownloadedArtifact> downloadArtifact(POSUpdateArtifact artifact,
                                                        Progress onProgress) override
    {
        calls.append(QStringLiteral("downloadArtifact"));
        // A scripted download replaces the default one entirely: `downloadGate` and
        // `failAfterLastByte` then have no effect.
        if (download) {
            auto scripted = download(artifact, onProgress);
            co_return co_await std::move(scripted);
        }
        // With the manifest's 12 MiB this reports 6291456 of 12582912 bytes; an odd size is
        // rounded down.
        onProgress({artifact.sizeBytes / 2, artifact.sizeBytes, false});
        // The gate belongs to the test and has to outlive the download that waits on it. While it
        // is shut the controller can be examined in the middle of a transfer.
        if (downloadGate) {
            auto waiting = downloadGate->wait();
            co_await std::move(waiting);
        }
        // The finished transfer is reported before the checksum failure is thrown, so a test can
        // follow a download that fails after its last byte.
        onProgress({artifact.sizeBytes, artifact.sizeBytes, true});
        if (failAfterLastByte)
            throw POSUpdateFileError(QStringLiteral("Downloaded update checksum does not match"));
        // Nothing is written to disk; the path is only a name to pass on to the install step.
        co_return POSDownloadedArtifact{QStringLiteral("/updates/") + artifact.fileName(), artifact};
    }
    QCoro::Task<> cancelDownload() override
    {
        // The call is only noted. A default download parked at the gate stays there until the test
        // opens it.
        calls.append(QStringLiteral("cancelDownload"));
        co_return;
    }
    QCoro::Task<bool> canRequestPackageInstalls() override
    {
        calls.append(QStringLiteral("canRequestPackageInstalls"));
        co_return canInstall;
    }
    QCoro::Task<bool> openInstallPermissionSettings() override
    {
        calls.append(QStringLiteral("openInstallPermissionSettings"));
        co_return settingsOpened;
    }
    QCoro::Task<POSInstallResult> installAndroidArtifact(POSDownloadedArtifact) override
    {
        calls.append(QStringLiteral("installAndroidArtifact"));
        if (installThrows)
            throw POSPlatformChannelException(QStringLiteral("NO_HANDLER"), QStringLiteral("none"));
        co_return POSInstallResult(installResult);
    }
    QCoro::Task<POSInstallResult> startMacOSUpdate(POSUpdateArtifact) override
    {
        calls.append(QStringLiteral("startMacOSUpdate"));
        co_return POSInstallResult(macResult);
    }

    int count(const QString &call) const { return int(calls.count(call)); }
};

// A controller whose record the test sets directly (for the screens' rules).
class ScriptedUpdateController : public PosUpdateController
{
public:
    using PosUpdateController::PosUpdateController;
    using PosUpdateController::setState;
};

// A scope with the scripted gateway, preferences in memory, the update servers of the build and
// a controller for `platformKey` that records the addresses it was asked to open. The gateway
// and the preferences stay owned by the scope.
struct UpdateScope {
    // Owns the gateway and the preferences, so the plain pointers below are good only as long as
    // it keeps them.
    Scope scope;
    ScriptedUpdateGateway *gateway = nullptr;
    InMemoryPreferencesStore *prefs = nullptr;
    QList<QUrl> opened;
    bool browserOpens = true;

    explicit UpdateScope(const QString &platformKey = QStringLiteral("android"))
    {
        auto gatewayOwned = std::make_unique<ScriptedUpdateGateway>();
        gateway = gatewayOwned.get();
        auto prefsOwned = std::make_unique<InMemoryPreferencesStore>();
        prefs = prefsOwned.get();
        // A lambda that captured the unique_ptr itself could not be copied. The shared holder
        // makes it copyable while the object inside still has a single owner.
        auto sharedGateway = std::make_shared<std::unique_ptr<ScriptedUpdateGateway>>(std::move(gatewayOwned));
        auto sharedPrefs = std::make_shared<std::unique_ptr<InMemoryPreferencesStore>>(std::move(prefsOwned));
        scope.override(posUpdateGatewayProvider,
                       [sharedGateway](Scope &) -> std::unique_ptr<POSUpdateGateway> {
                           // Moving out empties the holder, so this can supply the gateway once; a
                           // second creation would get a null pointer.
                           return std::move(*sharedGateway);
                       });
        scope.override(posPreferencesStoreProvider,
                       [sharedPrefs](Scope &) -> std::unique_ptr<POSPreferencesStore> {
                           return std::move(*sharedPrefs);
                       });
        // The controller is made when it is first read, not here, which leaves time to script the
        // gateway. Its callback keeps `this`, so an UpdateScope must not be copied or moved.
        scope.override(posUpdateControllerProvider, [this, platformKey](Scope &s) {
            return std::make_unique<ScriptedUpdateController>(
                s, platformKey, [this](const QUrl &url) {
                    // The address is noted even when `browserOpens` is false, so a test can also
                    // check a refused attempt.
                    opened.append(url);
                    return browserOpens;
                });
        });
        // Made now, so that the scripted objects are the scope's from the start.
        scope.read(posUpdateGatewayProvider);
        scope.read(posPreferencesStoreProvider);
    }

    ScriptedUpdateController &controller()
    {
        // The cast holds because the override above makes this very type; if a test overrides the
        // provider again, it has to make a ScriptedUpdateController too.
        return static_cast<ScriptedUpdateController &>(scope.read(posUpdateControllerProvider));
    }
};

} // namespace quorvale::test
