#include "shared/platform/pos_private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quorvale {

namespace {

constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser;

void restrict(const QString &path, QFileDevice::Permissions allowed)
{
    // Only ever takes rights away: a file that is already private keeps its exact mode.
    const QFileDevice::Permissions current = QFile::permissions(path);
    if ((current & ~allowed) != 0)
        QFile::setPermissions(path, current & allowed);
}

} // namespace

bool posEnsurePrivateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    restrict(path, kPrivateFolder);
    return true;
}

void posKeepFilePrivate(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return;
    restrict(file.absolutePath(), kPrivateFolder);
    restrict(file.absoluteFilePath(), kPrivateFile);
}

void posCreatePrivateFilesOnly()
{
    ::umask(077);
}

} // namespace quorvale
