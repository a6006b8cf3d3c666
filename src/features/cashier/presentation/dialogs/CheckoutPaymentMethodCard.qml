import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// One payment method to choose: its icon and name in a card 142 by 66.
AbstractButton {
    id: card

    property var methodId
    property string name
    property string iconName
    property bool selected: false

    objectName: "payment-method-" + methodId
    implicitWidth: 142
    implicitHeight: 66
    focusPolicy: Qt.NoFocus
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: 10
        color: card.selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
                             : "white"
        border.width: card.selected ? 1.5 : 1
        border.color: card.selected ? PosTheme.primary : PosTheme.border
        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    contentItem: Row {
        spacing: 8
        leftPadding: 10
        rightPadding: 10
        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: card.iconName
            size: 25
            color: card.selected ? PosTheme.primaryDeep : PosTheme.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: card.width - 25 - 8 - 20
            text: card.name
            color: card.selected ? PosTheme.primaryDeep : PosTheme.ink
            font.pixelSize: 14
            font.weight: 800
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
