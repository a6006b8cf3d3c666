import QtQuick
import Quorvale.Pos

// A small tag after a line's name: red for a gift, the skin's tint for a submitted line.
Rectangle {
    id: tag

    property string label
    property bool danger: false

    implicitWidth: caption.implicitWidth + 10
    implicitHeight: caption.implicitHeight + 4
    radius: 4
    color: danger ? "#FFEBEE" : Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
    border.width: danger ? 1 : 0
    border.color: "#EF9A9A"
    Text {
        id: caption
        anchors.centerIn: parent
        text: tag.label
        color: tag.danger ? "#D32F2F" : PosTheme.primaryDeep
        font.pixelSize: 10
        font.weight: 800
        textFormat: Text.PlainText
    }
}
