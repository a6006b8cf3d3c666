// Renders the discount policy notice in its three views under a dialog header, to look at them:
// bench_discount_policy_notice_screens [folder] [languages]. The limits come from a loopback
// cloud on 127.0.0.1.

#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

// Each scene fixes one HTTP answer for the policy request, and main draws the notice for every mix
// of scene, language and window size. Each shot gets its own loopback cloud, harness and QML
// component, so no state passes from one picture to the next. The controller provider is
// overridden before the QML is created, with a session whose restaurant and currency agree with
// the scripted policy. The limits arrive asynchronously, so main waits for the request and the end
// of loading, then for a frame, and only then saves the window.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

struct Scene {
    const char *name;
    FakeReply reply;
};

QJsonObject policy(bool canDiscount)
{
    // Money is in minor units: with a minor unit of 2, 1500 stands for 15.00 EUR, and 1250 basis
    // points are 12.5 %. The restaurant id and the currency must stay equal to those of the
    // session set up in main.
    return { { "restaurant_id", 101 }, { "staff_id", 11 }, { "currency", "EUR" },
        { "currency_minor_unit", 2 }, { "max_discount_rate_basis_points", 1250 },
        { "max_discount_amount_minor", 1500 }, { "max_rounding_amount_minor", 0 },
        { "can_discount", canDiscount }, { "can_rounding", true } };
}

// main relies on two names in this text: the property rtl, which mirrors the column and all its
// children, and the object name "notice", by which it finds the item to set the language on.
const char *layout = R"(
import QtQuick
import QtQuick.Controls
import Quorvale.Pos
Column {
    property bool rtl: false
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true
    width: parent ? parent.width : 0
    Rectangle {
        width: parent.width; height: 56; color: PosTheme.primary
        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left; anchors.leftMargin: 16
            text: "Benefits  ·  Table H2"; color: "white"; font.pixelSize: 18; font.bold: true
        }
    }
    DiscountPolicyNotice { objectName: "notice"; width: parent.width }
    Text {
        width: parent.width; padding: 16; wrapMode: Text.Wrap
        text: "Discount, gift and rounding forms follow here."
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The style is chosen when Qt Quick Controls first loads, so this has to come before any QML
    // is created.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/policy-notice-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    // The last two scenes differ only in can_discount; rounding stays allowed in both.
    const QList<Scene> scenes {
        { "hidden", FakeReply::error(404, "NOT_FOUND", "No policy.") },
        { "unavailable", FakeReply::error(503, "UNAVAILABLE", "Down.") },
        { "limits", FakeReply::json(policy(true)) },
        { "limits-rounding-only", FakeReply::json(policy(false)) },
    };
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : { QSize(1280, 800), QSize(800, 600) }) {
                // A new cloud starts with no requests, so the wait below can only be satisfied by
                // the request of this shot.
                FakeCloud cloud;
                if (!cloud.listen())
                    return 1;
                cloud.on("GET", "/v2/pos/terminals/discount-policy", scene.reply);
                auto client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "t", "s");
                PosQmlHarness harness(size);
                // The override has to precede both the creation of the QML and the read below, or
                // they would get the provider's usual controller.
                harness.scope().override(
                    cashierDiscountPolicyControllerProvider, [client](Scope &) {
                        auto controller = std::make_unique<CashierDiscountPolicyController>();
                        PosSessionState session;
                        session.phase = PosSessionPhase::authenticated;
                        session.restaurantId = 101;
                        session.currency = QStringLiteral("EUR");
                        controller->rebuild(
                            session, std::make_shared<ApiCashierDiscountPolicyRepository>(client));
                        return controller;
                    });
                QQmlComponent component(&harness.engine());
                // The text is compiled from memory; the URL only serves as its base address and as
                // the name in error messages.
                component.setData(layout, QUrl(QStringLiteral("qrc:/harness/Shot.qml")));
                // Declared after the harness, the column is destroyed before the engine that made
                // it. setParentItem below sets the visual parent only, so ownership stays here.
                std::unique_ptr<QObject> made(component.create());
                if (!made) {
                    qWarning().noquote() << component.errorString();
                    return 1;
                }
                auto *column = qobject_cast<QQuickItem *>(made.get());
                column->setParentItem(harness.anchor());
                column->setProperty("rtl", lang == u"ar");
                QuickWindowDriver::item(column, "notice")->setProperty("langCode", lang);
                // Waiting for the end of loading alone could succeed before anything was asked,
                // hence the request count in the condition.
                auto &policies = harness.scope().read(cashierDiscountPolicyControllerProvider);
                (void)QTest::qWaitFor(
                    [&] { return cloud.requests().size() > 0 && !policies.state().loading; });
                // The spy is connected before the update is requested, so the swap cannot be
                // missed. The wait is bounded, so a platform that swaps no frame delays the shot
                // but does not stop it.
                QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
                harness.window()->requestUpdate();
                (void)frame.wait(500);
                QTest::qWait(200);
                // The first shot, for example, is named hidden-en-1280x800.png.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                qInfo().noquote() << file;
            }
        }
    }
    return 0;
}
