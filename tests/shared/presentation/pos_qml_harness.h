#pragma once

// A window over a real QML engine and scope for the dialog kit's view tests: opens dialogs
// through their real openers, finds items by objectName, clicks and types like a user, and
// records every warning so that a test fails on any QML warning.

#include "core/pos_async.h"
#include "core/scope.h"
#include "shared/preferences/pos_preferences_store.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "features/auth/data/pos_secret_store.h"

#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

namespace quorvale::test {

// The result of a task started now and finished later, while the test presses keys.
template <class T>
struct PendingResult {
    std::optional<T> value;
    bool done() const { return value.has_value(); }
};

template <class T>
std::shared_ptr<PendingResult<T>> startTask(QCoro::Task<T> task)
{
    auto pending = std::make_shared<PendingResult<T>>();
    auto run = [](QCoro::Task<T> awaited, std::shared_ptr<PendingResult<T>> into) -> QCoro::Task<> {
        T result = co_await std::move(awaited);
        into->value.emplace(std::move(result));
    };
    posSpawn(run(std::move(task), pending));
    return pending;
}

class PosQmlHarness
{
public:
    // `items` is QML placed in the window (imports QtQuick, Controls and Quorvale.Pos given).
    explicit PosQmlHarness(const QSize &size = QSize(1280, 800), const QString &items = {})
    {
        s_warnings.clear();
        m_previousHandler = qInstallMessageHandler(&PosQmlHarness::record);
        s_previousHandler = m_previousHandler;
        m_scope.override(posPreferencesStoreProvider,
                         [](Scope &) { return std::make_unique<InMemoryPreferencesStore>(); });
        // The session restores itself when the cashier first reads it; keep its credentials in
        // memory so no keychain job outlives the harness.
        m_scope.override(posSecretStoreProvider,
                         [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
        m_scope.attach(&m_engine);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        const QString source = QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport Quorvale.Pos\n"
            "ApplicationWindow {\n width: %1; height: %2; visible: true\n"
            " Item { objectName: \"anchor\"; anchors.fill: parent }\n%3\n}\n")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(items);
        m_engine.loadData(source.toUtf8(), QUrl(QStringLiteral("qrc:/harness/Window.qml")));
        if (!m_engine.rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        if (m_window) {
            m_window->requestActivate();
            (void)QTest::qWaitForWindowActive(m_window);
        }
    }

    ~PosQmlHarness()
    {
        m_engine.clearComponentCache();
        qInstallMessageHandler(m_previousHandler);
    }

    bool isReady() const { return m_window != nullptr; }
    QQuickWindow *window() const { return m_window; }
    QQmlEngine &engine() { return m_engine; }
    Scope &scope() { return m_scope; }
    QQuickItem *anchor() const { return item("anchor"); }
    static const QStringList &warnings() { return s_warnings; }

    QObject *object(const QString &name) const
    {
        return m_window ? m_window->findChild<QObject *>(name) : nullptr;
    }
    // Walks the visual tree, popups included: items made by a Repeater or a ListView have no
    // QObject parent to find them through.
    QQuickItem *item(const QString &name) const
    {
        return m_window ? findItem(m_window->contentItem(), name) : nullptr;
    }
    // The item of that name inside another one.
    static QQuickItem *item(QQuickItem *within, const QString &name)
    {
        return within ? findItem(within, name) : nullptr;
    }
    // A dialog counts as open once its enter transition is done.
    bool isOpen(const QString &dialog) const
    {
        QObject *popup = object(dialog);
        return popup && popup->property("opened").toBool();
    }

    void clickAt(QPointF scenePoint)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, scenePoint.toPoint());
    }
    // Clicks the centre of a visible, enabled item; false when there is none.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target || !target->isVisible())
            return false;
        clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
        return true;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_window, Qt::Key(key), modifiers);
    }
    // Types printable ASCII, one key press per character.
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

    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previousHandler = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    Scope m_scope;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

} // namespace quorvale::test

// Fails the test when anything was warned about (a broken binding, a failed dialog).
#define POS_VERIFY_NO_WARNINGS()                                                                 \
    QVERIFY2(::quorvale::test::PosQmlHarness::warnings().isEmpty(),                             \
             qPrintable(::quorvale::test::PosQmlHarness::warnings().join(QLatin1Char('\n'))))
