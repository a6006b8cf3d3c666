#pragma once

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/application/pos_realtime_cashier.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "support/fake_cloud.h"
#include "support/in_memory_preferences_store.h"
#include "support/recording_realtime_platform.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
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

// The realtime side of a terminal signed in as terminal 7 of restaurant 12, for a scope whose
// other seams are set elsewhere: its preferences in `preferencesFile`, a fixed cashier, and
// the recording platform, handed to `madePlatform` when it is made.
inline void useSignedInRealtime(Scope &scope, const QString &preferencesFile,
                                std::function<void(RecordingRealtimePlatform &)> madePlatform)
{
    scope.override(posSessionStateProvider, [](Scope &) {
        auto session = std::make_unique<PosSessionState>();
        session->phase = PosSessionPhase::authenticated;
        session->restaurantId = 12;
        session->terminalId = 7;
        return session;
    });
    scope.override(posPreferencesStoreProvider, [preferencesFile](Scope &) {
        return std::make_unique<PlatformPOSPreferencesStore>(preferencesFile);
    });
    scope.override(posRealtimePlatformProvider,
                   [madePlatform](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                       auto made = std::make_unique<RecordingRealtimePlatform>();
                       madePlatform(*made);
                       return made;
                   });
    scope.override(posRealtimeCashierProvider, [](Scope &) -> std::unique_ptr<PosRealtimeCashier> {
        return std::make_unique<FixedRealtimeCashier>();
    });
}

// A scope around one realtime controller: in-memory preferences, the recording platform, a
// fixed cashier, a session record the test sets, the loopback cloud behind the REST client of
// a signed-in session (when `linkEnabled`), and the local queue and printer settings in a
// folder of their own. The scope owns them; the pointers stay valid while it lives.
struct RealtimeTestScope {
    RealtimeTestScope()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        cloud.listen();
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = 12;
        session.terminalId = 7;
        scope.override(posApiClientProvider, [this](Scope &inner) {
            const PosSessionState &state = inner.read(posSessionStateProvider);
            std::shared_ptr<PosApiClient> client;
            if (state.phase == PosSessionPhase::authenticated && linkEnabled)
                client = PosApiClient::forBaseUrl(cloud.baseUrl(), QStringLiteral("7"),
                                                  QStringLiteral("terminal-token"),
                                                  QStringLiteral("staff-token"));
            return std::make_unique<std::shared_ptr<PosApiClient>>(std::move(client));
        });
        scope.override(posLocalDatabaseProvider, [this](Scope &) {
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(dir.path()));
        });
        scope.override(posPrinterHealthAutoStartProvider,
                       [](Scope &) { return std::make_unique<bool>(false); });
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
    std::shared_ptr<PosApiClient> client() { return scope.read(posApiClientProvider); }

    // A new session record, as the session controller publishes one.
    void publish(const PosSessionState &next)
    {
        session = next;
        scope.invalidate(posSessionStateProvider);
    }

    // Without it the session has no REST client, so the controller opens no link of its own.
    bool linkEnabled = false;
    QTemporaryDir dir;
    FakeCloud cloud;
    PosSessionState session;
    Scope scope;
    InMemoryPreferencesStore *prefs = nullptr;
    RecordingRealtimePlatform *platform = nullptr;
    FixedRealtimeCashier *cashier = nullptr;
};

} // namespace quorvale::test
