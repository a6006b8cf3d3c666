#pragma once

// The real root application over a ScreenDevice's scope, for the screens' view tests and the
// screenshot program: finds items by objectName, clicks and types like a user, and records every
// warning so that a test fails on any QML warning.

#include "app/pos_application.h"
#include "auth_screens_fixture.h"
#include "features/cashier/application/cashier_controller.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace quorvale::test {

class AuthAppHarness
{
public:
    explicit AuthAppHarness(ScreenDevice &device, const QSize &size = QSize(1280, 800))
    {
        s_warnings.clear();
        m_previousHandler = qInstallMessageHandler(&AuthAppHarness::record);
        s_previousHandler = m_previousHandler;
        // The service check of the sign-in screens answers at once.
        device.cloud.on("GET", "/v2/health", FakeReply::json({{"status", "ok"}}));
        device.start();
        m_app = std::make_unique<PosApplication>(*device.scope);
        if (!m_app->start())
            return;
        m_window = qobject_cast<QQuickWindow *>(m_app->rootObject());
        if (m_window) {
            m_window->resize(size);
            m_window->requestActivate();
            (void)QTest::qWaitForWindowExposed(m_window);
        }
    }

    ~AuthAppHarness()
    {
        m_app.reset();
        qInstallMessageHandler(m_previousHandler);
    }

    bool isReady() const { return m_window != nullptr; }
    QQuickWindow *window() const { return m_window; }
    static const QStringList &warnings() { return s_warnings; }

    // Walks the visual tree, popups included: delegates have no QObject parent to find them by.
    QQuickItem *item(const QString &name) const
    {
        return m_window ? findItem(m_window->contentItem(), name) : nullptr;
    }
    bool shows(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Clicks the centre of a visible item; false when there is none.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target || !target->isVisible())
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
    void key(int key) { QTest::keyClick(m_window, Qt::Key(key)); }
    // Printable ASCII, one key press per character.
    void type(const QByteArray &text)
    {
        for (char c : text)
            QTest::keyClick(m_window, c);
    }

private:
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_warnings.append(message);
        if (s_previousHandler)
            s_previousHandler(type, context, message);
    }

    std::unique_ptr<PosApplication> m_app;
    QQuickWindow *m_window = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previousHandler = nullptr;
};

} // namespace quorvale::test
