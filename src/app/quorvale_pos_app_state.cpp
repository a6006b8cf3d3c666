/*
 * Drives the root view from controllers found through the engine's Scope: the cashier controller
 * supplies the language, and the session controller tells when the window may open. Two paths race
 * to showWindow, the grace timer and the session leaving its loading phase, and the first one
 * wins. After that, each return to the foreground restores full screen and prompts the update
 * controller. The Scope has to be attached to the QML engine before the first event-loop turn, or
 * the window opens at once.
 */
#include "app/quorvale_pos_app_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/update/application/pos_update_controller.h"
#include "shared/i18n/pos_locale.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

namespace quorvale {

QuorvalePOSAppState::QuorvalePOSAppState(QObject *parent) : QObject(parent)
{
    // Created once with the root view and never disposed.
    m_grace.setSingleShot(true);
    m_grace.setInterval(firstScreenGraceMs);
    connect(&m_grace, &QTimer::timeout, this, &QuorvalePOSAppState::showWindow);
    m_grace.start();
    // The QML engine is not yet known to this object during construction, so the Scope lookup
    // waits for the next turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        Scope *s = scope();
        if (!s) {
            showWindow();
            return;
        }
        connect(&s->read(cashierControllerProvider), &CashierController::stateChanged, this,
                &QuorvalePOSAppState::localeChanged);
        // Bindings evaluated before now may have read the values used without a Scope, "es" and
        // not right to left, so they are told to read again.
        emit localeChanged();
        auto &session = s->read(posSessionControllerProvider);
        auto sessionKnown = [this, &session] {
            if (session.state().phase != PosSessionPhase::loading)
                showWindow();
        };
        m_sessionWatch = connect(&session, &PosSessionController::stateChanged, this, sessionKnown);
        // The session may have left loading before the connection existed, with no further signal
        // to come, so its current state is checked once. The connection is stored first because
        // showWindow may have to drop it right here.
        sessionKnown();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &QuorvalePOSAppState::onApplicationStateChanged);
}

void QuorvalePOSAppState::classBegin() {}

Scope *QuorvalePOSAppState::scope() const
{
    return Scope::of(qmlEngine(this));
}

QString QuorvalePOSAppState::localeName() const
{
    Scope *s = scope();
    const QString code = s ? s->read(cashierControllerProvider).langCode() : QStringLiteral("es");
    return posLocaleFromCode(code).bcp47Name();
}

bool QuorvalePOSAppState::rightToLeft() const
{
    Scope *s = scope();
    return s && posLocaleFromCode(s->read(cashierControllerProvider).langCode()).textDirection()
        == Qt::RightToLeft;
}

void QuorvalePOSAppState::chooseLanguage(const QString &code)
{
    if (Scope *s = scope())
        s->read(cashierControllerProvider).requestLanguage(code);
}

void QuorvalePOSAppState::showWindow()
{
    if (m_windowShown)
        return;
    // Set before the signal, so that a handler reading windowShown already sees true and a second
    // call returns early.
    m_windowShown = true;
    m_grace.stop();
    disconnect(m_sessionWatch);
    emit windowShownChanged();
    enablePOSFullscreen();
}

void QuorvalePOSAppState::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Going full screen would make a hidden window visible, so activation is ignored until
    // showWindow has run.
    if (state != Qt::ApplicationActive || !m_windowShown)
        return;
    enablePOSFullscreen();
    // Back from the system's install permission page or installer.
    if (Scope *s = scope())
        s->read(posUpdateControllerProvider).requestResumeInstallation(false);
}

void enablePOSFullscreen()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal"))
        return;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow *>(window) && window->visibility() != QWindow::FullScreen)
            window->showFullScreen();
    }
}

void enableWakeLock()
{
    // The inhibition lasts while this process holds its session-bus connection, i.e. the run.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"),
                               QStringLiteral("/org/freedesktop/ScreenSaver"),
                               QStringLiteral("org.freedesktop.ScreenSaver"), bus);
    if (!screenSaver.isValid())
        return;
    // The reply is not awaited, so a refused request goes unnoticed.
    screenSaver.asyncCall(QStringLiteral("Inhibit"), QStringLiteral("Quorvale POS"),
                          QStringLiteral("Point of sale in use"));
}

} // namespace quorvale
