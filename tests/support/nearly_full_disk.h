#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorvale::test {

// A tiny disk of its own: a tmpfs mounted in a temporary folder, whose free space the test sets
// page by page. Mounting needs root; elsewhere `isMounted()` is false and `reason()` says why,
// for the test to skip with.
class NearlyFullDisk
{
public:
    static constexpr qint64 pageSize = 4096;

    explicit NearlyFullDisk(int pages = 32);
    ~NearlyFullDisk();
    NearlyFullDisk(const NearlyFullDisk &) = delete;
    NearlyFullDisk &operator=(const NearlyFullDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &reason() const { return m_reason; }
    // The mount point; files and folders go below it.
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Fills the disk until exactly `pages` pages are free; false when it cannot.
    bool leaveFree(qint64 pages);
    // Gives the filled space back.
    void release();
    qint64 freePages() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace quorvale::test
