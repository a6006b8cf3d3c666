import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A full-width note tinted with the skin's primary colour.
Rectangle {
    id: card

    property string iconName: "info"
    property string text

    implicitHeight: row.implicitHeight + 20
    radius: 8
    color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
    border.color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.16)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 12; rightMargin: 12 }
        spacing: 10
        PosIcon {
            Layout.alignment: Qt.AlignTop
            name: card.iconName
            size: 18
            color: PosTheme.primary
        }
        Text {
            objectName: card.objectName + "-text"
            Layout.fillWidth: true
            text: card.text
            color: PosTheme.ink
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
