// Renders the sign-in and activation screens in several languages and sizes into PNG files, to
// look at them: bench_auth_screenshots <folder>.

#include "auth_app_harness.h"
#include "features/auth/presentation/pos_login_page_state.h"
#include "features/auth/presentation/terminal_activation_page_state.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

struct Scene {
    const char *name;
    bool paired;
    std::function<void(ScriptedSession &)> record;
    std::function<void(AuthAppHarness &)> steps;
};

void settle(int ms = 400)
{
    QTest::qWait(ms);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PosApplication::prepareProcess();
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    prepareSessionTests(settingsDir);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);

    const QList<PosRestaurantAccess> two{access(3, "Casa Lola", 7, "Front till", "EUR"),
                                         access(4, "Mar y Tierra", 8, "", "MXN")};
    const QList<Scene> scenes{
        {"activation-account", false, {}, {}},
        {"activation-code-error", false,
         [](ScriptedSession &s) {
             s.script([](PosSessionState &r) {
                 r.error = QStringLiteral("The activation code is invalid or has expired.");
             });
         },
         [](AuthAppHarness &h) { h.click("pos-activation-mode-selector-code"); }},
        {"activation-stores", false,
         [two](ScriptedSession &s) { s.script([two](PosSessionState &r) { r.pendingRestaurants = two; }); },
         {}},
        {"login-pin", true,
         [two](ScriptedSession &s) {
             s.script([two](PosSessionState &r) {
                 r.savedRestaurants = two;
                 r.error = QStringLiteral("Wrong staff number or PIN.");
             });
         },
         [](AuthAppHarness &h) {
             h.type("123");
         }},
        {"login-password", true, {},
         [](AuthAppHarness &h) { h.click("pos-login-mode-selector-password"); }},
        {"restaurant-choice", true,
         [two](ScriptedSession &s) {
             s.script([two](PosSessionState &r) {
                 r.phase = PosSessionPhase::selectingRestaurant;
                 r.pendingRestaurants = two;
             });
         },
         {}},
    };
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "es", "zh-CN", "ar"};
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                ScreenDevice device;
                if (scene.paired) {
                    device.seedBinding(7, 3, QStringLiteral("tok-7"));
                    device.acceptEveryTerminal();
                    await(device.prefs->setString(sessionKey("login_id"), QStringLiteral("A01")));
                }
                AuthAppHarness harness(device, size);
                if (!harness.isReady())
                    return 1;
                auto &cashier = device.scope->read(cashierControllerProvider);
                (void)QTest::qWaitFor([&] { return false; }, 300);
                await(cashier.setLanguage(lang));
                auto &session = static_cast<ScriptedSession &>(device.session());
                if (scene.record)
                    scene.record(session);
                settle();
                if (scene.steps)
                    scene.steps(harness);
                settle(600);
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : AuthAppHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
            }
        }
    }
    return 0;
}
