#pragma once

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/application/pos_realtime_cashier.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "support/in_memory_preferences_store.h"
#include "support/recording_realtime_platform.h"

#include <QStandardPaths>

#include <memory>

namespace quorvale::test {

// The cashier as the realtime controller sees it: a language and counted refreshes.
class FixedRealtimeCashier : public PosRealtimeCashier
{
public:
    QString language() const override { return lang; }
    void refreshTables() override { ++tableRefreshes; }
    void loadCatalog(bool forceRefresh) override { catalogLoads.append(forceRefresh); }

    QString lang = QStringLiteral("en");
    int tableRefreshes = 0;
    QList<bool> catalogLoads;
};

// A scope around one realtime controller: in-memory preferences, the recording platform, a
// fixed cashier and a session record the test sets. The scope owns them; the pointers stay
// valid while it lives.
struct RealtimeTestScope {
    RealtimeTestScope()
    {
        QStandardPaths::setTestModeEnabled(true);
        scope.override(posPreferencesStoreProvider, [this](Scope &) {
            auto made = std::make_unique<InMemoryPreferencesStore>();
            prefs = made.get();
            return made;
        });
        scope.override(posRealtimePlatformProvider,
                       [this](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                           auto made = std::make_unique<RecordingRealtimePlatform>();
                           platform = made.get();
                           return made;
                       });
        scope.override(posRealtimeCashierProvider,
                       [this](Scope &) -> std::unique_ptr<PosRealtimeCashier> {
                           auto made = std::make_unique<FixedRealtimeCashier>();
                           cashier = made.get();
                           return made;
                       });
        scope.override(posSessionStateProvider, [this](Scope &) {
            return std::make_unique<PosSessionState>(session);
        });
        scope.read(posPreferencesStoreProvider);
        scope.read(posRealtimePlatformProvider);
        scope.read(posRealtimeCashierProvider);
    }

    PosRealtimeController &controller() { return scope.read(posRealtimeControllerProvider); }

    // A new session record, as the session controller publishes one.
    void publish(const PosSessionState &next)
    {
        session = next;
        scope.invalidate(posSessionStateProvider);
    }

    PosSessionState session;
    Scope scope;
    InMemoryPreferencesStore *prefs = nullptr;
    RecordingRealtimePlatform *platform = nullptr;
    FixedRealtimeCashier *cashier = nullptr;
};

} // namespace quorvale::test
