import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One part of a split bill; the highlighted part is drawn in red.
Rectangle {
    id: card

    property string title
    property string subtitle
    property string amountText
    property bool highlighted: false

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 24
    color: highlighted ? PosKit.highlightFill : "white"
    border.color: highlighted ? PosKit.danger : PosKit.outline
    radius: 8

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
        spacing: 12
        PosIcon {
            name: card.highlighted ? "receipt_filled" : "receipt"
            size: 22
            color: card.highlighted ? PosKit.danger : PosKit.secondaryInk
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.title
                color: PosKit.valueInk
                font.pixelSize: 14
                font.weight: 800
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                visible: card.subtitle !== ""
                text: card.subtitle
                color: PosKit.secondaryInk
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Text {
            text: card.amountText
            color: card.highlighted ? PosKit.danger : PosKit.valueInk
            font.pixelSize: 15
            font.weight: 900
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
        }
    }
}
