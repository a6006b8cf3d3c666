/*
 * Drives the staff number keyboard dialog by its on-screen keys, by hardware typing and from QML,
 * and checks the value it hands back. A test starts the dialog as a pending task, waits until it
 * is open, enters something, and then waits for the task to finish. The result is an optional
 * string: filled when Done or Return submits, empty when the dialog is closed otherwise. Lower
 * case becomes capitals on every route in.
 */
#include "shared/presentation/keyboard/pos_staff_number_keyboard_dialog_state.h"
#include "pos_qml_harness.h"
#include "support/settled.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Refers to the statically linked QML plugin by name; without a reference the linker may drop it
// and the scene could not load its types.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString dialogName = QStringLiteral("pos-staff-number-keyboard");

} // namespace

class TestPosStaffNumberKeyboardDialog : public QObject
{
    Q_OBJECT
private slots:
    // Points Qt's standard paths at test locations, so a run does not touch the user's own
    // settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void keysByName()
    {
        PosQmlHarness harness;
        auto pending = startTask(showPosStaffNumberKeyboard(harness.anchor(), QStringLiteral(" ab-12 "),
                                                            QStringLiteral("Staff number")));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QVERIFY(harness.item("pos-staff-number-keyboard-visual"));
        auto *state = harness.object(dialogName)->property("keyboard").value<PosStaffNumberKeyboardDialogState *>();
        // The initial text is cleaned before it is shown: the outer spaces go and the letters
        // become capitals. The five characters left give the "5/32" below.
        QCOMPARE(state->value(), QStringLiteral("AB-12"));
        QCOMPARE(harness.item("pos-staff-number-keyboard-display")->property("trailingText").toString(),
                 QStringLiteral("5/32"));

        // Two steps back turn "AB-12" into "AB-"; the three keys after that make "AB--Q7". A
        // doubled hyphen is accepted.
        for (const QString key : {"back", "back", "-", "Q", "7"})
            QVERIFY2(harness.click("pos-staff-key-" + key), qPrintable(key));
        QCOMPARE(state->value(), QStringLiteral("AB--Q7"));
        // Hardware typing keeps reaching the dialog after taps; lower case becomes capitals.
        harness.type("x");
        QCOMPARE(state->value(), QStringLiteral("AB--Q7X"));
        QVERIFY(harness.click("pos-staff-number-keyboard-done"));
        QTRY_VERIFY(pending->done());
        QCOMPARE(*pending->value, std::optional<QString>(QStringLiteral("AB--Q7X")));
        QTRY_VERIFY(!harness.object(dialogName));
        POS_VERIFY_NO_WARNINGS();
    }

    void doneWaitsForAValue()
    {
        PosQmlHarness harness(QSize(480, 540));
        // Underscores alone do not count as a value, so the dialog opens with Done disabled.
        auto pending = startTask(showPosStaffNumberKeyboard(harness.anchor(), QStringLiteral("__"),
                                                            QStringLiteral("Manager")));
        QTRY_VERIFY(harness.isOpen(dialogName));
        auto *state = harness.object(dialogName)->property("keyboard").value<PosStaffNumberKeyboardDialogState *>();
        QVERIFY(state->compact());
        QQuickItem *done = harness.item("pos-staff-number-keyboard-done");
        QVERIFY(!done->isEnabled());
        // Taken before the taps, so that settled() has a count they have not added to.
        const int running = posSpawnedTasksInFlight();
        // The click's result is ignored because the button is disabled; what counts is that
        // neither it nor Return ends the dialog.
        harness.click("pos-staff-number-keyboard-done");
        harness.key(Qt::Key_Return);
        // A tap outside does not close it either.
        harness.clickAt(QPointF(2, 2));
        // Without this wait the two checks below could pass before a late close had its turn.
        QVERIFY(settled(running));
        QVERIFY(harness.isOpen(dialogName));
        QVERIFY(!pending->done());

        QVERIFY(harness.click("pos-staff-key-1"));
        QVERIFY(done->isEnabled());
        // Clearing takes the value back to empty, and Done must follow it in that direction too.
        QVERIFY(harness.click("pos-staff-key-clear"));
        QVERIFY(!done->isEnabled());
        harness.type("a1");
        harness.key(Qt::Key_Return);
        QTRY_VERIFY(pending->done());
        // The first dereference reaches the finished task's result, the second the string inside
        // that optional.
        QCOMPARE(**pending->value, QStringLiteral("A1"));
        POS_VERIFY_NO_WARNINGS();
    }

    void closingWithoutAValue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "pos-staff-number-keyboard-cancel";
        QTest::newRow("close button") << "pos-staff-number-keyboard-close";
        QTest::newRow("Escape") << "escape";
    }

    void closingWithoutAValue()
    {
        QFETCH(QString, how);
        PosQmlHarness harness;
        auto pending = startTask(showPosStaffNumberKeyboard(harness.anchor(), QStringLiteral("A01"),
                                                            QStringLiteral("Staff")));
        QTRY_VERIFY(harness.isOpen(dialogName));
        // Makes an edit first, so closing has to discard a changed value and not just an untouched
        // one.
        harness.type("9");
        // "escape" is the one row that is not an object name; the others name the button to click.
        if (how == "escape")
            harness.key(Qt::Key_Escape);
        else
            QVERIFY(harness.click(how));
        QTRY_VERIFY(pending->done());
        QVERIFY(!pending->value->has_value());
        POS_VERIFY_NO_WARNINGS();
    }

    void fromQml()
    {
        PosQmlHarness harness(QSize(1280, 800), QStringLiteral(
            "Item { id: caller; objectName: \"caller\"; property var answer: \"none\"\n"
            " function ask() { PosDialogs.staffNumberKeyboard(caller, \"m7\", \"Manager\","
            " number => answer = number) } }"));
        QObject *caller = harness.item("caller");
        QVERIFY(QMetaObject::invokeMethod(caller, "ask"));
        QTRY_VERIFY(harness.isOpen(dialogName));
        QVERIFY(harness.click("pos-staff-number-keyboard-done"));
        // The answer starts as "none", so "M7" proves that the callback ran and that an unedited
        // initial value is capitalised as well.
        QTRY_COMPARE(caller->property("answer").toString(), QStringLiteral("M7"));
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestPosStaffNumberKeyboardDialog)
#include "tst_pos_staff_number_keyboard_dialog.moc"
