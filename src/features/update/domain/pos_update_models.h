#pragma once

#include "shared/platform/pos_device_capabilities.h"

#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace quorvale {

// Where updates come from. The manifest lives on the file server; packages may come from it or
// from the download server, and from no other host. `caCertificates` empty means the system's
// certificate store vouches for the servers; a test puts its own certificate there.
struct POSUpdateServers {
    QString fileHost;
    QString downloadHost;
    int port = 443;
    QList<QSslCertificate> caCertificates;

    // The build's hosts.
    static POSUpdateServers fromBuild();
    // https://<file host>/pos/latest.json, with the port only when it is not 443.
    QUrl manifestUrl() const;
    bool operator==(const POSUpdateServers &) const = default;
};

// A manifest that fails validation; the message is one of the fixed texts of the reader.
class POSUpdateFormatError : public std::runtime_error
{
public:
    explicit POSUpdateFormatError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

inline constexpr qint64 posUpdateMaxPackageBytes = 314572800; // 300 MiB

struct POSUpdateArtifact {
    qint64 buildNumber = 0;
    QUrl downloadUrl;
    QString sha256;
    qint64 sizeBytes = 0;
    std::optional<QUrl> appcastUrl;

    // The last path segment of the address, or "quorvale-pos-update" without one.
    QString fileName() const;
    bool operator==(const POSUpdateArtifact &) const = default;
};

struct POSUpdateManifest {
    QString versionName;
    qint64 buildNumber = 0;
    qint64 minSupportedBuildNumber = 0;
    bool required = false;
    QString notes;
    POSUpdateArtifact artifact;

    // Reads leniently, then validates; throws POSUpdateFormatError.
    static POSUpdateManifest fromJson(const QJsonObject &json, const QString &platformKey,
                                      const POSUpdateServers &servers = POSUpdateServers::fromBuild());
    bool operator==(const POSUpdateManifest &) const = default;
};

struct POSRuntimeVersion {
    QString version;
    QString buildNumber;
    bool operator==(const POSRuntimeVersion &) const = default;
};

struct POSDownloadProgress {
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    bool done = false;
    bool operator==(const POSDownloadProgress &) const = default;
};

struct POSDownloadedArtifact {
    QString path;
    POSUpdateArtifact artifact;
    bool operator==(const POSDownloadedArtifact &) const = default;
};

struct POSInstallResult {
    bool opened = false;
    QString errorCode;
    QString message;
    bool operator==(const POSInstallResult &) const = default;
};

enum class POSUpdatePhase {
    idle,
    checking,
    upToDate,
    available,
    downloading,
    verifying,
    waitingForInstallPermission,
    openingInstaller,
    failed,
};

enum class POSUpdateFailureCode {
    none,
    checkFailed,
    invalidManifest,
    downloadFailed,
    verificationFailed,
    installPermissionDenied,
    incompatiblePackage,
    installerUnavailable,
    operationsInProgress,
    untrustedDownload,
    unknown,
};

QString posUpdatePhaseName(POSUpdatePhase phase);
QString posUpdateFailureCodeName(POSUpdateFailureCode code);

// What copyWith may change; a field left empty keeps its value.
struct PosUpdateStateChange {
    std::optional<POSUpdatePhase> phase = {};
    std::optional<QString> currentVersion = {};
    std::optional<POSUpdateFailureCode> errorCode = {};
    std::optional<QString> errorDetails = {};
    std::optional<POSDownloadedArtifact> downloadedArtifact = {};
    std::optional<qint64> receivedBytes = {};
    std::optional<qint64> totalBytes = {};
    bool clearDownloadedArtifact = false;
};

// The update controller's record. `required`, `latestVersion`, `notes` and `artifact` belong to
// the manifest that was judged: only a new record sets them.
struct PosUpdateState {
    POSUpdatePhase phase = POSUpdatePhase::idle;
    bool required = false;
    QString currentVersion;
    QString latestVersion;
    QString notes;
    POSUpdateFailureCode errorCode = POSUpdateFailureCode::none;
    QString errorDetails;
    std::optional<POSUpdateArtifact> artifact;
    std::optional<POSDownloadedArtifact> downloadedArtifact;
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;

    PosUpdateState copyWith(const PosUpdateStateChange &change) const;

    // An update is on offer or under way.
    bool available() const;
    // Empty without a failure; else the details, or the failure's name without details.
    QString error() const;
    // Download progress, 0..1.
    double progress() const;

    bool operator==(const PosUpdateState &) const = default;
};

// The manifest key of a platform: "android", "ios", "windows", "macos", "linux"; empty for the
// web and unknown platforms.
QString posUpdatePlatformKey(POSRuntimePlatform platform);

// The trust rules every update address must pass; both throw POSUpdateFormatError.
QUrl trustedUri(const QString &text, const QString &ending, const POSUpdateServers &servers);
QUrl trustedArtifactUri(const QString &text, const QString &platformKey,
                        const POSUpdateServers &servers);

// The build number inside a version text ("1.4.2+57", "1.4.2.57", "57"); 0 when there is none.
qint64 parsePOSBuildNumber(const QString &text);
// "1.4.2.57" for version 1.4.2 and build 57; the version alone without a build (or build "0").
QString formatPOSDisplayVersion(const QString &version, const QString &build);
// The numbers a version compares by, the build folded in.
QList<qint64> parsePOSVersionParts(const QString &text, qint64 build);
// Negative, 0 or positive: the first version against the second.
int comparePOSVersionNames(const QString &left, qint64 leftBuild, const QString &right,
                           qint64 rightBuild);

} // namespace quorvale
