import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The popup under every dialog that PosDialogHost opens: centred over the window, modal, white
// with rounded corners. It closes when its session ends, and a popup closed any other way (a tap
// outside, Escape) dismisses its session, so the opener always gets an answer.
Popup {
    id: dialog

    required property PosDialogSession session
    property real screenMargin: PosKit.dialogScreenMargin
    property real maxWidth: 520
    property real maxHeight: parent ? parent.height * 0.9 : 0
    // Confirmations close on a tap outside; keyboards do not.
    property bool closesOnOutsideTap: true

    readonly property real roomWidth: parent ? parent.width - 2 * screenMargin : 0
    readonly property real roomHeight: parent ? parent.height - 2 * screenMargin : 0

    anchors.centerIn: parent
    width: Math.max(0, Math.min(maxWidth, roomWidth))
    height: Math.max(0, Math.min(implicitHeight, maxHeight, roomHeight))
    modal: true
    focus: true
    padding: 0
    closePolicy: closesOnOutsideTap ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
                                    : Popup.NoAutoClose

    background: Rectangle {
        // The message at the foot of the window stands clear of the dialog.
        PosKeepClear.enabled: true
        color: "white"
        radius: PosKit.dialogRadius
    }

    onClosed: dialog.session.dismiss()

    Connections {
        target: dialog.session
        function onEnded() {
            dialog.close()
        }
    }
}
