/*
 * Keeps the program's files and folders closed to other users of the machine, by narrowing the
 * permissions of what exists and by setting the process's mask for what is created later.
 */
#include "shared/platform/pos_private_files.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace quorvale {

namespace {

// Qt reports the current user's rights apart from the owner's, so both sets are listed; otherwise
// the user's bits would always look like excess in restrict.
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser;

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

void restrict(const QString &path, QFileDevice::Permissions allowed)
{
    // Only ever takes rights away: a file that is already private keeps its exact mode.
    const QFileDevice::Permissions current = QFile::permissions(path);
    // A file with mode 0644 becomes 0600, while one with 0400 stays 0400.
    if ((current & ~allowed) != 0)
        QFile::setPermissions(path, current & allowed);
}

bool isLink(const QString &path)
{
    // lstat looks at the link itself; changing permissions through a link would alter its target,
    // perhaps outside the folder.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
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

void posKeepTreePrivate(const QString &folder)
{
    if (folder.isEmpty() || isLink(folder) || !QFileInfo(folder).isDir())
        return;
    restrict(folder, kPrivateFolder);
    // Without the Hidden flag, dot files would be left out.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isLink(path))
            continue;
        restrict(path, it.fileInfo().isDir() ? kPrivateFolder : kPrivateFile);
    }
}

// A missing path counts as not private.
bool posIsPrivate(const QString &path)
{
    return QFileInfo::exists(path) && (QFile::permissions(path) & kOthers) == 0;
}

// Applies to the whole process and only to what is created afterwards: a file requested with 0666
// gets 0600.
void posCreatePrivateFilesOnly()
{
    ::umask(077);
}

} // namespace quorvale
