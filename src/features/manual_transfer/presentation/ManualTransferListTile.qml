import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One transfer request in the queue; the whole card is the tap target.
AbstractButton {
    id: tile

    property var request: ({})

    implicitHeight: row.implicitHeight + 20
    padding: 10
    focusPolicy: Qt.NoFocus
    Accessible.name: request.label

    background: Rectangle {
        radius: 7
        color: tile.request.selected ? PosTheme.surfaceTint : "white"
        border.width: tile.request.selected ? 2 : 1
        border.color: tile.request.selected ? PosTheme.primary : PosTheme.border
    }

    contentItem: RowLayout {
        id: row
        spacing: 10

        ManualTransferStatusIcon {
            icon: tile.request.statusIcon
            tint: tile.request.statusColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: tile.request.label
                    color: PosKit.valueInk
                    font.pixelSize: 15
                    font.weight: 800
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    text: tile.request.amount
                    color: PosKit.valueInk
                    font.pixelSize: 15
                    font.weight: 800
                    textFormat: Text.PlainText
                }
            }
            Text {
                Layout.fillWidth: true
                text: tile.request.statusLine
                color: PosKit.secondaryInk
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                visible: tile.request.submittedAt !== ""
                text: tile.request.submittedAt
                color: PosKit.secondaryInk
                font.pixelSize: 11
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        PosIcon {
            name: tile.mirrored ? "chevron_left" : "chevron_right"
            size: 20
            color: PosKit.secondaryInk
        }
    }
}
