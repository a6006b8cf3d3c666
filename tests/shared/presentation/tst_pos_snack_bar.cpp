#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/presentation/pos_snack_bar_placement.h"
#include "pos_qml_harness.h"

#include <QScopeGuard>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A second window of the same engine, for a message that must outlive another one's time-out.
const QString secondWindow = QStringLiteral(
    "Window { width: 400; height: 300; visible: true\n"
    " Item { objectName: \"second-anchor\"; anchors.fill: parent } }");

// The foot of a workspace that keeps 1120 wide in a narrower window, with the ticket panel's
// submit bar at its start (at its far end right to left, where the workspace shows first).
QString footOfAWorkspace(bool rightToLeft)
{
    return QStringLiteral(R"(
        Flickable {
            objectName: "workspace"
            anchors.fill: parent
            contentWidth: 1120
            clip: true
            Rectangle {
                objectName: "submit-bar"
                PosKeepClear.enabled: true
                x: %1
                y: parent.height - 80
                width: 380
                height: 70
                color: "green"
            }
        })")
        .arg(rightToLeft ? 1120 - 10 - 380 : 10);
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A confirmation whose message makes it as tall as the window lets it be.
QCoro::Task<bool> tallDialog(PosQmlHarness &harness)
{
    return showPosConfirmDialog(
        harness.anchor(), QStringLiteral("Close the shift"), QString(),
        QStringLiteral("Count the drawer first. ").repeated(60), QStringLiteral("warning"),
        QStringLiteral("Close shift"), QStringLiteral("Keep open"));
}

bool popupShown(const PosQmlHarness &harness, const QString &name)
{
    QObject *popup = harness.object(name);
    return popup && popup->property("visible").toBool();
}

} // namespace

class TestPosSnackBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Waits out one time-out: the plain message goes, the one with an action (shown earlier, in
    // another window) is still there.
    void plainMessageHidesAndActionMessageStays()
    {
        PosQmlHarness harness(QSize(800, 600), secondWindow);
        auto *second = qobject_cast<QQuickItem *>(harness.object(QStringLiteral("second-anchor")));
        QVERIFY(second && second->window() != harness.window());
        int pressed = 0;
        PosSnackBarMessage *staying = showPosSnackBar(
            second, QStringLiteral("Printing unavailable"), QStringLiteral("printer-alert"),
            PosSnackBarAction{QStringLiteral("View"), [&pressed] { ++pressed; }});
        QVERIFY(staying && !staying->timesOut());
        // A second rather than the real four: long enough to see it shown.
        PosSnackBarMessage::setAutoHideTime(std::chrono::seconds(1));
        const auto restore = qScopeGuard(
            [] { PosSnackBarMessage::setAutoHideTime(PosSnackBarMessage::autoHideAfter); });
        PosSnackBarMessage *plain = showPosSnackBar(
            harness.anchor(), QStringLiteral("Test page sent."), QStringLiteral("test-print-sent"));
        QVERIFY(plain && plain->timesOut());

        QTRY_VERIFY(popupShown(harness, "test-print-sent"));
        QCOMPARE(harness.item("pos-snack-bar-text")->property("text").toString(),
                 QStringLiteral("Test page sent."));
        QVERIFY(!harness.item("pos-snack-bar-action")->isVisible());
        // Foot of the window, centred.
        QQuickItem *bar = harness.item("pos-snack-bar-text")->parentItem();
        const QRectF place = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QVERIFY(place.bottom() <= 600 && place.bottom() >= 600 - 40);
        QCOMPARE(qRound(place.center().x()), 400);

        QTRY_VERIFY_WITH_TIMEOUT(!harness.object("test-print-sent"), patientTimeoutMs);
        QVERIFY(second->window()->contentItem()->findChild<QObject *>(QStringLiteral("printer-alert")));
        QVERIFY(staying->isOpen());
        QCOMPARE(pressed, 0);
        POS_VERIFY_NO_WARNINGS();
    }

    void endings_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("actionRuns");
        QTest::newRow("action") << "pos-snack-bar-action" << 1;
        QTest::newRow("dismiss") << "pos-snack-bar-dismiss" << 0;
    }

    // A message with an action ends by its action or its dismiss button; the action runs once,
    // dismissing runs nothing. Both work while a modal dialog is open underneath.
    void endings()
    {
        QFETCH(QString, press);
        QFETCH(int, actionRuns);
        PosQmlHarness harness;
        auto confirming = startTask(showPosConfirmDialog(
            harness.anchor(), QStringLiteral("Void ticket"), QString(), QStringLiteral("Sure?"),
            QStringLiteral("warning"), QStringLiteral("Void"), QStringLiteral("Keep")));
        QTRY_VERIFY(harness.isOpen("pos-confirm-dialog"));

        int runs = 0;
        showPosSnackBar(harness.anchor(), QStringLiteral("1 printer issue"),
                        QStringLiteral("printer-alert"),
                        PosSnackBarAction{QStringLiteral("View"), [&runs] { ++runs; }});
        QTRY_VERIFY(popupShown(harness, "printer-alert"));
        QVERIFY(harness.click(press));
        POS_VERIFY_NO_WARNINGS();
        // A second tap while it fades out changes nothing. The message is mostly gone before
        // that tap could land, and the click then says why it gave up.
        (void)harness.click(press, 1000);
        WarningRecorder::clear();
        QTRY_VERIFY(!harness.object("printer-alert"));
        QCOMPARE(runs, actionRuns);
        // The tap went to the message, not through to the dialog under it.
        QVERIFY(harness.isOpen("pos-confirm-dialog"));
        QVERIFY(!confirming->done());
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(confirming->done());
        POS_VERIFY_NO_WARNINGS();
    }

    void oneAtATime()
    {
        PosQmlHarness harness;
        bool firstRan = false;
        PosSnackBarMessage *first = showPosSnackBar(
            harness.anchor(), QStringLiteral("1 printer issue"), QStringLiteral("printer-alert"),
            PosSnackBarAction{QStringLiteral("View"), [&firstRan] { firstRan = true; }});
        QTRY_VERIFY(popupShown(harness, "printer-alert"));
        QPointer<PosSnackBarMessage> second = showPosSnackBar(
            harness.anchor(), QStringLiteral("Order saved"), QStringLiteral("order-saved"));
        QVERIFY(!first->isOpen());
        QTRY_VERIFY(!harness.object("printer-alert"));
        QTRY_VERIFY(popupShown(harness, "order-saved"));
        QVERIFY(!firstRan);

        hidePosSnackBar(harness.anchor());
        QVERIFY(!second->isOpen());
        QTRY_VERIFY(!harness.object("order-saved"));
        // Hiding with nothing shown, or without a window, does nothing.
        hidePosSnackBar(harness.anchor());
        hidePosSnackBar(nullptr);
        POS_VERIFY_NO_WARNINGS();
    }

    void fromQml()
    {
        PosQmlHarness harness(QSize(480, 800), QStringLiteral(
            "Item { id: caller; objectName: \"caller\"; property int viewed: 0\n"
            " function alert() { PosSnackBar.show(caller, { message: \"Printing unavailable\","
            " objectName: \"printer-alert\", actionLabel: \"View\" }, () => viewed++) }\n"
            " function note() { PosSnackBar.show(caller, { message: \"Saved\","
            " objectName: \"saved\" }) }\n"
            " function clear() { PosSnackBar.hide(caller) } }"));
        QObject *caller = harness.item("caller");
        QVERIFY(QMetaObject::invokeMethod(caller, "alert"));
        QTRY_VERIFY(popupShown(harness, "printer-alert"));
        QCOMPARE(harness.item("pos-snack-bar-action-label")->property("text").toString(),
                 QStringLiteral("View"));
        QVERIFY(harness.click("pos-snack-bar-action"));
        QTRY_COMPARE(caller->property("viewed").toInt(), 1);
        QTRY_VERIFY(!harness.object("printer-alert"));

        QVERIFY(QMetaObject::invokeMethod(caller, "note"));
        QTRY_VERIFY(popupShown(harness, "saved"));
        QVERIFY(!harness.item("pos-snack-bar-dismiss")->isVisible());
        QVERIFY(QMetaObject::invokeMethod(caller, "clear"));
        QTRY_VERIFY(!harness.object("saved"));
        POS_VERIFY_NO_WARNINGS();
    }

    void placement_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QList<QRectF>>("keepClear");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("waits");
        const qreal h = 48;
        QTest::newRow("nothing to keep clear: centred at the foot")
            << QSizeF(800, 600) << QList<QRectF>{} << QRectF(120, 536, 560, h) << false;
        QTest::newRow("an area above the foot changes nothing")
            << QSizeF(800, 600) << QList<QRectF>{{10, 300, 380, 70}} << QRectF(120, 536, 560, h)
            << false;
        QTest::newRow("submit bar at the start: beside it")
            << QSizeF(800, 600) << QList<QRectF>{{10, 520, 380, 70}} << QRectF(402, 536, 386, h)
            << false;
        QTest::newRow("right to left, at the end: beside it")
            << QSizeF(800, 600) << QList<QRectF>{{410, 520, 380, 70}} << QRectF(12, 536, 386, h)
            << false;
        QTest::newRow("wide window: centred in the free stretch")
            << QSizeF(1280, 800) << QList<QRectF>{{10, 720, 380, 70}} << QRectF(555, 736, 560, h)
            << false;
        QTest::newRow("no room beside: just above it")
            << QSizeF(420, 800) << QList<QRectF>{{8, 700, 404, 92}} << QRectF(12, 644, 396, h)
            << false;
        QTest::newRow("above the highest of two stacked areas")
            << QSizeF(420, 800) << QList<QRectF>{{8, 730, 404, 62}, {8, 640, 404, 80}}
            << QRectF(12, 584, 396, h) << false;
        QTest::newRow("tall dialog in a wide window: beside it")
            << QSizeF(1280, 800) << QList<QRectF>{{380, 40, 520, 720}} << QRectF(12, 736, 356, h)
            << false;
        // Neither beside nor above: it waits, wherever it would have gone.
        QTest::newRow("tall dialog at 800x600: waits")
            << QSizeF(800, 600) << QList<QRectF>{{140, 30, 520, 540}} << QRectF() << true;
        QTest::newRow("dialog over the submit bar: waits")
            << QSizeF(800, 600) << QList<QRectF>{{10, 520, 380, 70}, {24, 30, 752, 540}}
            << QRectF() << true;
    }

    // The message keeps to the foot of the window and never covers what the screen keeps clear;
    // where it cannot, it waits.
    void placement()
    {
        QFETCH(QSizeF, window);
        QFETCH(QList<QRectF>, keepClear);
        QFETCH(QRectF, expected);
        QFETCH(bool, waits);
        const qreal h = 48;
        const PosSnackBarFrame frame = PosSnackBarFrame::place(window, h, keepClear);
        QCOMPARE(frame.waits, waits);
        if (waits)
            return;
        const QRectF placed(frame.x, frame.y, frame.width, h);
        QCOMPARE(placed, expected);
        for (const QRectF &area : keepClear)
            QVERIFY(!placed.intersects(area));
    }

    void keepsTheSubmitBarClear_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    // A workspace wider than the window, its submit bar at the foot: the message stands beside
    // the bar, and follows when the workspace is scrolled under it.
    void keepsTheSubmitBarClear()
    {
        QFETCH(bool, rightToLeft);
        PosQmlHarness harness(QSize(800, 600), footOfAWorkspace(rightToLeft));
        auto *workspace = harness.item("workspace");
        if (rightToLeft)
            workspace->setProperty("contentX", 1120 - 800);
        QQuickItem *submit = harness.item("submit-bar");
        showPosSnackBar(harness.anchor(), QStringLiteral("The table's ticket was saved"),
                        QStringLiteral("saved"),
                        PosSnackBarAction{QStringLiteral("View"), [] {}});
        QTRY_VERIFY(popupShown(harness, "saved"));
        QQuickItem *bar = harness.item("pos-snack-bar-text")->parentItem();
        QTRY_VERIFY(harness.isSettled(bar));
        QVERIFY(!sceneRect(bar).intersects(sceneRect(submit)));
        QVERIFY(sceneRect(bar).bottom() > 600 - 40);

        // Scrolled halfway, the bar is partly out of sight; the message keeps clear of the rest.
        workspace->setProperty("contentX", rightToLeft ? 1120 - 800 - 200 : 200);
        const QRectF shown = sceneRect(submit).intersected(QRectF(0, 0, 800, 600));
        QTRY_VERIFY(!sceneRect(bar).intersects(shown));
        POS_VERIFY_NO_WARNINGS();
    }

    void standsClearOfADialog_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("shownBeside");
        QTest::newRow("800x600: waits until it closes") << QSize(800, 600) << false;
        QTest::newRow("1280x800: beside it") << QSize(1280, 800) << true;
    }

    // The printer's alert stays; a dialog as tall as the window opens over the foot. The alert
    // never stands over the dialog: beside it where there is room, else out of sight until it
    // closes. The dialog's own buttons take their taps, and the alert is back at the foot after.
    void standsClearOfADialog()
    {
        QFETCH(QSize, window);
        QFETCH(bool, shownBeside);
        PosQmlHarness harness(window);
        int viewed = 0;
        PosSnackBarMessage *alert = showPosSnackBar(
            harness.anchor(), QStringLiteral("Printing unavailable"),
            QStringLiteral("printer-alert"),
            PosSnackBarAction{QStringLiteral("View"), [&viewed] { ++viewed; }});
        QTRY_VERIFY(popupShown(harness, "printer-alert"));

        auto confirming = startTask(tallDialog(harness));
        QTRY_VERIFY(harness.isOpen("pos-confirm-dialog"));
        QQuickItem *confirm = harness.item("pos-confirm-dialog-confirm");
        QTRY_VERIFY(harness.isSettled(confirm));
        auto *dialog = harness.object("pos-confirm-dialog")->property("background")
                           .value<QQuickItem *>();
        QVERIFY(sceneRect(dialog).bottom() > window.height() - 60);

        if (shownBeside) {
            QQuickItem *bar = harness.item("pos-snack-bar-text")->parentItem();
            QTRY_VERIFY(harness.isSettled(bar) && !sceneRect(bar).intersects(sceneRect(dialog)));
            QVERIFY(popupShown(harness, "printer-alert"));
        } else {
            QTRY_VERIFY(!popupShown(harness, "printer-alert"));
        }
        QVERIFY(alert->isOpen());
        QVERIFY(harness.click(QStringLiteral("pos-confirm-dialog-confirm")));
        QTRY_VERIFY(confirming->done());
        QVERIFY(*confirming->value);
        QCOMPARE(viewed, 0);

        QTRY_VERIFY(popupShown(harness, "printer-alert"));
        QQuickItem *bar = harness.item("pos-snack-bar-text")->parentItem();
        QTRY_VERIFY(harness.isSettled(bar));
        QCOMPARE(qRound(sceneRect(bar).center().x()), window.width() / 2);
        QVERIFY(alert->isOpen());
        POS_VERIFY_NO_WARNINGS();
    }

    // A message that comes while a dialog leaves it no room keeps its whole time for after.
    void aWaitingMessageKeepsItsTime()
    {
        PosQmlHarness harness(QSize(800, 600));
        auto confirming = startTask(tallDialog(harness));
        QTRY_VERIFY(harness.isSettled(harness.item("pos-confirm-dialog-confirm")));
        PosSnackBarMessage::setAutoHideTime(std::chrono::milliseconds(500));
        const auto restore = qScopeGuard(
            [] { PosSnackBarMessage::setAutoHideTime(PosSnackBarMessage::autoHideAfter); });
        QPointer<PosSnackBarMessage> sent = showPosSnackBar(
            harness.anchor(), QStringLiteral("Test page sent."), QStringLiteral("test-print-sent"));
        QVERIFY(sent);
        QTest::qWait(1000);
        QVERIFY(sent && sent->isOpen());
        QVERIFY(!popupShown(harness, "test-print-sent"));

        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(confirming->done());
        QTRY_VERIFY(popupShown(harness, "test-print-sent"));
        QTRY_VERIFY(!sent);
        POS_VERIFY_NO_WARNINGS();
    }

    void withoutAWindowShowsNothing()
    {
        QQuickItem loose;
        QTest::ignoreMessage(QtWarningMsg,
                             "A snack bar was asked for without a shown QML item to show it in");
        QVERIFY(!showPosSnackBar(&loose, QStringLiteral("Saved")));
    }
};

QTEST_MAIN(TestPosSnackBar)
#include "tst_pos_snack_bar.moc"
