#pragma once

// The real root application over a scripted update scope, for the update screens' tests and the
// screenshot program: the session stays loading, the service address is loopback, and every
// warning is recorded until the application is gone.

#include "app/pos_application.h"
#include "app/pos_update_menu_channel.h"
#include "app/pos_update_prompt_host_state.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "scripted_update_gateway.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"

#include <QQuickWindow>

#include <memory>

namespace quorvale::test {

// A session that stays where it starts (loading): nothing restores, nothing reaches a service.
class IdleSession : public PosSessionController
{
public:
    using PosSessionController::PosSessionController;
};

struct UpdateApp : QuickWindowDriver {
    WarningRecorder warnings;
    UpdateScope updates;
    std::unique_ptr<PosApplication> app;

    explicit UpdateApp(QJsonObject manifest, const QSize &size = QSize(1280, 800),
                       const QString &platformKey = QStringLiteral("android"))
        : updates(platformKey)
    {
        updates.gateway->manifest = std::move(manifest);
        Scope &scope = updates.scope;
        scope.override(posSessionControllerProvider,
                       [](Scope &) { return std::make_unique<IdleSession>(); });
        scope.override(posDefaultApiBaseUrlProvider, [](Scope &) {
            return std::make_unique<QString>(QStringLiteral("http://127.0.0.1:1"));
        });
        app = std::make_unique<PosApplication>(scope);
        if (!app->start())
            return;
        setWindow(qobject_cast<QQuickWindow *>(app->rootObject()));
        window()->resize(size);
        (void)QTest::qWaitForWindowExposed(window());
    }

    ScriptedUpdateController &controller() { return updates.controller(); }
    POSUpdatePromptHostState *host() const
    {
        return window()->findChild<POSUpdatePromptHostState *>();
    }
    // The update dialogs now open.
    QList<QObject *> dialogs() const
    {
        QList<QObject *> open;
        for (QObject *o : window()->contentItem()->findChildren<QObject *>("pos-update-dialog")) {
            if (o->property("opened").toBool())
                open.append(o);
        }
        return open;
    }
    QVariant menuCall(const QString &method)
    {
        return await(updates.scope.read(posUpdateMenuChannelProvider).invokeMethod(method));
    }
};

} // namespace quorvale::test
