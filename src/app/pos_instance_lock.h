#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace quorvale {

// The terminal runs once per user and data folder: two processes over one queue file and one
// set of preferences would claim, print and report each other's work. The lock is a file in the
// data folder, held for the life of the process; a crashed holder's lock is taken over.
class PosInstanceLock
{
public:
    explicit PosInstanceLock(QString dataFolder);
    ~PosInstanceLock();
    PosInstanceLock(const PosInstanceLock &) = delete;
    PosInstanceLock &operator=(const PosInstanceLock &) = delete;

    enum class Outcome { acquired, heldElsewhere, unavailable };
    Outcome tryAcquire();
    QString fileName() const;
    // What a start that did not get the lock tells the user.
    QString refusalMessage(Outcome outcome) const;

    // The folder of the queue file: "quorvale_pos" under the application-support directory.
    static QString defaultDataFolder();

private:
    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace quorvale
