import QtQuick
import Quorvale.Pos

// A status as a tinted square with its icon.
Rectangle {
    id: badge

    property string icon
    property color tint

    implicitWidth: 38
    implicitHeight: 38
    radius: 7
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    PosIcon {
        anchors.centerIn: parent
        name: badge.icon
        size: 22
        color: badge.tint
    }
}
