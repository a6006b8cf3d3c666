/*
 * Opens dialogs and kit controls in a real window and checks both what the user sees and what the
 * caller's task ends up holding. A typical test starts the opener as a task, waits until isOpen
 * reports the enter transition done, then clicks or presses a key and waits for the pending result
 * before reading it. The harness lives on the test's stack, so its window and engine go when the
 * test ends, while the pending result is shared and can outlast them. Tests that use a window
 * mostly finish by checking the recorded QML warnings, so a broken binding fails them even when
 * the answer was right.
 */
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_kit.h"
#include "pos_qml_harness.h"

#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// With a statically linked QML module the linker drops a plugin that nothing refers to. This
// reference keeps it in, so that the harness window can resolve `import Quorvale.Pos`.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString dialogName = QStringLiteral("pos-confirm-dialog");

// Returns while the dialog is still opening. Callers wait for isOpen before they click, and for
// done() before they dereference the value, which is an empty optional until then.
std::shared_ptr<PendingResult<bool>> openConfirm(PosQmlHarness &harness, bool destructive = false)
{
    return startTask(showPosConfirmDialog(harness.anchor(), QStringLiteral("Void ticket"),
                                          QStringLiteral("Table 12"),
                                          QStringLiteral("The ticket will be removed."),
                                          QStringLiteral("warning"), QStringLiteral("Void"),
                                          QStringLiteral("Keep"), QStringLiteral("check_circle"),
                                          destructive));
}

// Whether a tip (or any popup without a dialog of its own) shows over the window.
bool tipShown(PosQmlHarness &harness)
{
    // Popups are drawn in the overlay, a child of the window's root item. Both classes are private
    // to Qt, so they are matched by class name. If such a name changed, this would return false
    // for good, which is why the hover test first demands a true.
    for (const QQuickItem *layer : harness.window()->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (const QQuickItem *box : layer->childItems()) {
            if (box->inherits("QQuickPopupItem") && box->isVisible())
                return true;
        }
    }
    return false;
}

} // namespace

class TestPosConfirmDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test and sends standard paths to test locations, so that a run
    // leaves the user's own settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // `how` is either the objectName of a button to click or one of the words "outside" and
    // "escape", which endings() turns into a tap or a key press. The confirm button is the one way
    // to a true answer.
    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm button") << "pos-confirm-dialog-confirm" << true;
        QTest::newRow("cancel button") << "pos-confirm-dialog-cancel" << false;
        QTest::newRow("header close button") << "pos-dialog-close" << false;
        QTest::newRow("tap outside") << "outside" << false;
        QTest::newRow("Escape") << "escape" << false;
    }

    void endings()
    {
        QFETCH(QString, how);
        QFETCH(bool, confirmed);
        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        auto pending = openConfirm(harness);
        QTRY_VERIFY(harness.isOpen(dialogName));
        QCOMPARE(harness.item("pos-confirm-dialog-message")->property("text").toString(),
                 QStringLiteral("The ticket will be removed."));

        // The point (4, 4) is in the top left corner of the 1280 by 800 window, clear of the
        // dialog.
        if (how == "outside")
            harness.clickAt(QPointF(4, 4));
        else if (how == "escape")
            harness.key(Qt::Key_Escape);
        else
            QVERIFY(harness.click(how));
        // The answer comes through the event loop some time after the click, so it is polled for
        // and not read at once.
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, confirmed);
        // The dialog goes away once it has closed.
        QTRY_VERIFY(!harness.object(dialogName));
        POS_VERIFY_NO_WARNINGS();
    }

    void accentFollowsDestructive_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::newRow("normal") << false;
        QTest::newRow("destructive") << true;
    }

    void accentFollowsDestructive()
    {
        QFETCH(bool, destructive);
        // The probe item carries the theme's primary colour over to C++, so the expected value
        // follows the theme and not a colour written down here.
        PosQmlHarness harness(QSize(1280, 800), QStringLiteral(
            "Item { objectName: \"probe\"; property color primary: PosTheme.primary }"));
        auto pending = openConfirm(harness, destructive);
        QTRY_VERIFY(harness.isOpen(dialogName));
        const QColor primary = harness.item("probe")->property("primary").value<QColor>();
        // The chosen accent has to reach the dialog, its header and its confirm button alike, so
        // each is compared with this one value.
        const QColor expected = destructive ? PosKit::danger() : primary;
        QCOMPARE(harness.object(dialogName)->property("accentColor").value<QColor>(), expected);
        QCOMPARE(harness.item("pos-dialog-header")->property("color").value<QColor>(), expected);
        QCOMPARE(harness.item("pos-confirm-dialog-confirm")->property("accent").value<QColor>(),
                 expected);
        QVERIFY(harness.click("pos-confirm-dialog-confirm"));
        QTRY_VERIFY(pending->done());
        POS_VERIFY_NO_WARNINGS();
    }

    void extraContentStandsUnderTheMessage()
    {
        PosQmlHarness harness;
        // Declared after the harness, so it is destroyed while the engine it was built on still
        // exists. The opener gets only its address, so it also has to live until the dialog has
        // ended.
        QQmlComponent extra(&harness.engine());
        extra.setData("import QtQuick\nimport Quorvale.Pos\nPosDialogTotalRow { objectName: "
                      "\"extra-row\"; label: \"Refund\"; valueText: \"42.50\" }",
                      QUrl(QStringLiteral("qrc:/harness/Extra.qml")));
        auto pending = startTask(showPosConfirmDialog(
            harness.anchor(), QStringLiteral("Refund"), QString(), QStringLiteral("Refund?"),
            QStringLiteral("info"), QStringLiteral("Refund"), QStringLiteral("Cancel"),
            QStringLiteral("check_circle"), false, &extra));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QQuickItem *row = harness.item("extra-row");
        QVERIFY(row);
        QQuickItem *message = harness.item("pos-confirm-dialog-message");
        // Both points are mapped to the scene because the two items may have different parents.
        // The top of the row must lie at least 12 below the bottom edge of the message.
        QVERIFY(row->mapToScene(QPointF()).y() >= message->mapToScene(QPointF(0, message->height())).y() + 12);
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, false);
        POS_VERIFY_NO_WARNINGS();
    }

    void styledDialogWithoutActionsHasNoBar()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Bare.qml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Quorvale.Pos\nPosStyledDialog {\n objectName: \"bare\"\n"
                   " title: \"Bare\"\n Item { implicitHeight: 60 }\n}\n");
        // Writes are buffered, so the file has to be closed before the engine loads it, or it
        // could read an incomplete document.
        file.close();

        PosQmlHarness harness;
        auto pending = startTask(PosDialogHost::open(harness.anchor(), QUrl::fromLocalFile(path),
                                                     std::make_unique<PosDialogSession>()));
        QTRY_VERIFY(harness.isOpen("bare"));
        // The bar can still be found as an item. Without entries it must shrink to no height, or
        // an empty strip would stand below the content.
        QQuickItem *bar = harness.item("pos-dialog-actions");
        QCOMPARE(bar->property("count").toInt(), 0);
        QCOMPARE(bar->height(), 0.0);
        // Header 58, content 60 inside 18 on both sides, and nothing below.
        QCOMPARE(harness.object("bare")->property("height").toReal(), 58.0 + 60 + 36);
        QVERIFY(harness.click("pos-dialog-close"));
        QTRY_VERIFY(pending->done());
        // This is an optional inside an optional: the outer one says that the task has finished,
        // the inner one whether the dialog gave a result. The close button gives none.
        QVERIFY(!pending->value->has_value());
        POS_VERIFY_NO_WARNINGS();
    }

    void confirmFromQml()
    {
        // `answer` starts as the text "none", so a callback that never ran can be told from one
        // that passed false. QML callers get their answer through this callback and not through a
        // task.
        PosQmlHarness harness(QSize(480, 800), QStringLiteral(
            "Item { id: caller; objectName: \"caller\"; property var answer: \"none\"\n"
            " function ask() { PosDialogs.confirm(caller, { title: \"Log out\", message: \"Sure?\","
            " icon: \"warning\", confirmLabel: \"Yes\", cancelLabel: \"No\", destructive: true },"
            " result => answer = result) } }"));
        QObject *caller = harness.item("caller");
        QVERIFY(QMetaObject::invokeMethod(caller, "ask"));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QVERIFY(harness.object(dialogName)->property("destructive").toBool());
        QVERIFY(harness.click("pos-confirm-dialog-confirm"));
        QTRY_COMPARE(caller->property("answer").toString(), QStringLiteral("true"));
        POS_VERIFY_NO_WARNINGS();
    }

    void closingWindowAnswersFalse()
    {
        // Declared outside the block because it is read after the harness, with its window and
        // engine, has been destroyed under an open dialog. A task that never finished then would
        // leave its caller waiting for good.
        std::shared_ptr<PendingResult<bool>> pending;
        {
            PosQmlHarness harness;
            pending = openConfirm(harness);
            QTRY_VERIFY(harness.isOpen(dialogName));
        }
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, false);
    }

    void openingWithoutAWindowAnswersFalse()
    {
        QQuickItem loose;
        // Has to stand before the call: it swallows one matching warning, and the test fails if
        // that warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             "A dialog was asked for without a shown QML item to open it over");
        auto pending = startTask(showPosConfirmDialog(&loose, "t", "s", "m", "info", "Yes", "No"));
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, false);
    }

    void kitPiecesInAWindow()
    {
        // The column starts at 719 wide, one below the width at which the three decision buttons
        // fit on one row. `taps` records which actions ran.
        PosQmlHarness harness(QSize(1280, 800), QStringLiteral(R"(
            Column {
                property int taps: 0
                objectName: "pieces"
                width: 719
                DialogModePill { objectName: "pill-off"; label: "Voucher"; icon: "receipt" }
                DialogModePill { objectName: "pill-on"; label: "Cash"; icon: "payments"
                                 action: () => parent.taps++ }
                DialogQuickChoice { objectName: "quick"; label: "+5"; action: () => parent.taps += 10 }
                PosDecisionActionLayout {
                    objectName: "decisions"
                    width: parent.width
                    first: PosDialogButton { objectName: "print"; text: "Print" }
                    second: PosDialogButton { objectName: "reject"; text: "Reject" }
                    third: PosDialogButton { objectName: "accept"; text: "Accept" }
                }
            })"));
        QObject *pieces = harness.item("pieces");
        // The click finds the pill, but a pill without an action is drawn disabled and must leave
        // the count alone.
        QVERIFY(harness.click("pill-off"));
        QCOMPARE(pieces->property("taps").toInt(), 0);
        QCOMPARE(harness.item("pill-off")->property("color").value<QColor>(), PosKit::disabledFill());
        QVERIFY(harness.click("pill-on"));
        QVERIFY(harness.click("quick"));
        // The pill adds 1 and the quick choice adds 10, so 11 proves that each ran exactly once.
        QCOMPARE(pieces->property("taps").toInt(), 11);

        QQuickItem *decisions = harness.item("decisions");
        // Stacked, the first button takes the full 719 and the other two share a row. At 720 all
        // three stand on one row and the third ends at the right edge.
        QTRY_VERIFY(decisions->property("stacked").toBool());
        QCOMPARE(harness.item("print")->width(), 719.0);
        QCOMPARE(harness.item("reject")->y(), harness.item("accept")->y());
        pieces->setProperty("width", 720);
        QTRY_VERIFY(!decisions->property("stacked").toBool());
        QCOMPARE(harness.item("accept")->x() + harness.item("accept")->width(), 720.0);
        QCOMPARE(harness.item("print")->y(), harness.item("accept")->y());
        POS_VERIFY_NO_WARNINGS();
    }

    // A hovered control shows its tip once the pointer rested on it; one whose list replaced its
    // rows while its tip waited opens none: it has left the window and only waits to be deleted.
    void hoverTipsGoWithTheirControl_data()
    {
        // Each row holds QML with its brace left open; the test appends the objectName and closes
        // it.
        QTest::addColumn<QString>("control");
        QTest::newRow("icon button") << "PosIconButton { iconName: \"close\"; tooltip: \"Close\"";
        QTest::newRow("module tab") << "TopModuleButton { label: \"Orders\"; iconName: \"receipt\"";
    }

    void hoverTipsGoWithTheirControl()
    {
        QFETCH(QString, control);
        PosQmlHarness harness(QSize(400, 300),
                              QStringLiteral("Column { objectName: \"list\"; property var rows: [1]\n"
                                             " Repeater { model: parent.rows\n"
                                             " delegate: %1; objectName: \"tipped\" } } }")
                                  .arg(control));
        QVERIFY(harness.isReady());
        QTRY_VERIFY(harness.item("tipped"));
        QQuickItem *tipped = harness.item("tipped");
        const QPoint centre =
            tipped->mapToScene(QPointF(tipped->width() / 2, tipped->height() / 2)).toPoint();
        QTest::mouseMove(harness.window(), centre);
        QTRY_VERIFY(tipShown(harness));
        // Leaving the control hides the tip, so the second hover has to start a new delay.
        QTest::mouseMove(harness.window(), QPoint(390, 290));
        QTRY_VERIFY(!tipShown(harness));

        QTest::mouseMove(harness.window(), centre);
        QVERIFY(tipped->property("hovered").toBool());
        // The emptied model takes the row out of the window, but its deletion is deferred. From
        // here it may go at any turn of the event loop, so `tipped` is not touched again.
        harness.item("list")->setProperty("rows", QVariantList{});
        // The tip's delay runs out before the old row is deleted.
        QTest::qSleep(700);
        // The sleep runs no events, so a tip timer that expired meanwhile can only fire here.
        // Waiting with a running event loop could delete the row before its delay was over.
        QCoreApplication::processEvents();
        QVERIFY(!tipShown(harness));
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestPosConfirmDialog)
#include "tst_pos_confirm_dialog.moc"
