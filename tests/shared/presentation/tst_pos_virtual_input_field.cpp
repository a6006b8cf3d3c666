/*
 * Drives the cashier's QML input fields as a user would: it loads one form into a window, clicks
 * or types, and compares what the fields show and report. A fresh form is built for each test, so
 * the text controllers and the log start from the same state. Callbacks append to the form's log
 * string, which lets one comparison check both their content and their order. Dialogs come and go
 * asynchronously, so their presence is polled with the QTRY macros.
 */
#include "features/cashier/application/cashier_controller.h"
#include "pos_qml_harness.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "shared/presentation/pos_text_controller.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Links the module's plugin into the test binary, so the engine can load the Pos types that the
// form names.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A form with one field of each kind; `log` records the callbacks in order.
const QString formQml = QStringLiteral(R"(
    Column {
        id: form
        objectName: "form"
        width: 600
        spacing: 12
        property string log
        PosTextController { id: amountText; objectName: "amountText" }
        PosTextController { id: searchText; objectName: "searchText" }
        PosTextController { id: secretText; text: "hunter2" }
        PosTextController { id: noteText; objectName: "noteText"; text: "ab" }
        PosTextController { id: otherText; objectName: "otherText"; text: "other" }
        PosVirtualInputField {
            objectName: "amount"; width: parent.width
            controller: amountText; keyboardType: "decimal"
            onChanged: text => form.log += "changed:" + text + ";"
            onEditingComplete: form.log += "editingComplete;"
            onSubmitted: text => form.log += "submitted:" + text + ";"
        }
        PosVirtualInputField {
            objectName: "search"; width: parent.width
            controller: searchText; keyboardType: "search"; hint: "Search dishes"
            onChanged: text => form.log += "changed:" + text + ";"
            onSubmitted: text => form.log += "submitted:" + text + ";"
        }
        PosVirtualInputField {
            objectName: "secret"; width: parent.width
            controller: secretText; keyboardType: "password"; label: "Password"; obscureText: true
        }
        PosVirtualInputField {
            objectName: "obscuredText"; width: parent.width
            controller: secretText; keyboardType: "text"; label: "PIN note"; obscureText: true
        }
        PosVirtualInputField {
            objectName: "off"; width: parent.width
            controller: amountText; label: "Off"; enabled: false
        }
        PosVirtualFormField {
            objectName: "note"; width: parent.width
            controller: noteText; label: "Note"
            validator: text => text.length > 3 ? "At most 3 characters" : ""
            onChanged: text => form.log += "form:" + text + ";"
        }
    })");

// Reads what is drawn rather than what the controller holds, so an obscured field yields bullets.
// The search starts at the given field because several fields contain an item of this name.
QString shownText(QQuickItem *field)
{
    return PosQmlHarness::item(field, "pos-virtual-input-text")->property("text").toString();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test below, so no test may count on what
// another left in the form.
class TestPosVirtualInputField : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_harness = std::make_unique<PosQmlHarness>(QSize(1280, 800), formQml);
        QVERIFY(m_harness->isReady());
        // The language is set, and waited for, before any test opens a dialog, because titles such
        // as "Enter amount" are compared as English text.
        await(m_harness->scope().read(cashierControllerProvider).setLanguage("en"));
        // The item belongs to the scene just loaded, so it has to be looked up again for each new
        // harness.
        m_form = m_harness->item("form");
    }

    void cleanup()
    {
        // Stands here so that the warnings check applies to each test without being repeated, and
        // runs while the harness still exists.
        POS_VERIFY_NO_WARNINGS();
        m_harness.reset();
    }

    void decimalFieldOpensTheNumericKeyboard()
    {
        auto &h = *m_harness;
        QVERIFY(h.click("amount"));
        QTRY_VERIFY(h.isOpen("pos-virtual-keyboard-decimal"));
        auto *keyboard = h.object("pos-virtual-keyboard-decimal")
                             ->property("keyboard").value<PosVirtualKeyboardDialogState *>();
        // This field sets neither label nor hint, so the title falls back to a general one for
        // amounts.
        QCOMPARE(keyboard->title(), QStringLiteral("Enter amount"));
        for (const QString key : {"1", "2", ",", "5"})
            QVERIFY(h.click("pos-virtual-key-" + key));
        QVERIFY(h.click("pos-virtual-keyboard-done"));
        // Four key presses give a single "changed" entry: the field hears of the text only on
        // Done, and then in the order changed, editing complete, submitted.
        QTRY_COMPARE(m_form->property("log").toString(),
                     QStringLiteral("changed:12,5;editingComplete;submitted:12,5;"));
        QCOMPARE(shownText(h.item("amount")), QStringLiteral("12,5"));
        QTRY_VERIFY(h.item("amount")->hasActiveFocus());

        // Confirming again without a change submits, but nothing changed.
        QTRY_VERIFY(!h.object("pos-virtual-keyboard-decimal"));
        // Emptied so that the next comparison covers the second round alone.
        m_form->setProperty("log", QString());
        QVERIFY(h.click("amount"));
        QTRY_VERIFY(h.isOpen("pos-virtual-keyboard-decimal"));
        QVERIFY(h.click("pos-virtual-keyboard-done"));
        QTRY_COMPARE(m_form->property("log").toString(),
                     QStringLiteral("editingComplete;submitted:12,5;"));
    }

    void searchGoesThroughTheSystemInputFirst()
    {
        auto &h = *m_harness;
        QVERIFY(h.click("search"));
        QTRY_VERIFY(h.isOpen("pos-system-text-input-dialog"));
        // Typed keys go to whichever item has focus, so typing before the dialog's field has it
        // would lose them.
        QTRY_VERIFY(h.item("pos-system-text-input-field")->hasActiveFocus());
        h.type("po");
        QVERIFY(h.click("pos-system-text-input-use-built-in"));
        QTRY_VERIFY(h.isOpen("pos-virtual-keyboard-search"));
        auto *keyboard = h.object("pos-virtual-keyboard-search")
                             ->property("keyboard").value<PosVirtualKeyboardDialogState *>();
        // The text typed in the system dialog moves along to the built-in keyboard.
        QCOMPARE(keyboard->value(), QStringLiteral("po"));
        QCOMPARE(keyboard->title(), QStringLiteral("Search dishes"));
        QVERIFY(h.click("pos-virtual-keyboard-cancel"));
        QTRY_VERIFY(!h.object("pos-virtual-keyboard-search"));
        // Cancel discards the "po" that passed through both dialogs: neither the controller nor
        // the log has seen it.
        QCOMPARE(h.object("searchText")->property("text").toString(), QString());
        QCOMPARE(m_form->property("log").toString(), QString());

        QVERIFY(h.click("search"));
        QTRY_VERIFY(h.isOpen("pos-system-text-input-dialog"));
        QTRY_VERIFY(h.item("pos-system-text-input-field")->hasActiveFocus());
        h.type("pollo");
        h.key(Qt::Key_Return);
        // The form gives the search field no onEditingComplete handler, so two entries are
        // expected here, not three.
        QTRY_COMPARE(m_form->property("log").toString(),
                     QStringLiteral("changed:pollo;submitted:pollo;"));
    }

    void hardwareKeysEditTheFocusedField()
    {
        auto &h = *m_harness;
        QQuickItem *amount = h.item("amount");
        // Focus is set directly because a click would open the on-screen keyboard.
        amount->forceActiveFocus();
        QVERIFY(amount->hasActiveFocus());
        h.key(Qt::Key_Delete); // empty already: nothing
        // Traced key by key: "3" is taken, "a" dropped, "." and "4" taken, "," dropped as a second
        // separator, "5" taken. That makes "3.45", and Backspace leaves "3.4".
        h.type("3a.4,5");
        h.key(Qt::Key_Backspace);
        h.key(Qt::Key_Return);
        QCOMPARE(h.object("amountText")->property("text").toString(), QStringLiteral("3.4"));
        // The letter and the second separator are dropped without a change.
        QCOMPARE(m_form->property("log").toString(),
                 QStringLiteral("changed:3;changed:3.;changed:3.4;changed:3.45;changed:3.4;"
                                "editingComplete;submitted:3.4;"));
        // Gives a keyboard that might have been opened time to appear; without the wait the next
        // check could pass too early.
        QVERIFY(settled());
        QVERIFY(!h.object("pos-virtual-keyboard-decimal"));
        h.key(Qt::Key_Escape);
        QVERIFY(!amount->hasActiveFocus());
    }

    void obscuredAndDisabledFields()
    {
        auto &h = *m_harness;
        // "hunter2" has seven characters, hence seven bullets.
        QCOMPARE(shownText(h.item("secret")), QStringLiteral("•••••••"));
        QVERIFY(h.click("off"));
        QVERIFY(settled());
        // The disabled field names no keyboardType, so both dialogs that a text field can lead to
        // are ruled out.
        QVERIFY(!h.object("pos-virtual-keyboard-text"));
        QVERIFY(!h.object("pos-system-text-input-dialog"));
        h.item("off")->forceActiveFocus();
        QVERIFY(!h.item("off")->hasActiveFocus());
    }

    void obscuredTextSkipsTheSystemInput()
    {
        auto &h = *m_harness;
        // The note field, also a text field, opens the system dialog first; with obscureText set
        // the built-in keyboard comes up at once and offers no way over to the system input.
        QVERIFY(h.click("obscuredText"));
        QTRY_VERIFY(h.isOpen("pos-virtual-keyboard-text"));
        QVERIFY(!h.object("pos-system-text-input-dialog"));
        QVERIFY(!h.item("pos-virtual-keyboard-system-input")->isVisible());
        QCOMPARE(h.item("pos-virtual-keyboard-value")->property("text").toString(),
                 QStringLiteral("•••••••"));
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.object("pos-virtual-keyboard-text"));
    }

    void anotherControllerIsShown()
    {
        auto &h = *m_harness;
        QQuickItem *secret = h.item("secret");
        secret->setProperty("controller", QVariant::fromValue(h.object("otherText")));
        // Five bullets for "other" show that the field has dropped the seven characters of its
        // first controller.
        QCOMPARE(shownText(secret), QStringLiteral("•••••"));
        // A later change in the new controller must show as well, which proves the field follows
        // it and did not just read it once.
        h.object("otherText")->setProperty("text", QStringLiteral("xy"));
        QCOMPARE(shownText(secret), QStringLiteral("••"));
    }

    void formFieldValidatesTheLastText()
    {
        auto &h = *m_harness;
        QQuickItem *note = h.item("note");
        QCOMPARE(note->property("value").toString(), QStringLiteral("ab"));
        QVariant result;
        // validate() is a QML function, so it is called by name and its result comes back as a
        // QVariant.
        QVERIFY(QMetaObject::invokeMethod(note, "validate", Q_RETURN_ARG(QVariant, result)));
        QCOMPARE(result.toBool(), true);
        QVERIFY(!PosQmlHarness::item(note, "pos-input-error")->isVisible());

        QVERIFY(h.click("note"));
        QTRY_VERIFY(h.isOpen("pos-system-text-input-dialog"));
        QTRY_VERIFY(h.item("pos-system-text-input-field")->hasActiveFocus());
        // The dialog starts with the field's "ab", so these keys make "abcd".
        h.type("cd");
        QVERIFY(h.click("pos-system-text-input-done"));
        QTRY_COMPARE(note->property("value").toString(), QStringLiteral("abcd"));
        QCOMPARE(m_form->property("log").toString(), QStringLiteral("form:abcd;"));

        // Four characters exceed the validator's limit of three. Its non-empty message makes
        // validate() return false and becomes the visible error text.
        QVERIFY(QMetaObject::invokeMethod(note, "validate", Q_RETURN_ARG(QVariant, result)));
        QCOMPARE(result.toBool(), false);
        QQuickItem *error = PosQmlHarness::item(note, "pos-input-error");
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), QStringLiteral("At most 3 characters"));
    }

    void fieldRemovedWhileItsKeyboardIsOpen()
    {
        auto &h = *m_harness;
        QVERIFY(h.click("amount"));
        QTRY_VERIFY(h.isOpen("pos-virtual-keyboard-decimal"));
        // Only the field goes; its controller is a separate child of the form and can still be
        // read below. The open keyboard must keep working without the field, and its answer must
        // reach neither the controller nor the log.
        delete h.item("amount");
        QVERIFY(h.click("pos-virtual-key-7"));
        QVERIFY(h.click("pos-virtual-keyboard-done"));
        QTRY_VERIFY(!h.object("pos-virtual-keyboard-decimal"));
        QCOMPARE(h.object("amountText")->property("text").toString(), QString());
        QCOMPARE(m_form->property("log").toString(), QString());
    }

private:
    std::unique_ptr<PosQmlHarness> m_harness;
    // Points into the scene held by m_harness and is valid only until cleanup() resets that.
    QQuickItem *m_form = nullptr;
};

QTEST_MAIN(TestPosVirtualInputField)
#include "tst_pos_virtual_input_field.moc"
