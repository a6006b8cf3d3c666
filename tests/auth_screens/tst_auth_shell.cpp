/*
 * Checks the size arithmetic of the sign-in frame, the change signal of the object that publishes
 * those sizes, the limits of the PIN form and the texts of the service status. The geometry and
 * status tests are driven by tables: Qt Test runs the matching _data slot first, then the test
 * once for each row. Objects are built inside the tests, so no state passes from one to the next.
 */
#include "features/auth/presentation/pos_auth_environment_status.h"
#include "features/auth/presentation/pos_auth_layout.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvale;

// Lets addColumn and QFETCH carry the struct as a column value. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(PosAuthShellGeometry)

class TestAuthShell : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data()
    {
        QTest::addColumn<QSizeF>("screen");
        // Expected content is the width less both margins, at most 1220. Expected card height is
        // the height less both margins and another 52: 800 - 40 - 52 = 708, or 700 - 24 - 52 =
        // 624.
        QTest::addColumn<PosAuthShellGeometry>("expected");
        // margin, content width, card height, two panes, side pane, service pill
        QTest::newRow("1280x800") << QSizeF(1280, 800)
                                  << PosAuthShellGeometry{20, 1220, 708, true, 410, true};
        QTest::newRow("1000x700, a third of the content")
            << QSizeF(1000, 700) << PosAuthShellGeometry{12, 976, 624, true, 976 * 0.33, true};
        QTest::newRow("800x500, too low for two panes")
            << QSizeF(800, 500) << PosAuthShellGeometry{12, 776, 424, false, 0, true};
        // Content of 649 is one short of the 650 that brings the pill in the next row. The card
        // would be 900 - 24 - 52 = 824 high and is held at 760.
        QTest::newRow("673 wide: no pill, no side pane")
            << QSizeF(673, 900) << PosAuthShellGeometry{12, 649, 760, false, 0, false};
        QTest::newRow("674 wide: the pill") << QSizeF(674, 500)
                                            << PosAuthShellGeometry{12, 650, 424, false, 0, true};
        QTest::newRow("780x520, side pane at its minimum")
            << QSizeF(780, 520) << PosAuthShellGeometry{12, 756, 444, true, 249.48, true};
        // One less than the row above at the same height loses the second pane, which pins the
        // width limit at 780.
        QTest::newRow("779 wide") << QSizeF(779, 520)
                                  << PosAuthShellGeometry{12, 755, 444, false, 0, true};
        // 1056 * 0.38 = 401.28 stays below 410, while the full 1220 would give 463.6. The 1000
        // wide row takes 0.33, so the share steps up between those two widths.
        QTest::newRow("1080 wide, 38% capped") << QSizeF(1080, 700)
                                               << PosAuthShellGeometry{12, 1056, 624, true, 401.28, true};
        QTest::newRow("2560x1600: content and card capped")
            << QSizeF(2560, 1600) << PosAuthShellGeometry{20, 1220, 760, true, 410, true};
        // Both 20 - 24 and 60 - 24 - 52 are negative; the sizes must come out as 0.
        QTest::newRow("tiny screen clamps to zero")
            << QSizeF(20, 60) << PosAuthShellGeometry{12, 0, 0, false, 0, false};
    }

    void geometry()
    {
        QFETCH(QSizeF, screen);
        QFETCH(PosAuthShellGeometry, expected);
        const PosAuthShellGeometry g =
            posAuthShellGeometry(screen.width(), screen.height(), screen.width(), screen.height());
        QCOMPARE(g.margin, expected.margin);
        QCOMPARE(g.contentWidth, expected.contentWidth);
        QCOMPARE(g.cardHeight, expected.cardHeight);
        QCOMPARE(g.twoPane, expected.twoPane);
        // Compared with a tolerance because the width is a floating-point product. The message
        // prints the actual width, which a bare QVERIFY would not show.
        QVERIFY2(qAbs(g.sidePaneWidth - expected.sidePaneWidth) < 0.01,
                 qPrintable(QString::number(g.sidePaneWidth)));
        QCOMPARE(g.serviceIndicatorVisible, expected.serviceIndicatorVisible);
    }

    void safeAreaNarrowsTheFrameNotTheMode()
    {
        // A 1280x800 screen whose safe area leaves 1000x700: the screen decides margin and mode,
        // the room inside the safe area the sizes.
        const PosAuthShellGeometry g = posAuthShellGeometry(1280, 800, 1000, 700);
        QCOMPARE(g.margin, 20.0);
        // 1000 - 40 = 960, 700 - 40 - 52 = 608 and 960 * 0.38 = 364.8. A screen that is itself
        // 1000 wide gets margin 12 and a share of 0.33, so mixing up the two sizes would show
        // here.
        QCOMPARE(g.contentWidth, 960.0);
        QCOMPARE(g.cardHeight, 608.0);
        QVERIFY(g.twoPane);
        QCOMPARE(g.sidePaneWidth, 364.8);
    }

    void layoutObjectTellsOnlyRealChanges()
    {
        PosAuthShellLayout layout;
        QSignalSpy spy(&layout, &PosAuthShellLayout::geometryChanged);
        layout.setScreenWidth(1280);
        layout.setScreenHeight(800);
        layout.setAvailableWidth(1280);
        layout.setAvailableHeight(800);
        QVERIFY(layout.twoPane());
        QCOMPARE(layout.sidePaneWidth(), 410.0);
        // Taken as a baseline, since the number of signals sent while the four sizes arrive one by
        // one is not what this test fixes.
        const int changes = int(spy.count());
        layout.setAvailableWidth(1281); // content stays capped at 1220, side pane at 410
        QCOMPARE(spy.count(), changes);
        // The available height stays at 800; the lower screen alone removes the second pane, and
        // that must be told by exactly one signal.
        layout.setScreenHeight(500);
        QVERIFY(!layout.twoPane());
        QCOMPARE(spy.count(), changes + 1);
    }

    void compactAndPinFormRules()
    {
        // Both limits belong to the wider side: 650 is no longer compact and 430 is already wide.
        QVERIFY(PosAuthStyle::compact(649.5));
        QVERIFY(!PosAuthStyle::compact(650));
        QVERIFY(!PosAuthStyle::pinFormWide(429));
        QVERIFY(PosAuthStyle::pinFormWide(430));
        QCOMPARE(PosAuthStyle::pinKeyHeight(true), 43);
        QCOMPARE(PosAuthStyle::pinKeyHeight(false), 47);
        QCOMPARE(PosAuthStyle::pinPanelHeight(true), 78);
        QCOMPARE(PosAuthStyle::pinPanelHeight(false), 86);
    }

    void environment_data()
    {
        QTest::addColumn<QVariantMap>("environment");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("colored");

        const QColor green = QColor::fromRgba(0xFF18864B);
        const QColor red = QColor::fromRgba(0xFFC2413A);
        const QColor grey = QColor::fromRgba(0xFF64748B);
        QTest::newRow("checking") << QVariantMap{{"loading", true}} << "en" << grey
                                  << "Checking service" << "" << "sync" << "" << false;
        // An empty map must read as still checking, not as a failure.
        QTest::newRow("nothing known yet") << QVariantMap{} << "en" << grey << "Checking service"
                                           << "" << "sync" << "" << false;
        QTest::newRow("failed to load") << QVariantMap{{"error", true}} << "en" << red
                                        << "Service unavailable" << "" << "cloud_off" << "" << true;
        QTest::newRow("reachable")
            << QVariantMap{{"loading", false}, {"serverReachable", true}, {"displayVersion", "2.4.1.57"}}
            << "en" << green << "Service available" << "2.4.1.57" << "cloud_done"
            << "Version 2.4.1.57" << true;
        // An empty version in a finished answer shows as "-", whereas the failed load above leaves
        // the version text empty.
        QTest::newRow("unreachable, no version known")
            << QVariantMap{{"loading", false}, {"serverReachable", false}, {"displayVersion", ""}}
            << "en" << red << "Service unavailable" << "-" << "cloud_off" << "Version -" << true;
        QTest::newRow("spanish")
            << QVariantMap{{"loading", false}, {"serverReachable", true}, {"displayVersion", "3"}}
            << "es" << green << "Servicio disponible" << "3" << "cloud_done" << "Versión 3" << true;
    }

    void environment()
    {
        QFETCH(QVariantMap, environment);
        QFETCH(QString, lang);
        PosAuthEnvironmentStatus status;
        status.setLangCode(lang);
        status.setEnvironment(environment);
        QTEST(status.statusColor(), "color");
        QTEST(status.statusText(), "status");
        QTEST(status.versionText(), "version");
        QTEST(status.factIcon(), "icon");
        QTEST(status.factValue(), "value");
        QTEST(status.factValueColored(), "colored");
    }
};

// QColor is a plain value type, so these tests need no GUI application and can run without a
// display.
QTEST_GUILESS_MAIN(TestAuthShell)
#include "tst_auth_shell.moc"
