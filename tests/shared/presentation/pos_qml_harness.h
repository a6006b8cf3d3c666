#pragma once

// A window over a real QML engine and scope for the dialog kit's view tests: opens dialogs
// through their real openers, finds items by objectName, clicks and types like a user, and
// records every warning so that a test fails on any QML warning.

#include "app/pos_application.h"
#include "core/pos_async.h"
#include "core/scope.h"
#include "shared/preferences/pos_preferences_store.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "support/quick_window_driver.h"
#include "features/auth/data/pos_secret_store.h"

#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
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

class PosQmlHarness : public QuickWindowDriver
{
public:
    // `items` is QML placed in the window (imports QtQuick, Controls and Quorvale.Pos given).
    explicit PosQmlHarness(const QSize &size = QSize(1280, 800), const QString &items = {})
    {
        // The style the views are laid out for, whatever the environment says; once, before the
        // first QML of the process loads the controls.
        static const bool styled = [] {
            QQuickStyle::setStyle(PosApplication::quickControlsStyle());
            return true;
        }();
        Q_UNUSED(styled);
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
            setWindow(qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst()));
        if (window()) {
            window()->requestActivate();
            (void)QTest::qWaitForWindowActive(window());
        }
    }

    ~PosQmlHarness() { m_engine.clearComponentCache(); }

    bool isReady() const { return window() != nullptr; }
    QQmlEngine &engine() { return m_engine; }
    Scope &scope() { return m_scope; }
    QQuickItem *anchor() const { return item("anchor"); }
    static const QStringList &warnings() { return WarningRecorder::warnings(); }

    // A dialog counts as open once its enter transition is done.
    bool isOpen(const QString &dialog) const
    {
        QObject *popup = object(dialog);
        return popup && popup->property("opened").toBool();
    }

private:
    Scope m_scope;
    QQmlApplicationEngine m_engine;
    // Last: records from the first load on and stops before the engine is torn down.
    WarningRecorder m_warnings;
};

} // namespace quorvale::test

// Fails the test when anything was warned about (a broken binding, a failed dialog).
#define POS_VERIFY_NO_WARNINGS()                                                                 \
    QVERIFY2(::quorvale::test::PosQmlHarness::warnings().isEmpty(),                             \
             qPrintable(::quorvale::test::PosQmlHarness::warnings().join(QLatin1Char('\n'))))
