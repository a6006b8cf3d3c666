import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A card row that says whether one of the restaurant's receipt routes is configured.
Rectangle {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool ready: false
    readonly property color tone: ready ? SettingsPalette.good : SettingsPalette.amber

    implicitHeight: Math.max(content.implicitHeight + 24, 64)
    radius: 8
    color: "white"
    border.color: PosTheme.border

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 14; rightMargin: 14 }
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
        Rectangle {
            implicitWidth: badge.implicitWidth + 20
            implicitHeight: 26
            radius: height / 2
            color: Qt.rgba(row.tone.r, row.tone.g, row.tone.b, 0.10)
            Text {
                id: badge
                objectName: row.objectName + "-badge"
                anchors.centerIn: parent
                text: SettingsTexts.t(row.ready ? "route.configured" : "route.missing",
                                      PosI18n.langCode)
                color: row.tone
                font.pixelSize: 12
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }
    }
}
