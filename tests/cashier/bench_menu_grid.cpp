// How the cashier screen copes with a large catalog, next to a small one in the same run: the
// time to apply a cashier state with one more ticket line, and a state that changes nothing the
// menu grid shows (the guest count), with 20 dishes and 2 tables and with 2,000 dishes and 200
// tables; first with the menu pane alone, then with the whole cashier screen. Then the frame
// intervals while the large grid is flicked.
//
//   bench_menu_grid [large dishes] [large tables]     (default 2000 200)
//
// Run it under xvfb-run for real frames:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bench_menu_grid

#include "cashier/large_catalog_fixture.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/catalog_mapping.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/bench_figures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

struct Costs {
    QList<double> addLine;
    QList<double> unrelated;
};

// A harness showing `view` (QML of one item), with the catalog of `dishes` and `tables` on a takeaway ticket.
struct Screen {
    PosQmlHarness harness;
    CashierController *cashier = nullptr;
    QList<MenuItem> items;

    Screen(const QString &view, int dishes, int tables)
        : harness(QSize(1280, 800), view)
    {
        const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
        (void)QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; });
        cashier = &harness.scope().read(cashierControllerProvider);
        const CashierCatalog catalog = buildCatalogFromApi(QStringLiteral("EUR"),
            sampleMenusAnswer(dishes), sampleTablesAnswer(tables), QDateTime::currentDateTimeUtc());
        cashier->replaceState(cashier->catalogState(catalog, cashier->state())
                                  .copyWith({ .orderType = QStringLiteral("takeaway") }));
        items = cashier->state().items;
        QTest::qWait(500);
    }

    // One more line each round, against a round that changes only the guest count.
    Costs measure(int rounds)
    {
        Costs costs;
        for (int round = 0; round < rounds; ++round) {
            if (round % 20 == 0) {
                cashier->replaceState(
                    cashier->state().copyWith({ .lines = QList<TicketLine> {}, .clearSelectedLineId = true }));
                QCoreApplication::processEvents();
            }
            QElapsedTimer timer;
            timer.start();
            cashier->addItemWithConfiguration(items.at((round * 37) % items.size()), {});
            costs.addLine.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            cashier->setGuestCount(1 + round % 2);
            costs.unrelated.append(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        return costs;
    }
};

void compare(const QString &view, int dishes, int tables)
{
    Costs small;
    Costs large;
    {
        Screen screen(view, 20, 2);
        (void)screen.measure(40); // the first lines and delegates of the process: warming up
        small = screen.measure(200);
    }
    {
        Screen screen(view, dishes, tables);
        (void)screen.measure(40);
        large = screen.measure(200);
    }
    std::printf("%s, medians (p95) of 200 states, 20 dishes and 2 tables against %d dishes and "
                "%d tables:\n",
        qPrintable(view.section(QLatin1Char(' '), 0, 0)), dishes, tables);
    std::printf("  one more line:          %.3f (%.3f) ms against %.3f (%.3f) ms, ratio %.2f\n",
        median(small.addLine), percentile(small.addLine, 0.95), median(large.addLine),
        percentile(large.addLine, 0.95), median(large.addLine) / median(small.addLine));
    std::printf("  a change the grid does not show: %.3f (%.3f) ms against %.3f (%.3f) ms, "
                "ratio %.2f\n",
        median(small.unrelated), percentile(small.unrelated, 0.95), median(large.unrelated),
        percentile(large.unrelated, 0.95), median(large.unrelated) / median(small.unrelated));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QStandardPaths::setTestModeEnabled(true);
    const int dishes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int tables = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;

    const QString menuArea = QStringLiteral("MenuArea { anchors.fill: parent; cashier: Cashier }");
    compare(menuArea, dishes, tables);
    compare(QStringLiteral("CashierWorkspace { anchors.fill: parent }"), dishes, tables);

    Screen screen(menuArea, dishes, tables);
    QQuickItem *grid = screen.harness.item("cashier-menu-grid");
    if (!grid)
        return 1;
    QList<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    const QMetaObject::Connection counting = QObject::connect(
        screen.harness.window(), &QQuickWindow::frameSwapped, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last > 0)
                frames.append((now - last) / 1e6);
            last = now;
        });
    for (int flick = 0; flick < 8; ++flick) {
        QMetaObject::invokeMethod(
            grid, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, flick % 2 ? 4000 : -4000));
        QTest::qWait(500);
    }
    QObject::disconnect(counting);
    std::printf("flicking the grid of %d dishes: %lld frames, median interval %.2f ms, p95 "
                "%.2f ms, worst %.2f ms\n",
        dishes, qint64(frames.size()), median(frames), percentile(frames, 0.95),
        percentile(frames, 1.0));
    return 0;
}
