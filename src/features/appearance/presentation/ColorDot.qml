import QtQuick

// A round sample of one colour with a white ring.
Rectangle {
    implicitWidth: 20
    implicitHeight: 20
    radius: 10
    border.width: 2
    border.color: "white"
}
