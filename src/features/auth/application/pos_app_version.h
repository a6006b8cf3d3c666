#pragma once

#include <QString>

#include <functional>

namespace quorvale {

// What the platform tells about the installed application. Either question may fail (throw);
// callers decide what a failure means.
struct PosPackageInfo {
    std::function<QString()> version;
    std::function<QString()> buildNumber;

    // This build: its version, and no build number.
    static PosPackageInfo platform();
};

// "pos-quillon-" with the version and, when there is one, "." and the build number;
// "pos-quillon-unknown" when neither is known. Both are trimmed first.
QString posAppVersionLabel(const QString &version, const QString &buildNumber);

// The client version label that sign-in, pairing and activation requests carry.
QString currentPOSAppVersion();

} // namespace quorvale
