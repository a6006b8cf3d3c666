import QtQuick
import Quorvale.Pos

// The 58 x 58 picture of a set component: its picture when it names one (left empty when the
// picture cannot be loaded), else the first character of its name on a light grey square.
Item {
    id: picture

    property url source
    property string placeholder

    implicitWidth: 58
    implicitHeight: 58

    Rectangle {
        anchors.fill: parent
        radius: 8
        visible: picture.source.toString() === ""
        color: "#EEEEEE"
        Text {
            anchors.centerIn: parent
            text: picture.placeholder
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: 800
            color: "#9E9E9E"
        }
    }
    Image {
        anchors.fill: parent
        visible: status === Image.Ready
        source: picture.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(116, 116)
    }
}
