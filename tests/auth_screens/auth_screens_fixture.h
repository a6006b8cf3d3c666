#pragma once

#include "auth/session_test_fixture.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace quorvale::test {

// Forgets the menus cached by earlier cases: each case pairs with a demo restaurant on a port of
// its own, and a cached menu would point its pictures at a server that has gone.
inline void forgetCachedMenus()
{
    QDir(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
             .filePath(QStringLiteral("catalog_cache")))
        .removeRecursively();
}

// A real session controller over the loopback cloud whose record a test may also set directly,
// to put a screen in a state that would take several round trips to reach.
class ScriptedSession : public PosSessionController
{
public:
    using PosSessionController::PosSessionController;
    void script(const std::function<void(PosSessionState &)> &change)
    {
        PosSessionState next = state();
        change(next);
        setState(std::move(next));
    }
};

// A device whose session is a ScriptedSession.
class ScreenDevice : public SessionDevice
{
public:
    ScreenDevice()
    {
        overrides = [](Scope &scope) {
            scope.override(posSessionControllerProvider, [](Scope &s) {
                auto session = std::make_unique<ScriptedSession>(PosSessionServices::fromScope(s));
                auto *raw = session.get();
                QTimer::singleShot(0, raw, [raw] { posSpawn(raw->restore()); });
                return session;
            });
        };
    }
    ScriptedSession &startScripted() { return static_cast<ScriptedSession &>(start()); }
};

inline PosRestaurantAccess access(qint64 restaurantId, const QString &restaurantName,
                                  qint64 terminalId, const QString &terminalName = {},
                                  const QString &currency = QStringLiteral("EUR"))
{
    PosRestaurantAccess a;
    a.restaurantId = restaurantId;
    a.restaurantName = restaurantName;
    a.terminalId = terminalId;
    a.terminalName = terminalName;
    a.currency = currency;
    return a;
}

// The first request of the sign-in, waited for.
inline RecordedRequest waitForRequest(FakeCloud &cloud, const QByteArray &method,
                                      const QString &path)
{
    (void)QTest::qWaitFor([&] { return !cloud.requests(method, path).isEmpty(); },
                          patientTimeoutMs);
    const auto sent = cloud.requests(method, path);
    return sent.isEmpty() ? RecordedRequest{} : sent.first();
}

} // namespace quorvale::test
