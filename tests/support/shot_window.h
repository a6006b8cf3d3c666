#pragma once

#include "app/pos_application.h"
#include "core/scope.h"
#include "support/quick_window_driver.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTest>
#include <QUrl>

namespace quorvale::test {

// A window dressed as the terminal's own (skin, font, right-to-left when asked) around the QML
// a screenshot program wants to show, for the screenshot programs that render one piece of the
// terminal rather than the whole application.
class ShotWindow : public QuickWindowDriver
{
public:
    // An item of `type` named "anchor" that fills the window, with further `properties`.
    static QString anchorItem(const QString &type = QStringLiteral("Item"),
                              const QString &properties = {})
    {
        return QStringLiteral(" %1 { objectName: \"anchor\"; anchors.fill: parent; %2 }")
            .arg(type, properties);
    }

    // `content` is the QML inside the window; by default an empty item named "anchor" that
    // fills it, for dialogs opened over it.
    ShotWindow(Scope &scope, const QSize &size, bool rightToLeft,
               const QString &content = anchorItem())
    {
        PosApplication::useTerminalTextRendering();
        scope.attach(&m_engine);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        const QString source = QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Material\n"
            "import Quorvale.Pos\n"
            "ApplicationWindow {\n width: %1; height: %2; visible: true\n"
            " Material.theme: Material.Light\n Material.primary: PosTheme.primary\n"
            " Material.accent: PosTheme.primary\n Material.background: PosTheme.background\n"
            " Material.foreground: PosTheme.ink\n font: PosTheme.bodyFont\n"
            " color: PosTheme.background\n"
            " LayoutMirroring.enabled: %3\n LayoutMirroring.childrenInherit: true\n"
            "%4\n}\n")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(rightToLeft ? "true" : "false", content);
        m_engine.loadData(source.toUtf8(), QUrl(QStringLiteral("qrc:/shots/Window.qml")));
        if (!m_engine.rootObjects().isEmpty())
            setWindow(qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst()));
        if (window())
            (void)QTest::qWaitForWindowExposed(window());
    }

private:
    QQmlApplicationEngine m_engine;
};

} // namespace quorvale::test
