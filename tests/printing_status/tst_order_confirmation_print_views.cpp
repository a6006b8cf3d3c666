/*
 * Runs the order confirmation print chip and the reprint question inside a QML harness and
 * compares what they show with fixed texts, colours and icons. For the chip, order JSON goes
 * through the screen item's load function, and the bindings carry it on to label, icon and colour.
 * For the question, a coroutine is started but not awaited, the test answers the dialog, and the
 * task's bool says whether to print. The language is a shared input to both, so a test that checks
 * texts sets it first.
 */
#include "features/cashier/application/cashier_controller.h"
#include "shared/presentation/pos_qml_harness.h"
#include "shared/printing/status/order_confirmation_print_status.h"
#include "support/qcoro_test.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin must be referenced from C++; without this the linker can drop it
// and its QML types would not load.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using State = OrderConfirmationPrintState;

namespace {

// Doubles as the prefix of the object names of the dialog's message and buttons, so renaming the
// dialog in QML means changing the strings in the tests too.
const QString dialogName = QStringLiteral("pos-confirm-dialog");

// A chip bound to an order the way a screen holds one: parsed from the service's JSON.
const QString chipItems = QStringLiteral(R"(
    Item {
        objectName: "screen"
        property var order: ({})
        function load(text) { order = JSON.parse(text) }
        OrderConfirmationPrintStatusChip {
            objectName: "chip"
            orderConfirmationPrint: parent.order.order_confirmation_print
        }
    })");

// Waits until the language change has finished. Bindings may still need a turn of the event loop
// after that, so a text read after a switch is best polled with QTRY_COMPARE.
void useLanguage(PosQmlHarness &harness, const QString &code)
{
    await(harness.scope().read(cashierControllerProvider).setLanguage(code));
}

// Fills in just the two fields the question depends on; the others keep their defaults.
OrderConfirmationPrintSummary summaryOf(State state, const QString &attentionCode = {})
{
    OrderConfirmationPrintSummary summary;
    summary.state = state;
    summary.attentionCode = attentionCode;
    return summary;
}

} // namespace

class TestOrderConfirmationPrintViews : public QObject
{
    Q_OBJECT
private slots:
    // Points QStandardPaths at test locations, so files written through it stay apart from the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each row gives the order as JSON and the full look expected from it. A missing member and an
    // explicit null are separate rows because JavaScript sees undefined in one and null in the
    // other, and both must read as not printed.
    void chipShowsTheState_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("icon");

        QTest::newRow("no member") << "en" << R"({})" << "Not printed" << "#F3F4F6" << "#5F6673"
                                   << "print_disabled";
        QTest::newRow("null member")
            << "es" << R"({"order_confirmation_print":null})" << "Sin imprimir" << "#F3F4F6"
            << "#5F6673" << "print_disabled";
        QTest::newRow("pending") << "en" << R"({"order_confirmation_print":{"state":"pending"}})"
                                 << "Printing" << "#E8F1FF" << "#245CB5" << "hourglass";
        // The expected text keeps the hour and minute of the UTC stamp, 09:05, so the row needs a
        // chip that shows no offset from UTC for that date.
        QTest::newRow("printed with a time")
            << "en"
            << R"({"order_confirmation_print":{"state":"printed","last_printed_at":"2026-07-01T09:05:00Z"}})"
            << "Printed 09:05" << "#EAF7EE" << "#18753A" << "check_circle";
        // This row and the next share state, colours and icon; the attention code alone picks the
        // text. The code uncertain has its own wording, while paper_out gets the general print
        // error.
        QTest::newRow("uncertain")
            << "zh-TW"
            << R"({"order_confirmation_print":{"state":"attention_required","attention_code":"uncertain"}})"
            << QStringLiteral("列印結果待確認") << "#FFF1E8" << "#A34200" << "warning";
        QTest::newRow("failed")
            << "es"
            << R"({"order_confirmation_print":{"state":"attention_required","attention_code":"paper_out"}})"
            << QStringLiteral("Error de impresión") << "#FFF1E8" << "#A34200" << "warning";
    }

    void chipShowsTheState()
    {
        QFETCH(QString, lang);
        QFETCH(QString, order);
        QFETCH(QString, text);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QString, icon);
        PosQmlHarness harness(QSize(800, 600), chipItems);
        QVERIFY(harness.isReady());
        useLanguage(harness, lang);
        // A QML function with untyped parameters takes QVariant, so the text must be passed as one
        // for invokeMethod to find the function.
        QVERIFY(QMetaObject::invokeMethod(harness.item("screen"), "load", Q_ARG(QVariant, order)));

        QQuickItem *chip = harness.item("chip");
        QQuickItem *label = harness.item("order-confirmation-print-chip-text");
        QVERIFY(chip->isVisible());
        // Polled because the bindings may settle later. The colours and the icon are compared
        // once, after the text has matched.
        QTRY_COMPARE(label->property("text").toString(), text);
        // Compared as QColor values, so the spelling of the hex text does not matter.
        QCOMPARE(chip->property("color").value<QColor>(), QColor(background));
        QCOMPARE(label->property("color").value<QColor>(), QColor(foreground));
        QCOMPARE(harness.item("order-confirmation-print-chip-icon")->property("name").toString(),
                 icon);
        // The chip grows with its text: the whole text fits on the chip's own width.
        QTRY_VERIFY(chip->width() >= label->property("implicitWidth").toReal() + 16);
        QVERIFY(!label->property("truncated").toBool());
        POS_VERIFY_NO_WARNINGS();
    }

    // The order is loaded once and the language is changed afterwards, so the new text has to come
    // from the binding and not from a reload.
    void chipFollowsTheLanguageAndCutsLongText()
    {
        PosQmlHarness harness(QSize(800, 600), chipItems);
        useLanguage(harness, QStringLiteral("en"));
        QVERIFY(QMetaObject::invokeMethod(
            harness.item("screen"), "load",
            Q_ARG(QVariant, R"({"order_confirmation_print":{"state":"attention_required",)"
                            R"("attention_code":"uncertain"}})")));
        QQuickItem *chip = harness.item("chip");
        QQuickItem *label = harness.item("order-confirmation-print-chip-text");
        QCOMPARE(label->property("text").toString(), QStringLiteral("Check printer"));
        useLanguage(harness, QStringLiteral("zh-CN"));
        QTRY_COMPARE(label->property("text").toString(), QStringLiteral("打印结果待确认"));

        // Assigning a width takes the place of the chip's own sizing. At 60 the text no longer
        // fits, and it must be cut on one line instead of wrapping.
        chip->setWidth(60);
        QTRY_VERIFY(label->property("truncated").toBool());
        QCOMPARE(label->property("lineCount").toInt(), 1);
        POS_VERIFY_NO_WARNINGS();
    }

    // The column how holds either the object name of a button to click or the word outside, which
    // the test turns into a click beside the dialog.
    void uncertainAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("no paper, reprint") << "pos-confirm-dialog-confirm" << true;
        QTest::newRow("cancel") << "pos-confirm-dialog-cancel" << false;
        QTest::newRow("tap outside") << "outside" << false;
    }

    void uncertainAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, goOn);
        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        useLanguage(harness, QStringLiteral("en"));
        // Started without awaiting: the task cannot finish before the dialog is answered, and the
        // answer comes from this same function further down.
        auto pending = startTask(confirmOrderConfirmationPrintIfUncertain(
            harness.anchor(), summaryOf(State::attentionRequired, QStringLiteral("uncertain"))));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QObject *dialog = harness.object(dialogName);
        QCOMPARE(dialog->property("title").toString(),
                 QStringLiteral("Check whether paper was printed"));
        QCOMPARE(dialog->property("icon").toString(), QStringLiteral("warning"));
        QCOMPARE(dialog->property("confirmIcon").toString(), QStringLiteral("print"));
        QCOMPARE(harness.item("pos-confirm-dialog-message")->property("text").toString(),
                 QStringLiteral("The last result is uncertain. Check the printer and reprint only "
                                "if no paper came out, to avoid duplicate guest documents."));
        QCOMPARE(harness.item("pos-confirm-dialog-confirm")->property("text").toString(),
                 QStringLiteral("No paper printed — reprint"));
        QCOMPARE(harness.item("pos-confirm-dialog-cancel")->property("text").toString(),
                 QStringLiteral("Cancel"));
        // Opening the dialog must not settle the question; the task stays suspended until the
        // click below.
        QVERIFY(!pending->done());

        // The point 4,4 lies in the window's top left corner, clear of the dialog.
        if (how == "outside")
            harness.clickAt(QPointF(4, 4));
        else
            QVERIFY(harness.click(how));
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, goOn);
        POS_VERIFY_NO_WARNINGS();
    }

    // Also covers the keyboard: Escape counts as a refusal, the same as the cancel button or a tap
    // outside.
    void questionSpeaksTheViewLanguage()
    {
        PosQmlHarness harness;
        useLanguage(harness, QStringLiteral("es"));
        auto pending = startTask(confirmOrderConfirmationPrintIfUncertain(
            harness.anchor(), summaryOf(State::attentionRequired, QStringLiteral("uncertain"))));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QCOMPARE(harness.object(dialogName)->property("title").toString(),
                 QStringLiteral("Comprueba si se imprimió el papel"));
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, false);
    }

    // The question is tied to the state and the exact code together. The code paper_out needs no
    // question, and Uncertain with a capital letter is not a match, so the comparison is case
    // sensitive.
    void otherwisePrintsWithoutAsking_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("attentionCode");
        QTest::newRow("not requested") << int(State::notRequested) << QString();
        QTest::newRow("printed") << int(State::printed) << QString();
        QTest::newRow("failed") << int(State::attentionRequired) << QStringLiteral("paper_out");
        QTest::newRow("uncertain in other letters")
            << int(State::attentionRequired) << QStringLiteral("Uncertain");
    }

    void otherwisePrintsWithoutAsking()
    {
        QFETCH(int, state);
        QFETCH(QString, attentionCode);
        PosQmlHarness harness;
        auto pending = startTask(confirmOrderConfirmationPrintIfUncertain(
            harness.anchor(), summaryOf(State(state), attentionCode)));
        // Checked without polling: with nothing to ask, the task has to complete within startTask,
        // before the event loop runs again.
        QVERIFY(pending->done());
        QCOMPARE(*pending->value, true);
        QVERIFY(!harness.object(dialogName));
        POS_VERIFY_NO_WARNINGS();
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output must be included after the class or the
// program will not link.
QTEST_MAIN(TestOrderConfirmationPrintViews)
#include "tst_order_confirmation_print_views.moc"
