pragma ComponentBehavior: Bound
import QtQuick
import Quorvale.Pos

// The ticket's member and benefits at a glance: up to two chips side by side, wrapping.
Rectangle {
    id: summary

    // {icon, text} per chip.
    property var chips: []

    objectName: "settlement-member-benefit-summary"
    implicitHeight: flow.implicitHeight + 20
    radius: 8
    color: PosKit.messageFill
    border.color: PosTheme.border

    Flow {
        id: flow
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 8
        Repeater {
            model: summary.chips
            Rectangle {
                id: chip
                required property var modelData
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: 32
                radius: 16
                color: "white"
                border.color: PosTheme.border
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    PosIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        size: 16
                        color: PosTheme.primaryDeep
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 280)
                        text: chip.modelData.text
                        color: PosKit.valueInk
                        font.pixelSize: 13
                        font.weight: 800
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
