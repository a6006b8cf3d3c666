import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The message bell: ringing while a notice is active or the side panel is open, a red count at
// its upper corner while notices are active; a tap opens or closes the side panel.
TopIconButton {
    id: bell
    objectName: "pos-shell-bell"

    property int count: 0
    property bool panelOpen: false
    property bool ringing: false

    iconName: ringing ? "notifications_active" : "notifications"
    highlighted: panelOpen

    Rectangle {
        objectName: "pos-shell-bell-badge"
        visible: bell.count > 0
        x: bell.LayoutMirroring.enabled ? -4 : bell.width - width + 4
        y: -4
        implicitWidth: Math.max(20, digits.implicitWidth + 10)
        implicitHeight: 20
        width: implicitWidth
        height: implicitHeight
        radius: height / 2
        color: ShellPalette.bellBadge
        border.width: 2
        border.color: "white"

        Text {
            id: digits
            objectName: "pos-shell-bell-count"
            anchors.centerIn: parent
            text: ShellLook.navigationCountText(bell.count)
            color: "white"
            font.pixelSize: 11
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
    }
}
