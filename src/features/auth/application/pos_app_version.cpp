/*
 * Builds the client version label from the version compiled into the program.
 */
#include "features/auth/application/pos_app_version.h"

#include "pos_build_config.h"

namespace quorvale {

PosPackageInfo PosPackageInfo::platform()
{
    return { [] { return QString::fromUtf8(build::appVersion); }, [] { return QString(); } };
}

QString posAppVersionLabel(const QString &version, const QString &buildNumber)
{
    const QString v = version.trimmed();
    const QString b = buildNumber.trimmed();
    if (v.isEmpty() && b.isEmpty())
        return QStringLiteral("pos-quillon-unknown");
    if (b.isEmpty())
        return QStringLiteral("pos-quillon-") + v;
    // Version "2.3" with build number "7" gives "pos-quillon-2.3.7".
    return QStringLiteral("pos-quillon-") + v + QLatin1Char('.') + b;
}

QString currentPOSAppVersion()
{
    const PosPackageInfo info = PosPackageInfo::platform();
    try {
        // Both questions share one try, so if either throws, the label is the unknown one even
        // when the other was answered.
        return posAppVersionLabel(info.version(), info.buildNumber());
    } catch (...) {
        return posAppVersionLabel({}, {});
    }
}

} // namespace quorvale
