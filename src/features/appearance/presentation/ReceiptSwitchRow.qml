import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// A card row with an icon, a bold title over a subtitle, and a switch.
Rectangle {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool value: false
    property bool interactive: true

    signal toggled(bool value)

    implicitHeight: Math.max(content.implicitHeight + 24, 64)
    radius: 8
    color: "white"
    border.color: PosTheme.border

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 14; rightMargin: 8 }
        spacing: 12
        PosIcon {
            name: row.iconName
            size: 22
            color: PosTheme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                color: PosTheme.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: row.subtitle
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Switch {
            objectName: row.objectName + "-switch"
            focusPolicy: Qt.NoFocus
            checked: row.value
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => row.value)
                if (row.interactive)
                    row.toggled(wanted)
            }
        }
    }
}
