import QtQuick
import Quorvale.Pos

// A compact outlined button for a ready-made choice (a fixed cash amount).
Rectangle {
    id: choice

    property string label
    property var action: null

    signal clicked()

    implicitHeight: PosKit.quickChoiceHeight
    implicitWidth: caption.implicitWidth + 24
    radius: 6
    color: tap.pressed ? PosTheme.surfaceTint : "white"
    border.color: PosTheme.border

    Accessible.role: Accessible.Button
    Accessible.name: label

    Text {
        id: caption
        anchors.fill: parent
        text: choice.label
        color: PosTheme.primaryDeep
        font.pixelSize: 14
        font.weight: 800
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: {
            choice.clicked()
            if (typeof choice.action === "function")
                choice.action()
        }
    }
}
