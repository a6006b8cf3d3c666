#pragma once

// The real root application over a ScreenDevice's scope, for the screens' view tests and the
// screenshot program: finds items by objectName, clicks and types like a user, and records every
// warning so that a test fails on any QML warning.

#include "app/pos_application.h"
#include "auth_screens_fixture.h"
#include "features/cashier/application/cashier_controller.h"
#include "support/quick_window_driver.h"

#include <QQuickWindow>

#include <memory>

namespace quorvale::test {

class AuthAppHarness : public QuickWindowDriver
{
public:
    explicit AuthAppHarness(ScreenDevice &device, const QSize &size = QSize(1280, 800))
    {
        // The service check of the sign-in screens answers at once.
        device.cloud.on("GET", "/v2/health", FakeReply::json({{"status", "ok"}}));
        device.start();
        m_app = std::make_unique<PosApplication>(*device.scope);
        if (!m_app->start())
            return;
        setWindow(qobject_cast<QQuickWindow *>(m_app->rootObject()));
        if (window()) {
            window()->resize(size);
            window()->requestActivate();
            (void)QTest::qWaitForWindowExposed(window());
        }
    }

    bool isReady() const { return window() != nullptr; }
    static const QStringList &warnings() { return WarningRecorder::warnings(); }

private:
    // First: records from the start to the end of the application's teardown.
    WarningRecorder m_warnings;
    std::unique_ptr<PosApplication> m_app;
};

} // namespace quorvale::test
