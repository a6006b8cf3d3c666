/*
 * Keeps a second process off the same data folder by holding a QLockFile in it. tryAcquire
 * prepares the folder and tries the lock once, and refusalMessage turns a failed outcome into text
 * for the user. The lock lasts as long as this object, since destroying the QLockFile releases it.
 */
#include "app/pos_instance_lock.h"

#include "shared/local_queue/pos_local_database.h"
#include "shared/platform/pos_private_files.h"

#include <QDir>

namespace quorvale {

PosInstanceLock::PosInstanceLock(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}

PosInstanceLock::~PosInstanceLock() = default;

QString PosInstanceLock::fileName() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("quorvale_pos.lock"));
}

PosInstanceLock::Outcome PosInstanceLock::tryAcquire()
{
    // A repeated call must not reach the assignment below, which would destroy the held QLockFile
    // and so give up the lock.
    if (m_lock && m_lock->isLocked())
        return Outcome::acquired;
    if (!posEnsurePrivateFolder(m_dataFolder))
        return Outcome::unavailable;
    m_lock = std::make_unique<QLockFile>(fileName());
    // Held for the whole run: only a holder that no longer runs makes the lock stale, never
    // its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Outcome::acquired;
    // LockFailedError means another holder has the file; other errors, such as missing permission,
    // mean the folder cannot be used.
    return m_lock->error() == QLockFile::LockFailedError ? Outcome::heldElsewhere
                                                         : Outcome::unavailable;
}

QString PosInstanceLock::refusalMessage(Outcome outcome) const
{
    if (outcome == Outcome::heldElsewhere)
        return QStringLiteral("Quorvale POS is already running for this user and data folder.");
    return QStringLiteral("Quorvale POS cannot use its data folder %1.")
        .arg(QDir::toNativeSeparators(m_dataFolder));
}

QString PosInstanceLock::defaultDataFolder()
{
    const QString base = POSLocalQueryExecutor::platformApplicationSupportDirectory();
    // Stays empty instead of turning the folder name into a path relative to the working
    // directory.
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(POSLocalQueryExecutor::folderName());
}

} // namespace quorvale
