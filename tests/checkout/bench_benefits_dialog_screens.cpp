// Renders the benefits dialog's tabs and its lock strip into PNG files, to look at them:
// bench_benefits_dialog_screens [folder] [languages]. Nothing is sent: the tickets are drafts
// or loaded orders put into the cashier state directly.

#include "checkout/checkout_dialog_probe.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// Pulls in the statically linked QML plugin, which the linker could otherwise drop as
// unreferenced. The macro has to stand at global scope, outside the namespaces.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Builds the one order line that the scenes share: 2 × 1380 = 2760 minor units before discounts. A
// submitted line carries an order item id, a draft line has 0, and the reason is filled in only
// when there is a discount.
TicketLine paella(qint64 discountMinor, bool submitted)
{
    TicketLine line;
    line.id = QStringLiteral("a");
    line.name = QStringLiteral("Seafood paella");
    line.quantity = 2;
    line.unitPriceMinor = 1380;
    line.menuItemId = 1;
    line.discountMinor = discountMinor;
    line.discountReason = discountMinor > 0 ? QStringLiteral("Regular") : QString();
    line.submitted = submitted;
    line.orderItemId = submitted ? 70011 : 0;
    return line;
}

// One picture subject. The name goes into the file name, and the function edits a copy of the
// cashier state before the dialog opens.
struct Scene {
    const char *name;
    int tab;
    std::function<void(CashierState &)> ticket;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Moves the standard paths to Qt's test locations, so a run stays away from the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // Must be set before any Qt Quick Controls are loaded, because the style cannot change
    // afterwards.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/benefits-shots");
    QDir().mkpath(out);
    // The list is split at commas without trimming, so "en,ar" gives two languages, while a space
    // after the comma would become part of the code.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};

    const QList<Scene> scenes{
        {"item-discount", 0, [](CashierState &s) { s.lines = {paella(200, false)}; }},
        {"item-gift", 0, [](CashierState &s) { s.lines = {paella(0, false)}; }},
        {"order", 1,
         [](CashierState &s) {
             s.lines = {paella(0, false)};
             // 15% of the 2760 line total: 2760 × 1500 / 10000 = 414. Nothing recalculates this
             // here, so change it together with the price, quantity or rate.
             s.billAdjustmentMinor = 414;
             s.billAdjustmentType = QStringLiteral("percentage");
             s.billAdjustmentRateBasisPoints = 1500;
         }},
        {"promotion", 2,
         [](CashierState &s) {
             s.lines = {paella(0, false)};
             s.promotionCode = QStringLiteral("SAVE3");
             s.promotionPreviewStatus = CashierPromotionPreviewStatus::valid;
             s.promotionPreviewDiscountMinor = 300;
             s.promotionPreviewLabel = QStringLiteral("3 off");
             s.memberCouponId = 5;
             s.memberCouponName = QStringLiteral("€5.00 off");
         }},
        {"locked", 0,
         [](CashierState &s) {
             // The line is already submitted and belongs to a loaded, partly paid order, unlike
             // the drafts in the other scenes.
             s.lines = {paella(0, true)};
             s.appendOrderId = 7001;
             s.ticketNo = QStringLiteral("A-12");
             s.tableName = QStringLiteral("H2");
             s.loadedOrderPaymentStatus = QStringLiteral("partially_paid");
         }},
    };

    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    // With the default languages this gives 5 × 3 × 2 = 30 pictures. Each one gets its own
    // harness, so no scene inherits the ticket of the one before.
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // Only the exact code "ar" turns on mirroring; any other code keeps the
                // left-to-right layout.
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                if (!harness.isReady())
                    return 1;
                harness.scope().override(posSessionStateProvider, [](Scope &) {
                    auto state = std::make_unique<PosSessionState>();
                    state->phase = PosSessionPhase::authenticated;
                    state->permissions = {"order.gift", "order.discount", "promotion.redeem"};
                    return state;
                });
                CashierController &cashier = harness.scope().read(cashierControllerProvider);
                await(cashier.setLanguage(lang));
                CashierState state = cashier.state();
                // Set before the scene's function runs, so that "locked" can replace T4 with its
                // own table H2.
                state.tableName = QStringLiteral("T4");
                scene.ticket(state);
                // Matches the id given by paella(), so a scene that uses another line id needs
                // this changed too.
                state.selectedLineId = QStringLiteral("a");
                cashier.replaceState(state);

                bool closed = false;
                // Captures nothing on purpose: a coroutine keeps its parameters in its frame, but
                // captures would stay in the lambda object.
                const auto open = [](QPointer<QQuickItem> context, bool &done) -> QCoro::Task<> {
                    QCoro::Task<> showing = showCashierBenefitsDialog(context);
                    co_await std::move(showing);
                    done = true;
                };
                // Started without waiting for its end, since the task finishes only once the
                // dialog is closed, and the picture must be taken before that.
                posSpawn(open(harness.anchor(), closed));
                (void)QTest::qWaitFor([&] { return harness.isOpen("cashier-benefits-dialog"); }, 5000);
                settleFrames(harness, 100);
                // Tab 0 gets no click, so those scenes show the tab the dialog opens with.
                if (scene.tab > 0)
                    harness.click(QStringLiteral("benefits-tab-%1").arg(scene.tab));
                settleFrames(harness, 400);
                // Gives, for example, benefits-order-en-1280x800.png, so a second run into the
                // same folder overwrites the earlier pictures.
                const QString file = QStringLiteral("%1/benefits-%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
                harness.click("pos-dialog-close");
                (void)QTest::qWaitFor([&] { return closed; }, 2000);
            }
        }
    }
    return 0;
}
