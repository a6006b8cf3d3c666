// Renders the shell's parts in several languages and sizes into PNG files, to look at them:
// bench_shell_screenshots [folder] [languages, comma separated].

#include "core/scope.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "shared/i18n/pos_locale.h"
#include "shared/preferences/pos_preferences_store.h"
#include "shared/presentation/pos_snack_bar.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A window like the application's: the skin's colours, the language's direction.
class ShotWindow : public QuickWindowDriver
{
public:
    ShotWindow(Scope &scope, const QSize &size, bool rightToLeft, const QString &items)
    {
        scope.attach(&m_engine);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        const QString source = QStringLiteral(
            "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Material\n"
            "import Quorvale.Pos\n"
            "ApplicationWindow {\n width: %1; height: %2; visible: true\n"
            " Material.theme: Material.Light\n Material.primary: PosTheme.primary\n"
            " Material.accent: PosTheme.primary\n Material.background: PosTheme.background\n"
            " font: PosTheme.bodyFont\n"
            " LayoutMirroring.enabled: %3\n LayoutMirroring.childrenInherit: true\n"
            " Item { objectName: \"anchor\"; anchors.fill: parent }\n%4\n}\n")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(rightToLeft ? "true" : "false", items);
        m_engine.loadData(source.toUtf8(), QUrl(QStringLiteral("qrc:/shots/Window.qml")));
        if (!m_engine.rootObjects().isEmpty())
            setWindow(qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst()));
        if (window())
            (void)QTest::qWaitForWindowExposed(window());
    }

private:
    QQmlApplicationEngine m_engine;
};

struct Scene {
    const char *name;
    QString items;
    std::function<void(ShotWindow &, Scope &)> steps = {};
};

const QString samplePage = QStringLiteral(R"(
    ManagementPage {
        id: page
        anchors.fill: parent
        property int chosen: 0
        title: PosI18n.t("nav.orders")
        subtitle: "Harbour Noodle Bar · " + PosI18n.t("nav.profile")
        filters: [
            FilterButton { label: PosI18n.t("nav.cashier"); selected: page.chosen === 0; action: () => page.chosen = 0 },
            FilterButton { label: PosI18n.t("nav.orders"); selected: page.chosen === 1; action: () => page.chosen = 1 },
            FilterButton { label: PosI18n.t("nav.manual_transfer"); selected: page.chosen === 2; action: () => page.chosen = 2 },
            FilterButton { label: PosI18n.t("nav.update") },
            FilterButton { label: PosI18n.t("common.refresh") }
        ]
        metrics: [
            MetricData { label: PosI18n.t("nav.orders"); value: "42"; icon: "receipt" },
            MetricData { label: PosI18n.t("nav.cashier"); value: "€ 1,284.50"; icon: "payments" },
            MetricData { label: PosI18n.t("nav.manual_transfer"); value: "3"; icon: "credit_card" },
            MetricData { label: PosI18n.t("nav.profile"); value: "Ana Costa"; icon: "person" }
        ]
        mainPanel: ContentPanel {
            title: PosI18n.t("nav.orders")
            ListView {
                model: 30
                delegate: Rectangle {
                    required property int index
                    width: ListView.view.width
                    height: 44
                    color: index % 2 ? "#F8FAFC" : "white"
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        text: "#" + (1040 + index) + "  ·  " + PosI18n.t("nav.cashier")
                    }
                }
            }
        }
        sidePanel: ContentPanel {
            title: PosI18n.t("nav.profile")
            trailing: BusyIndicator { running: true; implicitWidth: 28; implicitHeight: 28 }
            Item {}
        }
    })");

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};

    const QList<Scene> scenes{
        {"management-page", samplePage},
        {"snack-bar", samplePage,
         [](ShotWindow &shot, Scope &) {
             showPosSnackBar(shot.item("anchor"),
                             QStringLiteral("Printer configuration is no longer available."),
                             QStringLiteral("shot-snack"),
                             PosSnackBarAction{QStringLiteral("View"), [] {}});
         }},
    };
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                Scope scope;
                scope.override(posPreferencesStoreProvider, [](Scope &) {
                    return std::make_unique<InMemoryPreferencesStore>();
                });
                scope.override(posSecretStoreProvider,
                               [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
                WarningRecorder warnings;
                auto &cashier = scope.read(cashierControllerProvider);
                await(cashier.setLanguage(lang));
                const bool rightToLeft = posLocaleFromCode(lang).textDirection() == Qt::RightToLeft;
                ShotWindow shot(scope, size, rightToLeft, scene.items);
                if (!shot.window())
                    return 1;
                QTest::qWait(300);
                if (scene.steps)
                    scene.steps(shot, scope);
                QTest::qWait(600);
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                shot.window()->grabWindow().save(file);
                for (const QString &warning : WarningRecorder::warnings())
                    qInfo().noquote() << scene.name << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
