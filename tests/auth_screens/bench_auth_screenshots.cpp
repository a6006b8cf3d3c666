// Renders every sign-in and activation screen (with and without an error) and every dialog they
// open, in several languages and sizes, into PNG files to look at:
//   bench_auth_screenshots <folder> [languages, comma-separated] [scene names, comma-separated]

#include "auth_app_harness.h"
#include "features/auth/domain/pos_login_text.h"
#include "features/auth/presentation/pos_login_page_state.h"
#include "features/auth/presentation/terminal_activation_page_state.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// A QML module linked in statically registers its types only if the program refers to its plugin,
// so without this macro the root page could not load its components.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// One picture to take. The phase decides whether a terminal binding is stored before the start;
// record then rewrites the session's state and steps drives the window. Either function may be
// empty and is then skipped.
struct Scene {
    const char *name;
    PosSessionPhase phase; // unpaired, locked, or a phase scripted after the start
    std::function<void(PosSessionState &)> record;
    std::function<void(AuthAppHarness &)> steps;
    // The general error this screen can show; none for the dialogs.
    std::optional<PosLoginText> error;
};

// Waits a fixed time while events keep being processed, so bindings, timers and animations run on.
// The scenes end in different states, so there is no single condition to wait for.
void settle(int ms = 400)
{
    QTest::qWait(ms);
}

} // namespace

// Takes one picture for each chosen scene, language, size and error state. By default a scene with
// an error gives 3 languages x 3 sizes x 2 = 18 files, and one without gives 9. A window that
// fails to come up ends the run with 1, leaving the files already written.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PosApplication::prepareProcess();
    // Must come before any device starts: test mode moves the standard writable folders away from
    // the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    prepareSessionTests(settingsDir);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);

    // The ids 3 and 7 of the first entry match the binding seeded below. The second has no
    // terminal name and another currency, so a list shows both kinds of entry.
    const QList<PosRestaurantAccess> two{access(3, "Casa Lola", 7, "Front till", "EUR"),
                                         access(4, "Mar y Tierra", 8, "", "MXN")};
    auto saved = [two](PosSessionState &r) { r.savedRestaurants = two; };
    auto click = [](const char *name) {
        return [name](AuthAppHarness &h) { h.click(QLatin1String(name)); };
    };
    const auto locked = PosSessionPhase::locked;
    const auto unpaired = PosSessionPhase::unpaired;
    const QList<Scene> scenes{
        {"activation-account", unpaired, {}, {}, PosLoginText::managerInvalid},
        {"activation-code", unpaired, {}, click("pos-activation-mode-selector-code"),
         PosLoginText::activationCodeInvalid},
        {"activation-stores", unpaired,
         [two](PosSessionState &r) { r.pendingRestaurants = two; }, {},
         PosLoginText::activationFailed},
        // Three digits typed; after a refused sign-in the dots are empty, as the page leaves them.
        {"login-pin", locked, saved,
         [](AuthAppHarness &h) {
             if (!h.shows(QStringLiteral("pos-login-error")))
                 h.type("123");
         },
         PosLoginText::pinInvalid},
        {"login-password", locked, saved, click("pos-login-mode-selector-password"),
         PosLoginText::passwordInvalid},
        {"restaurant-choice", locked,
         [two](PosSessionState &r) {
             // The device starts locked because it needs a stored binding; only then is the phase
             // moved on by hand, which saves a real sign-in.
             r.phase = PosSessionPhase::selectingRestaurant;
             r.pendingRestaurants = two;
         },
         {}, PosLoginText::loginFailed},
        {"dialog-unpair", locked, {}, click("pos-login-terminal-management"), {}},
        {"dialog-staff-number", locked, {}, click("pos-login-staff-number"), {}},
        {"dialog-keyboard", locked, {},
         [](AuthAppHarness &h) {
             // The account field is reached through the password mode, so the page needs time to
             // switch before the second click can find it.
             h.click(QStringLiteral("pos-login-mode-selector-password"));
             settle();
             h.click(QStringLiteral("pos-login-account"));
         },
         {}},
        {"dialog-activation-keyboard", unpaired, {}, click("pos-activation-terminal-name"), {}},
        {"menu-language", locked, {}, click("pos-login-language-selector"), {}},
        {"menu-restaurants", locked, saved, click("pos-login-restaurant-picker"), {}},
        {"dialog-lock", locked,
         [](PosSessionState &r) {
             r.phase = PosSessionPhase::authenticated;
             r.staffName = QStringLiteral("Ana Costa");
             r.staffNo = QStringLiteral("A01");
         },
         click("pos-shell-lock"), {}},
    };
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',')
                                      : QStringList{};
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600), QSize(800, 1280)};
    for (const Scene &scene : scenes) {
        // Names must match in full: "login" selects nothing, "login-pin" selects one scene.
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                for (bool withError : {false, true}) {
                    if (withError && !scene.error)
                        continue;
                    // Each picture gets its own device and application, so an open dialog or a
                    // scripted record cannot leak into the next one.
                    ScreenDevice device;
                    // The binding and the last login id have to be stored before the harness is
                    // built, because its constructor starts the device and with it the restore of
                    // the session.
                    if (scene.phase != unpaired) {
                        device.seedBinding(7, 3, QStringLiteral("tok-7"));
                        device.acceptEveryTerminal();
                        await(device.prefs->setString(sessionKey("login_id"),
                                                      QStringLiteral("A01")));
                    }
                    AuthAppHarness harness(device, size);
                    if (!harness.isReady())
                        return 1;
                    // The condition never holds, so this waits the full 300 ms. The restore queued
                    // at the start gets time to finish; otherwise it could overwrite the state
                    // scripted below.
                    auto &cashier = device.scope->read(cashierControllerProvider);
                    (void)QTest::qWaitFor([&] { return false; }, 300);
                    await(cashier.setLanguage(lang));
                    // The cast is valid because ScreenDevice overrides the session provider with a
                    // ScriptedSession.
                    auto &session = static_cast<ScriptedSession &>(device.session());
                    if (scene.record)
                        session.script(scene.record);
                    // The error is set before the steps run, since the login-pin step looks for it
                    // on the page to decide whether to type digits. Its text is put in the record
                    // already translated, so the language has to be final by now.
                    if (withError) {
                        const QString text = posLoginText(lang, *scene.error);
                        session.script([text](PosSessionState &r) { r.error = text; });
                    }
                    settle();
                    if (scene.steps)
                        scene.steps(harness);
                    settle(600);
                    // For example login-pin with an error in Arabic at 800x600 becomes
                    // login-pin-error-ar-800x600.png.
                    const QString file = QStringLiteral("%1/%2%3-%4-%5x%6.png")
                                             .arg(out, QLatin1String(scene.name),
                                                  withError ? QStringLiteral("-error") : QString(),
                                                  lang)
                                             .arg(size.width())
                                             .arg(size.height());
                    harness.window()->grabWindow().save(file);
                    // Warnings are only printed here, next to the scene and language that were
                    // being drawn; they do not change the exit code.
                    for (const QString &warning : AuthAppHarness::warnings())
                        qInfo().noquote() << scene.name << lang << "warning:" << warning;
                }
            }
        }
    }
    return 0;
}
