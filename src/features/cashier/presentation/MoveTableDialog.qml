pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The free tables a table's session may move to, opened by showMoveTableDialog: a tap on one
// closes it with that table.
PosStyledDialog {
    id: dialog
    objectName: "move-table-dialog"

    readonly property MoveTableDialogState move: session

    icon: "swap_horiz"
    title: move.title
    subtitle: move.subtitle
    maxWidth: 520
    scrollable: true

    Item {
        implicitHeight: dialog.move.targets.length > 0 ? targets.implicitHeight : empty.implicitHeight

        Text {
            id: empty
            objectName: "move-table-empty"
            width: parent.width
            visible: dialog.move.targets.length === 0
            text: dialog.move.emptyText
            color: PosKit.secondaryInk
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Flow {
            id: targets
            width: parent.width
            spacing: 8
            Repeater {
                model: dialog.move.targets
                delegate: Rectangle {
                    id: target
                    required property var modelData
                    required property int index
                    objectName: "move-table-target-" + modelData.tableId
                    width: Math.max(110, Math.min(targets.width, labels.implicitWidth + 28))
                    height: 56
                    radius: 8
                    color: tap.pressed ? PosTheme.surfaceTint : "white"
                    border.color: PosTheme.border
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name
                    Column {
                        id: labels
                        anchors.centerIn: parent
                        // Each text capped by the list's width, not the button's: the button
                        // follows its texts.
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, targets.width - 28)
                            text: target.modelData.name
                            color: PosTheme.ink
                            font.pixelSize: 15
                            font.weight: 900
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, targets.width - 28)
                            text: target.modelData.area
                            color: PosKit.secondaryInk
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                        }
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        onClicked: dialog.move.choose(target.index)
                    }
                }
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "move-table-cancel"
            variant: "text"
            text: dialog.move.cancelText
            onClicked: dialog.move.dismiss()
        }
    ]
}
