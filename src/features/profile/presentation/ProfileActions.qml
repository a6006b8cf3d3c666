pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The terminal's health tiles and the staff actions.
Flickable {
    id: panel

    required property ProfilePageState page

    contentWidth: width
    contentHeight: column.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: panel.width - 24
        spacing: 8

        Repeater {
            model: panel.page.healthTiles
            Rectangle {
                id: tile
                required property var modelData
                required property int index
                objectName: "profile-health-" + index
                Layout.fillWidth: true
                implicitHeight: tileRow.implicitHeight + 20
                color: Qt.rgba(PosTheme.surfaceTint.r, PosTheme.surfaceTint.g, PosTheme.surfaceTint.b, 0.55)
                border.color: PosTheme.border
                radius: 8
                RowLayout {
                    id: tileRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
                    spacing: 10
                    PosIcon {
                        name: tile.modelData.icon
                        size: 22
                        color: PosTheme.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: tile.modelData.title
                            color: PosTheme.ink
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "profile-health-value-" + tile.index
                            Layout.fillWidth: true
                            text: tile.modelData.value
                            color: PosKit.secondaryInk
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }

        Item { Layout.preferredHeight: 4 }

        Repeater {
            model: panel.page.actions
            PosDialogButton {
                required property var modelData
                objectName: "profile-action-" + modelData.key
                Layout.fillWidth: true
                variant: modelData.filled ? "filled" : "outlined"
                iconName: modelData.icon
                text: modelData.label
                enabled: modelData.enabled
                onClicked: panel.page.act(modelData.key, panel)
            }
        }
    }
}
