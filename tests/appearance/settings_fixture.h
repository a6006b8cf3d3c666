#pragma once

// What the settings tests share: a preferences store that can refuse or slow down, and a scope
// whose signed-in session talks to the loopback cloud.

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/preferences/pos_preferences_store.h"
#include "support/fake_cloud.h"
#include "support/in_memory_preferences_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

namespace quorvale::test {

// Preferences in memory that refuse reads or writes on demand, and can take a while to write.
class TestPreferencesStore : public InMemoryPreferencesStore
{
public:
    bool refuseReads = false;
    bool refuseWrites = false;
    std::chrono::milliseconds writeDelay{0};
    int writes = 0;

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        if (refuseReads)
            throw std::runtime_error("The settings file cannot be read.");
        return InMemoryPreferencesStore::getString(std::move(key));
    }
    QCoro::Task<std::optional<bool>> getBool(QString key) override
    {
        if (refuseReads)
            throw std::runtime_error("The settings file cannot be read.");
        return InMemoryPreferencesStore::getBool(std::move(key));
    }
    QCoro::Task<> setString(QString key, QString value) override
    {
        return write(std::move(key), QVariant(value));
    }
    QCoro::Task<> setBool(QString key, bool value) override
    {
        return write(std::move(key), QVariant(value));
    }

private:
    QCoro::Task<> write(QString key, QVariant value)
    {
        if (writeDelay.count() > 0)
            co_await QCoro::sleepFor(writeDelay);
        if (refuseWrites)
            throw std::runtime_error("The settings file cannot be written.");
        ++writes;
        values.insert(key, value);
    }
};

// A signed-in session of restaurant `restaurantId` (none when 0) through `client` (none when
// empty), and preferences in `preferences`.
inline void settingsScope(Scope &scope, std::shared_ptr<PosApiClient> client, qint64 restaurantId,
                          TestPreferencesStore **preferences, QStringList permissions = {})
{
    scope.override(posPreferencesStoreProvider, [preferences](Scope &) {
        auto store = std::make_unique<TestPreferencesStore>();
        if (preferences)
            *preferences = store.get();
        return store;
    });
    scope.override(posApiClientProvider, [client](Scope &) {
        return std::make_unique<std::shared_ptr<PosApiClient>>(client);
    });
    scope.override(posSessionStateProvider, [restaurantId, permissions](Scope &) {
        auto state = std::make_unique<PosSessionState>();
        state->restaurantId = restaurantId;
        state->permissions = permissions;
        state->phase = restaurantId > 0 ? PosSessionPhase::authenticated : PosSessionPhase::locked;
        return state;
    });
}

struct SettingsCloud {
    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;

    SettingsCloud()
    {
        if (!cloud.listen())
            qFatal("the fake cloud cannot listen");
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), QStringLiteral("7"),
                                          QStringLiteral("terminal-token"),
                                          QStringLiteral("staff-token"));
    }
};

} // namespace quorvale::test
