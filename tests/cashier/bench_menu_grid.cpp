// How the menu grid copes with a large catalog: bench_menu_grid [dishes]. Prints the time to
// apply a cashier state with one more ticket line to the grid (beside the time of a state that
// changes nothing for the grid) and the frame intervals while the grid is flicked. Run it under
// xvfb-run for real frames: xvfb-run -s "-screen 0 1280x800x24" bench_menu_grid 2000

#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/menu_area_state.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, qsizetype(values.size() * share)));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QStandardPaths::setTestModeEnabled(true);
    const int dishes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;

    PosQmlHarness harness(QSize(1280, 800),
        QStringLiteral("MenuArea { objectName: \"bench-menu\"; anchors.fill: parent; cashier: Cashier }"));
    const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
    (void)QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; });
    CashierController &cashier = harness.scope().read(cashierControllerProvider);

    QList<MenuItem> items;
    for (int i = 0; i < dishes; ++i) {
        MenuItem item;
        item.id = QStringLiteral("i1-1-%1").arg(i + 1);
        item.categoryId = QStringLiteral("c1");
        item.name = QStringLiteral("Dish %1").arg(i + 1);
        item.unitPriceMinor = 500 + i;
        item.menuItemId = i + 1;
        item.salesProofMode = QStringLiteral("exact");
        item.salesProofQuantity = 10 + i % 50;
        item.soldOut = i % 97 == 0;
        items.append(item);
    }
    cashier.replaceState(cashier.state().copyWith({ .categories = QList<MenuCategory> { { "c1", "All" } },
        .items = items,
        .selectedCategoryId = QStringLiteral("__all__"),
        .catalogStatus = CatalogStatus::ready,
        .orderType = QStringLiteral("takeaway") }));
    QTest::qWait(500);

    // One more line each round, against a round that changes only the guest count.
    QList<double> addLine;
    QList<double> unrelated;
    for (int round = 0; round < 60; ++round) {
        QElapsedTimer timer;
        timer.start();
        cashier.addItemWithConfiguration(items.at((round * 37) % dishes), {});
        addLine.append(timer.nsecsElapsed() / 1e6);
        timer.restart();
        cashier.setGuestCount(1 + round % 2);
        unrelated.append(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    qInfo("dishes: %d", dishes);
    qInfo("apply a state with one more line: median %.3f ms, p95 %.3f ms", median(addLine),
        percentile(addLine, 0.95));
    qInfo("apply a state the grid does not show (baseline): median %.3f ms, p95 %.3f ms",
        median(unrelated), percentile(unrelated, 0.95));

    QQuickItem *grid = harness.item("cashier-menu-grid");
    if (!grid)
        return 1;
    QList<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    const QMetaObject::Connection counting = QObject::connect(harness.window(), &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last > 0)
            frames.append((now - last) / 1e6);
        last = now;
    });
    for (int flick = 0; flick < 8; ++flick) {
        QMetaObject::invokeMethod(grid, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, flick % 2 ? 4000 : -4000));
        QTest::qWait(500);
    }
    QObject::disconnect(counting);
    qInfo("flicking the grid: %lld frames, median interval %.2f ms, p95 %.2f ms, worst %.2f ms",
        qint64(frames.size()), median(frames), percentile(frames, 0.95), percentile(frames, 1.0));
    return 0;
}
