#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "pos_qml_harness.h"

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

        QTRY_VERIFY_WITH_TIMEOUT(!harness.object("test-print-sent"),
                                 int(PosSnackBarMessage::autoHideAfter.count()) + 3000);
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
        // A second tap while it fades out changes nothing.
        (void)harness.click(press);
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
