import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A status card: green when ok, orange when not; label, value and detail beside the icon.
Rectangle {
    id: card

    property string iconName
    property string label
    property string value
    property string detail
    property bool ok: true
    readonly property color tone: ok ? SettingsPalette.good : SettingsPalette.attention

    implicitHeight: row.implicitHeight + 28
    radius: 8
    color: "white"
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.28)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12
        PosIcon {
            Layout.alignment: Qt.AlignTop
            name: card.iconName
            size: 28
            color: card.tone
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.label
                color: PosKit.secondaryInk
                font.pixelSize: 13
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                objectName: card.objectName + "-value"
                Layout.fillWidth: true
                text: card.value
                color: PosTheme.ink
                font.pixelSize: 18
                font.weight: 900
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: card.detail
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
}
