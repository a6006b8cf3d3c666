import QtQuick
import Quorvale.Pos

// An amount shown large in its colour (to pay, change, remaining).
Item {
    id: card

    property string label
    property string amountText
    property color color: PosTheme.primary

    implicitWidth: Math.max(labelText.implicitWidth, amount.implicitWidth) + 28
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(card.color.r, card.color.g, card.color.b, 0.08)
        border.color: Qt.rgba(card.color.r, card.color.g, card.color.b, 0.24)
        radius: 8
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
        spacing: 4
        Text {
            id: labelText
            width: parent.width
            text: card.label
            color: PosKit.secondaryInk
            font.pixelSize: 13
            font.weight: 800
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            id: amount
            width: parent.width
            text: card.amountText
            color: card.color
            font.pixelSize: 28
            font.weight: 900
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
