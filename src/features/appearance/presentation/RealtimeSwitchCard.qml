import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// A card with an icon, a title over a subtitle of at most two lines, and a switch.
Rectangle {
    id: card

    property string iconName
    property string title
    property string subtitle
    property bool value: false

    signal toggled(bool value)

    implicitHeight: Math.max(row.implicitHeight + 24, 72)
    radius: 8
    color: "white"
    border.color: PosTheme.border

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 14; rightMargin: 8 }
        spacing: 12
        PosIcon {
            name: card.iconName
            size: 22
            color: PosTheme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.title
                color: PosTheme.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: card.subtitle
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Switch {
            objectName: card.objectName + "-switch"
            focusPolicy: Qt.NoFocus
            checked: card.value
            onToggled: {
                const wanted = checked
                // The owner's state decides what the switch shows.
                checked = Qt.binding(() => card.value)
                card.toggled(wanted)
            }
        }
    }
}
