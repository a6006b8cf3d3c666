import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A chosen option counted by quantity: its label, then minus, the quantity and plus.
Rectangle {
    id: pill

    property string label
    property int quantity
    property real fontSize: 13

    signal stepped(int delta)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 34
    radius: height / 2
    color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
    border.width: 1
    border.color: PosTheme.primary

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 4
            text: pill.label
            textFormat: Text.PlainText
            font.pixelSize: pill.fontSize
            font.bold: true
            color: PosTheme.primaryDeep
        }
        PosIconButton {
            objectName: "minus"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 28
            implicitHeight: 28
            iconName: "remove"
            iconColor: PosTheme.primaryDeep
            onClicked: pill.stepped(-1)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.quantity
            font.pixelSize: pill.fontSize
            font.weight: 800
            color: PosTheme.ink
        }
        PosIconButton {
            objectName: "plus"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 28
            implicitHeight: 28
            iconName: "add"
            iconColor: PosTheme.primaryDeep
            onClicked: pill.stepped(1)
        }
    }
}
