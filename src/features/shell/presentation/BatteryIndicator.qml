import QtQuick
import Quorvale.Pos

// The battery glyph: an outlined body with its tip, filled from the start by the level in the
// level's colour, a bolt over it while charging, and the level in percent after it.
Row {
    id: battery

    // A number, or undefined while none is known.
    property var level: undefined
    property bool charging: false

    spacing: 5

    Item {
        width: 28 + 3
        height: 15
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            id: body
            anchors.left: parent.left
            width: 28
            height: 15
            radius: 3
            color: "transparent"
            border.color: "white"
            border.width: 1.5

            Rectangle {
                objectName: "battery-fill"
                anchors.left: parent.left
                anchors.leftMargin: 2.5
                anchors.verticalCenter: parent.verticalCenter
                width: (body.width - 5) * ShellLook.batteryFillFraction(battery.level)
                height: body.height - 5
                radius: 1.5
                color: ShellLook.batteryFillColor(battery.level)
            }

            PosIcon {
                objectName: "battery-bolt"
                anchors.centerIn: parent
                visible: battery.charging
                name: "bolt"
                size: 13
                color: "white"
            }
        }
        Rectangle {
            anchors.left: body.right
            anchors.verticalCenter: body.verticalCenter
            width: 2.5
            height: 6
            radius: 1
            color: "white"
        }
    }

    Text {
        objectName: "battery-label"
        anchors.verticalCenter: parent.verticalCenter
        text: ShellLook.batteryLabel(battery.level)
        color: "white"
        font.pixelSize: 13
        font.weight: Font.Bold
        textFormat: Text.PlainText
    }
}
