/*
 * Turns the server's JSON into a checked POSUpdateManifest, parses and orders version texts, and
 * derives what is shown from the update state. POSUpdateManifest::fromJson() takes the first
 * usable candidate for each value and throws POSUpdateFormatError when the version, checksum, size
 * or an address does not hold. Addresses go through trustedUri(), which ties them to the hosts in
 * POSUpdateServers. The version functions read the same build spellings as the manifest readers,
 * after a plus or as a fourth part.
 */
#include "features/update/domain/pos_update_models.h"

#include "core/json_readers.h"
#include "pos_build_config.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace quorvale {

namespace {

const QString kMissingPlatform = QStringLiteral("Missing platform update metadata");
const QString kUntrusted = QStringLiteral("Untrusted update URL");
const QString kMutableAlias = QStringLiteral("Mutable update aliases are not installable");
const QString kInvalidVersion = QStringLiteral("Invalid update version");
const QString kInvalidChecksum = QStringLiteral("Invalid update checksum");
const QString kInvalidSize = QStringLiteral("Invalid update size");

// ASCII digits only: \d would also take digits of other scripts.
const QRegularExpression &plusBuildPattern()
{
    // Captures the build at the end of the text: "1.4.2+57" gives 57.
    static const QRegularExpression re(QStringLiteral("\\+([0-9]+)$"));
    return re;
}
const QRegularExpression &fourPartPattern()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+\\.([0-9]+)$"));
    return re;
}
const QRegularExpression &checksumPattern()
{
    // A SHA-256 in hex has 64 digits. Capitals do not match, so the text must be lowercased first,
    // as fromJson() does.
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
    return re;
}

// An integer spelled by the whole text (sign allowed); nothing when it is not one or does not fit.
std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString firstString(std::initializer_list<QJsonValue> candidates)
{
    // The order of the list is the order of preference; an empty text counts as missing and lets
    // the next candidate try.
    for (const QJsonValue &value : candidates) {
        const QString text = json::text(value);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

qint64 positiveIntOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (const auto whole = json::intValue(value); whole && *whole > 0)
            return *whole;
    }
    const QString text = json::text(value);
    if (const auto parsed = parseInteger(text); parsed && *parsed > 0)
        return *parsed;
    for (const QRegularExpression *pattern : {&plusBuildPattern(), &fourPartPattern()}) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (!match.hasMatch())
            continue;
        if (const auto parsed = parseInteger(match.captured(1)); parsed && *parsed > 0)
            return *parsed;
    }
    return 0;
}

qint64 firstPositiveInt(std::initializer_list<QJsonValue> candidates)
{
    // A zero, negative or unreadable candidate is passed over, so a platform's build_number of 0
    // still lets the value at the root count.
    for (const QJsonValue &value : candidates) {
        if (const qint64 found = positiveIntOf(value); found > 0)
            return found;
    }
    return 0;
}

bool boolValue(const QJsonValue &value)
{
    // Booleans count as they are and numbers when they are not 0; a missing key is false. Texts
    // are compared with the list regardless of case, so "Yes" is true and "on" is false.
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isUndefined())
        return false;
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"),
                                 QStringLiteral("required"), QStringLiteral("mandatory")};
    return yes.contains(json::text(value).toLower());
}

// The segments of a path as written (still percent-encoded), without the empty one before the
// leading slash.
QStringList encodedSegments(const QUrl &url)
{
    // Split while still encoded, so that an escaped slash does not make a new segment:
    // "/pos/a%2Fb.apk" gives "pos" and "a%2Fb.apk". Only decoding the second one reveals its
    // slash, and isPlainSegment() then refuses it.
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    return segments;
}

QString decoded(const QString &segment)
{
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

// A path segment written with percent-escapes that decodes to "." or "..". QUrl decodes the
// escapes of unreserved characters while it parses, so such a segment is looked for in the text
// as written: the generic split of an address (RFC 3986, appendix B) gives its path.
bool hasEncodedDotSegment(const QString &text)
{
    static const QRegularExpression generic(
        QStringLiteral("^(?:[^:/?#]+:)?(?://[^/?#]*)?([^?#]*)"));
    const QString path = generic.match(text).captured(1);
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        // Dots written as dots are resolved with the path.
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            continue;
        const QString part = decoded(segment);
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    }
    return false;
}

// A decoded path segment that names one file or folder on any server: no slash, backslash or NUL
// that a server would split or cut the path at, and no dot segment, also not with path
// parameters (";...") that some servers drop before resolving the path.
bool isPlainSegment(const QString &part)
{
    if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\'))
        || part.contains(QChar(0)))
        return false;
    // For "..;v=1" the name is "..", which is refused. Without a semicolon indexOf() gives -1, and
    // left() then returns the whole segment.
    const QStringView name = QStringView(part).left(part.indexOf(QLatin1Char(';')));
    return name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

POSUpdateServers POSUpdateServers::fromBuild()
{
    return {QString::fromUtf8(build::updateFileHost).toLower(),
            QString::fromUtf8(build::updateDownloadHost).toLower(), 443, {}};
}

QUrl POSUpdateServers::manifestUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(fileHost);
    // The default port stays unwritten, so the address carries no ":443".
    if (port != 443)
        url.setPort(port);
    url.setPath(QStringLiteral("/pos/latest.json"));
    return url;
}

QString POSUpdateArtifact::fileName() const
{
    // The name is the last path segment, decoded: "/pos/app%20v2.apk" gives "app v2.apk". The
    // fixed name serves an artifact whose address has no path; one that passed trustedUri() has at
    // least two segments.
    const QStringList segments = encodedSegments(downloadUrl);
    if (segments.isEmpty())
        return QStringLiteral("quorvale-pos-update");
    return decoded(segments.last());
}

QUrl trustedUri(const QString &text, const QString &ending, const POSUpdateServers &servers)
{
    // Accepts an absolute https address on one of the two hosts, at least one level below "pos",
    // whose last segment has the wanted ending; anything else throws. The caller gets the
    // normalized address that was checked, not the text it passed in, and should go on with that
    // one.
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || hasEncodedDotSegment(text))
        throw POSUpdateFormatError(kUntrusted);
    // Dot segments resolved as RFC 3986 reads them.
    const QUrl url = parsed.adjusted(QUrl::NormalizePathSegments);
    const QString host = url.host().toLower();
    // The test for an empty host comes first, since it would compare equal to a server entry that
    // is empty.
    const bool knownHost = !host.isEmpty()
        && (host == servers.fileHost.toLower() || host == servers.downloadHost.toLower());
    // A port of -1 means that none is written, which for https is 443. servers.port is not
    // consulted: it shapes the manifest address only.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || !knownHost
        || !url.userInfo().isNull() || (url.port() != -1 && url.port() != 443))
        throw POSUpdateFormatError(kUntrusted);
    const QStringList segments = encodedSegments(url);
    // Judged on the resolved path: "/pos/../other/app.apk" has become "/other/app.apk" and fails
    // on its first segment, whereas the unresolved path would still begin with "pos".
    if (segments.size() < 2 || segments.first() != QLatin1String("pos"))
        throw POSUpdateFormatError(kUntrusted);
    for (const QString &segment : segments) {
        if (!isPlainSegment(decoded(segment)))
            throw POSUpdateFormatError(kUntrusted);
    }
    // The ending is compared on the decoded name and without regard to case, so "App.APK"
    // satisfies ".apk".
    if (!decoded(segments.last()).toLower().endsWith(ending.toLower()))
        throw POSUpdateFormatError(kUntrusted);
    return url;
}

QUrl trustedArtifactUri(const QString &text, const QString &platformKey,
                        const POSUpdateServers &servers)
{
    // Any key other than "android" expects a .zip.
    const QString ending = platformKey == QLatin1String("android") ? QStringLiteral(".apk")
                                                                   : QStringLiteral(".zip");
    const QUrl url = trustedUri(text, ending, servers);
    // Only a name fixed to one build may be installed: "latest" could change under the checksum.
    for (const QString &segment : encodedSegments(url)) {
        const QString part = decoded(segment);
        if (part == QLatin1String("latest.apk") || part == QLatin1String("latest.zip"))
            throw POSUpdateFormatError(kMutableAlias);
    }
    return url;
}

POSUpdateManifest POSUpdateManifest::fromJson(const QJsonObject &json, const QString &platformKey,
                                              const POSUpdateServers &servers)
{
    const QJsonValue platforms = json.value(QLatin1String("platforms"));
    // The platform's entry must be an object itself; a missing key, a null or a text there counts
    // as missing metadata.
    if (!platforms.isObject() || !platforms.toObject().value(platformKey).isObject())
        throw POSUpdateFormatError(kMissingPlatform);
    const QJsonObject platform = platforms.toObject().value(platformKey).toObject();
    // own() reads the platform's entry and root() the top level; where both are listed, the
    // platform's value wins. The minimum build and the forcing flags are read from the top level
    // only, the appcast address from the platform only.
    auto own = [&](const char *key) { return platform.value(QLatin1String(key)); };
    auto root = [&](const char *key) { return json.value(QLatin1String(key)); };

    POSUpdateManifest manifest;
    manifest.versionName = firstString({own("version_name"), root("version_name"), root("version")});
    // The version name is the last resort for the build: "1.4.2+57" without any build_number gives
    // 57. It must therefore be read before this line.
    manifest.buildNumber = firstPositiveInt(
        {own("build_number"), root("build_number"), QJsonValue(manifest.versionName)});

    POSUpdateArtifact &artifact = manifest.artifact;
    // Throws right here, so a bad address is reported ahead of a bad version, checksum or size. A
    // missing download_url arrives as an empty text, which is no valid address, and is refused the
    // same way.
    artifact.downloadUrl = trustedArtifactUri(
        firstString({own("download_url"), root("download_url")}), platformKey, servers);
    artifact.sha256 = firstString({own("sha256"), root("sha256")}).toLower();
    artifact.sizeBytes = firstPositiveInt({own("size_bytes"), root("size_bytes")});

    if (manifest.versionName.isEmpty() || manifest.buildNumber <= 0)
        throw POSUpdateFormatError(kInvalidVersion);
    if (!checksumPattern().match(artifact.sha256).hasMatch())
        throw POSUpdateFormatError(kInvalidChecksum);
    // A size that is missing or unreadable has become 0 and fails the lower bound. A package of
    // exactly posUpdateMaxPackageBytes is still accepted.
    if (artifact.sizeBytes < 1 || artifact.sizeBytes > posUpdateMaxPackageBytes)
        throw POSUpdateFormatError(kInvalidSize);

    const QString appcast = firstString({own("appcast_url")});
    // The appcast is optional, but one that is present and fails the check rejects the whole
    // manifest.
    if (!appcast.isEmpty())
        artifact.appcastUrl = trustedUri(appcast, QStringLiteral(".xml"), servers);

    // Stays 0 when the manifest names no minimum; this is not an error.
    manifest.minSupportedBuildNumber =
        firstPositiveInt({root("min_supported_build_number"), root("min_supported_build")});
    // One true flag is enough: a false force_update does not cancel a true mandatory.
    manifest.required = boolValue(root("force_update")) || boolValue(root("mandatory"))
        || boolValue(root("required"));
    manifest.notes = firstString({own("notes"), root("notes")});
    // The artifact travels without its manifest, and the gateway takes the expectedBuildNumber for
    // the host from it.
    artifact.buildNumber = manifest.buildNumber;
    return manifest;
}

QString posUpdatePhaseName(POSUpdatePhase phase)
{
    // Without a default branch, compilers can warn when a new phase has no name here. The empty
    // text after the switch is for a value outside the enum.
    switch (phase) {
    case POSUpdatePhase::idle: return QStringLiteral("idle");
    case POSUpdatePhase::checking: return QStringLiteral("checking");
    case POSUpdatePhase::upToDate: return QStringLiteral("upToDate");
    case POSUpdatePhase::available: return QStringLiteral("available");
    case POSUpdatePhase::downloading: return QStringLiteral("downloading");
    case POSUpdatePhase::verifying: return QStringLiteral("verifying");
    case POSUpdatePhase::waitingForInstallPermission:
        return QStringLiteral("waitingForInstallPermission");
    case POSUpdatePhase::openingInstaller: return QStringLiteral("openingInstaller");
    case POSUpdatePhase::failed: return QStringLiteral("failed");
    }
    return {};
}

QString posUpdateFailureCodeName(POSUpdateFailureCode code)
{
    switch (code) {
    case POSUpdateFailureCode::none: return QStringLiteral("none");
    case POSUpdateFailureCode::checkFailed: return QStringLiteral("checkFailed");
    case POSUpdateFailureCode::invalidManifest: return QStringLiteral("invalidManifest");
    case POSUpdateFailureCode::downloadFailed: return QStringLiteral("downloadFailed");
    case POSUpdateFailureCode::verificationFailed: return QStringLiteral("verificationFailed");
    case POSUpdateFailureCode::installPermissionDenied:
        return QStringLiteral("installPermissionDenied");
    case POSUpdateFailureCode::incompatiblePackage: return QStringLiteral("incompatiblePackage");
    case POSUpdateFailureCode::installerUnavailable: return QStringLiteral("installerUnavailable");
    case POSUpdateFailureCode::operationsInProgress: return QStringLiteral("operationsInProgress");
    case POSUpdateFailureCode::untrustedDownload: return QStringLiteral("untrustedDownload");
    case POSUpdateFailureCode::unknown: return QStringLiteral("unknown");
    }
    return {};
}

PosUpdateState PosUpdateState::copyWith(const PosUpdateStateChange &change) const
{
    // Starts from a full copy, and a field of the change without a value leaves the old one in
    // place.
    PosUpdateState next = *this;
    if (change.phase)
        next.phase = *change.phase;
    if (change.currentVersion)
        next.currentVersion = *change.currentVersion;
    if (change.errorCode)
        next.errorCode = *change.errorCode;
    if (change.errorDetails)
        next.errorDetails = *change.errorDetails;
    // An empty optional means "no change" and so cannot remove the artifact; that takes
    // clearDownloadedArtifact. It is applied afterwards and wins when both are set.
    if (change.downloadedArtifact)
        next.downloadedArtifact = change.downloadedArtifact;
    if (change.clearDownloadedArtifact)
        next.downloadedArtifact.reset();
    if (change.receivedBytes)
        next.receivedBytes = *change.receivedBytes;
    if (change.totalBytes)
        next.totalBytes = *change.totalBytes;
    return next;
}

bool PosUpdateState::available() const
{
    // An update stays available through download, verification and installation. The default
    // branch covers idle, checking, upToDate and failed, and would also take in a newly added
    // phase.
    switch (phase) {
    case POSUpdatePhase::available:
    case POSUpdatePhase::downloading:
    case POSUpdatePhase::verifying:
    case POSUpdatePhase::waitingForInstallPermission:
    case POSUpdatePhase::openingInstaller:
        return true;
    default:
        return false;
    }
}

QString PosUpdateState::error() const
{
    // The code decides whether there is an error: with none, leftover details are not shown.
    // Otherwise the details take precedence and the code's name fills in when they are empty.
    if (errorCode == POSUpdateFailureCode::none)
        return {};
    return errorDetails.isEmpty() ? posUpdateFailureCodeName(errorCode) : errorDetails;
}

double PosUpdateState::progress() const
{
    // Guards the division while the total is unknown. Beyond that, 50 of 200 bytes gives 0.25, and
    // 210 of 200 is held at 1.
    if (totalBytes < 1)
        return 0;
    return std::clamp(double(receivedBytes) / double(totalBytes), 0.0, 1.0);
}

QString posUpdatePlatformKey(POSRuntimePlatform platform)
{
    switch (platform) {
    // trustedArtifactUri() compares with this same text to expect an .apk, so the two must stay
    // equal.
    case POSRuntimePlatform::android: return QStringLiteral("android");
    case POSRuntimePlatform::ios: return QStringLiteral("ios");
    case POSRuntimePlatform::windows: return QStringLiteral("windows");
    case POSRuntimePlatform::macos: return QStringLiteral("macos");
    case POSRuntimePlatform::linux: return QStringLiteral("linux");
    case POSRuntimePlatform::web:
    case POSRuntimePlatform::unknown:
        return {};
    }
    return {};
}

qint64 parsePOSBuildNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    QString candidate = trimmed;
    const qsizetype plus = trimmed.lastIndexOf(QLatin1Char('+'));
    // A plus at the very end has no build after it; "57+" is then tried as a whole, is no integer
    // and gives 0.
    if (plus >= 0 && plus < trimmed.size() - 1) {
        candidate = trimmed.mid(plus + 1);
    } else if (const auto match = fourPartPattern().match(trimmed); match.hasMatch()) {
        candidate = match.captured(1);
    }
    return parseInteger(candidate).value_or(0);
}

QString formatPOSDisplayVersion(const QString &version, const QString &build)
{
    const QString v = version.trimmed();
    const QString b = build.trimmed();
    if (v.isEmpty())
        return b;
    if (!b.isEmpty() && b != QLatin1String("0"))
        return v + QLatin1Char('.') + b;
    return v;
}

QList<qint64> parsePOSVersionParts(const QString &text, qint64 build)
{
    const QString trimmed = text.trimmed();
    // The zeros put a lone build in fourth place, where it lines up with the build of a three-part
    // version.
    if (trimmed.isEmpty())
        return build < 1 ? QList<qint64>{} : QList<qint64>{0, 0, 0, build};
    const qsizetype plus = trimmed.lastIndexOf(QLatin1Char('+'));
    const QString name = plus >= 0 ? trimmed.left(plus) : trimmed;
    const QString suffix = plus >= 0 ? trimmed.mid(plus + 1) : QString();

    QList<qint64> parts;
    // A piece that is no integer counts as 0 instead of being dropped, so the later ones keep
    // their place: "1.x.2" gives 1, 0, 2.
    for (const QString &piece : name.split(QLatin1Char('.')))
        parts.append(parseInteger(piece.trimmed()).value_or(0));
    if (!suffix.isEmpty())
        parts.append(parseInteger(suffix).value_or(0));
    else if (parts.size() <= 3 && build >= 1)
        parts.append(build);
    return parts;
}

int comparePOSVersionNames(const QString &left, qint64 leftBuild, const QString &right,
                           qint64 rightBuild)
{
    const QList<qint64> a = parsePOSVersionParts(left, leftBuild);
    const QList<qint64> b = parsePOSVersionParts(right, rightBuild);
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        // Missing parts count as 0, so "1.4" and "1.4.0" without builds are equal. The first
        // difference decides, by number and not by text: "1.10.0" ranks above "1.9.0", and "1.4.2"
        // with build 57 below "1.4.2+58", which gives -1.
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace quorvale
