// Renders every mode of the demo phase's settlement and split previews into PNG files, to look
// at them: bench_checkout_preview_screens [folder] [languages]. Nothing is sent anywhere.

#include "checkout/checkout_dialog_probe.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/settlement_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_checkout_preview_dialog.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// Puts a hand-made ticket into one of two preview dialogs, taps through it by object name and
// saves the window as a picture. main nests three loops, scene by language by window size, and
// builds a new harness in each turn, so no shot starts with another's dialog open. Within a turn
// the order matters: language first, then the dialog, then the scene's taps, then the grab.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Prices are in minor units, so 1280 stands for 12.80 EUR. Without the gifted Americano the lines
// come to 2560 + 1140 + 1480 + 1180 = 6360, before the bill adjustment.
CashierState sampleTicket(const QString &langCode)
{
    CashierState state = CashierState::initial(langCode, QStringLiteral("EUR"));
    state.tableName = QStringLiteral("H2");
    const struct {
        const char *name;
        qint64 price;
        int quantity;
        bool gift;
    } lines[] = {
        {"Signature beef rice", 1280, 2, false}, {"Lemon tea", 380, 3, false},
        {"Black pepper beef pasta with a very long name that needs cutting", 1480, 1, false},
        {"Americano", 320, 1, true}, {"Chicken cutlet rice", 1180, 1, false},
    };
    // Ids follow the list order, l0 to l4. The split-item scene taps l2, the pasta with the long
    // name, so reordering the lines changes what that shot selects.
    int n = 0;
    for (const auto &line : lines) {
        TicketLine made;
        made.id = QStringLiteral("l%1").arg(n++);
        made.name = QString::fromUtf8(line.name);
        made.unitPriceMinor = line.price;
        made.quantity = line.quantity;
        made.isGift = line.gift;
        state.lines.append(made);
    }
    state.billAdjustmentMinor = 300;
    return state;
}

// The split flag picks both the dialog to open and the object name to wait for. The name becomes
// part of the file name, so two scenes with one name would overwrite each other's pictures.
struct Scene {
    const char *name;
    bool split;
    std::function<void(PosQmlHarness &)> steps;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Qt Quick Controls reads its style when the first QML that uses it loads, so this has to come
    // before any harness is built.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/checkout-preview-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "es", "zh-CN", "ar"};

    const QList<Scene> scenes{
        {"settle-cash", false, [](PosQmlHarness &h) { clickSettled(h, "settlement-preview-quick-2"); }},
        {"settle-card", false,
         [](PosQmlHarness &h) { clickSettled(h, "settlement-preview-method-card"); }},
        {"split-item", true, [](PosQmlHarness &h) { clickSettled(h, "split-preview-line-l2"); }},
        {"split-equal", true,
         [](PosQmlHarness &h) {
             clickSettled(h, "split-preview-mode-equal");
             clickSettled(h, "split-preview-guests-plus");
         }},
        {"split-amount", true,
         [](PosQmlHarness &h) { clickSettled(h, "split-preview-mode-amount"); }},
    };
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // Extra QML for the harness, given for exactly "ar". childrenInherit carries the
                // mirroring down to child items; without it only the item it is set on would flip.
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                if (!harness.isReady())
                    return 1;
                await(harness.scope().read(cashierControllerProvider).setLanguage(lang));
                QQuickItem *anchor = harness.anchor();
                const QString dialog =
                    scene.split ? QStringLiteral("split-preview-dialog")
                                : QStringLiteral("settlement-preview-dialog");
                if (scene.split)
                    showSplitCheckoutDialog(anchor, sampleTicket(lang));
                else
                    showSettlementDialog(anchor, sampleTicket(lang));
                (void)QTest::qWaitFor([&] { return harness.isOpen(dialog); }, 5000);
                settleFrames(harness, 200);
                scene.steps(harness);
                settleFrames(harness, 500);
                // The first arg call fills %1 to %3 together and the two numbers then take the
                // lowest places left, %4 and %5, giving for example settle-cash-en-1280x800.png.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
            }
        }
    }
    return 0;
}
