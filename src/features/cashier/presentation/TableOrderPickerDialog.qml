pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The orders of one table, opened by showTableOrderPickerDialog: a tap on a row closes it with
// that order.
PosStyledDialog {
    id: dialog
    objectName: "table-order-picker-dialog"

    readonly property TableOrderPickerState picker: session

    icon: "receipt_long"
    title: picker.title
    maxWidth: 520
    scrollable: true

    ColumnLayout {
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: dialog.picker.message
            color: PosKit.secondaryInk
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Repeater {
            model: dialog.picker.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "table-order-picker-row-" + index
                Layout.fillWidth: true
                implicitHeight: 60
                radius: 8
                color: tap.pressed ? PosTheme.surfaceTint : "white"
                border.color: PosKit.outline
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label

                RowLayout {
                    anchors { fill: parent; leftMargin: 10; rightMargin: 12 }
                    spacing: 10
                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 8
                        color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.1)
                        PosIcon {
                            anchors.centerIn: parent
                            name: "receipt"
                            size: 20
                            color: PosTheme.primary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.label
                            color: PosKit.valueInk
                            font.pixelSize: 15
                            font.weight: 800
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.status
                            color: PosKit.secondaryInk
                            font.pixelSize: 12
                            font.weight: 700
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                    }
                    Text {
                        text: row.modelData.total
                        color: PosKit.valueInk
                        font.pixelSize: 14
                        font.weight: 800
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: dialog.picker.actionLabel
                        color: PosTheme.primary
                        font.pixelSize: 13
                        font.weight: 800
                        textFormat: Text.PlainText
                    }
                }
                MouseArea {
                    id: tap
                    anchors.fill: parent
                    onClicked: dialog.picker.choose(row.index)
                }
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "table-order-picker-cancel"
            variant: "text"
            text: dialog.picker.cancelText
            onClicked: dialog.picker.dismiss()
        }
    ]
}
