#pragma once

#include "features/auth/data/pos_secret_store.h"

#include <QHash>
#include <QStringList>

namespace quorvale::test {

// Secrets held in memory, for tests (no keychain service runs in tests or CI). `refuseWrites`
// makes it behave like a device without a keychain: reads find nothing new, writes and
// deletes fail.
class InMemorySecretStore : public POSSecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (refuseWrites)
            throw POSSecretStoreException(QStringLiteral("no keychain"));
        writes.append(key);
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        if (refuseWrites)
            throw POSSecretStoreException(QStringLiteral("no keychain"));
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    QStringList writes;
    bool refuseWrites = false;
};

} // namespace quorvale::test
