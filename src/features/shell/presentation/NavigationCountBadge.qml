import QtQuick
import Quorvale.Pos

// A small count, "99+" from 100 on; pill-shaped, at least 20 by 20. White with primary digits on
// the coloured bar; `inverted`, primary with white digits on a white menu.
Rectangle {
    id: badge

    property int count: 0
    property bool inverted: false

    implicitWidth: Math.max(20, digits.implicitWidth + 10)
    implicitHeight: 20
    radius: height / 2
    color: inverted ? PosTheme.primary : "white"

    Text {
        id: digits
        objectName: "navigation-count-badge-text"
        anchors.centerIn: parent
        text: ShellLook.navigationCountText(badge.count)
        color: badge.inverted ? "white" : PosTheme.primary
        font.pixelSize: 12
        font.weight: Font.Bold
        textFormat: Text.PlainText
    }
}
