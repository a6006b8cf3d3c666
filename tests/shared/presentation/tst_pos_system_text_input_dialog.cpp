/*
 * Exercises the dialog that takes text from the system's own input: how it ends, what the Return
 * key does, the length limit and the call from QML. The tests open it through one helper that
 * supplies a sanitiser, then wait for the field to take focus before typing. An answer carries an
 * action, submit or useBuiltIn, together with the text; cancelling gives an empty optional
 * instead. The field may hold characters that the sanitiser removes from the answer, so the tests
 * look at both.
 */
#include "shared/presentation/keyboard/pos_system_text_input_dialog_state.h"
#include "shared/presentation/keyboard/pos_virtual_input.h"
#include "pos_qml_harness.h"
#include "support/settled.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Keeps the statically linked QML plugin in the test binary, so that the engine can find the
// dialog's types.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString dialogName = QStringLiteral("pos-system-text-input-dialog");
using Pending = std::shared_ptr<PendingResult<std::optional<PosSystemTextInputResult>>>;

// Opens the dialog with the sanitiser of free text, as the keyboard and the input field do.
Pending openInput(PosQmlHarness &harness, const QString &initial, int maxLength, int maxLines)
{
    // Captures the limit by value because the dialog still needs the sanitiser after this function
    // has returned, when a reference to the parameter would dangle.
    auto sanitize = [maxLength](const QString &text) {
        return sanitizePosVirtualInput(text, PosVirtualKeyboardType::text, maxLength);
    };
    return startTask(showPosSystemTextInputDialog(harness.anchor(), initial,
                                                  QStringLiteral("Note"), maxLength, maxLines,
                                                  sanitize));
}

// Reads the raw field, before the sanitiser has shaped the answer.
QString fieldText(const PosQmlHarness &harness)
{
    return harness.item("pos-system-text-input-field")->property("text").toString();
}

} // namespace

class TestPosSystemTextInputDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void endings_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        // An empty text is a valid answer here, so it must arrive as a filled optional and stay
        // distinct from Cancel.
        QTest::newRow("Done on empty submits the empty text")
            << "" << "pos-system-text-input-done" << true << "submit" << "";
        QTest::newRow("built-in keyboard, also when empty")
            << "" << "pos-system-text-input-use-built-in" << true << "useBuiltIn" << "";
        // The tab is dropped, while the Chinese characters and the emoji, which lies outside the
        // 16-bit range, come through whole.
        QTest::newRow("other scripts pass, control characters do not")
            << "宫保鸡丁\t🌶" << "pos-system-text-input-done" << true << "submit" << "宫保鸡丁🌶";
        // With no answer expected, the action and text columns are placeholders that the test does
        // not compare.
        QTest::newRow("Cancel") << "abc" << "pos-system-text-input-cancel" << false << "" << "";
        QTest::newRow("close button") << "abc" << "pos-system-text-input-close" << false << ""
                                      << "";
    }

    void endings()
    {
        QFETCH(QString, initial);
        QFETCH(QString, how);
        QFETCH(bool, answered);
        QFETCH(QString, action);
        QFETCH(QString, text);
        PosQmlHarness harness;
        auto pending = openInput(harness, initial, 200, 1);
        QTRY_VERIFY(harness.isOpen(dialogName));
        QTRY_VERIFY(harness.item("pos-system-text-input-field")->hasActiveFocus());
        // A tap outside does not close it.
        const int running = posSpawnedTasksInFlight();
        harness.clickAt(QPointF(2, 2));
        // Lets work started by the tap finish first; otherwise a dialog about to close would still
        // count as open.
        QVERIFY(settled(running));
        QVERIFY(harness.isOpen(dialogName));
        QVERIFY(!pending->done());
        QVERIFY(harness.click(how));
        QTRY_VERIFY(pending->done());
        QCOMPARE(pending->value->has_value(), answered);
        if (answered) {
            // Builds the expected result from the action's name, so the names "submit" and
            // "useBuiltIn" that QML sees are checked along with the values.
            const auto expected = PosSystemTextInputResult::fromVariant(
                QVariantMap{{"action", action}, {"text", text}});
            QCOMPARE(**pending->value, *expected);
        }
        // Finishing the task is not enough: the dialog object itself must be gone, not merely
        // hidden.
        QTRY_VERIFY(!harness.object(dialogName));
        POS_VERIFY_NO_WARNINGS();
    }

    void actionKey_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("completes");
        // Zero must not be taken as unlimited: Return completes the dialog just as it does with
        // one line.
        QTest::newRow("no lines is one line") << 0 << true;
        QTest::newRow("one line") << 1 << true;
        QTest::newRow("three lines type a line break") << 3 << false;
    }

    void actionKey()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, completes);
        PosQmlHarness harness;
        auto pending = openInput(harness, QStringLiteral("ab"), 200, maxLines);
        QTRY_VERIFY(harness.isOpen(dialogName));
        // Key events go to the item with focus, so a Return sent earlier could miss the field.
        QTRY_VERIFY(harness.item("pos-system-text-input-field")->hasActiveFocus());
        harness.key(Qt::Key_Return);
        if (completes) {
            QTRY_VERIFY(pending->done());
            QCOMPARE((*pending->value)->text, QStringLiteral("ab"));
            QCOMPARE((*pending->value)->action, PosSystemTextInputAction::submit);
            POS_VERIFY_NO_WARNINGS();
            // The dialog has already answered here; the rest applies to a field with several
            // lines.
            return;
        }
        harness.type("cd");
        // Return went into the text, so the field holds "ab", a line break and "cd", and the
        // dialog is still open.
        QCOMPARE(fieldText(harness), QStringLiteral("ab\ncd"));
        QVERIFY(!pending->done());
        QVERIFY(harness.click("pos-system-text-input-done"));
        QTRY_VERIFY(pending->done());
        // The free-text sanitiser drops the line break: the lines run together.
        QCOMPARE((*pending->value)->text, QStringLiteral("abcd"));
        POS_VERIFY_NO_WARNINGS();
    }

    void maximumLength()
    {
        PosQmlHarness harness(QSize(480, 800));
        auto pending = openInput(harness, QStringLiteral("a"), 3, 1);
        QTRY_VERIFY(harness.isOpen(dialogName));
        QTRY_VERIFY(harness.item("pos-system-text-input-field")->hasActiveFocus());
        // With a limit of 3 and "a" already there, "b" and "c" fit while "d" and "e" are refused,
        // which leaves "abc" and a counter of 3/3.
        harness.type("bcde");
        QCOMPARE(fieldText(harness), QStringLiteral("abc"));
        auto *state = harness.object(dialogName)->property("input").value<PosSystemTextInputDialogState *>();
        // The 480 wide window is narrow enough for the compact layout.
        QVERIFY(state->compact());
        QCOMPARE(state->counterText(), QStringLiteral("3/3"));
        // Key_Enter is the keypad's key, distinct from Key_Return; it has to complete a one-line
        // field as well.
        harness.key(Qt::Key_Enter);
        QTRY_VERIFY(pending->done());
        QCOMPARE((*pending->value)->text, QStringLiteral("abc"));
        POS_VERIFY_NO_WARNINGS();
    }

    void fromQml()
    {
        PosQmlHarness harness(QSize(1280, 800), QStringLiteral(
            "Item { id: caller; objectName: \"caller\"; property var answer: \"none\"\n"
            " function ask() { PosDialogs.systemTextInput(caller, { initialText: \"a b\","
            " title: \"Code\", keyboardType: \"code\" }, result => answer = result) } }"));
        QObject *caller = harness.item("caller");
        QVERIFY(QMetaObject::invokeMethod(caller, "ask"));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QVERIFY(harness.click("pos-system-text-input-use-built-in"));
        // The initial "none" is a string and does not convert to a map, so this wait ends when the
        // callback has delivered its result.
        QTRY_VERIFY(caller->property("answer").canConvert<QVariantMap>());
        const QVariantMap answer = caller->property("answer").toMap();
        QCOMPARE(answer.value("action").toString(), QStringLiteral("useBuiltIn"));
        // Switching to the built-in keyboard hands over the text entered so far. The "code" type
        // removes the space, so "a b" arrives as "ab".
        QCOMPARE(answer.value("text").toString(), QStringLiteral("ab"));
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestPosSystemTextInputDialog)
#include "tst_pos_system_text_input_dialog.moc"
