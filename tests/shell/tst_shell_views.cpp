#include "shared/presentation/pos_qml_harness.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A management page filling the window, with `metrics` tiles, chips enough to overflow the
// header, and two panels (the side one with a trailing control).
QString pageSource(int metrics, bool rightToLeft = false)
{
    QStringList tiles;
    for (int i = 0; i < metrics; ++i)
        tiles += QStringLiteral("MetricData { label: \"Metric %1\"; value: \"%1\"; icon: \"receipt\" }")
                     .arg(i);
    QString chips;
    for (int i = 0; i < 12; ++i)
        chips += QStringLiteral(", FilterButton { objectName: \"chip-%1\"; label: \"Filter number %1\" }")
                     .arg(i);
    return QStringLiteral(R"(
        ManagementPage {
            id: page
            objectName: "page"
            anchors.fill: parent
            LayoutMirroring.enabled: %1
            LayoutMirroring.childrenInherit: true
            property int taps: 0
            property bool allSelected: true
            title: "Orders of the whole business day across every table and counter"
            subtitle: "Harbour Noodle Bar"
            filters: [
                FilterButton { objectName: "chip-all"; label: "All"; selected: page.allSelected
                               action: () => page.taps++ },
                FilterButton { objectName: "chip-idle"; label: "Idle" }
                %2
            ]
            metrics: [ %3 ]
            mainPanel: ContentPanel {
                objectName: "main-panel"
                title: "Orders"
                Rectangle { objectName: "main-content"; color: "white" }
            }
            sidePanel: ContentPanel {
                objectName: "side-panel"
                title: "Detail"
                trailing: Rectangle { objectName: "side-trailing"; width: 24; height: 24 }
                Item { objectName: "side-content" }
            }
        })")
        .arg(rightToLeft ? "true" : "false", chips, tiles.join(QLatin1Char(',')));
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class TestShellViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void metricTilesShareTheWidth_data()
    {
        QTest::addColumn<int>("metrics");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("four") << 4 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("three, right to left") << 3 << true;
    }

    // Every tile is followed by a gap of 10, the last one too, inside the page's margin of 10.
    void metricTilesShareTheWidth()
    {
        QFETCH(int, metrics);
        QFETCH(bool, rightToLeft);
        PosQmlHarness harness(QSize(1280, 800), pageSource(metrics, rightToLeft));
        QVERIFY(harness.isReady());
        QQuickItem *row = harness.item("management-page-metrics");
        QTRY_COMPARE(row->height(), 82.0);
        const qreal rowWidth = 1280 - 20;
        QCOMPARE(row->width(), rowWidth);
        for (int i = 0; i < metrics; ++i) {
            QQuickItem *tile = harness.item(QStringLiteral("management-page-metric-%1").arg(i));
            QVERIFY(tile);
            const qreal width = (rowWidth - 10 * metrics) / metrics;
            QCOMPARE(tile->width(), width);
            QCOMPARE(tile->height(), 82.0);
            const qreal start = 10 + i * (width + 10);
            const QRectF place = sceneRect(tile);
            QCOMPARE(rightToLeft ? 1280 - place.right() : place.left(), start);
        }
        QVERIFY(!harness.item(QStringLiteral("management-page-metric-%1").arg(metrics)));
        POS_VERIFY_NO_WARNINGS();
    }

    void headerPanelsAndChips()
    {
        PosQmlHarness harness(QSize(800, 600), pageSource(2));
        QQuickItem *page = harness.item("page");
        QTRY_VERIFY(harness.item("management-page-header")->height() == 58);

        // The title block keeps its width; a long title ends in an ellipsis.
        QCOMPARE(harness.item("management-page-title-block")->width(), 180.0);
        QVERIFY(harness.item("management-page-title")->property("truncated").toBool());
        QVERIFY(!harness.item("management-page-subtitle")->property("truncated").toBool());
        // More chips than fit: the row scrolls sideways.
        QQuickItem *filters = harness.item("management-page-filters");
        QVERIFY(filters->property("interactive").toBool());
        QVERIFY(filters->property("contentWidth").toReal() > filters->width());

        // The side panel keeps 340 at 800 wide; the main panel takes the rest; both reach the
        // foot of the page.
        QQuickItem *main = harness.item("main-panel");
        QQuickItem *side = harness.item("side-panel");
        QCOMPARE(side->width(), 340.0);
        QCOMPARE(main->width(), 800 - 20 - 10 - 340.0);
        QCOMPARE(sceneRect(main).bottom(), 590.0);
        QCOMPARE(sceneRect(side).bottom(), 590.0);
        QCOMPARE(sceneRect(main).top(), 10 + 58 + 10 + 82 + 10.0);
        // Content fills the panel under its 44 high title bar.
        QQuickItem *content = harness.item("main-content");
        QCOMPARE(sceneRect(content).top(), sceneRect(main).top() + 44);
        QCOMPARE(content->width(), main->width());

        // A trailing control stands at the end of the title bar; without one the title has the
        // bar to itself.
        const QRectF trailing = sceneRect(harness.item("side-trailing"));
        QVERIFY(qAbs(trailing.right() - (sceneRect(side).right() - 12)) < 0.5);
        QQuickItem *mainTitle = harness.item(main, "content-panel-title");
        QVERIFY(qAbs(sceneRect(mainTitle).right() - (sceneRect(main).right() - 8)) < 0.5);

        // A chip runs its action and leaves `selected` to the page; a chip without one does
        // nothing.
        QVERIFY(harness.click("chip-all-chip"));
        QCOMPARE(page->property("taps").toInt(), 1);
        QVERIFY(harness.item("chip-all")->property("selected").toBool());
        QVERIFY(harness.click("chip-idle-chip"));
        QCOMPARE(page->property("taps").toInt(), 1);
        QVERIFY(!harness.item("chip-idle")->property("selected").toBool());
        // The gap of 8 follows each chip.
        QCOMPARE(harness.item("chip-idle")->width(), harness.item("chip-idle-chip")->width() + 8);
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestShellViews)
#include "tst_shell_views.moc"
