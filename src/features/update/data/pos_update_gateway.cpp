/*
 * Fetches the update manifest over HTTPS and passes package downloads, permission questions and
 * install requests on to the downloader and the host channel. A failed manifest fetch or a failed
 * checksum before an install is thrown, while the host's replies come back as a bool or a
 * POSInstallResult. The manifest fetch and the downloader work with the same POSUpdateHttpClient,
 * and so with the same certificates and timeouts.
 */
#include "features/update/data/pos_update_gateway.h"

#include "pos_build_config.h"
#include "shared/data/api/pos_capped_reply_body.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace quorvale {

POSInstallResult posInstallResultFromAnswer(const QVariant &answer)
{
    // An answer that cannot convert to a map becomes an empty one, so the lookups below miss and
    // the result reads as not opened, with both texts empty.
    const QVariantMap map = answer.toMap();
    POSInstallResult result;
    const QVariant opened = map.value(QStringLiteral("opened"));
    // toBool() alone would also turn the number 1 or a text such as "yes" into true, hence the
    // type check before it.
    result.opened = opened.typeId() == QMetaType::Bool && opened.toBool();
    result.errorCode = map.value(QStringLiteral("errorCode")).toString();
    result.message = map.value(QStringLiteral("message")).toString();
    return result;
}

namespace {

bool answerIsTrue(const QVariant &answer)
{
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace

// The initializers depend on the order in which the class declares its members: m_servers must be
// filled before its certificates are read, and m_http must exist before the downloader receives
// it.
DefaultPOSUpdateGateway::DefaultPOSUpdateGateway(POSUpdateServers servers,
                                                 std::shared_ptr<POSAppUpdateChannel> channel,
                                                 std::function<QString()> downloadRoot,
                                                 POSUpdateHttpTimeouts timeouts)
    : m_servers(std::move(servers)), m_channel(std::move(channel)),
      m_http(m_servers.caCertificates, timeouts), m_downloader(m_http, std::move(downloadRoot))
{
}

QCoro::Task<POSRuntimeVersion> DefaultPOSUpdateGateway::currentVersion()
{
    // This build carries its version and no separate build number.
    co_return POSRuntimeVersion{QString::fromUtf8(build::appVersion), QString()};
}

QCoro::Task<QJsonObject> DefaultPOSUpdateGateway::fetchManifestJson()
{
    QUrl url = m_servers.manifestUrl();
    QUrlQuery query;
    // No cache on the way may answer for the server.
    query.addQueryItem(QStringLiteral("ts"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);
    QNetworkReply *reply =
        m_http.get(url, {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}});
    // Declared before the capped body and the first suspension, so the reply is ended on a return,
    // a throw or the destruction of the waiting coroutine, and only after `capped` is gone.
    POSUpdateReplyOwner owner{reply};
    PosCappedReplyBody capped(reply, maxManifestBytes);
    auto settling = posUpdateReplySettled(reply);
    co_await std::move(settling);

    using Kind = POSUpdateHttpError::Kind;
    const QByteArray body = capped.take();
    // Asked before the status and the transport error, so an oversized answer is reported as
    // tooLarge even when the reply carries another error too.
    if (capped.tooLarge())
        throw POSUpdateHttpError(Kind::tooLarge, QStringLiteral("Update manifest is too large"));
    const int status = posUpdateHttpStatus(reply);
    // Qt also sets an error for 4xx and 5xx answers, so the status is judged first; otherwise a
    // 404 would be reported as kind network. A redirect ends here as well: a 302 throws with
    // status code 302. Status 0 goes on to the transport error.
    if (status != 0 && status != 200)
        throw POSUpdateHttpError(
            Kind::status, QStringLiteral("Update server answered with status %1").arg(status),
            status);
    // A transfer that broke off midway can still show status 200, so the reply's error decides
    // whether the body is complete enough to parse.
    if (reply->error() != QNetworkReply::NoError || status == 0)
        throw POSUpdateHttpClient::transportError(reply);
    // A blank 200 answer is no error here, but its empty object has no platforms, so
    // POSUpdateManifest::fromJson() refuses it.
    if (body.trimmed().isEmpty())
        co_return QJsonObject();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw POSUpdateHttpError(Kind::network,
                                 QStringLiteral("Update manifest is not a JSON object"), status);
    co_return document.object();
}

QCoro::Task<POSDownloadedArtifact> DefaultPOSUpdateGateway::downloadArtifact(
    POSUpdateArtifact artifact, Progress onProgress)
{
    auto downloading = m_downloader.download(std::move(artifact), std::move(onProgress));
    co_return co_await std::move(downloading);
}

QCoro::Task<> DefaultPOSUpdateGateway::cancelDownload()
{
    // QCoro tasks start at the call, so the downloader is told to cancel even before the caller
    // awaits this task.
    m_downloader.cancel();
    co_return;
}

QCoro::Task<bool> DefaultPOSUpdateGateway::canRequestPackageInstalls()
{
    auto asking = m_channel->invokeMethod(QStringLiteral("canInstallPackages"), QVariantMap());
    co_return answerIsTrue(co_await std::move(asking));
}

QCoro::Task<bool> DefaultPOSUpdateGateway::openInstallPermissionSettings()
{
    auto opening = m_channel->invokeMethod(QStringLiteral("openInstallPermissionSettings"), QVariantMap());
    co_return answerIsTrue(co_await std::move(opening));
}

QCoro::Task<POSInstallResult> DefaultPOSUpdateGateway::installAndroidArtifact(
    POSDownloadedArtifact downloaded)
{
    auto checking = m_downloader.isIntact(downloaded);
    if (!co_await std::move(checking)) {
        QFile::remove(downloaded.path);
        throw POSUpdateFileError(QStringLiteral("Downloaded update checksum does not match"));
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("path"), downloaded.path);
    // The build number the manifest announced goes along, which gives the host a value to hold the
    // package against.
    arguments.insert(QStringLiteral("expectedBuildNumber"), downloaded.artifact.buildNumber);
    auto handing = m_channel->invokeMethod(QStringLiteral("installApk"), std::move(arguments));
    const QVariant answer = co_await std::move(handing);
    co_return posInstallResultFromAnswer(answer);
}

QCoro::Task<POSInstallResult> DefaultPOSUpdateGateway::startMacOSUpdate(POSUpdateArtifact artifact)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("expectedBuildNumber"), artifact.buildNumber);
    // Without an appcast address the key is left out altogether, so the host sees a missing entry
    // and not an empty text.
    if (artifact.appcastUrl)
        arguments.insert(QStringLiteral("appcastUrl"), artifact.appcastUrl->toString());
    auto handing = m_channel->invokeMethod(QStringLiteral("startMacUpdate"), std::move(arguments));
    co_return posInstallResultFromAnswer(co_await std::move(handing));
}

const Provider<POSUpdateServers> posUpdateServersProvider{
    {"posUpdateServersProvider"},
    [](Scope &) { return std::make_unique<POSUpdateServers>(POSUpdateServers::fromBuild()); }};

const Provider<POSUpdateGateway> posUpdateGatewayProvider{
    {"posUpdateGatewayProvider"}, [](Scope &scope) {
        // Only the servers come from the scope; channel, download folder and timeouts are the
        // constructor's default arguments.
        return std::make_unique<DefaultPOSUpdateGateway>(scope.read(posUpdateServersProvider));
    }};

} // namespace quorvale
