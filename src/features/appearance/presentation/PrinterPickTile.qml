import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One printer a pick dialog found: its icon, title over subtitle, whether it is bound already,
// and the button that binds it.
Rectangle {
    id: tile

    property string iconName: "print"
    property string title
    property string subtitle
    property bool bound: false

    signal bindRequested()

    implicitHeight: row.implicitHeight + 20
    radius: 8
    color: "white"
    border.color: PosTheme.border

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  margins: 10 }
        spacing: 12
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 8
            color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.10)
            PosIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 22
                color: PosTheme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.title
                color: PosTheme.ink
                font.pixelSize: 15
                font.weight: 800
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: tile.subtitle
                color: PosKit.secondaryInk
                font.pixelSize: 12
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            readonly property color tone: tile.bound ? SettingsPalette.good : PosTheme.primaryDeep
            implicitWidth: pill.implicitWidth + 18
            implicitHeight: 26
            radius: 13
            color: tile.bound ? Qt.rgba(tone.r, tone.g, tone.b, 0.10)
                              : Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
            Text {
                id: pill
                objectName: tile.objectName + "-pill"
                anchors.centerIn: parent
                text: PrinterLabels.t(tile.bound ? "pick.bound" : "pick.ready", PosI18n.langCode)
                color: parent.tone
                font.pixelSize: 12
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }
        PosDialogButton {
            objectName: tile.objectName + "-bind"
            variant: "filled"
            text: PrinterLabels.t(tile.bound ? "pick.update" : "pick.bind", PosI18n.langCode)
            onClicked: tile.bindRequested()
        }
    }
}
