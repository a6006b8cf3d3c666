#pragma once

#include "features/auth/data/pos_secret_store.h"

#include <QObject>

namespace quorvale {

// The platform keychain through QtKeychain, all entries under one service name. There is no
// plain-text fallback: when no keychain service answers, reads find nothing and writes fail.
// Jobs still running when the store goes away are deleted with it, and whoever awaited them is
// never resumed (nothing wakes up in an object that no longer exists).
class SecurePOSSecretStore : public POSSecretStore
{
public:
    static constexpr const char *serviceName = "quorvale_pos";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QObject m_jobs; // parent of the running jobs
};

} // namespace quorvale
