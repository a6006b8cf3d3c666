pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The PIN form: staff number, PIN dots and keypad. The form itself holds the focus and takes
// the hardware keys; keypad and keys write into the same target.
FocusScope {
    id: form

    required property PosLoginPageState logic
    property bool compact: false
    property bool shown: true
    readonly property bool wide: PosAuthStyle.pinFormWide(width)

    implicitHeight: grid.implicitHeight
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    activeFocusOnTab: true
    Behavior on opacity { NumberAnimation { duration: PosAuthStyle.fadeMs } }

    Keys.onPressed: event => { event.accepted = form.logic.handlePinFormKey(event.key, event.text) }

    GridLayout {
        id: grid
        width: parent.width
        columns: form.wide ? 2 : 1
        columnSpacing: 16
        rowSpacing: form.compact ? 8 : 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: form.wide ? 5 : 1
            Layout.alignment: Qt.AlignTop
            spacing: form.compact ? 8 : 12

            PosStaffNumberField {
                objectName: "pos-login-staff-number"
                Layout.fillWidth: true
                number: form.logic.pinLogin.text
                targeted: !form.logic.targetIsPin
                onTapped: form.logic.openStaffNumberKeyboard(this)
            }
            PosPinStatusPanel {
                objectName: "pos-login-pin-target"
                Layout.fillWidth: true
                digits: form.logic.pinLength
                accessibleValue: form.logic.pinAccessibleValue
                targeted: form.logic.targetIsPin
                compact: form.compact
                onTapped: form.logic.chooseTarget("pin")
            }
        }
        PosPinKeypad {
            Layout.fillWidth: true
            Layout.preferredWidth: form.wide ? 4 : 1
            Layout.alignment: Qt.AlignTop
            compact: form.compact
            onKeyPressed: key => {
                form.forceActiveFocus()
                form.logic.pressLoginKey(key)
            }
        }
    }
}
