#include "shared/platform/pos_atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {

namespace {

qint64 millisecondsOf(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// QSettings takes a file whose size and modification time (to the millisecond) it has seen
// before as unchanged.
void moveModificationTimePast(int fd, const QString &path)
{
    struct stat old {};
    struct stat fresh {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0 || ::fstat(fd, &fresh) != 0)
        return;
    const qint64 previous = millisecondsOf(old.st_mtim);
    if (millisecondsOf(fresh.st_mtim) > previous)
        return;
    const qint64 next = previous + 1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = next / 1000;
    times[1].tv_nsec = (next % 1000) * 1000000;
    ::futimens(fd, times);
}

void syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename has happened either way; a folder that cannot be synced is not reported.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<QString> posReplaceFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The temporary file starts with the old file's permissions.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return QStringLiteral("its permissions cannot be set");
    }
    // QSaveFile::commit looks at the errors of write() only: a buffered write that the final
    // flush cuts short would still replace the old file.
    errno = 0;
    if (file.write(content) != content.size() || !file.flush()) {
        // A write cut short leaves Qt with no reason of its own; the system's is still there.
        const QString why = errno != 0 ? systemError() : file.errorString();
        file.cancelWriting();
        return why;
    }
    if (::fsync(file.handle()) != 0) {
        const QString why = systemError();
        file.cancelWriting();
        return why;
    }
    moveModificationTimePast(file.handle(), path);
    if (!file.commit())
        return file.errorString();
    syncFolder(path);
    return std::nullopt;
}

} // namespace quorvale
