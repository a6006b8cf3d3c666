pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One top-level line of an order: name and options, quantity and amount, then its components.
// A line that no longer counts is grey, struck through and marked.
ColumnLayout {
    id: line

    // A line map of OrdersPageState.sections.
    required property var entry
    required property string cancelledLabel

    readonly property bool cancelled: entry.cancelled
    readonly property color ink: cancelled ? OrdersPalette.goneInk : PosTheme.ink

    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                // Its width in whole pixels: the layout rounds a width down, and a fraction short
                // of the text's own width cuts the name though the row has room.
                Text {
                    objectName: "orders-detail-line-name"
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: line.entry.name
                    color: line.ink
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    font.strikeout: line.cancelled
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Rectangle {
                    visible: line.cancelled
                    implicitWidth: goneLabel.implicitWidth + 10
                    implicitHeight: goneLabel.implicitHeight + 2
                    radius: height / 2
                    color: OrdersPalette.gonePill

                    Text {
                        id: goneLabel
                        anchors.centerIn: parent
                        text: line.cancelledLabel
                        color: OrdersPalette.gonePillInk
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        textFormat: Text.PlainText
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: line.entry.optionsText
                color: PosKit.secondaryInk
                font.pixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Text {
            Layout.alignment: Qt.AlignTop
            text: line.entry.quantityText
            color: line.ink
            font.pixelSize: 14
            font.strikeout: line.cancelled
            textFormat: Text.PlainText
        }
        Text {
            objectName: "orders-detail-line-total"
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 12
            text: line.entry.totalText
            color: line.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.strikeout: line.cancelled
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
        }
    }

    Repeater {
        model: line.entry.children

        RowLayout {
            id: child

            required property var modelData

            Layout.fillWidth: true
            Layout.leftMargin: 14
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: child.modelData.text
                color: PosKit.secondaryInk
                font.pixelSize: 12
                font.strikeout: child.modelData.struck
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                text: child.modelData.amountText
                color: PosKit.secondaryInk
                font.pixelSize: 12
                horizontalAlignment: Text.AlignRight
                textFormat: Text.PlainText
            }
        }
    }
}
