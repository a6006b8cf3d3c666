#pragma once

// The terminal as a person meets it, for the end-to-end tests: one device that starts the real
// root application over a data folder, and the few gestures every journey repeats (sign in with
// a PIN, lock, forget the pairing) plus what the printer's paper shows.

#include "app/pos_application.h"
#include "core/scope.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/i18n/pos_i18n.h"
#include "support/escpos_reader.h"
#include "support/fake_cloud.h"
#include "support/fake_printer.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"
#include "support/recording_realtime_platform.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace quorvale::test::e2e {

inline constexpr int screenTimeoutMs = patientTimeoutMs;

// One device with its data folder (the test's home) and its keychain. The terminal starts on
// it the way `main` starts it, stops, and starts again over the same data. A person works it
// through its window: finds controls by their objectName, taps them and types on the keyboard.
class Device : public QuickWindowDriver
{
public:
    explicit Device(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}
    ~Device() { stop(); }

    bool start()
    {
        m_scope = std::make_unique<Scope>();
        // No keychain service runs on a test machine; this stand-in keeps the entries from one
        // start to the next as the system keychain would.
        const QHash<QString, QString> carried = m_keychain;
        m_scope->override(posSecretStoreProvider, [carried](Scope &) {
            auto store = std::make_unique<InMemorySecretStore>();
            store->values = carried;
            return store;
        });
        const QString base = m_baseUrl;
        m_scope->override(posDefaultApiBaseUrlProvider,
                          [base](Scope &) { return std::make_unique<QString>(base); });
        // Alerts are recorded, not played or spoken; the realtime link itself is real.
        m_scope->override(posRealtimePlatformProvider,
                          [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                              return std::make_unique<RecordingRealtimePlatform>();
                          });
        if (seams)
            seams(*m_scope);
        m_app = std::make_unique<PosApplication>(*m_scope);
        if (!m_app->start())
            return false;
        setWindow(qobject_cast<QQuickWindow *>(m_app->rootObject()));
        return window() && QTest::qWaitForWindowExposed(window());
    }

    void stop()
    {
        if (!m_scope)
            return;
        m_keychain = keychain().values;
        setWindow(nullptr);
        m_app.reset();
        m_scope.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What a journey puts in place of the machine on every start (the networks the LAN printer
    // search sees, say), set before the first start.
    std::function<void(Scope &)> seams;

    Scope &scope() { return *m_scope; }
    PosRealtimeController &realtime() { return m_scope->read(posRealtimeControllerProvider); }
    const PosSessionState &session() { return m_scope->read(posSessionControllerProvider).state(); }
    InMemorySecretStore &keychain()
    {
        return static_cast<InMemorySecretStore &>(m_scope->read(posSecretStoreProvider));
    }

    // Shows and takes input.
    bool offers(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->isEnabled();
    }
    // Says what it found when it gives up.
    bool waitFor(const QString &name)
    {
        if (QTest::qWaitFor([&] { return offers(name); }, screenTimeoutMs))
            return true;
        const QQuickItem *found = item(name);
        const char *why = !found ? "not found" : !found->isVisible() ? "hidden" : "disabled";
        qWarning("waitFor(\"%s\"): %s after %d ms", qPrintable(name), why, screenTimeoutMs);
        return false;
    }
    // A closing dialog still covers the screen (and takes the taps) until it has faded out.
    // Dialogs are popups: objects of the window's content, not items of the visual tree.
    bool waitGone(const QString &name)
    {
        if (QTest::qWaitFor(
                [&] {
                    const QObject *found = object(name);
                    return !found || !found->property("visible").toBool();
                },
                screenTimeoutMs))
            return true;
        qWarning("waitGone(\"%s\"): still shown after %d ms", qPrintable(name), screenTimeoutMs);
        return false;
    }
    // Taps the centre of a control once it shows and takes input.
    bool tap(const QString &name)
    {
        if (!waitFor(name))
            return false;
        return scrollIntoView(item(name)) && click(name);
    }
    // A control below the fold of a scrolling pane: turn the wheel over the pane until the
    // control is on the screen.
    bool scrollIntoView(QQuickItem *target)
    {
        const QRectF screen(QPointF(0, 0), window()->size());
        for (int turn = 0; turn < 40; ++turn) {
            const QRectF at = target->mapRectToScene(
                QRectF(0, 0, target->width(), target->height()));
            if (screen.contains(at))
                return true;
            const QPointF over(qBound(1.0, at.center().x(), screen.width() - 1),
                               qBound(1.0, at.center().y(), screen.height() - 1));
            const QPoint delta(0, at.bottom() > screen.bottom() ? -120 : 120);
            QWheelEvent wheel(over, window()->mapToGlobal(over), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window(), &wheel);
            QTest::qWait(20);
        }
        return false;
    }
    // With QUORVALE_E2E_SHOTS naming a folder, the screen as it is now goes there as a PNG.
    void snapshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVALE_E2E_SHOTS");
        if (!folder.isEmpty() && window())
            window()->grabWindow().save(folder + QLatin1Char('/') + name
                                        + QStringLiteral(".png"));
    }

private:
    QString m_baseUrl;
    QHash<QString, QString> m_keychain;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<PosApplication> m_app;
};

// The tickets on the printer's paper, one readable text per connection that carried bytes
// (health checks connect without printing).
inline QStringList tickets(const FakePrinter &printer)
{
    QStringList out;
    for (int i = 0; i < printer.connectionCount(); ++i) {
        const QByteArray bytes = printer.received(i);
        if (!bytes.isEmpty())
            out.append(EscPosReader::readText(bytes));
    }
    return out;
}

inline int ticketsWith(const FakePrinter &printer, const QString &text)
{
    int count = 0;
    for (const QString &ticket : tickets(printer))
        count += ticket.contains(text) ? 1 : 0;
    return count;
}


// Jobs whose printing the service has heard completed.
inline int completedJobs(const DemoRestaurant &restaurant)
{
    int done = 0;
    for (const DemoRestaurant::PrintJob &job : restaurant.printJobs())
        done += job.status == DemoRestaurant::JobStatus::completed ? 1 : 0;
    return done;
}

// The shell's lock button and its confirmation sign the staff member out.
inline void lock(Device &device)
{
    QVERIFY(device.tap(QStringLiteral("pos-shell-lock")));
    QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
    QVERIFY(device.waitFor(QStringLiteral("pos-login-page")));
}

inline void unpair(Device &device)
{
    QVERIFY(device.tap(QStringLiteral("pos-login-terminal-management")));
    QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
}

inline void signInWithPin(Device &device, const char *staffNo, const char *pin)
{
    QVERIFY(device.waitFor(QStringLiteral("pin-login-form")));
    // The form remembers the last staff number and waits on the PIN: go back to the staff
    // number (Tab) and clear it (Escape) first.
    QObject *page = device.object(QStringLiteral("pos-login-page-state"));
    QVERIFY(page);
    if (page->property("targetIsPin").toBool())
        device.key(Qt::Key_Tab);
    QVERIFY(!page->property("targetIsPin").toBool());
    device.key(Qt::Key_Escape);
    device.type(QByteArray(staffNo).toLower());
    device.key(Qt::Key_Return);
    for (const char *digit = pin; *digit; ++digit)
        QVERIFY(device.tap(QStringLiteral("pos-pin-key-") + QLatin1Char(*digit)));
    QVERIFY(device.tap(QStringLiteral("pos-login-submit")));
}

// Makes a folder the device's home: preferences, printer settings and the queue file live under
// it. Call from initTestCase, or before each journey that starts on a fresh data folder.
inline void useAsDeviceHome(const QString &home)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", home.toLocal8Bit());
    const QString config = home + QStringLiteral("/config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // The style is chosen once, before the first window loads.
    static const bool prepared = [] {
        PosApplication::prepareProcess();
        return true;
    }();
    Q_UNUSED(prepared);
}

// A fresh device on the activation screen: paired with the code from the back office.
inline void pairWithCode(Device &device)
{
    QVERIFY(device.waitFor(QStringLiteral("terminal-activation-page")));
    QVERIFY(device.tap(QStringLiteral("pos-activation-mode-selector-code")));
    QVERIFY(device.waitFor(QStringLiteral("pos-activation-code")));
    QTRY_VERIFY(device.item(QStringLiteral("pos-activation-code"))->hasActiveFocus());
    device.type(DemoRestaurant::pairingCode);
    QVERIFY(device.tap(QStringLiteral("pos-activation-submit")));
    QVERIFY(device.waitFor(QStringLiteral("pos-login-page")));
}

} // namespace quorvale::test::e2e
