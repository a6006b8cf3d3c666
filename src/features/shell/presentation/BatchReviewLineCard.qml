import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One line of an addition: name, quantity and total with its sub-items, the chosen options,
// the sub-items without prices, and the guest's special request.
Rectangle {
    id: card

    // As itemBatchReviewView gives a line.
    property var line: ({})

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: "white"
    border.color: PosKit.outline

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                objectName: "item-batch-review-name"
                Layout.fillWidth: true
                text: card.line.name ?? ""
                color: PosKit.valueInk
                font.pixelSize: 15
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                objectName: "item-batch-review-quantity"
                text: card.line.quantity ?? ""
                color: PosKit.valueInk
                font.pixelSize: 15
                font.weight: 700
                textFormat: Text.PlainText
            }
            Text {
                objectName: "item-batch-review-total"
                Layout.minimumWidth: 72
                text: card.line.total ?? ""
                color: PosKit.valueInk
                font.pixelSize: 15
                font.weight: 800
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "item-batch-review-options"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.line.options ?? ""
            color: PosKit.secondaryInk
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Repeater {
            model: card.line.children ?? []
            delegate: RowLayout {
                id: child
                required property var modelData
                objectName: "item-batch-review-child"
                Layout.fillWidth: true
                Layout.leftMargin: 4 + 18 * modelData.depth
                spacing: 6
                PosIcon {
                    name: "subdirectory_arrow_right"
                    size: 16
                    color: PosKit.secondaryInk
                }
                Text {
                    objectName: "item-batch-review-child-text"
                    Layout.fillWidth: true
                    text: child.modelData.text
                    color: PosTheme.ink
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "item-batch-review-child-quantity"
                    text: child.modelData.quantity
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 2
            visible: (card.line.note ?? "") !== ""
            implicitHeight: note.implicitHeight + 16
            radius: 8
            color: ShellPalette.requestFill
            border.color: ShellPalette.requestRim
            Text {
                id: note
                objectName: "item-batch-review-note"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
                text: card.line.note ?? ""
                color: ShellPalette.requestInk
                font.pixelSize: 13
                font.weight: 600
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
}
