/*
 * Gives tests a small tmpfs of a chosen number of pages, whose free space can be set exactly. The
 * constructor mounts it or notes a reason why not, leaveFree() grows a filler file until the
 * wanted pages remain, and release() deletes that file.
 */
#include "support/nearly_full_disk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace quorvale::test {

namespace {

const QString kFiller = QStringLiteral(".filler");

} // namespace

NearlyFullDisk::NearlyFullDisk(int pages)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(pages * pageSize) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_reason = QStringLiteral("a tmpfs cannot be mounted here (%1); mounting needs root")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

NearlyFullDisk::~NearlyFullDisk()
{
    // MNT_DETACH lets the unmount go through even while a file on it is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 NearlyFullDisk::freePages() const
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) / pageSize;
}

bool NearlyFullDisk::leaveFree(qint64 pages)
{
    if (!m_mounted)
        return false;
    QFile filler(m_dir.filePath(kFiller));
    // Append mode lets a later call extend the filler; unbuffered writes report a full disk at
    // once.
    if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // With 10 pages free and 3 wanted, 7 are written. This only takes space away, so asking for
    // more than is free fails until release().
    const qint64 surplus = freePages() - pages;
    if (surplus < 0)
        return false;
    const QByteArray page(pageSize, 'x');
    for (qint64 i = 0; i < surplus; ++i) {
        if (filler.write(page) != page.size())
            return false;
    }
    filler.close();
    return freePages() == pages;
}

void NearlyFullDisk::release()
{
    QFile::remove(m_dir.filePath(kFiller));
}

} // namespace quorvale::test
