/*
 * Opens the on-screen keyboard dialog without an input field and checks what it shows and what it
 * answers. Most tests start it from C++ as a task, press keys while that task waits, end the
 * dialog in some way and read the answer once the task is done; the last one goes through the QML
 * entry point instead. A confirmed dialog answers with its text, a dismissed one with no value,
 * and the tests keep these two apart even when the text is empty. Each test owns its harness, so
 * the window and its dialogs last no longer than the test.
 */
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "pos_qml_harness.h"
#include "support/settled.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

using Pending = std::shared_ptr<PendingResult<std::optional<QString>>>;

// Returns at once, since the test itself must press the keys that end the dialog. The result has
// two layers: pending->value is filled when the task ends, and the optional inside it holds a text
// only if the user confirmed. Read it after done(), and use **pending->value only when that inner
// optional has a value.
Pending openKeyboard(PosQmlHarness &harness, PosVirtualKeyboardType type,
                     const QString &initial = {}, int maxLength = 200, bool obscure = false)
{
    return startTask(showPosVirtualKeyboard(harness.anchor(), initial, QStringLiteral("Amount"),
                                            maxLength, 3, type, obscure));
}

// Reads the display, which shows bullets for obscured input, so it can differ from the text the
// dialog will return.
QString shownValue(const PosQmlHarness &harness)
{
    return harness.item("pos-virtual-keyboard-value")->property("text").toString();
}

} // namespace

class TestPosVirtualKeyboardDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void decimalKeysByName()
    {
        PosQmlHarness harness;
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::decimal);
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-decimal"));
        // The last key is pressed but refused: "," is already there, so the "." adds nothing and
        // the display stays at "1,5".
        for (const QString key : {"1", ",", "5", "."})
            QVERIFY2(harness.click("pos-virtual-key-" + key), qPrintable(key));
        QCOMPARE(shownValue(harness), QStringLiteral("1,5"));
        // Counts the three characters accepted against openKeyboard()'s default limit of 200.
        QCOMPARE(harness.item("pos-virtual-keyboard-display")->property("trailingText").toString(),
                 QStringLiteral("3/200"));
        // The keys give focus back, so the hardware keyboard still reaches the dialog.
        harness.type("7");
        QCOMPARE(shownValue(harness), QStringLiteral("1,57"));
        QVERIFY(harness.click("pos-virtual-keyboard-done"));
        QTRY_VERIFY(pending->done());
        // The comma comes back as typed; the keyboard does not turn it into a point.
        QCOMPARE(*pending->value, std::optional<QString>(QStringLiteral("1,57")));
        // The dialog may still be closing when the answer arrives, so its removal is waited for
        // separately.
        QTRY_VERIFY(!harness.object("pos-virtual-keyboard-decimal"));
        POS_VERIFY_NO_WARNINGS();
    }

    // "how" is either the object name of a button to click or one of the words "enter" and
    // "escape", which stand for keys. "answer" counts only in rows where "answered" is true.
    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Done") << "pos-virtual-keyboard-done" << true << "12";
        QTest::newRow("Enter") << "enter" << true << "12";
        QTest::newRow("Cancel") << "pos-virtual-keyboard-cancel" << false << "";
        QTest::newRow("close button") << "pos-virtual-keyboard-close" << false << "";
        QTest::newRow("Escape") << "escape" << false << "";
    }

    void endings()
    {
        QFETCH(QString, how);
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        PosQmlHarness harness;
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::integer, QStringLiteral("1"));
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-integer"));
        // A tap outside does not close the keyboard.
        const int running = posSpawnedTasksInFlight();
        harness.clickAt(QPointF(3, 3));
        QVERIFY(settled(running));
        QVERIFY(harness.isOpen("pos-virtual-keyboard-integer"));
        QVERIFY(!pending->done());
        // Added to the initial "1" this gives the "12" expected by the confirming rows, and shows
        // that the tap outside did not cost the dialog its keyboard input.
        harness.type("2");

        if (how == "enter") {
            harness.key(Qt::Key_Return);
        } else if (how == "escape") {
            harness.key(Qt::Key_Escape);
        } else {
            QVERIFY(harness.click(how));
        }
        QTRY_VERIFY(pending->done());
        // Cancel, the close button and Escape also finish the task, but with an empty optional, so
        // the text may be read only in the answered rows.
        QCOMPARE(pending->value->has_value(), answered);
        if (answered)
            QCOMPARE(**pending->value, answer);
        POS_VERIFY_NO_WARNINGS();
    }

    void enterOnEmptyReturnsEmptyText()
    {
        PosQmlHarness harness;
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::text);
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-text"));
        harness.key(Qt::Key_Enter);
        QTRY_VERIFY(pending->done());
        // Confirming an empty field is an answer: the optional holds an empty string, unlike the
        // empty optional of a cancelled dialog.
        QCOMPARE(*pending->value, std::optional<QString>(QString()));
        POS_VERIFY_NO_WARNINGS();
    }

    void integerPadHasNoSeparators()
    {
        PosQmlHarness harness(QSize(480, 800));
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::integer);
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-integer"));
        QVERIFY(harness.item("pos-virtual-key-0"));
        // The separator keys are missing from this pad altogether, not just disabled.
        QVERIFY(!harness.item("pos-virtual-key-,"));
        QVERIFY(!harness.item("pos-virtual-key-."));
        QVERIFY(!harness.item("pos-virtual-keyboard-system-input")->isVisible());
        // Hardware keys bypass the pad, so the separators must be filtered here too: "1.2,3"
        // leaves "123".
        harness.type("1.2,3");
        QCOMPARE(shownValue(harness), QStringLiteral("123"));
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(pending->done());
        QVERIFY(!pending->value->has_value());
        POS_VERIFY_NO_WARNINGS();
    }

    void pagesAndCase()
    {
        PosQmlHarness harness;
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::code);
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-code"));
        // The code keyboard opens with capital letters, so its keys are named by capitals until
        // shift is pressed.
        QVERIFY(harness.item("pos-virtual-key-Q"));
        // Hardware typing keeps its own case, whatever the on-screen keys show.
        harness.type("ab");
        QCOMPARE(shownValue(harness), QStringLiteral("ab"));
        QVERIFY(harness.click("pos-virtual-key-Q"));
        QVERIFY(harness.click("pos-virtual-key-shift"));
        QTRY_VERIFY(harness.item("pos-virtual-key-q"));
        QVERIFY(harness.click("pos-virtual-key-symbols"));
        QTRY_VERIFY(harness.item("pos-virtual-key-/"));
        QVERIFY(harness.click("pos-virtual-key-/"));
        QVERIFY(harness.click("pos-virtual-key-letters"));
        // The lower case chosen before the visit to the symbols page is still in force afterwards.
        QTRY_VERIFY(harness.item("pos-virtual-key-q"));
        // Removes the "/" from "abQ/", so a character entered on one page can be deleted from
        // another.
        QVERIFY(harness.click("pos-virtual-key-back"));
        QCOMPARE(shownValue(harness), QStringLiteral("abQ"));
        QVERIFY(harness.click("pos-virtual-keyboard-done"));
        QTRY_VERIFY(pending->done());
        QCOMPARE(**pending->value, QStringLiteral("abQ"));
        POS_VERIFY_NO_WARNINGS();
    }

    void obscuredPassword()
    {
        PosQmlHarness harness;
        // The limit is spelled out only because the obscure flag comes after it in the parameter
        // list.
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::password,
                                    QStringLiteral("secret"), 200, true);
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-password"));
        // Six characters give six bullets and a count of 6/200; obscuring affects the display
        // alone, as the answer below is the plain text.
        QCOMPARE(shownValue(harness), QStringLiteral("••••••"));
        QCOMPARE(harness.item("pos-virtual-keyboard-display")->property("trailingText").toString(),
                 QStringLiteral("6/200"));
        QVERIFY(!harness.item("pos-virtual-keyboard-system-input")->isVisible());
        QVERIFY(harness.click("pos-virtual-keyboard-done"));
        QTRY_VERIFY(pending->done());
        QCOMPARE(**pending->value, QStringLiteral("secret"));
        POS_VERIFY_NO_WARNINGS();
    }

    void pasteButton()
    {
        PosQmlHarness harness;
        // Has to be filled before the paste button is clicked. The clipboard is shared by the
        // whole application, so its text outlives this harness.
        QGuiApplication::clipboard()->setText(QStringLiteral("1.234,56"));
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::decimal);
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-decimal"));
        QVERIFY(harness.click("pos-virtual-keyboard-paste"));
        // Pasted text follows the same rule as typed keys: the first separator stays and later
        // ones are dropped. The point is not read as a thousands mark, so "1.234,56" becomes
        // "1.23456".
        QCOMPARE(shownValue(harness), QStringLiteral("1.23456"));
        QVERIFY(harness.click("pos-virtual-keyboard-done"));
        QTRY_VERIFY(pending->done());
        POS_VERIFY_NO_WARNINGS();
    }

    void systemInputSubmitClosesTheKeyboard()
    {
        PosQmlHarness harness;
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::search, QStringLiteral("po"));
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-search"));
        QVERIFY(harness.click("pos-virtual-keyboard-system-input"));
        QTRY_VERIFY(harness.isOpen("pos-system-text-input-dialog"));
        QQuickItem *field = harness.item("pos-system-text-input-field");
        QCOMPARE(field->property("text").toString(), QStringLiteral("po"));
        // Without this wait the keys typed next could arrive before the field is ready for them.
        QTRY_VERIFY(field->hasActiveFocus());
        harness.type("llo");
        QVERIFY(harness.click("pos-system-text-input-done"));
        // Done in the system dialog finishes the keyboard as well, so no second confirmation is
        // needed for "pollo" to be returned.
        QTRY_VERIFY(pending->done());
        QCOMPARE(**pending->value, QStringLiteral("pollo"));
        QTRY_VERIFY(!harness.object("pos-virtual-keyboard-search"));
        POS_VERIFY_NO_WARNINGS();
    }

    void systemInputCancelledOrBackToBuiltIn()
    {
        PosQmlHarness harness;
        auto pending = openKeyboard(harness, PosVirtualKeyboardType::text, QStringLiteral("ab"));
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-text"));

        QVERIFY(harness.click("pos-virtual-keyboard-system-input"));
        QTRY_VERIFY(harness.isOpen("pos-system-text-input-dialog"));
        harness.type("zz");
        QVERIFY(harness.click("pos-system-text-input-close"));
        QTRY_VERIFY(!harness.object("pos-system-text-input-dialog"));
        // Closing the system dialog throws away "zz" and leaves the keyboard's own text as it was.
        QCOMPARE(shownValue(harness), QStringLiteral("ab"));

        QVERIFY(harness.click("pos-virtual-keyboard-system-input"));
        QTRY_VERIFY(harness.isOpen("pos-system-text-input-dialog"));
        harness.type("c");
        QVERIFY(harness.click("pos-system-text-input-use-built-in"));
        QTRY_VERIFY(!harness.object("pos-system-text-input-dialog"));
        // Going back to the built-in keyboard takes the edited text along but does not confirm it,
        // so the task is still waiting.
        QCOMPARE(shownValue(harness), QStringLiteral("abc"));
        QVERIFY(!pending->done());
        // Focus is back on the keyboard: typing goes on there.
        QTRY_VERIFY(harness.item("pos-virtual-keyboard-display")->window()->activeFocusItem());
        harness.type("d");
        QTRY_COMPARE(shownValue(harness), QStringLiteral("abcd"));
        harness.key(Qt::Key_Return);
        QTRY_VERIFY(pending->done());
        QCOMPARE(**pending->value, QStringLiteral("abcd"));
        POS_VERIFY_NO_WARNINGS();
    }

    void keyboardFromQml()
    {
        // "answer" starts as "none" so that the null passed on cancelling can be told from a
        // callback that never ran.
        PosQmlHarness harness(QSize(1280, 800), QStringLiteral(
            "Item { id: caller; objectName: \"caller\"; property var answer: \"none\"\n"
            " function ask() { PosDialogs.virtualKeyboard(caller, { title: \"Port\","
            " keyboardType: \"integer\", maxLength: 5, initialValue: \"91a00\" },"
            " text => answer = text) } }"));
        QObject *caller = harness.item("caller");
        QVERIFY(QMetaObject::invokeMethod(caller, "ask"));
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-integer"));
        // The initial value is filtered like typed input: the "a" is dropped and "9100" remains,
        // within the limit of five.
        QCOMPARE(shownValue(harness), QStringLiteral("9100"));
        harness.key(Qt::Key_Escape);
        // A dismissed keyboard still calls back, and the missing answer reaches QML as null.
        QTRY_VERIFY(caller->property("answer").isNull());
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestPosVirtualKeyboardDialog)
#include "tst_pos_virtual_keyboard_dialog.moc"
