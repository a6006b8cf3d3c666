#pragma once

#include "core/scope.h"
#include "features/update/data/pos_app_update_channel.h"
#include "features/update/data/pos_update_artifact_downloader.h"
#include "features/update/data/pos_update_http_client.h"
#include "features/update/domain/pos_update_models.h"

#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace quorvale {

// The update controller's one way out: the installed version, the manifest, the package download,
// and the native installer and desktop updater.
class POSUpdateGateway
{
public:
    using Progress = std::function<void(POSDownloadProgress)>;

    virtual ~POSUpdateGateway() = default;
    virtual QCoro::Task<POSRuntimeVersion> currentVersion() = 0;
    virtual QCoro::Task<QJsonObject> fetchManifestJson() = 0;
    virtual QCoro::Task<POSDownloadedArtifact> downloadArtifact(POSUpdateArtifact artifact,
                                                                Progress onProgress) = 0;
    virtual QCoro::Task<> cancelDownload() = 0;
    virtual QCoro::Task<bool> canRequestPackageInstalls() = 0;
    virtual QCoro::Task<bool> openInstallPermissionSettings() = 0;
    virtual QCoro::Task<POSInstallResult> installAndroidArtifact(POSDownloadedArtifact downloaded) = 0;
    virtual QCoro::Task<POSInstallResult> startMacOSUpdate(POSUpdateArtifact artifact) = 0;
};

// The installer's or updater's answer: "opened" counts only as the boolean true; "errorCode" and
// "message" in their text form, empty when missing or without any answer.
POSInstallResult posInstallResultFromAnswer(const QVariant &answer);

// Over the update servers' own HTTP client, the host channel and one downloader.
class DefaultPOSUpdateGateway : public POSUpdateGateway
{
public:
    DefaultPOSUpdateGateway(POSUpdateServers servers,
                            std::shared_ptr<POSAppUpdateChannel> channel = platformPOSAppUpdateChannel(),
                            std::function<QString()> downloadRoot = &posUpdateDownloadRoot,
                            POSUpdateHttpTimeouts timeouts = {});

    QCoro::Task<POSRuntimeVersion> currentVersion() override;
    QCoro::Task<QJsonObject> fetchManifestJson() override;
    QCoro::Task<POSDownloadedArtifact> downloadArtifact(POSUpdateArtifact artifact,
                                                        Progress onProgress) override;
    QCoro::Task<> cancelDownload() override;
    QCoro::Task<bool> canRequestPackageInstalls() override;
    QCoro::Task<bool> openInstallPermissionSettings() override;
    // Hashes the package once more right before the installer gets it: a file changed since its
    // verification is deleted and never handed over.
    QCoro::Task<POSInstallResult> installAndroidArtifact(POSDownloadedArtifact downloaded) override;
    QCoro::Task<POSInstallResult> startMacOSUpdate(POSUpdateArtifact artifact) override;

    POSUpdateArtifactDownloader &downloader() { return m_downloader; }

    // A manifest larger than this is not read.
    static constexpr qint64 maxManifestBytes = 1024 * 1024;

private:
    POSUpdateServers m_servers;
    std::shared_ptr<POSAppUpdateChannel> m_channel;
    POSUpdateHttpClient m_http;
    POSUpdateArtifactDownloader m_downloader;
};

// The build's update servers; tests put a loopback server and its certificate in their place.
extern const Provider<POSUpdateServers> posUpdateServersProvider;
extern const Provider<POSUpdateGateway> posUpdateGatewayProvider;

} // namespace quorvale
