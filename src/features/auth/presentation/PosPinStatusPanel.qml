pragma ComponentBehavior: Bound
import QtQuick
import Quorvale.Pos

// How many PIN digits are typed, as six dots; never the digits. A tap puts the keypad on the PIN.
Rectangle {
    id: panel

    property int digits: 0
    property string accessibleValue
    property bool targeted: false
    property bool compact: false

    signal tapped()

    implicitHeight: PosAuthStyle.pinPanelHeight(compact)
    radius: 12
    color: targeted ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
                    : "white"
    border.width: targeted ? 2 : 1
    border.color: targeted ? PosTheme.primary : PosTheme.border
    Accessible.role: Accessible.Button
    Accessible.name: PosI18n.t("login.pin_prompt")
    Accessible.description: accessibleValue
    Accessible.onPressAction: panel.tapped()

    Column {
        anchors.centerIn: parent
        spacing: panel.compact ? 8 : 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: PosI18n.t("login.pin_prompt")
            color: panel.targeted ? PosTheme.primary : PosAuthStyle.mutedInk
            font.pixelSize: 14
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Repeater {
                model: 6
                delegate: Rectangle {
                    required property int index
                    width: 16
                    height: 16
                    radius: 8
                    color: index < panel.digits ? PosTheme.primary : "white"
                    border.width: index < panel.digits ? 0 : 2
                    border.color: PosKit.disabledOutline
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: panel.tapped()
    }
}
