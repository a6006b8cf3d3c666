#pragma once

#include "features/auth/data/pos_secret_store.h"

namespace quorvale {

// The platform keychain through QtKeychain, all entries under one service name. Stateless; there
// is no plain-text fallback: when no keychain service answers, reads find nothing and writes
// fail.
class SecurePOSSecretStore : public POSSecretStore
{
public:
    static constexpr const char *serviceName = "quorvale_pos";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

} // namespace quorvale
